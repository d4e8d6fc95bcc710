// The word-processor layer against a headless LibreOffice: literal, case-insensitive replace-all in
// body text and tables, failures reported, a closed LibreOffice started again.
#include "platform/office/word_processor.h"
#include "tests/platform/office/test_office.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Drives the word-processor layer against a LibreOffice of the test's own, started on a pipe named
// after the test process and ended in cleanupTestCase. Most slots fill a fixture template through
// exportDocument and read the text export back through exportText, which flattens it to one line
// so rows can compare it whole. Other slots swap in wrapper scripts for soffice or python to see
// crashes and missing programs handled, and change XDG_RUNTIME_DIR and USER to check the default
// options. They also build profile folders with chosen modes to see privateFolder refuse them.
// killTestOffice both stands in for a crash and confirms that a refused or windowless run leaves
// no office on its pipe.
class TestWordProcessor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void replacesLiterallyEverywhere_data();
    void replacesLiterallyEverywhere();
    void storesTheFormatOfTheExtension();
    void valueWithAPlaceholderIsNotReplacedAgain_data();
    void valueWithAPlaceholderIsNotReplacedAgain();
    void editedTemplateMakesTheNextDocument();
    void missingTemplateIsAFailureWithItsReason();
    void cannotStartIsReportedAsSuch();
    void closedOfficeIsStartedAgain_data();
    void closedOfficeIsStartedAgain();
    void crashedBridgeIsRunOnceMore();
    void profileMustBePrivate_data();
    void profileMustBePrivate();
    void defaultProfileIsPrivate_data();
    void defaultProfileIsPrivate();
    void officeWithoutWindowsIsRecognised_data();
    void officeWithoutWindowsIsRecognised();
    void officeWithoutWindowsGivesAPdfAndEnds();

private:
    // Fills the fixture with the replacements into out.txt and returns its text, stripped of byte
    // order marks and with runs of white space made single. Any failure gives an empty string; the
    // result is copied out when asked.
    QString exportText(const QList<office::Replacement>& replacements,
                       office::OfficeResult* result = nullptr);

    // Options of the test's own office, set in initTestCase; slots change copies of them, never
    // these.
    office::OfficeOptions m_options;
    // Holds every output, template and wrapper the slots make; it is removed when the test object
    // goes.
    QTemporaryDir m_dir;
    // The template whose text the expected strings spell out, taken from the KORVEL_OFFICE_FIXTURE
    // macro.
    const QString m_fixture = QStringLiteral(KORVEL_OFFICE_FIXTURE);
};

void TestWordProcessor::initTestCase() {
    // A temporary folder that cannot be made fails the run before any office starts.
    QVERIFY(m_dir.isValid());
    m_options = testsupport::testOfficeOptions();
}

void TestWordProcessor::cleanupTestCase() {
    // Quits the office the slots left running and removes its profile, so no process outlives the
    // test.
    testsupport::endTestOffice(m_options);
}

QString TestWordProcessor::exportText(const QList<office::Replacement>& replacements,
                                      office::OfficeResult* result) {
    const QString out = m_dir.filePath(QStringLiteral("out.txt"));
    // The previous export is removed first, so a failed run cannot leave old text to be read as
    // this run's.
    QFile::remove(out);
    const office::OfficeResult r =
        office::WordProcessor(m_options).exportDocument(m_fixture, replacements, out);
    if (result)
        *result = r;
    QFile f(out);
    // A failed result and a missing file both give an empty string, which no expected text equals.
    if (!r.ok() || !f.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(f.readAll());
    // Byte order marks are dropped so the text starts with the body itself.
    text.remove(QChar(0xFEFF));
    // simplified() joins the paragraphs and the table cell with single spaces, giving the one line
    // the rows compare.
    return text.simplified();
}

void TestWordProcessor::replacesLiterallyEverywhere_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("ПЕТРОВ П.П.");
    // Signs that a regular expression or a replacement pattern would treat specially must come out
    // as typed.
    QTest::newRow("ampersand and group reference") << QStringLiteral("A&B $1 $0");
    QTest::newRow("caret, backslash, regex signs") << QStringLiteral("^x \\n .* [a]");
    // An empty value removes the placeholder, leaving empty brackets.
    QTest::newRow("empty") << QString();
}

