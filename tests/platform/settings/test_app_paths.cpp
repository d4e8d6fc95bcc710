// Where the workstation keeps dat.ini and its templates: beside a build or a writable portable
// copy, in the user's folders when installed; the first-start copy of the shipped templates.
#include "platform/settings/app_paths.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using settings::AppPaths;
using testsupport::writeFile;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file makes the comparison
// fail rather than the test crash.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestAppPaths : public QObject {
    Q_OBJECT

public:
    // BuildFolder adds bin/report, InstalledPrefix adds share/korvel/report beside bin, and
    // ProgramAlone has bin only; Q_ENUM lets the value be a data column.
    enum class Tree { BuildFolder, InstalledPrefix, ProgramAlone };
    Q_ENUM(Tree)

private slots:
    void choice_data() {
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QString>("shipped"); // relative to the temporary folder
        // In the rows, a writable bin with no share tree gives BesideExecutable, a read-only bin
        // gives PerUser, and an installed prefix gives PerUser even when writable.
        QTest::newRow("build folder") << Tree::BuildFolder << true << true << "bin";
        QTest::newRow("portable copy on a read-only folder") << Tree::BuildFolder << false << false << "bin";
        QTest::newRow("installed, read-only prefix")
            << Tree::InstalledPrefix << false << false << "share/korvel";
        // A prefix the user may write (~/.local, say) still keeps nothing in bin/.
        QTest::newRow("installed, writable prefix")
            << Tree::InstalledPrefix << true << false << "share/korvel";
        QTest::newRow("program copied alone") << Tree::ProgramAlone << true << true << "bin";
    }
    void choice() {
        QFETCH(Tree, tree);
        QFETCH(bool, writable);
        QFETCH(bool, beside);
        QFETCH(QString, shipped);
        QTemporaryDir dir;
        const QString bin = dir.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        if (tree == Tree::BuildFolder)
            QVERIFY(QDir().mkpath(bin + "/report"));
        if (tree == Tree::InstalledPrefix)
            QVERIFY(QDir().mkpath(dir.filePath("share/korvel/report")));

        // choose takes the executable's folder, whether it is writable, and the user's config and
        // data bases. In the per-user layout dat.ini goes under config/korvel and the templates
        // under data/korvel.
        const AppPaths p =
            AppPaths::choose(bin, writable, dir.filePath("home/.config"), dir.filePath("home/.local/share"));
        // The shipped templates come from share/korvel whenever that tree exists, and from bin
        // otherwise.
        QCOMPARE(p.shippedDir(), dir.filePath(shipped));
        QCOMPARE(p.officeBridgePath(), dir.filePath(shipped) + "/office/korvel_office.py");
        if (beside) {
            QCOMPARE(p.layout(), AppPaths::Layout::BesideExecutable);
            QCOMPARE(p.iniPath(), bin + "/dat.ini");
            QCOMPARE(p.reportDir(), bin + "/report");
            QCOMPARE(p.contractTemplatePath(), bin + "/Doс/1.dot");
        } else {
            QCOMPARE(p.layout(), AppPaths::Layout::PerUser);
            QCOMPARE(p.iniPath(), dir.filePath("home/.config/korvel/dat.ini"));
            QCOMPARE(p.reportDir(), dir.filePath("home/.local/share/korvel/report"));
            QCOMPARE(p.contractTemplatePath(), dir.filePath("home/.local/share/korvel/Doс/1.dot"));
        }
    }

    void writableFolderIsTried_data() {
        QTest::addColumn<QString>("folder"); // relative to a temporary folder holding the file "file"
        QTest::addColumn<bool>("writable");
        QTest::newRow("folder") << "" << true;
        QTest::newRow("missing folder") << "missing" << false;
        QTest::newRow("below a file") << "file/sub" << false;
    }
    // A missing folder and a path below a regular file both count as not writable.
    void writableFolderIsTried() {
        QFETCH(QString, folder);
        QFETCH(bool, writable);
        QTemporaryDir dir;
        writeFile(dir.filePath("file"), "x");
        QCOMPARE(AppPaths::isWritableFolder(dir.filePath(folder)), writable);
        // Only "file" may remain, so a probe written to test writability must be removed even when
        // it was hidden.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"file"}); // no probe left
    }

    // The first start copies every shipped template; a later one adds what is new and keeps
    // what the user changed. Read-only originals give copies the user can change.
    void prepareCopiesMissingFilesOnly() {
        // bin is passed as read-only and share/korvel exists, so the per-user layout copies from
        // share/korvel into data/korvel.
        QTemporaryDir dir;
        const QString share = dir.filePath("share/korvel");
        writeFile(share + "/report/Квитанция.fr3", "notice");
        writeFile(share + "/report/двойные/Квитанция.fr3", "double");
        writeFile(share + "/report/foto.jpg", "shipped logo");
        writeFile(share + "/Doс/1.dot", "contract");
        for (const char* f : {"/report/foto.jpg", "/Doс/1.dot"})
            QVERIFY(QFile::setPermissions(share + f, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(QDir().mkpath(dir.filePath("bin")));
        const AppPaths p =
            AppPaths::choose(dir.filePath("bin"), false, dir.filePath("config"), dir.filePath("data"));

        QString error;
        QVERIFY2(p.prepare(&error), qPrintable(error));
        // Subfolders are copied with their contents, keeping the relative path.
        QCOMPARE(readFile(p.reportDir() + "/двойные/Квитанция.fr3"), QByteArray("double"));
        QCOMPARE(readFile(p.contractTemplatePath()), QByteArray("contract"));
        QVERIFY(QFileInfo(p.reportDir() + "/foto.jpg").permissions() & QFile::WriteOwner);

        // A second prepare must keep the user's edited foto.jpg and add only the newly shipped
        // заявка.fr3.
        writeFile(p.reportDir() + "/foto.jpg", "user's logo");
        writeFile(share + "/report/заявка.fr3", "new template");
        QVERIFY2(p.prepare(&error), qPrintable(error));
        QCOMPARE(readFile(p.reportDir() + "/foto.jpg"), QByteArray("user's logo"));
        QCOMPARE(readFile(p.reportDir() + "/заявка.fr3"), QByteArray("new template"));
    }

    void prepareNamesWhatCannotBeCopied() {
        QTemporaryDir dir;
        writeFile(dir.filePath("bin/report/Квитанция.fr3"), "notice");
        // A file in place of the data folder makes data/korvel/report impossible to create, and
        // the error must name that folder.
        writeFile(dir.filePath("data"), "a file where the data folder would be");
        const AppPaths p =
            AppPaths::choose(dir.filePath("bin"), false, dir.filePath("config"), dir.filePath("data"));
        QString error;
        QVERIFY(!p.prepare(&error));
        QVERIFY2(error.contains(dir.filePath("data/korvel/report")), qPrintable(error));
    }

    // A writable bin with bin/report gives the beside layout, where prepare copies nothing and
    // creates no data folder.
    void besideTheExecutableNothingIsCopied() {
        QTemporaryDir dir;
        writeFile(dir.filePath("bin/report/Квитанция.fr3"), "notice");
        const AppPaths p =
            AppPaths::choose(dir.filePath("bin"), true, dir.filePath("config"), dir.filePath("data"));
        QVERIFY(p.prepare());
        QVERIFY(!QFileInfo::exists(dir.filePath("data")));
        QCOMPARE(readFile(p.reportDir() + "/Квитанция.fr3"), QByteArray("notice"));
    }
};

// No widgets are used, so the test needs no GUI application.
QTEST_GUILESS_MAIN(TestAppPaths)
#include "test_app_paths.moc"
