// The workstation's files at start-up: what cannot be copied or written is shown once; the
// program icon draws at every size a desktop asks for.
#include "platform/settings/workstation_settings.h"
#include "platform/ui/scripted_dialogs.h"
#include "shell/windows/workstation_files.h"
#include "tests/support/test_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::writeFile;

class TestWorkstationFiles : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { settings::IniFile::setWriteFailureHandler({}); }

    void firstStartCopiesTemplatesQuietly() {
        QTemporaryDir dir;
        writeFile(dir.filePath("bin/report/Квитанция.fr3"), "notice");
        writeFile(dir.filePath("bin/Doс/1.dot"), "contract");
        const auto paths = settings::AppPaths::choose(
            dir.filePath("bin"), false, dir.filePath("home/.config"), dir.filePath("home/.local/share"));
        ui::ScriptedDialogs dialogs;
        shell::reportSettingsWriteFailures(dialogs);
        QVERIFY(shell::prepareWorkstationFiles(paths, dialogs));
        QVERIFY(dialogs.messages().isEmpty());
        QVERIFY(QFileInfo::exists(dir.filePath("home/.local/share/korvel/report/Квитанция.fr3")));
        QVERIFY(QFileInfo::exists(dir.filePath("home/.local/share/korvel/Doс/1.dot")));
        settings::WorkstationSettings(paths.iniPath()).setMainWindowState(0);
        QVERIFY(QFileInfo::exists(dir.filePath("home/.config/korvel/dat.ini")));
    }

    // A home whose folders cannot be made: the copy and the settings file are each shown as
    // "Ошибка" naming the place, and the settings file is not shown again on later writes.
    void failuresShownOnceEach() {
        QTemporaryDir dir;
        writeFile(dir.filePath("bin/report/Квитанция.fr3"), "notice");
        writeFile(dir.filePath("home/.config"), "a file, not a folder");
        writeFile(dir.filePath("home/.local/share"), "a file, not a folder");
        const auto paths = settings::AppPaths::choose(
            dir.filePath("bin"), false, dir.filePath("home/.config"), dir.filePath("home/.local/share"));
        ui::ScriptedDialogs dialogs;
        shell::reportSettingsWriteFailures(dialogs);
        QVERIFY(!shell::prepareWorkstationFiles(paths, dialogs));
        QCOMPARE(dialogs.takeMessages().size(), 2);
        QCOMPARE(dialogs.takeMessages()[0].caption, QStringLiteral("Ошибка"));
        QVERIFY(dialogs.takeMessages()[0].text.contains(paths.reportDir()));
        QCOMPARE(dialogs.takeMessages()[1].caption, QStringLiteral("Ошибка"));
        QVERIFY(dialogs.takeMessages()[1].text.contains(paths.iniPath()));

        settings::WorkstationSettings s(paths.iniPath());
        s.setMainWindowState(0);
        s.setColorText("255");
        QCOMPARE(dialogs.takeMessages().size(), 2);
    }

    void programIconDrawsAtEverySize_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    void programIconDrawsAtEverySize() {
        QFETCH(int, size);
        const QImage image = shell::programIcon().pixmap(size, size).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        // The panel fills the middle; the corners stay clear around its rounded outline.
        QVERIFY(image.pixelColor(size / 2, size / 2).alpha() == 255);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(size - 1, size - 1).alpha(), 0);
    }
};

QTEST_MAIN(TestWorkstationFiles)
#include "test_workstation_files.moc"