// Every spelling of the placeholder, in a paragraph and in a table cell, becomes the value as
// typed; a placeholder with nothing to replace stays; one absent from the document is no error.
void TestWordProcessor::replacesLiterallyEverywhere() {
    QFETCH(QString, value);
    office::OfficeResult result;
    // #absent# appears nowhere in the fixture; asking for it must not make the run fail.
    const QString text = exportText(
        {{QStringLiteral("#Имя#"), value}, {QStringLiteral("#absent#"), QStringLiteral("x")}}, &result);
    QVERIFY2(result.ok(), qPrintable(result.reason));
    // The fixture holds the placeholder twice in the body in two spellings and once in a table
    // cell. It also holds #Other#, which has no replacement here and stays.
    QCOMPARE(text, QStringLiteral("body: [%1] [%1] [#Other#] cell: [%1]").arg(value));
}

void TestWordProcessor::valueWithAPlaceholderIsNotReplacedAgain_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("text");
    // The value carries #Other# and #ИМЯ#. A second pass would turn its #Other# into Y, yet the
    // value stays whole while the fixture's own #Other# becomes Y.
    QTest::newRow("a later placeholder in a value")
        << "#Other# и #ИМЯ#"
        << "Y"
        << "body: [#Other# и #ИМЯ#] [#Other# и #ИМЯ#] [Y] cell: [#Other# и #ИМЯ#]";
    // #Имя# comes first in the list, and the value #имя# put in for #Other# would match it, yet
    // stays as typed.
    QTest::newRow("an earlier placeholder in a value") << "A"
                                                       << "#имя#"
                                                       << "body: [A] [A] [#имя#] cell: [A]";
}

// Every placeholder is replaced in one pass over the template's text: a value that contains a
// placeholder (a name typed as "#adres#") is printed as typed, never filled again.
void TestWordProcessor::valueWithAPlaceholderIsNotReplacedAgain() {
    QFETCH(QString, name);
    QFETCH(QString, other);
    QFETCH(QString, text);
    office::OfficeResult result;
    const QString out =
        exportText({{QStringLiteral("#Имя#"), name}, {QStringLiteral("#Other#"), other}}, &result);
    QVERIFY2(result.ok(), qPrintable(result.reason));
    QCOMPARE(out, text);
}

// "Редактирование текста договора" opens the template file itself: what the operator changes and
// saves there is in the next document made from it (an untitled copy could not be saved back).
void TestWordProcessor::editedTemplateMakesTheNextDocument() {
    // A Word template, as the contract's is: the office opens such a file as an untitled
    // document made from it unless asked for the file itself.
    const QString tpl = m_dir.filePath(QStringLiteral("edited/1.dot"));
    // Exporting the fixture under a .dot name gives a template the edit can change without
    // touching the fixture.
    QVERIFY(QDir().mkpath(QFileInfo(tpl).absolutePath()));
    QFile::remove(tpl);
    const office::OfficeResult made = office::WordProcessor(m_options).exportDocument(m_fixture, {}, tpl);
    QVERIFY2(made.ok(), qPrintable(made.reason));
    // openTemplate must leave the file itself open in the office, under that file's URL, for the
    // script to find.
    const office::OfficeResult opened = office::WordProcessor(m_options).openTemplate(tpl);
    QVERIFY2(opened.ok(), qPrintable(opened.reason));
    // The operator's edit, made in the office: text put before the first paragraph, then saved.
    const QString edit = QStringLiteral(R"(
import sys, uno
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % sys.argv[1])
desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
docs = desktop.getComponents().createEnumeration()
while docs.hasMoreElements():
    doc = docs.nextElement()
    if doc.getURL() == uno.systemPathToFileUrl(sys.argv[2]):
        doc.getText().getStart().setString("ИЗМЕНЕНО ")
        doc.store()
        doc.close(True)
        sys.exit(0)
sys.exit("the template itself is not open")
)");
    // The script reaches the test's office through its pipe and finds the document whose URL is
    // the template's. It writes the text at its start, stores it over the file and closes it, or
    // exits with a message when no such document is open.
    QProcess python;
    python.start(m_options.python,
                 {QStringLiteral("-c"), edit, m_options.pipeName, QFileInfo(tpl).absoluteFilePath()});
    // The script gets sixty seconds, and its error output becomes the failure message.
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());

    const QString out = m_dir.filePath(QStringLiteral("edited.txt"));
    // A new export from the edited template must carry the edit before the fixture's first text.
    const office::OfficeResult r = office::WordProcessor(m_options).exportDocument(
        tpl, {{QStringLiteral("#Имя#"), QStringLiteral("X")}}, out);
    QVERIFY2(r.ok(), qPrintable(r.reason));
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY2(QString::fromUtf8(f.readAll()).contains(QStringLiteral("ИЗМЕНЕНО body: [X]")), qPrintable(out));
}

