/*
 * Gives each test a database of its own and fills it with rows. TestDatabase clones the template
 * into a database named after the process id and a per-process counter. It does so through an
 * admin session on "postgres", and it drops that database again when destroyed. Fixture borrows an
 * open session and inserts one row per call, binding named parameters and returning the generated
 * key. Parent keys must exist first: a street needs a city id, and an entrance needs a street id.
 * One m_counter is shared by tariff, benefit and place, so every name and description they make up
 * is distinct within a Fixture. journalDifferences turns billing's journal check into text.
 */
#include "tests/support/test_database.h"

#include "billing/account_check.h"

#include "platform/db/error.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <atomic>
#include <unistd.h>

namespace testsupport {

namespace {

// Counts the TestDatabases made in this process; fetch_add hands each one its own number even when
// two are built at once. With the pid, process 4242's third database is named korvel_t_4242_2.
std::atomic<int> g_counter{0};

// Database names go into the DDL as text, so embedded quotes are doubled and the whole name is
// wrapped: a"b becomes "a""b".
QString quoteIdent(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

} // namespace

// An unset or empty variable falls back to the default name.
QString TestDatabase::templateName() {
    const QString t = qEnvironmentVariable("KORVEL_TEMPLATE_DB");
    return t.isEmpty() ? QStringLiteral("korvel_template") : t;
}

TestDatabase::TestDatabase()
    : m_name(QStringLiteral("korvel_t_%1_%2").arg(getpid()).arg(g_counter.fetch_add(1))) {
    // Default settings on the "postgres" database, because CREATE and DROP DATABASE cannot run
    // inside the database they create or drop.
    db::ConnectionSettings s;
    s.database = QStringLiteral("postgres");
    db::Session admin(s);
    admin.open();
    // Clears a leftover of the same name, ignoring errors. FORCE ends any sessions still connected
    // to it.
    admin.execIgnoringErrors(
        QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdent(m_name)));
    // Unlike the drop above, a failure here is not ignored.
    admin.exec(
        QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(quoteIdent(m_name), quoteIdent(templateName())));
}

// The drop is wrapped because a destructor must not throw: a db::Error from opening or dropping
// only produces a warning.
TestDatabase::~TestDatabase() {
    db::ConnectionSettings s;
    s.database = QStringLiteral("postgres");
    db::Session admin(s);
    try {
        admin.open();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdent(m_name)));
    } catch (const db::Error& e) {
        qWarning("could not drop test database %s: %s", qPrintable(m_name), qPrintable(e.message()));
    }
}

db::ConnectionSettings TestDatabase::settings() const {
    // Every field but the database keeps its default, so the connection reaches the same server as
    // the admin sessions.
    db::ConnectionSettings s;
    s.database = m_name;
    return s;
}

// The caller owns the session, which is already open on return.
std::unique_ptr<db::Session> TestDatabase::connect() const {
    auto session = std::make_unique<db::Session>(settings());
    session->open();
    return session;
}

int Fixture::city(const QString& name) {
    // The key comes back as a bigint and is narrowed to int.
    return int(m_session
                   .exec(QStringLiteral("insert into korvel.gorod(city) values (:c) returning id_gorod"),
                         {{QStringLiteral("c"), name}})
                   .scalar()
                   .toLongLong());
}

int Fixture::street(int cityId, const QString& name) {
    return int(
        m_session
            .exec(QStringLiteral(
                      "insert into korvel.street(id_gorod, street) values (:g, :s) returning id_street"),
                  {{QStringLiteral("g"), cityId}, {QStringLiteral("s"), name}})
            .scalar()
            .toLongLong());
}

int Fixture::firm(const QString& name) {
    return int(m_session
                   .exec(QStringLiteral("insert into korvel.firma(name) values (:n) returning id_firmi"),
                         {{QStringLiteral("n"), name}})
                   .scalar()
                   .toLongLong());
}

