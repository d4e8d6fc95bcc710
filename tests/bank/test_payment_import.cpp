// Payment file import on a test database: every layout end to end, the file register, failures
// that record nothing, two connections importing one file at once, staging that leaves nothing
// behind and the command-line import.
#include "bank/core/payment_import.h"
#include "payments/core/staged_payments.h"
#include "platform/db/failure_text.h"
#include "tests/support/commit_cutter.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"
#include "tests/support/test_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <thread>

using namespace bank;
using testsupport::Fixture;
using testsupport::TestDatabase;
using namespace testsupport::literals;

namespace {

// Value of the layout column that means no layout is named: everyLayout then passes std::nullopt
// and leaves the choice to PaymentImport, while any other number is looked up with
// layoutForFormat.
constexpr int kByExtension = -1;

// Accounts the sample files pay to.
const QList<qint64> kAccounts = {100203, 100245, 103177};

// An import as the operator meets it: the caption and text of its message, what was refused
// and what was recorded.
struct Tried {
    // The outcome as the operator would read it. Imported is the default, so a Tried stays
    // Imported unless attempt catches an ImportError, and each of the other five values comes from
    // exactly one ImportError::Kind.
    enum class Status { Imported, AlreadyImported, Unreadable, TransferFailed, InDoubt, ConnectionLost };
    Status status = Status::Imported;
    QString caption;
    QString message;
    QString detail;
    int count = 0;
    money::Money total;
    // Zero unless an ImportError carried a record; importInDoubt expects it above zero only when
    // the COMMIT answer was lost.
    qint64 fileRecord = 0; // of a transfer in doubt
    // True only when run() returned without throwing, since every caught error sets another
    // status.
    bool ok() const { return status == Status::Imported; }
};

// Runs imports through PaymentImport and keeps their outcome or their refusal.
class Importer {
public:
    // The PaymentImport keeps working on this session, so the Importer must not outlive it;
    // concurrentImportsOfOneFile builds one per thread on that thread's own connection.
    explicit Importer(db::Session& session) : m_import(session) {}
    // Forwarded to PaymentImport: everyLayout records each percent, and importInDoubt uses the
    // callback to break the connection in the middle of an import.
    void setProgress(ImportProgress progress) { m_import.setProgress(std::move(progress)); }
    // A std::nullopt layout leaves the choice of layout to PaymentImport, which the by-extension
    // rows of everyLayout rely on.
    Tried importFile(const QString& path, std::optional<Layout> layout) {
        return attempt([&] { return m_import.importFile(path, layout); });
    }
    Tried importCustom(const QString& path, const CustomLayout& layout) {
        return attempt([&] { return m_import.importCustom(path, layout); });
    }

private:
    // Runs one import and turns either its outcome or its ImportError into a Tried, so the tests
    // can compare successes and refusals field by field without catching anything themselves.
    static Tried attempt(const std::function<ImportOutcome()>& run) {
        Tried t;
        try {
            const ImportOutcome o = run();
            // Caption and message are read from ImportOutcome itself, not from o, so every success
            // carries the same two texts; everyLayout expects them to be «Успех» and «Импорт
            // успешно завершен.».
            t.caption = ImportOutcome::caption();
            t.message = ImportOutcome::message();
            t.count = o.count;
            t.total = o.total;
        } catch (const ImportError& e) {
            switch (e.kind()) {
            case ImportError::Kind::AlreadyImported:
                t.status = Tried::Status::AlreadyImported;
                break;
            case ImportError::Kind::Unreadable:
                t.status = Tried::Status::Unreadable;
                break;
            case ImportError::Kind::TransferFailed:
                t.status = Tried::Status::TransferFailed;
                break;
            case ImportError::Kind::InDoubt:
                t.status = Tried::Status::InDoubt;
                break;
            case ImportError::Kind::ConnectionLost:
                t.status = Tried::Status::ConnectionLost;
                break;
            }
            // Every refusal is shown under the failure caption.
            t.caption = db::kFailureCaption;
            // Message and detail are the error's own. The detail may be empty, which
            // failingFileRecordsNothing allows by leaving its detail column empty.
            t.message = e.message();
            t.detail = e.detail();
            t.fileRecord = e.fileRecord();
        }
        return t;
    }

    PaymentImport m_import;
};

} // namespace

// QtTest runs each private slot between init and cleanup, so every test starts with its own fresh
// database, session and temporary folder; a slot with a matching _data slot runs once per row.
class TestPaymentImport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyLayout_data();
    void everyLayout();
    void secondImportRefused();
    void failingFileRecordsNothing_data();
    void failingFileRecordsNothing();
    void concurrentImportsOfOneFile();
    void importInDoubt_data();
    void importInDoubt();
    void commandInDoubt_data();
    void commandInDoubt();
    void severalPaymentsOfOnePayer();
    void customLayout();
    void stagingLeavesNothing();
    void commandLine_data();
    void commandLine();