void TestWordProcessor::storesTheFormatOfTheExtension() {
    // The .pdf extension alone chooses the format; the file must begin with the PDF signature.
    const QString out = m_dir.filePath(QStringLiteral("out.pdf"));
    const office::OfficeResult r = office::WordProcessor(m_options).exportDocument(
        m_fixture, {{QStringLiteral("#Имя#"), QStringLiteral("X")}}, out);
    QVERIFY2(r.ok(), qPrintable(r.reason));
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.read(5) == "%PDF-");
}

void TestWordProcessor::missingTemplateIsAFailureWithItsReason() {
    const QString missing = m_dir.filePath(QStringLiteral("Doc/1.dot"));
    // On a template that does not exist, both openTemplate and newDocument fail as Failed, not
    // CannotStart, and name the path.
    for (bool open : {false, true}) {
        office::WordProcessor wp(m_options);
        const office::OfficeResult r = open ? wp.openTemplate(missing) : wp.newDocument(missing, {});
        QCOMPARE(r.status, office::OfficeResult::Status::Failed);
        QVERIFY2(r.reason.contains(missing), qPrintable(r.reason));
    }
}

void TestWordProcessor::cannotStartIsReportedAsSuch() {
    office::OfficeOptions o = m_options;
    // Its own pipe and profile keep this run from reaching the office already running, and with no
    // soffice at that path the office cannot start.
    o.pipeName += QStringLiteral("_nowhere");
    o.profileDir = m_dir.filePath(QStringLiteral("nowhere_profile"));
    o.soffice = m_dir.filePath(QStringLiteral("no/soffice"));
    const office::OfficeResult r = office::WordProcessor(o).newDocument(m_fixture, {});
    QCOMPARE(r.status, office::OfficeResult::Status::CannotStart);

    // A missing python is reported as CannotStart too.
    o.python = m_dir.filePath(QStringLiteral("no/python3"));
    QCOMPARE(office::WordProcessor(o).newDocument(m_fixture, {}).status,
             office::OfficeResult::Status::CannotStart);
}

void TestWordProcessor::closedOfficeIsStartedAgain_data() {
    QTest::addColumn<bool>("killed");
    QTest::newRow("closed by the operator") << false;
    QTest::newRow("crashed") << true;
}

