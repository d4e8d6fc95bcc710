// The programs' command lines as a user or a packager tries them: --help prints to standard output
// and succeeds, without a display or a database, for each program and each korvelctl command;
// --version names the one version; the manual pages hold what --help prints.
#include "tests/support/korvelctl_run.h"

#include <QFile>
#include <QtTest>

using testsupport::korvelctl;
using testsupport::KorvelctlOptions;
using testsupport::KorvelctlRun;

namespace {

const QString kKorvelctl = QStringLiteral(KORVELCTL_PATH);

// Nothing to reach: no display and no server, so that any attempt to open one fails.
KorvelctlOptions isolated(const QString& program) {
    KorvelctlOptions o;
    o.program = program;
    o.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    o.environment.remove(QStringLiteral("DISPLAY"));
    o.environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    o.environment.insert(QStringLiteral("PGSERVICEFILE"), QStringLiteral("/nonexistent/pg_service.conf"));
    o.environment.insert(QStringLiteral("PGHOST"), QStringLiteral("/nonexistent"));
    o.timeoutMs = 30000;
    return o;
}

QStringList programs() {
    QStringList out{QStringLiteral(KORVEL_PATH), kKorvelctl};
#ifdef KORVEL_RESTORE_PATH
    out << QStringLiteral(KORVEL_RESTORE_PATH);
#endif
    return out;
}

// The commands "korvelctl --help" lists: the first word of each entry of its "Commands:" part.
QStringList listedCommands() {
    const KorvelctlRun r = korvelctl({QStringLiteral("--help")}, isolated(kKorvelctl));
    QStringList out;
    bool inCommands = false;
    for (const QString& line : r.rawOut.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char(' ')))
            inCommands = line == QLatin1String("Commands:");
        else if (inCommands && line.startsWith(QLatin1String("  ")) && line.at(2) != QLatin1Char(' '))
            out << line.trimmed().section(QLatin1Char(' '), 0, 0);
    }
    return out;
}

QString baseName(const QString& path) {
    return path.section(QLatin1Char('/'), -1);
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    // Every command of the tool is listed in its help (the list is read from the help, so that
    // this test covers commands added later).
    void everyCommandIsListed() {
        const QStringList listed = listedCommands();
        for (const char* c :
             {"init-db", "demo", "generate", "report", "pay", "archive", "import", "export", "notices",
              "debtors", "paid-up-to", "contract", "backup", "restore", "tariff-change"})
            QVERIFY2(listed.contains(QLatin1String(c)), c);
    }

    void helpOnStandardOutput_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("usage"); // how its first line starts
        for (const QString& p : programs()) {
            QTest::newRow(qPrintable(baseName(p) + " --help"))
                << p << QStringList{"--help"} << QStringLiteral("usage: ") + baseName(p);
            QTest::newRow(qPrintable(baseName(p) + " -h"))
                << p << QStringList{"-h"} << QStringLiteral("usage: ") + baseName(p);
        }
        for (const QString& c : listedCommands()) {
            QTest::newRow(qPrintable("korvelctl " + c + " --help"))
                << kKorvelctl << QStringList{c, "--help"} << QStringLiteral("usage: korvelctl ") + c;
            // Among the command's other arguments, even those it would refuse.
            QTest::newRow(qPrintable("korvelctl " + c + " --database x --help --unknown"))
                << kKorvelctl << QStringList{c, "--database", "x", "--help", "--unknown"}
                << QStringLiteral("usage: korvelctl ") + c;
        }
    }
    // Exit status 0, the help on standard output, nothing on standard error.
    void helpOnStandardOutput() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, usage);
        const KorvelctlRun r = korvelctl(args, isolated(program));
        QVERIFY2(r.status == 0, qPrintable(r.output()));
        QVERIFY2(r.rawOut.startsWith(usage), qPrintable(r.rawOut));
        QVERIFY2(r.rawErr.isEmpty(), qPrintable(r.rawErr));
    }

    // One version for all, the project's.
    void versionOfEachProgram_data() {
        QTest::addColumn<QString>("program");
        for (const QString& p : programs())
            QTest::newRow(qPrintable(baseName(p))) << p;
    }
    void versionOfEachProgram() {
        QFETCH(QString, program);
        const KorvelctlRun r = korvelctl({QStringLiteral("--version")}, isolated(program));
        QCOMPARE(r.status, 0);
        QCOMPARE(r.rawOut, baseName(program) + QStringLiteral(" " KORVEL_VERSION "\n"));
    }

    // Without a command or with an unknown one the usage goes to standard error with status 2.
    void wrongUse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"frobnicate"};
        QTest::newRow("unknown command asking for help") << QStringList{"frobnicate", "--help"};
    }
    void wrongUse() {
        QFETCH(QStringList, args);
        const KorvelctlRun r = korvelctl(args, isolated(kKorvelctl));
        QCOMPARE(r.status, 2);
        QVERIFY(r.rawOut.isEmpty());
        QVERIFY2(r.rawErr.contains(QStringLiteral("usage: korvelctl")), qPrintable(r.rawErr));
    }

    // The manual pages the build made are what the programs give now, and korvelctl(1) names
    // every command with its usage.
    void manualPagesFollowTheHelp_data() { versionOfEachProgram_data(); }
    void manualPagesFollowTheHelp() {
        QFETCH(QString, program);
        QFile made(QStringLiteral(KORVEL_MAN_DIR "/") + baseName(program) + QStringLiteral(".1"));
        QVERIFY2(made.open(QIODevice::ReadOnly), qPrintable(made.fileName()));
        const QString page = QString::fromUtf8(made.readAll());
        const KorvelctlRun r = korvelctl({QStringLiteral("--manpage")}, isolated(program));
        QCOMPARE(r.status, 0);
        QCOMPARE(page, r.rawOut);
        if (baseName(program) != QLatin1String("korvelctl"))
            return;
        for (const QString& c : listedCommands()) {
            const KorvelctlRun help = korvelctl({c, QStringLiteral("--help")}, isolated(program));
            // "usage: korvelctl init-db [--database NAME] ..." as one line of the page, hyphens escaped.
            const QString usage = help.rawOut.section(QStringLiteral("\n\n"), 0, 0).mid(17).simplified();
            QVERIFY2(page.contains(QStringLiteral("\n.B ") + QString(usage).replace('-', "\\-") + '\n'),
                     qPrintable(usage));
        }
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