private:
    // Copies a sample file (or writes `text` in Windows-1251) into the temporary folder.
    QString placeFile(const QString& sample, const QString& asName = {});
    QString writeFile(const QString& name, const QString& text);
    // Runs sql on the test's session and flattens the result: the cells of a row are joined by a
    // space and the rows by " | ". A one-cell answer is therefore just its text, and an empty
    // result is an empty string.
    QString query(const QString& sql);
    QString summas();
    // The payments that do not carry the key of their line beside them: the key made of the file's
    // record and the line, the same account, amount, date and place. Empty when every one does.
    QString paymentsWithoutLineKeys() {
        return query(QStringLiteral(
            "select string_agg(o.oplata_id::text, ' ') from korvel.oplata o where not exists (select 1 "
            "from korvel.payment_keys k where k.oplata_id = o.oplata_id and k.key = 'bank-file:' || "
            "k.id_reestr || ':' || k.line and (k.id_abonenta, "
            "k.summa_platega, k.data_platega, k.prizn) = (o.id_abonenta, o.summa_platega, o.data_platega, "
            "o.prizn))"));
    }
    // The lines of the keys and their amounts, in the order of the lines.
    QString lineKeys() {
        // Ordered by file record first, so the keys of several files come file by file;
        // payments.csv alone gives "1 250.50 | 2 300.00".
        return query(QStringLiteral(
            "select string_agg(line || ' ' || summa_platega, ' | ' order by id_reestr, line) from "
            "korvel.payment_keys"));
    }
    // Staging tables anybody has left: temporary ones of this session or korvel.oplatarN.
    QString stagingLeft() {
        // The pattern takes oplatar4, oplatar37 and d_oplatar37 but not oplatar_notes or
        // oplata_oplatar5. stagingLeavesNothing creates those look-alike names to check that only
        // staging leftovers count.
        return query(QStringLiteral("select count(*) from pg_class where relname = 'staged_payments' or "
                                    "relname ~ '^(d_)?oplatar[0-9]+$'"));
    }

    // Created in init and released in cleanup; the session is released before the database it is
    // connected to.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Builds a fresh database for each test with the three accounts of kAccounts in one place, in
// apartments 1 to 3. Only 100203 starts with a paid sum, 120.50, so expected sums read as that
// start plus the file's payments, e.g. 120.50 + 50.00 = 170.50 in the first everyLayout row.
void TestPaymentImport::init() {
    m_db = std::make_unique<TestDatabase>();
    m_session = m_db->connect();
    m_dir = std::make_unique<QTemporaryDir>();
    Fixture f(*m_session);
    const Fixture::Place place = f.place();
    int apartment = 0;
    for (qint64 account : kAccounts) {
        Fixture::Subscriber s = Fixture::subscriberIn(place);
        s.account = account;
        s.apartment = ++apartment;
        s.summa = account == 100203 ? 120.50_rub : 0_rub;
        f.subscriber(s);
    }
}

// Order matters: the session is closed before its database is dropped, and the temporary folder
// with the placed files goes last.
void TestPaymentImport::cleanup() {
    m_session.reset();
    m_db.reset();
    m_dir.reset();
}

// The name matters because the register records a file by its name: secondImportRefused places the
// same sample as Payments.csv to make it a different file.
QString TestPaymentImport::placeFile(const QString& sample, const QString& asName) {
    return testsupport::placeBankSample(sample, m_dir->filePath(asName.isEmpty() ? sample : asName));
}

QString TestPaymentImport::writeFile(const QString& name, const QString& text) {
    return testsupport::writeCp1251File(m_dir->filePath(name), text);
}

QString TestPaymentImport::query(const QString& sql) {
    const db::Result r = m_session->exec(sql);
    QStringList rows;
    for (int i = 0; i < r.rowCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < r.columnCount(); ++c)
            cells << r.text(i, c);
        rows << cells.join(' ');
    }
    return rows.join(QStringLiteral(" | "));
}

QString TestPaymentImport::summas() {
    return query(QStringLiteral("select id_abonenta, summa from korvel.abonenti order by id_abonenta"));
}