// LibreOffice ends between two contracts, closed or crashed: the second run starts it again.
void TestWordProcessor::closedOfficeIsStartedAgain() {
    // killed sends SIGKILL to every process on the test's pipe, standing in for a crash; otherwise
    // quit() stands in for the operator closing the office.
    QFETCH(bool, killed);
    office::OfficeResult r;
    QString text = exportText({{QStringLiteral("#имя#"), QStringLiteral("1")}}, &r);
    QVERIFY2(r.ok(), qPrintable(r.reason));
    // left(10) checks only the first replaced value, which is enough to tell the two runs apart.
    QCOMPARE(text.left(10), QStringLiteral("body: [1] "));
    if (killed)
        QVERIFY(testsupport::killTestOffice(m_options) > 0);
    else
        QVERIFY(office::WordProcessor(m_options).quit().ok());
    text = exportText({{QStringLiteral("#имя#"), QStringLiteral("2")}}, &r);
    QVERIFY2(r.ok(), qPrintable(r.reason));
    QCOMPARE(text.left(10), QStringLiteral("body: [2] "));
}

// The bridge crashes before it has made anything: one more bridge makes the document; a bridge
// that crashes every time is a failure.
void TestWordProcessor::crashedBridgeIsRunOnceMore() {
    // In the first round the bridge crashes once and must be run again; in the second it crashes
    // on every start and the run must fail.
    for (bool everyTime : {false, true}) {
        const QString marker = m_dir.filePath(QStringLiteral("crashed"));
        // The marker must be gone so that the wrapper's first call in this round crashes.
        QFile::remove(marker);
        // The wrapper stands in for python. On its first call it makes the marker and kills itself
        // with SIGSEGV, and later calls run the real python; with everyTime set it kills itself
        // before looking at the marker.
        const QString wrapper = m_dir.filePath(QStringLiteral("python"));
        QFile w(wrapper);
        QVERIFY(w.open(QIODevice::WriteOnly));
        w.write(QStringLiteral("#!/bin/sh\n%1[ -e '%2' ] || { : > '%2'; kill -SEGV $$; }\nexec '%3' \"$@\"\n")
                    .arg(everyTime ? QStringLiteral("kill -SEGV $$\n") : QString(), marker, m_options.python)
                    .toUtf8());
        w.close();
        QVERIFY(w.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        office::OfficeOptions o = m_options;
        o.python = wrapper;
        const QString out = m_dir.filePath(QStringLiteral("crash.txt"));
        QFile::remove(out);
        const office::OfficeResult r = office::WordProcessor(o).exportDocument(
            m_fixture, {{QStringLiteral("#Имя#"), QStringLiteral("X")}}, out);
        // Success and the output file follow the round: present after one crash, absent when every
        // run crashes.
        QVERIFY2(r.ok() == !everyTime, qPrintable(r.reason));
        QCOMPARE(QFile::exists(out), !everyTime);
    }
}

void TestWordProcessor::profileMustBePrivate_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("accepted");
    // Only a 0700 folder of the user's own, or one that privateFolder makes itself, is accepted.
    QTest::newRow("missing: made private") << QStringLiteral("missing") << true;
    QTest::newRow("the user's own, 0700") << QStringLiteral("0700") << true;
    QTest::newRow("open to all, a planted log link") << QStringLiteral("0777") << false;
    QTest::newRow("readable by the group") << QStringLiteral("0750") << false;
    QTest::newRow("a link to a private folder") << QStringLiteral("link") << false;
    QTest::newRow("a file") << QStringLiteral("file") << false;
    QTest::newRow("another user's, 0700") << QStringLiteral("other user") << false;
}

