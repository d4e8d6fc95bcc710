// The word-processor layer against a headless LibreOffice: literal, case-insensitive replace-all in
// body text and tables, failures reported, a closed LibreOffice started again.
#include "platform/office/word_processor.h"
#include "tests/platform/office/test_office.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestWordProcessor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void replacesLiterallyEverywhere_data();
    void replacesLiterallyEverywhere();
    void storesTheFormatOfTheExtension();
    void missingTemplateIsAFailureWithItsReason();
    void cannotStartIsReportedAsSuch();
    void closedOfficeIsStartedAgain_data();
    void closedOfficeIsStartedAgain();
    void crashedBridgeIsRunOnceMore();

private:
    QString exportText(const QList<office::Replacement>& replacements,
                       office::OfficeResult* result = nullptr);

    office::OfficeOptions m_options;
    QTemporaryDir m_dir;
    const QString m_fixture = QStringLiteral(KORVEL_OFFICE_FIXTURE);
};

void TestWordProcessor::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_options = testsupport::testOfficeOptions();
}

void TestWordProcessor::cleanupTestCase() {
    testsupport::endTestOffice(m_options);
}

QString TestWordProcessor::exportText(const QList<office::Replacement>& replacements,
                                      office::OfficeResult* result) {
    const QString out = m_dir.filePath(QStringLiteral("out.txt"));
    QFile::remove(out);
    const office::OfficeResult r =
        office::WordProcessor(m_options).exportDocument(m_fixture, replacements, out);
    if (result)
        *result = r;
    QFile f(out);
    if (!r.ok() || !f.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(f.readAll());
    text.remove(QChar(0xFEFF));
    return text.simplified();
}

void TestWordProcessor::replacesLiterallyEverywhere_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("ПЕТРОВ П.П.");
    QTest::newRow("ampersand and group reference") << QStringLiteral("A&B $1 $0");
    QTest::newRow("caret, backslash, regex signs") << QStringLiteral("^x \\n .* [a]");
    QTest::newRow("empty") << QString();
}

// Every spelling of the placeholder, in a paragraph and in a table cell, becomes the value as
// typed; a placeholder with nothing to replace stays; one absent from the document is no error.
void TestWordProcessor::replacesLiterallyEverywhere() {
    QFETCH(QString, value);
    office::OfficeResult result;
    const QString text = exportText(
        {{QStringLiteral("#Имя#"), value}, {QStringLiteral("#absent#"), QStringLiteral("x")}}, &result);
    QVERIFY2(result.ok(), qPrintable(result.reason));
    QCOMPARE(text, QStringLiteral("body: [%1] [%1] [#Other#] cell: [%1]").arg(value));
}

void TestWordProcessor::storesTheFormatOfTheExtension() {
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
    for (bool open : {false, true}) {
        office::WordProcessor wp(m_options);
        const office::OfficeResult r = open ? wp.openTemplate(missing) : wp.newDocument(missing, {});
        QCOMPARE(r.status, office::OfficeResult::Status::Failed);
        QVERIFY2(r.reason.contains(missing), qPrintable(r.reason));
    }
}

void TestWordProcessor::cannotStartIsReportedAsSuch() {
    office::OfficeOptions o = m_options;
    o.pipeName += QStringLiteral("_nowhere");
    o.profileDir = m_dir.filePath(QStringLiteral("nowhere_profile"));
    o.soffice = m_dir.filePath(QStringLiteral("no/soffice"));
    const office::OfficeResult r = office::WordProcessor(o).newDocument(m_fixture, {});
    QCOMPARE(r.status, office::OfficeResult::Status::CannotStart);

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
    QFETCH(bool, killed);
    office::OfficeResult r;
    QString text = exportText({{QStringLiteral("#имя#"), QStringLiteral("1")}}, &r);
    QVERIFY2(r.ok(), qPrintable(r.reason));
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
    for (bool everyTime : {false, true}) {
        const QString marker = m_dir.filePath(QStringLiteral("crashed"));
        QFile::remove(marker);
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
        QCOMPARE(r.ok(), !everyTime);
        QCOMPARE(QFile::exists(out), !everyTime);
    }
}

QTEST_GUILESS_MAIN(TestWordProcessor)
#include "test_word_processor.moc"