void TestPaymentImport::everyLayout_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("payments"); // as recorded, ordered by account and date
    QTest::addColumn<QString>("summas");
    const int byExt = kByExtension;
    // The Sberbank table writes its place in lower case, "банк", while the other layouts give
    // "Банк".
    QTest::newRow("1 Sberbank table")
        << "sberbank.dbf" << byExt << "100203 2014-02-01 50.00 банк | 100245 2014-02-02 120.35 банк"
        << "100203 170.50 | 100245 120.35 | 103177 0.00";
    QTest::newRow("2 Sberbank text with header")
        << "sberbank_header.txt" << byExt
        << "100203 2010-09-17 1200.05 Банк | 100245 2010-09-16 350.00 Банк | 103177 2010-09-16 20.90 Банк"
        << "100203 1320.55 | 100245 350.00 | 103177 20.90";
    // Layout 3 is named explicitly. This file pays only 100245 and 103177, so 100203 keeps its
    // starting 120.50.
    QTest::newRow("3 Sberbank text") << "sberbank_plain.txt" << 3
                                     << "100245 2010-09-16 350.00 Банк | 103177 2010-09-16 20.90 Банк"
                                     << "100203 120.50 | 100245 350.00 | 103177 20.90";
    QTest::newRow("4 NCC") << "ncc.txt" << byExt
                           << "100203 2014-12-10 27.50 Банк | 100245 2014-12-11 1400.00 Банк"
                           << "100203 148.00 | 100245 1400.00 | 103177 0.00";
    QTest::newRow("5 ERIP") << "erip.210" << byExt
                            << "100203 2014-09-15 13000.00 Банк | 100245 2014-09-16 250.45 Банк"
                            << "100203 13120.50 | 100245 250.45 | 103177 0.00";
    // The same file as the ERIP row, read as layout 6, records the same payments with the place
    // «Почта» instead of «Банк».
    QTest::newRow("6 Belarus post") << "erip.210" << 6
                                    << "100203 2014-09-15 13000.00 Почта | 100245 2014-09-16 250.45 Почта"
                                    << "100203 13120.50 | 100245 250.45 | 103177 0.00";
    QTest::newRow("7 Kaluga") << "123456789012_40702810000000000001_40_001_y20052015.txt" << 7
                              << "100203 2015-05-20 160.00 Банк | 100245 2015-05-20 320.50 Банк"
                              << "100203 280.50 | 100245 320.50 | 103177 0.00";
    QTest::newRow("8 Bashkortostan") << "bashkortostan.txt" << 8
                                     << "100203 2016-03-14 33.00 Банк | 100245 2016-03-14 33.15 Банк"
                                     << "100203 153.50 | 100245 33.15 | 103177 0.00";
    QTest::newRow("csv") << "payments.csv" << byExt
                         << "100203 2014-09-16 250.50 Банк | 100245 2014-09-17 300.00 Банк"
                         << "100203 371.00 | 100245 300.00 | 103177 0.00";
    QTest::newRow("erp") << "payments.erp" << byExt
                         << "100203 2014-09-16 300.00 Банк | 100245 2014-09-17 45.10 Банк"
                         << "100203 420.50 | 100245 45.10 | 103177 0.00";
}

// Imports one sample end to end. It checks the payments, the paid sums, the count and total
// reported, the register row, a key for every line, that no staging table is left, and that
// progress reached 100 without going back.
void TestPaymentImport::everyLayout() {
    QFETCH(QString, file);
    QFETCH(int, layout);
    QFETCH(QString, payments);
    QFETCH(QString, summas);
    Importer import(*m_session);
    QList<int> progress;
    import.setProgress([&](int percent) { progress << percent;
});
// Layout numbers are looked up by their text, the same way the --format option in commandLine
// takes them, e.g. 3 becomes "3".
const std::optional<Layout> chosen =
    layout == kByExtension ? std::nullopt : layoutForFormat(QString::number(layout));
const Tried o = import.importFile(placeFile(file), chosen);
QVERIFY2(o.ok(), qPrintable(o.message + " " + o.detail));
QCOMPARE(o.caption, QStringLiteral("Успех"));
QCOMPARE(o.message, QStringLiteral("Импорт успешно завершен."));
QCOMPARE(query(QStringLiteral("select id_abonenta, data_platega, summa_platega, prizn from korvel.oplata "
                              "order by id_abonenta, data_platega")),
         payments);
QCOMPARE(this->summas(), summas);
// The count is derived from the expected text as one more payment than there are " | " separators,
// e.g. the three payments of "2 Sberbank text with header" have two separators.
QCOMPARE(o.count, int(payments.count('|') + 1));
// The total's file form uses a point, matching how the server prints the sum, e.g. 550.50 for
// payments.csv.
QCOMPARE(o.total.toFileString(), query(QStringLiteral("select sum(summa_platega) from korvel.oplata")));
// There is one register row holding the name exactly as placed, so the file name compares
// directly.
QCOMPARE(query(QStringLiteral("select n_reestra from korvel.reestr")), file);
QCOMPARE(paymentsWithoutLineKeys(), QString());
// Counting only keys joined to a register row shows that each key belongs to the file's record,
// one key per payment.
QCOMPARE(
    query(QStringLiteral("select count(*) from korvel.payment_keys join korvel.reestr using (id_reestr)")),
    QString::number(o.count));
QCOMPARE(stagingLeft(), QStringLiteral("0"));
QCOMPARE(progress.last(), 100);
// Progress must never decrease from one call to the next.
QVERIFY(std::is_sorted(progress.begin(), progress.end()));
}