int Fixture::entrance(int streetId, int house, int entranceNumber, const QString& houseLetter,
                      const QString& korpus, int firmId) {
    // A firmId of 0 and null strings are bound as SQL NULL. An empty but non-null string is stored
    // as an empty string. koll_abon is always 20.
    return int(m_session
                   .exec(QStringLiteral("insert into korvel.podezd(id_street, id_firmi, n_dom, litera_doma, "
                                        "korpus, n_podezda, koll_abon)"
                                        " values (:s, :f, :d, :l, :k, :p, 20) returning id_podezd"),
                         {{QStringLiteral("s"), streetId},
                          {QStringLiteral("f"), firmId ? QVariant(firmId) : QVariant()},
                          {QStringLiteral("d"), house},
                          {QStringLiteral("l"), houseLetter.isNull() ? QVariant() : QVariant(houseLetter)},
                          {QStringLiteral("k"), korpus.isNull() ? QVariant() : QVariant(korpus)},
                          {QStringLiteral("p"), entranceNumber}})
                   .scalar()
                   .toLongLong());
}

int Fixture::tariff(money::Money value, const QString& description) {
    // An empty description gets a numbered one from the shared counter, so numbers are unique per
    // Fixture but not consecutive per kind.
    const QString d = description.isEmpty() ? QStringLiteral("Тариф %1").arg(++m_counter) : description;
    return int(
        m_session
            .exec(QStringLiteral(
                      "insert into korvel.tarifi(znachenie, opisanie) values (:z, :o) returning id_tarifa"),
                  {{QStringLiteral("z"), QVariant::fromValue(value)}, {QStringLiteral("o"), d}})
            .scalar()
            .toLongLong());
}

int Fixture::benefit(int percent, const QString& description) {
    const QString d = description.isEmpty() ? QStringLiteral("Льгота %1").arg(++m_counter) : description;
    return int(m_session
                   .exec(QStringLiteral(
                             "insert into korvel.lgota(znachl, opisanie) values (:z, :o) returning id_lgoti"),
                         {{QStringLiteral("z"), percent}, {QStringLiteral("o"), d}})
                   .scalar()
                   .toLongLong());
}

qint64 Fixture::subscriber(const Subscriber& s) {
    // A null apartment letter and an invalid disconnection date are bound as NULL; every other
    // field is bound as given.
    db::Params p{
        {QStringLiteral("podezd"), s.entrance},
        {QStringLiteral("kv"), s.apartment},
        {QStringLiteral("lit"), s.apartmentLetter.isNull() ? QVariant() : QVariant(s.apartmentLetter)},
        {QStringLiteral("fio"), s.fio},
        {QStringLiteral("tarif"), s.tariff},
        {QStringLiteral("lgota"), s.benefit},
        {QStringLiteral("zakld"), s.chargeStart},
        {QStringLiteral("summa"), QVariant::fromValue(s.summa)},
        {QStringLiteral("summa2"), QVariant::fromValue(s.summa2)},
        {QStringLiteral("dolg"), QVariant::fromValue(s.dolg)},
        {QStringLiteral("otkl"), s.disconnected},
        {QStringLiteral("dotkl"), s.disconnectedOn.isValid() ? QVariant(s.disconnectedOn) : QVariant()},
        {QStringLiteral("d_otkl"), s.earlierDisconnectedDays}};
    QString columns = QStringLiteral("id_podezd, n_kvartiri, n_kvartiri_liter, fio, id_tarifa, id_lgoti, "
                                     "data_zakld, summa, summa2, dolg, otkl, data_otkl, d_otkl");
    QString values = QStringLiteral(
        ":podezd, :kv, :lit, :fio, :tarif, :lgota, :zakld, :summa, :summa2, :dolg, :otkl, :dotkl, :d_otkl");
    // An account of 0 leaves id_abonenta out of the insert, so the database assigns it. Any other
    // value inserts that exact id.
    if (s.account) {
        columns += QStringLiteral(", id_abonenta");
        values += QStringLiteral(", :acc");
        p.insert(QStringLiteral("acc"), s.account);
    }
    // The id comes back in both cases, which is what the journal call below and the caller
    // receive.
    const qint64 account =
        m_session
            .exec(QStringLiteral("insert into korvel.abonenti(%1) values (%2) returning id_abonenta")
                      .arg(columns, values),
                  p)
            .scalar()
            .toLongLong();
    // The subscriber's account journal opens on the balances given (on a register whose schema
    // has a journal: some tests build older schemas).
    if (m_session.exec(QStringLiteral("select to_regclass('korvel.account_journal') is not null"))
            .scalar()
            .toBool())
        m_session.exec(QStringLiteral("select korvel.open_account_journal('opening', :account)"),
                       {{QStringLiteral("account"), account}});
    return account;
}