// Whoever can write into the profile can reach into the office run on it (its log, its macros):
// a profile that is not the user's own and closed to others is refused before anything starts,
// and nothing is written through a link planted there.
void TestWordProcessor::profileMustBePrivate() {
    QFETCH(QString, state);
    QFETCH(bool, accepted);
    QTemporaryDir base;
    const QString profile = base.filePath(QStringLiteral("profile"));
    const QString victim = base.filePath(QStringLiteral("victim"));
    // mkdir is given 0700 and chmod then sets the mode wanted, so the umask cannot change it.
    const auto mkdirMode = [](const QString& path, mode_t mode) {
        return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 &&
               ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    if (state == QLatin1String("0700")) {
        QVERIFY(mkdirMode(profile, 0700));
    } else if (state == QLatin1String("0777")) {
        QVERIFY(mkdirMode(profile, 0777));
        // A link in the open profile points at victim, a path that must still not exist after the
        // refused run.
        QVERIFY(QFile::link(victim, profile + QStringLiteral("/office.log")));
    } else if (state == QLatin1String("0750")) {
        QVERIFY(mkdirMode(profile, 0750));
    } else if (state == QLatin1String("link")) {
        QVERIFY(mkdirMode(victim, 0700));
        QVERIFY(QFile::link(victim, profile));
    } else if (state == QLatin1String("file")) {
        QFile f(profile);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (state == QLatin1String("other user")) {
        // Changing a folder's owner takes root, so elsewhere the row is skipped.
        if (::geteuid() != 0)
            QSKIP("only root can make a folder of another user");
        QVERIFY(mkdirMode(profile, 0700));
        // uid and gid 65534 are not root's, so this 0700 folder belongs to someone other than the
        // caller.
        QVERIFY(::chown(QFile::encodeName(profile).constData(), 65534, 65534) == 0);
    }
    QString error;
    QCOMPARE(office::privateFolder(profile, &error), accepted);
    if (accepted) {
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(profile).constData(), &st), 0);
        // lstat looks at the path itself, so an accepted profile must be a real folder with mode
        // 0700, not a link to one.
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        return;
    }
    QVERIFY2(error.contains(profile), qPrintable(error));
    office::OfficeOptions o = m_options;
    o.pipeName += QStringLiteral("_refused");
    o.profileDir = profile;
    // The same profile given to a run must stop it with a failure that names the folder.
    const office::OfficeResult r = office::WordProcessor(o).newDocument(m_fixture, {});
    QCOMPARE(r.status, office::OfficeResult::Status::Failed);
    QVERIFY2(r.reason.contains(profile), qPrintable(r.reason));
    // Nothing was written through the link: victim is either absent or the folder made for the
    // link row.
    QVERIFY(!QFileInfo::exists(victim) || QFileInfo(victim).isDir());
    // No office process is left on this run's pipe.
    QCOMPARE(testsupport::killTestOffice(o), 0);
}

void TestWordProcessor::defaultProfileIsPrivate_data() {
    QTest::addColumn<mode_t>("runtimeMode");
    QTest::addColumn<bool>("inRuntime");
    QTest::newRow("a private runtime folder") << mode_t(0700) << true;
    // A runtime folder with mode 0777 is open to others and must send the profile elsewhere.
    QTest::newRow("a runtime folder open to others") << mode_t(0777) << false;
}

// The default profile lies in the user's runtime folder when it is private, else in the user's
// cache; its name follows the account, not USER (unset, it no longer gives a shared name).
void TestWordProcessor::defaultProfileIsPrivate() {
    QFETCH(mode_t, runtimeMode);
    QFETCH(bool, inRuntime);
    QTemporaryDir runtime;
    QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), runtimeMode) == 0);
    // The environment is changed only around defaults() and restored before any check, so a failed
    // comparison still leaves the old values for later slots.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR"), oldUser = qgetenv("USER");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // USER and KORVEL_OFFICE_PIPE are unset so that defaults() works out the names without them.
    qunsetenv("USER");
    qunsetenv("KORVEL_OFFICE_PIPE");
    const office::OfficeOptions o = office::OfficeOptions::defaults();
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    qputenv("USER", oldUser);
    // The profile lies inside the runtime folder only when that folder is private.
    QCOMPARE(o.profileDir.startsWith(runtime.path() + QLatin1Char('/')), inRuntime);
    // The pipe name ends with the effective uid, and the profile folder is named after the pipe.
    QVERIFY2(o.pipeName.endsWith(QString::number(::geteuid())), qPrintable(o.pipeName));
    QVERIFY2(o.profileDir.endsWith(o.pipeName), qPrintable(o.profileDir));
}

void TestWordProcessor::officeWithoutWindowsIsRecognised_data() {
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<bool>("showsWindows");
    // A soffice with no window plug-in beside it counts as an office that cannot show windows.
    QTest::newRow("writer-nogui: no window plug-in") << QString() << false;
    QTest::newRow("a desktop plug-in") << QStringLiteral("libvclplug_gtk3lo.so") << true;
}