// The same name is refused a second time without changing any sum, another spelling of the name is
// a new file, and deleting the register row admits the file again.
void TestPaymentImport::secondImportRefused() {
    Importer import(*m_session);
    const QString path = placeFile(QStringLiteral("payments.csv"));
    QVERIFY(import.importFile(path, std::nullopt).ok());
    const QString before = summas();
    const Tried again = import.importFile(path, std::nullopt);
    QCOMPARE(again.status, Tried::Status::AlreadyImported);
    QCOMPARE(again.caption, QStringLiteral("Ошибка"));
    QCOMPARE(again.message, QStringLiteral("Файл реестра с данным номером уже был загружен в базу!"));
    QCOMPARE(summas(), before);
    QCOMPARE(query(QStringLiteral("select count(*) from korvel.oplata")), QStringLiteral("2"));

    // The register knows names only, exactly as written: another name is another file.
    QVERIFY(import
                .importFile(placeFile(QStringLiteral("payments.csv"), QStringLiteral("Payments.csv")),
                            std::nullopt)
                .ok());
    // Two payments from payments.csv plus two from Payments.csv.
    QCOMPARE(query(QStringLiteral("select count(*) from korvel.oplata")), QStringLiteral("4"));

    // A name deleted from the accepted files lets the file in again: a new record, so the keys
    // of its lines are new too and its payments are recorded a second time.
    m_session->exec(QStringLiteral("delete from korvel.reestr where n_reestra = 'payments.csv'"));
    // The delete matched only the exact name 'payments.csv', so Payments.csv stays registered.
    QVERIFY(import.importFile(path, std::nullopt).ok());
    // Three imports of two lines each give six keys over three file records, including the two
    // keys of the deleted record.
    QCOMPARE(query(QStringLiteral("select count(*), count(distinct id_reestr) from korvel.payment_keys")),
             QStringLiteral("6 3"));
    QCOMPARE(paymentsWithoutLineKeys(), QString());
}

// The status is kept as an int because it passes through a QTest data column; an empty detail
// means the detail is not compared.
void TestPaymentImport::failingFileRecordsNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    using S = Tried::Status;
    // The first line is valid, yet the whole file is refused and that valid line is not recorded
    // either.
    QTest::newRow("unknown account") << "r.csv"
                                     << "16.09.2014;1;100203;И;250.50\n16.09.2014;1;999999;И;1.00\n"
                                     << int(S::TransferFailed) << "Ошибка импорта информации!"
                                     << "Лицевой счет 999999 не зарегистрирован";
    // A comma as decimal mark is refused while reading; the message names the line number and
    // repeats its text.
    QTest::newRow("unreadable line")
        << "r.csv"
        << "16.09.2014;1;100203;И;250.50\n16.09.2014;1;100245;И;1,00\n"
        << int(S::Unreadable)
        << "Ошибка чтения файла.\nСтрока 2: 16.09.2014;1;100245;И;1,00\n"
           "сумма «1,00» записана неверно (нужны цифры, точка и не больше двух знаков копеек)"
        << "";
    QTest::newRow("no layout fits") << "r.txt"
                                    << "просто текст\n"
                                    << int(S::Unreadable) << "Формат файла не распознан"
                                    << "";
    QTest::newRow("no layout for the extension") << "r.sql"
                                                 << "select 1;\n"
                                                 << int(S::Unreadable) << "Формат файла не распознан"
                                                 << "";
    QTest::newRow("empty file") << "r.txt"
                                << "" << int(S::Unreadable)
                                << "Ошибка чтения файла.\nв файле нет ни одного платежа"
                                << "";
    // The amount passes reading but the server cannot store it, so this row fails in the transfer
    // rather than in reading.
    QTest::newRow("an amount beyond the paid sum's column")
        << "r.csv"
        << "16.09.2014;1;100203;И;999999999999.00\n"
        << int(S::TransferFailed) << "Ошибка импорта информации!"
        << "";
}

// Whatever the failure, nothing may be recorded: the sums are unchanged, and there is no payment,
// no register row, no staging table and no transaction left open on the session.
void TestPaymentImport::failingFileRecordsNothing() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    Importer import(*m_session);
    const QString before = summas();
    const Tried o = import.importFile(writeFile(name, text), std::nullopt);
    QCOMPARE(int(o.status), status);
    QCOMPARE(o.caption, QStringLiteral("Ошибка"));
    QCOMPARE(o.message, message);
    // Only rows with a detail compare it; an empty one accepts any detail.
    if (!detail.isEmpty())
        QCOMPARE(o.detail, detail);
    QCOMPARE(summas(), before);
    QCOMPARE(query(QStringLiteral("select count(*) from korvel.oplata")), QStringLiteral("0"));
    QCOMPARE(query(QStringLiteral("select count(*) from korvel.reestr")), QStringLiteral("0"));
    QCOMPARE(stagingLeft(), QStringLiteral("0"));
    QVERIFY(!m_session->inTransaction());
}