int Fixture::payment(qint64 account, const QDate& date, money::Money amount, const QString& place) {
    // The place string is stored in prizn, with the default given in the header.
    return int(
        m_session
            .exec(QStringLiteral("insert into korvel.oplata(id_abonenta, data_platega, summa_platega, prizn)"
                                 " values (:a, :d, :s, :p) returning oplata_id"),
                  {{QStringLiteral("a"), account},
                   {QStringLiteral("d"), date},
                   {QStringLiteral("s"), QVariant::fromValue(amount)},
                   {QStringLiteral("p"), place}})
            .scalar()
            .toLongLong());
}

int Fixture::employee(const QString& name, const QString& status) {
    return int(
        m_session
            .exec(
                QStringLiteral(
                    "insert into korvel.sotrudnik(fio_sot, status) values (:f, :s) returning id_sotrudnika"),
                {{QStringLiteral("f"), name}, {QStringLiteral("s"), status}})
            .scalar()
            .toLongLong());
}

int Fixture::request(int entrance, qint64 account, int employeeId, const QString& text) {
    // The entry date comes from korvel.today() on the server, and the status always starts false.
    // An account or employee of 0 becomes NULL.
    return int(
        m_session
            .exec(QStringLiteral("insert into korvel.zayavka(id_podezd, id_abonenta, id_sotrudnika, "
                                 "text_zayavki, data_vvoda, status)"
                                 " values (:p, :a, :e, :t, korvel.today(), false) returning id_zayavki"),
                  {{QStringLiteral("p"), entrance},
                   {QStringLiteral("a"), account ? QVariant(account) : QVariant()},
                   {QStringLiteral("e"), employeeId ? QVariant(employeeId) : QVariant()},
                   {QStringLiteral("t"), text}})
            .scalar()
            .toLongLong());
}

Fixture::Subscriber Fixture::subscriberIn(const Place& p) {
    // Only entrance, tariff and benefit are copied from the place; every other field keeps the
    // Subscriber defaults.
    Subscriber s;
    s.entrance = p.entrance;
    s.tariff = p.tariff;
    s.benefit = p.benefit;
    return s;
}

Fixture::Place Fixture::place(money::Money tariffValue) {
    // One counter value names the city, street and firm. The tariff and benefit descriptions then
    // advance the counter again. On a fresh Fixture: city "ГОРОД 1", tariff "Тариф 2", benefit
    // "Льгота 3".
    const int n = ++m_counter;
    Place p{};
    p.city = city(QStringLiteral("ГОРОД %1").arg(n));
    p.street = street(p.city, QStringLiteral("УЛИЦА %1").arg(n));
    p.firm = firm(QStringLiteral("ФИРМА %1").arg(n));
    // House 1, entrance 1, with no letter or korpus, owned by the new firm.
    p.entrance = entrance(p.street, 1, 1, QString(), QString(), p.firm);
    p.tariff = tariff(tariffValue);
    p.benefit = benefit(0);
    return p;
}

QString journalDifferences(db::Session& session) {
    QStringList lines;
    // One line per difference; no differences yields an empty string.
    for (const billing::JournalDifference& d : billing::journalDifferences(session))
        lines << billing::differenceLine(d);
    return lines.join(QLatin1Char('\n'));
}

} // namespace testsupport