void TestWordProcessor::officeWithoutWindowsIsRecognised() {
    QFETCH(QString, plugin);
    QFETCH(bool, showsWindows);
    QTemporaryDir program;
    QFile soffice(program.filePath(QStringLiteral("soffice")));
    QVERIFY(soffice.open(QIODevice::WriteOnly));
    soffice.close();
    // An empty file with the plug-in's name is enough here, so only its presence is checked.
    if (!plugin.isEmpty()) {
        QFile p(program.filePath(plugin));
        QVERIFY(p.open(QIODevice::WriteOnly));
    }
    // Reached through a link, as /usr/bin/soffice is: the program's own folder counts.
    const QString link = m_dir.filePath(QStringLiteral("soffice-link"));
    QFile::remove(link);
    // The link lives in another folder, so the plug-in is found only in the folder the link points
    // to.
    QVERIFY(QFile::link(soffice.fileName(), link));
    QCOMPARE(office::officeShowsWindows(link), showsWindows);
    // A soffice that does not exist counts as one that shows windows.
    QVERIFY(office::officeShowsWindows(m_dir.filePath(QStringLiteral("no/soffice"))));
}

// An office that cannot show windows gives the new document as a PDF for the desktop's viewer and
// leaves no office running behind it.
void TestWordProcessor::officeWithoutWindowsGivesAPdfAndEnds() {
    // The wrapper runs the real soffice from a folder with no window plug-in, so only the path
    // differs.
    const QString real = QStandardPaths::findExecutable(m_options.soffice);
    QVERIFY(!real.isEmpty());
    const QString wrapper = m_dir.filePath(QStringLiteral("nogui/soffice"));
    QVERIFY(QDir().mkpath(QFileInfo(wrapper).absolutePath()));
    QFile w(wrapper);
    QVERIFY(w.open(QIODevice::WriteOnly));
    w.write(QStringLiteral("#!/bin/sh\nexec '%1' \"$@\"\n").arg(real).toUtf8());
    w.close();
    QVERIFY(w.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The PDF goes to the private folder of the user's runtime folder: here the test's own.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    // The scope guard puts XDG_RUNTIME_DIR back even when a check fails part way.
    const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", oldRuntime); });
    office::OfficeOptions o = m_options;
    o.soffice = wrapper;
    // With headless off and an office without windows, newDocument gives a PDF in viewerFile
    // rather than an open document.
    o.headless = false;
    o.pipeName += QStringLiteral("_nogui");
    o.profileDir = m_dir.filePath(QStringLiteral("nogui_profile"));
    const office::OfficeResult r =
        office::WordProcessor(o).newDocument(m_fixture, {{QStringLiteral("#Имя#"), QStringLiteral("X")}});
    QVERIFY2(r.ok(), qPrintable(r.reason));
    QFile pdf(r.viewerFile);
    QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(r.viewerFile));
    QVERIFY(pdf.read(5) == "%PDF-");
    // The PDF goes under korvel in the runtime folder, which here is the test's own folder.
    QVERIFY2(r.viewerFile.startsWith(m_dir.path() + QStringLiteral("/korvel/")), qPrintable(r.viewerFile));
    pdf.remove();
    // No office is left running on this pipe once the PDF is made.
    QCOMPARE(testsupport::killTestOffice(o), 0);

    // Editing a template needs windows, so openTemplate fails, and its reason names the
    // libreoffice-writer package.
    const office::OfficeResult edit = office::WordProcessor(o).openTemplate(m_fixture);
    QCOMPARE(edit.status, office::OfficeResult::Status::Failed);
    QVERIFY2(edit.reason.contains(QStringLiteral("libreoffice-writer")), qPrintable(edit.reason));
}

QTEST_GUILESS_MAIN(TestWordProcessor)
#include "test_word_processor.moc"