void TestPaymentImport::importInDoubt_data() {
    QTest::addColumn<bool>("atCommit");
    QTest::newRow("lost before the write") << false;
    QTest::newRow("lost at COMMIT") << true;
}

void TestPaymentImport::importInDoubt() {
    // The connection breaks while the file's payments are staged (nothing is written) or as they
    // are committed (all is written, the answer lost): each is said as it is, and the same file
    // imported again afterwards leaves its payments exactly once.
    QFETCH(bool, atCommit);
    // relayed connects through the cutter instead of straight to the server, so the cutter can
    // drop the answer to the next COMMIT while the server still commits.
    testsupport::CommitCutter cutter(m_session->connectedSettings());
    db::Session relayed(cutter.settings());
    relayed.open();
    Importer import(relayed);
    const QString path = placeFile(QStringLiteral("payments.csv"));
    const QString before = summas();
    // After the import, 100203 holds 120.50 + 250.50 = 371.00 and 100245 holds 300.00.
    const QString after = QStringLiteral("100203 371.00 | 100245 300.00 | 103177 0.00");
    if (atCommit) {
        cutter.cutNextCommit();
    } else {
        import.setProgress([&](int percent) {
            // Between 30 and 90 percent the payments are staged but not committed. The test's own
            // session then ends the relayed backend, waiting up to 10000 ms for it to go.
            if (percent > 30 && percent < 90)
                m_session->exec(QStringLiteral("select pg_terminate_backend(:pid, 10000)"),
                                {{QStringLiteral("pid"), relayed.backendPid()}});
    });
}
const Tried first = import.importFile(path, std::nullopt);
// cut() tells whether a COMMIT answer was dropped, which happens only in the atCommit row.
QCOMPARE(cutter.cut(), atCommit);
QCOMPARE(first.status, atCommit ? Tried::Status::InDoubt : Tried::Status::ConnectionLost);
QCOMPARE(first.message, atCommit ? ImportOutcome::inDoubtText(QStringLiteral("payments.csv"))
                                 : QStringLiteral("Ошибка импорта информации!"));
QVERIFY(!first.detail.isEmpty()); // the server's (or the client library's) own words
QCOMPARE(summas(), atCommit ? after : before);
// The register row exists only when the commit landed.
QCOMPARE(query(QStringLiteral("select count(*) from korvel.reestr")), atCommit ? "1" : "0");
// The keys of the lines settle it, on another connection: all of the file, or nothing.
QCOMPARE(first.fileRecord > 0, atCommit);
// Asked on m_session, which was never cut. With no record, as in the lost-before-the-write row,
// fileRecord is zero and nothing is found.
const std::optional<ImportOutcome> recorded = PaymentImport(*m_session).recorded(first.fileRecord);
QCOMPARE(recorded.has_value(), atCommit);
if (atCommit) {
    // The two lines of payments.csv give 250.50 + 300.00 = 550.50 over two accounts.
    QCOMPARE(recorded->count, 2);
    QCOMPARE(recorded->total.toFileString(), QStringLiteral("550.50"));
    QCOMPARE(recorded->accounts.size(), 2);
}

import.setProgress({});
// The second import is refused when the first commit landed and imported when nothing had been
// written. Either way the end state below is the same, with each payment recorded once.
const Tried again = import.importFile(path, std::nullopt);
QCOMPARE(again.status, atCommit ? Tried::Status::AlreadyImported : Tried::Status::Imported);
QCOMPARE(summas(), after);
QCOMPARE(query(QStringLiteral("select count(*), sum(summa_platega) from korvel.oplata")),
         QStringLiteral("2 550.50"));
QCOMPARE(query(QStringLiteral("select count(*) from korvel.reestr")), QStringLiteral("1"));
QCOMPARE(paymentsWithoutLineKeys(), QString());
}

void TestPaymentImport::commandInDoubt_data() {
    QTest::addColumn<bool>("waits"); // for the server, to settle the doubt (the default)
    QTest::newRow("not waiting") << false;
    QTest::newRow("waiting") << true;
}

