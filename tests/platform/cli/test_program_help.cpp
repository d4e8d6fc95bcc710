// The help a program prints and the manual page made from it: the terminal text keeps to 80
// columns, the manual page reads as written under troff, and only a command line asking for
// nothing but information is answered.
#include "platform/cli/program_help.h"
#include "platform/cli/version.h"

#include <QtTest>

namespace {

cli::ProgramHelp sample() {
    cli::ProgramHelp help;
    help.program = QStringLiteral("tool");
    help.summary = QStringLiteral("a sample tool");
    help.usage = {QStringLiteral("COMMAND [--opt VALUE]"), QStringLiteral("--help")};
    help.description = QStringLiteral("First paragraph.\n\nSecond paragraph.");
    help.sections.push_back({QStringLiteral("Options"),
                             {},
                             {{QStringLiteral("--opt VALUE"),
                               QStringLiteral("what the option does"),
                               {{QStringLiteral("--inner"), QStringLiteral("an option of the option")}}}}});
    return help;
}

} // namespace

class TestProgramHelp : public QObject {
    Q_OBJECT

private slots:
    // Lines are filled up to 79 characters; a word longer than a line is never cut.
    void helpTextKeepsToTheTerminal_data() {
        QTest::addColumn<QString>("description");
        QTest::newRow("many short words") << QStringLiteral("word ").repeated(60);
        QTest::newRow("one word longer than a line")
            << QStringLiteral("x").repeated(100) + QStringLiteral(" end");
        QTest::newRow("line breaks and runs of blanks inside a paragraph")
            << QStringLiteral("one\ntwo   three\tfour ").repeated(20);
    }
    void helpTextKeepsToTheTerminal() {
        QFETCH(QString, description);
        cli::ProgramHelp help = sample();
        help.description = description;
        const QStringList lines = cli::helpText(help).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            // Longer only when it is one word.
            QVERIFY2(line.size() <= 79 || !line.trimmed().contains(QLatin1Char(' ')), qPrintable(line));
            QVERIFY2(!line.endsWith(QLatin1Char(' ')), qPrintable(line));
        }
        // Every word of the description is there, in its order.
        QVERIFY(cli::helpText(help).simplified().contains(description.simplified()));
    }

    // Usage first, the other usages aligned under it, then the paragraphs and the indented entries.
    void helpTextLayout() {
        QCOMPARE(cli::helpText(sample()), QStringLiteral("usage: tool COMMAND [--opt VALUE]\n"
                                                         "   or: tool --help\n"
                                                         "\n"
                                                         "First paragraph.\n"
                                                         "\n"
                                                         "Second paragraph.\n"
                                                         "\n"
                                                         "Options:\n"
                                                         "  --opt VALUE\n"
                                                         "      what the option does\n"
                                                         "      --inner\n"
                                                         "          an option of the option\n"));
    }

    // Text that troff would take for its own: a backslash, a line starting with a dot or an
    // apostrophe (a request), a hyphen (which would be a hyphenation point rather than a minus).
    void manPageEscapesTroff_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("backslash") << QStringLiteral("C:\\path") << QStringLiteral("C:\\epath");
        QTest::newRow("leading dot") << QStringLiteral(".pgpass is read")
                                     << QStringLiteral("\\&.pgpass is read");
        QTest::newRow("leading apostrophe")
            << QStringLiteral("'quoted' word") << QStringLiteral("\\&'quoted' word");
        QTest::newRow("hyphen") << QStringLiteral("use --all") << QStringLiteral("use \\-\\-all");
        QTest::newRow("dot inside") << QStringLiteral("a.b") << QStringLiteral("a.b");
    }
    void manPageEscapesTroff() {
        QFETCH(QString, text);
        QFETCH(QString, line);
        cli::ProgramHelp help = sample();
        help.description = text;
        const QStringList lines = cli::manPage(help, QStringLiteral("1.2.3")).split(QLatin1Char('\n'));
        const qsizetype at = lines.indexOf(QStringLiteral(".SH DESCRIPTION"));
        QVERIFY(at >= 0);
        QCOMPARE(lines.value(at + 1), line);
    }

    // The sections and entries of the help, as man macros.
    void manPageStructure() {
        const QString page = cli::manPage(sample(), QStringLiteral("1.2.3"));
        QVERIFY(page.startsWith(QStringLiteral(".TH TOOL 1 \"\" \"korvel 1.2.3\" \"User Commands\"\n")));
        QVERIFY(page.contains(QStringLiteral(".SH NAME\ntool \\- a sample tool\n")));
        QVERIFY(
            page.contains(QStringLiteral(".SH SYNOPSIS\n.B tool\nCOMMAND [\\-\\-opt VALUE]\n.br\n.B tool\n"
                                         "\\-\\-help\n")));
        QVERIFY(page.contains(QStringLiteral("First paragraph.\n.PP\nSecond paragraph.\n")));
        QVERIFY(page.contains(QStringLiteral(".SH OPTIONS\n.TP\n.B \\-\\-opt VALUE\nwhat the option does\n"
                                             ".RS\n.TP\n.B \\-\\-inner\nan option of the option\n.RE\n")));
        // No empty line: troff would print it as a blank line.
        QVERIFY(!page.contains(QStringLiteral("\n\n")));
    }

    // Only a command line of exactly one information option is answered; anything else is the
    // program's to run.
    void answersOnlyInformationRequests_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("answered");
        QTest::newRow("--help") << QStringList{"--help"} << true;
        QTest::newRow("-h") << QStringList{"-h"} << true;
        QTest::newRow("--version") << QStringList{"--version"} << true;
        QTest::newRow("--manpage") << QStringList{"--manpage"} << true;
        QTest::newRow("nothing") << QStringList{} << false;
        QTest::newRow("a command") << QStringList{"init-db"} << false;
        QTest::newRow("--help after a command") << QStringList{"init-db", "--help"} << false;
        QTest::newRow("--help as an option's value") << QStringList{"--database", "--help"} << false;
        QTest::newRow("--help=yes") << QStringList{"--help=yes"} << false;
    }
    void answersOnlyInformationRequests() {
        QFETCH(QStringList, args);
        QFETCH(bool, answered);
        const std::optional<int> status = cli::answerInfoRequest(sample(), args);
        QCOMPARE(status.has_value(), answered);
        if (status)
            QCOMPARE(*status, 0);
    }

    void versionHasThreeNumbers() {
        static const QRegularExpression three(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"));
        QVERIFY2(three.match(cli::version()).hasMatch(), qPrintable(cli::version()));
        QVERIFY(cli::version().startsWith(cli::shortVersion() + QLatin1Char('.')));
        QCOMPARE(cli::versionLine(QStringLiteral("tool")), QStringLiteral("tool ") + cli::version());
    }
};

QTEST_GUILESS_MAIN(TestProgramHelp)
#include "test_program_help.moc"
