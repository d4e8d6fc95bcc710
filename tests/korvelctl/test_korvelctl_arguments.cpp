// korvelctl refuses what would silently do something else: an empty database name (the server
// library would fall back to another database) and input files that are not regular files of a
// sensible size (a FIFO would block for ever, /dev/zero would fill the memory).
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using testsupport::korvelctl;

class TestKorvelctlArguments : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        // QVERIFY in initTestCase stops the whole test case on failure, so no data row runs
        // against inputs that were never made.
        QVERIFY(m_dir.isValid());
        // mkfifo returns 0 on success; the FIFO is made with owner-only access inside m_dir and
        // goes away with the folder.
        QVERIFY(::mkfifo(QFile::encodeName(m_dir.filePath("fifo")).constData(), 0600) == 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_dir.filePath("zero")));
        QFile big(m_dir.filePath("big.txt"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // resize extends the file without writing its bytes: 65 * 1024 * 1024 = 68,157,440 bytes.
        QVERIFY(big.resize(65 * 1024 * 1024)); // sparse: larger than any bank file
        QFile small(m_dir.filePath("small.ini"));
        QVERIFY(small.open(QIODevice::WriteOnly));
        // The write is flushed and the file closed when small goes out of scope at the end of this
        // method.
        small.write("[x]\n");
    }

    // Each command gets two rows: an empty name as the last argument, and a single space placed
    // between a positional argument and another option. Both the empty and the blank name must
    // therefore be refused wherever --database stands.
    void emptyDatabaseName_data() {
        QTest::addColumn<QStringList>("args");
        const QStringList commands{"init-db", "demo",    "generate",      "report",
                                   "pay",     "archive", "import",        "export",
                                   "notices", "debtors", "paid-up-to",    "contract",
                                   "backup",  "restore", "tariff-change", "statement"};
        for (const QString& c : commands) {
            QTest::newRow(qPrintable(c)) << QStringList{c, "--database", ""};
            QTest::newRow(qPrintable(c + " (blank, among other arguments)"))
                << QStringList{c, "FILE", "--database", " ", "--account", "1"};
        }
    }
    // Refused before anything runs: status 2 and the reason.
    void emptyDatabaseName() {
        QFETCH(QStringList, args);
        const testsupport::KorvelctlRun r = korvelctl(args);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("--database needs a database name")), qPrintable(r.err));
    }

    // F marks the path under test, SMALL a valid second input and OUT an output. Each of the six
    // command lines gets three rows, plus two rows for an oversize file: 6 * 3 + 2 = 20 rows.
    void inputFileNotRegular_data() {
        QTest::addColumn<QStringList>("args"); // F stands for the file
        QTest::addColumn<QString>("said");
        const QStringList commands[] = {
            {"import", "F"},
            {"restore", "F"},
            {"report", "--template", "F", "--pdf", "OUT.pdf"},
            {"notices", "--all", "--template", "F", "--pdf", "OUT.pdf"},
            {"export", "--lines", "F", "--header", "SMALL", "--out", "OUT.txt"},
            {"export", "--lines", "SMALL", "--header", "F", "--out", "OUT.txt"},
        };
        for (const QStringList& c : commands) {
            const QString name = c.join(' ');
            QTest::newRow(qPrintable(name + ": a FIFO")) << QStringList(c) << "fifo";
            QTest::newRow(qPrintable(name + ": a link to /dev/zero")) << QStringList(c) << "zero";
            // An empty name selects m_dir's own path, a folder, in inputFileNotRegular.
            QTest::newRow(qPrintable(name + ": a folder")) << QStringList(c) << "";
        }
        QTest::newRow("import: a file too large") << QStringList{"import", "F"} << "big.txt";
        QTest::newRow("export: a template too large")
            << QStringList{"export", "--lines", "F", "--header", "SMALL", "--out", "OUT.txt"} << "big.txt";
    }
    // Refused at once with status 1, naming the file; nothing is written.
    void inputFileNotRegular() {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        const testsupport::TestDatabase database;
        // With said empty, file is the temporary folder itself; otherwise it is a path such as
        // m_dir/fifo.
        const QString file = said.isEmpty() ? m_dir.path() : m_dir.filePath(said);
        // args is this row's own copy from QFETCH, so the placeholders are replaced in place. For
        // example, OUT.pdf becomes m_dir/OUT.pdf.
        for (QString& a : args) {
            if (a == QLatin1String("F"))
                a = file;
            else if (a == QLatin1String("SMALL"))
                a = m_dir.filePath("small.ini");
            else if (a.startsWith(QLatin1String("OUT")))
                a = m_dir.filePath(a);
        }
        // A real database name is appended, so the run gets past the database-name check and the
        // refusal must come from the input file.
        args << "--database" << database.name();
        const testsupport::KorvelctlRun r = korvelctl(args);
        QCOMPARE(r.status, 1);
        // The error must hold the path exactly as it was put on the command line.
        QVERIFY2(r.err.contains(file), qPrintable(r.err));
        // Both outputs are checked on every row; a row writes at most one of them.
        QVERIFY(!QFile::exists(m_dir.filePath("OUT.pdf")));
        QVERIFY(!QFile::exists(m_dir.filePath("OUT.txt")));
    }
};

QTEST_GUILESS_MAIN(TestKorvelctlArguments)
#include "test_korvelctl_arguments.moc"