void TestPaymentImport::commandInDoubt() {
    // korvelctl import whose COMMIT answer is lost: not waiting for the server, a status of its
    // own and the text that sends the operator to the accepted-files list; waiting (the default),
    // the keys of the file's lines are found once reconnected and the import said done with what
    // it recorded. Run again, it is refused and nothing doubles.
    QFETCH(bool, waits);
    testsupport::CommitCutter cutter(m_session->connectedSettings());
    // The service file reaches korvelctl through PGSERVICEFILE in its environment, so the
    // command's connection runs through the cutter.
    const QString service = m_dir->filePath(QStringLiteral("relay.conf"));
    QVERIFY(cutter.writeServiceFile(service));
    testsupport::KorvelctlOptions options;
    options.environment.insert(QStringLiteral("PGSERVICEFILE"), service);
    const QStringList args{QStringLiteral("import"), QStringLiteral("--database"), m_db->name(),
                           placeFile(QStringLiteral("payments.csv"))};
    cutter.cutNextCommit();
    const testsupport::KorvelctlRun r = testsupport::korvelctl(
        waits ? args : args + QStringList{QStringLiteral("--reconnect-wait"), QStringLiteral("0")}, options);
    QVERIFY(cutter.cut());
    if (waits) {
        // Waiting, the command reports success with the amount written with a comma, 550,50, plus
        // a third line saying the keys were found after the break.
        QVERIFY2(r.status == 0 &&
                     r.rawOut == QStringLiteral("Импорт успешно завершен.\nПлатежей: 2, на сумму "
                                                "550,50\nСвязь прервалась в момент записи; "
                                                "строки файла найдены в базе по их ключам: "
                                                "платежи записаны.\n"),
                 qPrintable(r.output()));
    } else {
        // Status 3 is kept for the doubt alone, apart from 1 for a refused file and 2 for an
        // unknown format, as seen in commandLine.
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.startsWith(QStringLiteral("korvelctl: ") +
                                  ImportOutcome::inDoubtText(QStringLiteral("payments.csv"))),
                 qPrintable(r.err));
    }
    // The second run has no cut and no --reconnect-wait, and it is refused whichever way the first
    // one ended.
    const testsupport::KorvelctlRun again = testsupport::korvelctl(args, options);
    QCOMPARE(again.status, 1);
    QCOMPARE(again.err, QStringLiteral("korvelctl: Файл реестра с данным номером уже был загружен в базу!"));
    QCOMPARE(summas(), QStringLiteral("100203 371.00 | 100245 300.00 | 103177 0.00"));
    QCOMPARE(query(QStringLiteral("select count(*), sum(summa_platega) from korvel.oplata")),
             QStringLiteral("2 550.50"));
    // One key per line of payments.csv, so nothing was recorded twice.
    QCOMPARE(lineKeys(), QStringLiteral("1 250.50 | 2 300.00"));
}

void TestPaymentImport::concurrentImportsOfOneFile() {
    // Both workstations find the file unrecorded; a third connection holds the register so that
    // both are inside their transfer before either can record the file.
    const QString path = placeFile(QStringLiteral("sberbank_header.txt"));
    // SHARE ROW EXCLUSIVE conflicts with itself and with the ROW EXCLUSIVE lock any insert takes,
    // so each worker blocks when it comes to record the file. The holder's transaction keeps the
    // lock until its COMMIT.
    auto holder = m_db->connect();
    holder->exec(QStringLiteral("BEGIN"));
    holder->exec(QStringLiteral("LOCK TABLE korvel.reestr IN SHARE ROW EXCLUSIVE MODE"));

    // Each thread writes only its own element, and both are read only after the joins.
    Tried outcomes[2];
    std::thread workers[2];
    for (int i = 0; i < 2; ++i) {
        // Each thread opens its own connection; no session is shared between threads.
        workers[i] = std::thread([&, i] {
            auto session = m_db->connect();
            outcomes[i] = Importer(*session).importFile(path, std::nullopt);
        });
    }
    // Wait until both wait for the lock.
    int waiting = 0;
    // Polls for up to 10 seconds until two backends of this database wait on a lock; waiting keeps
    // the last count for the failure message.
    const bool bothWaiting = QTest::qWaitFor(
        [&] {
            // Asked outside the holder's transaction, which would keep showing its first snapshot.
            waiting = m_session
                          ->exec(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                                "current_database() and wait_event_type = 'Lock'"))
                          .scalar()
                          .toInt();
            return waiting == 2;
        },
        10000);
    // The lock is released and the threads joined before the check below, because a failing
    // QVERIFY returns and destroying a joinable std::thread calls std::terminate.
    holder->exec(QStringLiteral("COMMIT"));
    for (std::thread& w : workers)
        w.join();
    QVERIFY2(bothWaiting, qPrintable(QStringLiteral("%1 waiting for the lock").arg(waiting)));

    // Which worker wins is not fixed, so the statuses are sorted; the enum order puts Imported
    // first.
    QList<Tried::Status> statuses{outcomes[0].status, outcomes[1].status};
    std::sort(statuses.begin(), statuses.end());
    QCOMPARE(statuses, (QList<Tried::Status>{Tried::Status::Imported, Tried::Status::AlreadyImported}));
    // Only one import counts: 120.50 + 1200.05 = 1320.55 for 100203, and three payments totalling
    // 1200.05 + 350.00 + 20.90 = 1570.95.
    QCOMPARE(summas(), QStringLiteral("100203 1320.55 | 100245 350.00 | 103177 20.90"));
    QCOMPARE(query(QStringLiteral("select count(*), sum(summa_platega) from korvel.oplata")),
             QStringLiteral("3 1570.95"));
    QCOMPARE(query(QStringLiteral("select n_reestra from korvel.reestr")),
             QStringLiteral("sberbank_header.txt"));
}

