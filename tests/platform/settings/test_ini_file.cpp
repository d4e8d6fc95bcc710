// dat.ini: defaults, immediate writes shared by readers, the value forms the workstation stores.
#include "platform/settings/ini_file.h"
#include "platform/settings/workstation_settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using settings::IniFile;
using settings::WorkstationSettings;

class TestIniFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath("dat.ini"); }
    QByteArray content() const {
        QFile f(path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    void init() { QFile::remove(path()); }

    void missingFileAndKeysGiveDefaults() {
        const WorkstationSettings s(path());
        QCOMPARE(s.mainWindowClientSize(), QSize(789, 485));
        QCOMPARE(s.mainWindowState(), 2);
        QCOMPARE(s.windowSize(14), QSize(741, 386));
        QCOMPARE(s.windowSize(21), QSize(779, 386));
        QCOMPARE(s.debtThreshold(), QStringLiteral("0"));
        QCOMPARE(s.colorNumber(), 255);
        QCOMPARE(s.monthsPerNotice(), 1);
        QVERIFY(s.columnVisible(5));
        QVERIFY(s.chargingInArrears()); // one default for every reader: charging in arrears
        QVERIFY(s.storedCheckBox(64));  // and the settings dialog shows it so
        QVERIFY(!s.manualAccountNumbers());
        QVERIFY(!QFile::exists(path())); // reading never creates the file
    }

    void writesReachTheFileAtOnceForEveryReader() {
        IniFile a(path());
        IniFile b(path());
        a.writeString("Edits", "Edit1", "100");
        QCOMPARE(b.readString("Edits", "Edit1"), QStringLiteral("100"));
        b.writeInteger("ComboBoxs", "ComboBox1", 2);
        QCOMPARE(WorkstationSettings(path()).monthsPerNotice(), 6);
        // A file changed by another program is read again.
        QFile f(path());
        QVERIFY(f.open(QIODevice::Append));
        f.write("\n[Other]\nKey=from outside\n");
        f.close();
        QCOMPARE(a.readString("other", "KEY"), QStringLiteral("from outside"));
    }

    void valuesSurviveRoundTrip_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("blanks and semicolon") << "Печать ; с долгом  больше";
        QTest::newRow("leading and trailing blanks") << "  отступ  ";
        QTest::newRow("separator only") << ";";
        QTest::newRow("quoted") << "\"в кавычках\"";
        QTest::newRow("equals sign") << "a=b";
        QTest::newRow("empty") << "";
    }
    void valuesSurviveRoundTrip() {
        QFETCH(QString, value);
        IniFile(path()).writeString("ExportEdits", "Edit1", value);
        QCOMPARE(IniFile(path()).readString("ExportEdits", "Edit1", "default"), value);
    }

    void keysIgnoreBlanksAndCase() {
        WorkstationSettings s(path());
        s.setMainWindowState(0); // written under "WindowState " with a trailing blank
        QCOMPARE(s.mainWindowState(), 0);
        QVERIFY(content().contains("WindowState=0"));
        IniFile(path()).writeString(" form2 ", "form2HEIGHT", "600");
        QCOMPARE(s.mainWindowClientSize().height(), 600);
        QCOMPARE(IniFile(path()).readSection("Form2").size(), 2); // one section, two keys
    }

    void booleansAndIntegers() {
        WorkstationSettings s(path());
        s.setCheckBox(64, false);
        s.setCheckBox(5, false);
        QVERIFY(content().contains("CheckBox64=0"));
        QVERIFY(content().contains("CheckBox5=0"));
        QVERIFY(!s.chargingInArrears());
        QVERIFY(!s.columnVisible(5));
        QVERIFY(s.hasCheckBox(5));
        QVERIFY(!s.hasCheckBox(6));
        s.setColorText("12ab"); // stored as typed, read back as the default
        QCOMPARE(s.colorText(), QStringLiteral("12ab"));
        QCOMPARE(s.colorNumber(), 255);
        s.setColorText("-16777201");
        QCOMPARE(s.colorNumber(), -16777201);
        s.setMonthsIndex(7); // out of range reads as the first item
        QCOMPARE(s.monthsPerNotice(), 1);
    }

    void sectionsReplacedAndErased() {
        IniFile ini(path());
        ini.writeSection("Form2DBGridEh1", {{"a", "1"}, {"b", "2"}});
        ini.writeSection("Form2DBGridEh1", {{"c", "3"}});
        QCOMPARE(ini.readSection("Form2DBGridEh1"), QStringList{"c"});
        ini.writeString("Keep", "k", "v");
        ini.eraseSection("Form2DBGridEh1");
        QVERIFY(!ini.sectionExists("Form2DBGridEh1"));
        QCOMPARE(ini.readString("Keep", "k"), QStringLiteral("v"));
        ini.deleteKey("Keep", "k");
        QVERIFY(!ini.valueExists("Keep", "k"));
    }

    // A template file from an older workstation is Windows-1251; it reads the same as UTF-8.
    void readsWindows1251AndUtf8_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("utf-8") << QByteArray("[Реестр]\nШапка=\"Лицевой счет;Сумма\"\n");
        QTest::newRow("windows-1251")
            << QByteArray("[\xD0\xE5\xE5\xF1\xF2\xF0]\n\xD8\xE0\xEF\xEA\xE0=\"\xCB\xE8"
                          "\xF6\xE5\xE2\xEE\xE9 \xF1\xF7\xE5\xF2;\xD1\xF3\xEC\xEC\xE0\"\r\n");
    }
    void readsWindows1251AndUtf8() {
        QFETCH(QByteArray, bytes);
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QCOMPARE(IniFile(path()).readString("Реестр", "Шапка"), QStringLiteral("Лицевой счет;Сумма"));
    }

    void unreadableFileBehavesAsEmpty() {
        QVERIFY(QDir().mkpath(m_dir.filePath("dir.ini")));
        IniFile ini(m_dir.filePath("dir.ini"));
        QCOMPARE(ini.readInteger("Form2", "Form2height", 485), 485);
        ini.writeString("Form2", "x", "1"); // cannot be written: lost without a crash
        QCOMPARE(ini.readString("Form2", "x", "none"), QStringLiteral("none"));
    }

    // A file that cannot be written is told once, with its path; a second file is told too.
    void unwritableFileReportedOnce() {
        QStringList reported;
        IniFile::setWriteFailureHandler(
            [&reported](const QString& path, const QString& reason) { reported << path + " | " + reason; });
        QFile blocker(m_dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where a folder should be
        blocker.close();
        IniFile first(m_dir.filePath("blocker/dat.ini"));
        IniFile second(m_dir.filePath("blocker/other.ini"));
        QVERIFY(!first.checkWritable());
        first.writeString("Form2", "x", "1");
        first.writeInteger("Form2", "y", 2);
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].startsWith(first.path() + " | ") && reported[0].size() > first.path().size() + 3,
                 qPrintable(reported[0]));
        second.writeString("Form2", "x", "1");
        QCOMPARE(reported.size(), 2);
        IniFile::setWriteFailureHandler({});
    }

    // A write of what the file holds already leaves the file as it is (every save replaces it
    // with a new one); a changed value, or a file removed meanwhile, is written.
    void unchangedWritesLeaveTheFile() {
        const auto inode = [this] {
            struct stat st {};
            return ::stat(QFile::encodeName(path()).constData(), &st) == 0 ? qint64(st.st_ino) : qint64(-1);
        };
        WorkstationSettings s(path());
        s.setMainWindowClientSize(QSize(800, 500));
        IniFile(path()).writeSection("Form2DBGridEh1", {{"fio", "217"}, {"n_phone", "0"}});
        const QByteArray written = content();
        const qint64 first = inode();
        QVERIFY(first > 0);
        s.setMainWindowClientSize(QSize(800, 500));
        IniFile(path()).writeSection("Form2DBGridEh1", {{"fio", "217"}, {"n_phone", "0"}});
        QCOMPARE(inode(), first);
        QCOMPARE(content(), written);
        s.setMainWindowClientSize(QSize(801, 500));
        QVERIFY(inode() != first);
        QCOMPARE(s.mainWindowClientSize(), QSize(801, 500));
        QVERIFY(QFile::remove(path()));
        s.setMainWindowClientSize(QSize(801, 500));
        QCOMPARE(WorkstationSettings(path()).mainWindowClientSize(), QSize(801, 500));
    }

    // Trying whether a file can be written leaves no trace: a missing file stays missing, an
    // existing one unchanged, and the folder gets created.
    void checkWritableChangesNothing() {
        bool told = false;
        IniFile::setWriteFailureHandler([&told](const QString&, const QString&) { told = true; });
        const QString fresh = m_dir.filePath("new/folder/dat.ini");
        QVERIFY(IniFile(fresh).checkWritable());
        QVERIFY(QFileInfo(m_dir.filePath("new/folder")).isDir());
        QCOMPARE(QDir(m_dir.filePath("new/folder"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        IniFile(path()).writeString("Edits", "Edit1", "100");
        const QByteArray before = content();
        QVERIFY(IniFile(path()).checkWritable());
        QCOMPARE(content(), before);
        QVERIFY(!told);
        IniFile::setWriteFailureHandler({});
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