void TestPaymentImport::severalPaymentsOfOnePayer() {
    // Two payments of 100 and 50 for one account: two rows, the paid sum raised by 150 on the
    // value stored at that moment (a payment recorded meanwhile is kept).
    m_session->exec(
        QStringLiteral("update korvel.abonenti set summa = summa + 10 where id_abonenta = 100245"));
    // The second line writes its amount without decimals, 50, which is accepted, unlike "1,00" in
    // failingFileRecordsNothing.
    const Tried o =
        Importer(*m_session)
            .importFile(writeFile(QStringLiteral("two.csv"), QStringLiteral("16.09.2014;1;100245;И;100.00\n"
                                                                            "16.09.2014;2;100245;И;50\n")),
                        std::nullopt);
    QVERIFY(o.ok());
    QCOMPARE(o.count, 2);
    // 15000 kopecks is 100.00 + 50.00.
    QCOMPARE(o.total, money::Money::fromKopecks(15000));
    QCOMPARE(lineKeys(), QStringLiteral("1 100.00 | 2 50.00"));
    // The update took 100245 from 0 to 10, and the import took it to 160.00, so the stored value
    // was raised by 150.
    QCOMPARE(summas(), QStringLiteral("100203 120.50 | 100245 160.00 | 103177 0.00"));
}

// By the recorded result, the account is taken from the second '|' field and the amount from the
// third. Every payment gets the given date and place, and the header line yields no payment.
void TestPaymentImport::customLayout() {
    const CustomLayout layout{2, QStringLiteral("|"), 2, 3, QDate(2016, 1, 31), QStringLiteral("Касса ТСЖ")};
    const Tried o = Importer(*m_session)
                        .importCustom(writeFile(QStringLiteral("own.txt"),
                                                QStringLiteral("шапка\nА|100245|12.34|\nБ|103177|7|\n")),
                                      layout);
    QVERIFY2(o.ok(), qPrintable(o.message));
    QCOMPARE(query(QStringLiteral("select id_abonenta, data_platega, summa_platega, prizn from korvel.oplata "
                                  "order by id_abonenta")),
             QStringLiteral("100245 2016-01-31 12.34 Касса ТСЖ | 103177 2016-01-31 7.00 Касса ТСЖ"));
    QCOMPARE(query(QStringLiteral("select n_reestra from korvel.reestr")), QStringLiteral("own.txt"));
    QCOMPARE(lineKeys(), QStringLiteral("2 12.34 | 3 7.00")); // the file's lines, its header the first
    // Each imported payment journalled with its own date and amount, in the import's unit of work.
    QCOMPARE(query(QStringLiteral("select id_abonenta, event_date, amount from korvel.account_journal "
                                  "where kind = 'payment' order by id_abonenta")),
             QStringLiteral("100245 2016-01-31 12.34 | 103177 2016-01-31 7.00"));
    // journalDifferences must come back empty for the session's data.
    const QString differences = testsupport::journalDifferences(*m_session);
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
}

void TestPaymentImport::stagingLeavesNothing() {
    // Leftovers of the shared staging tables of earlier versions, and tables of similar names
    // that are not theirs; the schema step removes the former only.
    m_session->execScript(QStringLiteral(
        "create table korvel.oplatar37 (like korvel.oplata); create view korvel.d_oplatar37 as select "
        "id_abonenta, sum(summa_platega) as summm from korvel.oplatar37 group by id_abonenta; "
        "create table korvel.oplatar4 (like korvel.oplata); create table korvel.oplatar_notes (x int); "
        "create table korvel.oplata_oplatar5 (x int);"));
    // The schema step is read from the Qt resource and run as one script on the session.
    QFile script(QStringLiteral(":/schema/005_no_staging_tables.sql"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    m_session->execScript(QString::fromUtf8(script.readAll()));
    // like '%oplatar%' matches all five names created above; only the two look-alikes may remain.
    QCOMPARE(query(QStringLiteral("select string_agg(relname, ' ' order by relname) from pg_class c join "
                                  "pg_namespace n on n.oid = c.relnamespace where nspname = 'korvel' and "
                                  "relname like '%oplatar%'")),
             QStringLiteral("oplata_oplatar5 oplatar_notes"));

    // The staging table is the transaction's: gone after an import that committed and after one
    // the server refused, and a session killed in the middle of an import leaves nothing either.
    QVERIFY(Importer(*m_session).importFile(placeFile(QStringLiteral("payments.csv")), std::nullopt).ok());
    QCOMPARE(stagingLeft(), QStringLiteral("0"));
    // An unknown account makes the server refuse the transfer.
    QCOMPARE(
        Importer(*m_session)
            .importFile(writeFile(QStringLiteral("bad.csv"), QStringLiteral("16.09.2014;1;999999;И;1.00\n")),
                        std::nullopt)
            .status,
        Tried::Status::TransferFailed);
    QCOMPARE(stagingLeft(), QStringLiteral("0"));

    // A separate connection opens a transaction and creates the staging table, and is then killed
    // from m_session before the transaction ends.
    auto killed = m_db->connect();
    const int pid = killed->backendPid();
    killed->exec(QStringLiteral("begin"));
    killed->exec(payments::sql::kCreateStaging);
    QCOMPARE(killed->exec(QStringLiteral("select count(*) from pg_class where relname = 'staged_payments'"))
                 .text(0, 0),
             QStringLiteral("1"));
    // Waits until the process has ended.
    QVERIFY(
        m_session
            ->exec(QStringLiteral("select pg_terminate_backend(:pid, 60000)"), {{QStringLiteral("pid"), pid}})
            .scalar()
            .toBool());
    // With its backend gone, the staging table is no longer in pg_class.
    QCOMPARE(query(QStringLiteral("select count(*) from pg_class where relname = 'staged_payments'")),
             QStringLiteral("0"));
}

// Each row gives korvelctl's arguments ending in a sample name, the exit code and the expected
// start of the output. Totals are written with a comma, e.g. 50.00 + 120.35 = 170,35 for the first
// row.
void TestPaymentImport::commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    const QString kaluga = QStringLiteral("123456789012_40702810000000000001_40_001_y20052015.txt");
    auto done = [](int count, const char* total) {
        return QStringLiteral("Импорт успешно завершен.\nПлатежей: %1, на сумму %2\n").arg(count).arg(total);
    };
    QTest::newRow("1 by extension") << QStringList{"sberbank.dbf"} << 0 << done(2, "170,35");
    QTest::newRow("2") << QStringList{"--format", "2", "sberbank_header.txt"} << 0 << done(3, "1570,95");
    QTest::newRow("3") << QStringList{"--format", "3", "sberbank_plain.txt"} << 0 << done(2, "370,90");
    QTest::newRow("4") << QStringList{"--format", "4", "ncc.txt"} << 0 << done(2, "1427,50");
    // ncc.txt with no --format comes out the same as layout 4.
    QTest::newRow("txt by extension") << QStringList{"ncc.txt"} << 0 << done(2, "1427,50");
    QTest::newRow("5") << QStringList{"--format", "5", "erip.210"} << 0 << done(2, "13250,45");
    QTest::newRow("6") << QStringList{"--format", "6", "erip.210"} << 0 << done(2, "13250,45");
    QTest::newRow("7") << QStringList{"--format", "7", kaluga} << 0 << done(2, "480,50");
    QTest::newRow("8") << QStringList{"--format", "8", "bashkortostan.txt"} << 0 << done(2, "66,15");
    QTest::newRow("csv") << QStringList{"--format", "csv", "payments.csv"} << 0 << done(2, "550,50");
    QTest::newRow("erp") << QStringList{"--format", "erp", "payments.erp"} << 0 << done(2, "345,10");
    // Only the start of the message is compared, up to "Имя файла".
    QTest::newRow("Kaluga layout does not fit a table")
        << QStringList{"--format", "7", "sberbank.dbf"} << 1 << "korvelctl: Ошибка чтения файла.\nИмя файла";
    QTest::newRow("layout does not fit")
        << QStringList{"--format", "csv", "erip.210"} << 1 << "korvelctl: Формат файла не распознан\n";
    // Format 9 is not a layout: the exit code is 2 and the output names the --format option.
    QTest::newRow("unknown format") << QStringList{"--format", "9", "erip.210"} << 2 << "korvelctl: --format";
}

void TestPaymentImport::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    // The sample name is swapped for the path of its copy, so the file stays the last argument.
    const QString file = args.takeLast();
    args << placeFile(file);
    testsupport::KorvelctlRun r =
        testsupport::korvelctl(QStringList{"import", "--database", m_db->name()} + args);
    // A status of -1 is refused before the exit code is compared.
    QVERIFY(r.status != -1);
    const QString out = r.output();
    QCOMPARE(r.status, exitCode);
    QVERIFY2(out.startsWith(output), qPrintable(out));
    // Only a successful run is repeated; the second run must be refused with status 1 and leave
    // the sums as they were.
    if (exitCode == 0) {
        // A second run is refused and changes nothing.
        const QString before = summas();
        r = testsupport::korvelctl(QStringList{"import", "--database", m_db->name()} + args);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.rawErr,
                 QStringLiteral("korvelctl: Файл реестра с данным номером уже был загружен в базу!\n"));
        QCOMPARE(summas(), before);
    }
    // The command drops its staging table.
    QCOMPARE(query(QStringLiteral("select count(*) from pg_tables where tablename like 'oplatar%'")),
             QStringLiteral("0"));
}

// Gives the test a main that runs TestPaymentImport without a GUI application.
QTEST_GUILESS_MAIN(TestPaymentImport)
#include "test_payment_import.moc"
