// Statements of the payment register: recording, deleting, archiving and the journal's lists.
#pragma once

#include <QString>

namespace payments::sql {

// Recording a payment (the paid sum is raised by billing::BalanceWriter).
inline const QString kInsertPayment = QStringLiteral(
    "insert into korvel.oplata (id_abonenta, data_platega, summa_platega, prizn) values (:id_abonenta, "
    ":data_platega, :summa_platega, :prizn) returning oplata_id");

// The key of every payment's intent, written in the payment's transaction (see
// PaymentRecorder::recordPayment), and what the desk looks up by it.
inline const QString kInsertPaymentKey = QStringLiteral(
    "insert into korvel.payment_keys (key, oplata_id, id_abonenta, summa_platega, notice, data_platega, "
    "prizn) "
    "values (:key, :oplata_id, :id_abonenta, :summa_platega::numeric, :notice, :data_platega, :prizn)");
inline const QString kPaymentOfKey =
    QStringLiteral("select oplata_id, id_abonenta, summa_platega::text, data_platega, coalesce(prizn, ''), "
                   "coalesce(notice, '') from korvel.payment_keys where key = :key");
// The latest payment recorded for a printed notice.
inline const QString kPaymentOfNotice = QStringLiteral(
    "select oplata_id, id_abonenta, summa_platega::text, data_platega, coalesce(prizn, ''), "
    "coalesce(notice, '') from korvel.payment_keys where notice = :notice order by made desc, oplata_id desc "
    "limit 1");
// A deleted payment's keys go with it: the notice it paid may be paid again without a question.
inline const QString kDeletePaymentKeys =
    QStringLiteral("delete from korvel.payment_keys where oplata_id = :oplata_id");
// A subscriber's payments of one day in the current register, the latest first: what a cashier
// looks at when the answer to a payment was lost.
inline const QString kPaymentsOfDay = QStringLiteral(
    "select oplata_id, summa_platega::text, coalesce(prizn, '') from korvel.oplata where id_abonenta = "
    ":id_abonenta and data_platega = :data_platega order by oplata_id desc limit 20");

// A subscriber's debt today and monthly charge, for the ceiling of a typed amount.
inline const QString kDebtAndCharge =
    QStringLiteral("select c.debt::text, c.monthly_charge::text from korvel.d_abonenta cross join lateral "
                   "korvel.charge(d_abonenta, 1, false) c where d_abonenta.id_abonenta = :id_abonenta");

// Deleting a payment; billing::BalanceWriter writes off the deleted row's own amount.
inline const QString kDeletePayment =
    QStringLiteral("delete from korvel.oplata where oplata_id=:oplata_id returning id_abonenta, "
                   "summa_platega::text as summa_platega");
// The payer of a payment of the current register (no row when no subscriber has its account).
inline const QString kPayerOfPayment = QStringLiteral(
    "select a.id_abonenta, a.summa from korvel.abonenti a join korvel.oplata o using (id_abonenta) "
    "where o.oplata_id=:oplata_id");

// Archiving. The register is locked against new payments for the whole unit, so the copy and
// the emptying concern the same rows.
inline const QString kLockRegister = QStringLiteral("LOCK TABLE korvel.oplata IN SHARE ROW EXCLUSIVE MODE");
inline const QString kArchiveListed =
    QStringLiteral("select exists (select 1 from korvel.spisarh where imy = :imy)");
inline const QString kEmptyRegister = QStringLiteral("DELETE FROM korvel.oplata;");
inline const QString kListArchive = QStringLiteral("INSERT INTO korvel.spisarh (imy)VALUES (:imy);");
inline const QString kArchives = QStringLiteral("select DISTINCT imy, id  from korvel.spisarh");

// The month's archive korvel.oplata<S> and its view korvel.d_oplata<S>, made by the schema's owner
// (operators create nothing in the schema); S is an archive name the program made itself
// (month_year). Whoever may write the register may write the archive.
inline const QString kCreateArchive =
    QStringLiteral("select korvel.create_payment_archive(cast(:imy as text))");

// The archive's table and view as the superuser's adoption of another set-up's register makes
// them, for the archive names that register listed (S is checked to be letters, digits and _).
inline QString createArchiveTable(const QString& s) {
    return QStringLiteral("CREATE TABLE korvel.oplata") + s +
           QStringLiteral(
               " ( oplata_id serial NOT NULL, id_abonenta bigint NOT NULL, data_platega date NOT NULL, "
               "summa_platega numeric(1000,2) NOT NULL, prizn character varying(100), recorded_at "
               "timestamptz, "
               "CONSTRAINT oplata_pkey") +
           s + QStringLiteral(" PRIMARY KEY (oplata_id) ) WITH ( OIDS=FALSE ); CREATE INDEX oplata") + s +
           QStringLiteral("_abonent_idx ON korvel.oplata") + s + QStringLiteral(" (id_abonenta);");
}
inline QString copyIntoArchive(const QString& s) {
    return QStringLiteral("INSERT INTO korvel.oplata") + s +
           QStringLiteral(" (oplata_id, id_abonenta, data_platega, summa_platega, prizn, recorded_at) SELECT "
                          "oplata_id, id_abonenta, data_platega, summa_platega, prizn, recorded_at FROM "
                          "korvel.oplata;");
}
// The totals of the payments being archived by month, place and payer's city, for the overview
// (korvel.archived_payment_totals), written before the register is emptied.
inline const QString kArchivedTotals = QStringLiteral(
    "insert into korvel.archived_payment_totals (archive, month, place, id_gorod, total, payments) "
    "select :imy, date_trunc('month', o.data_platega)::date, coalesce(nullif(btrim(o.prizn), ''), 'не "
    "указано'), "
    "st.id_gorod, sum(o.summa_platega), count(*) from korvel.oplata o "
    "left join korvel.abonenti ab on ab.id_abonenta = o.id_abonenta "
    "left join korvel.podezd pd on pd.id_podezd = ab.id_podezd "
    "left join korvel.street st on st.id_street = pd.id_street group by 2, 3, 4");

// The archive's view: the sixteen columns of the archive list, then the address columns the
// journal reads from the current register's view as well.
inline QString createArchiveView(const QString& s) {
    return QStringLiteral("CREATE OR REPLACE VIEW korvel.d_oplata") + s +
           QStringLiteral(
               " AS SELECT o.id_abonenta, o.data_platega, o.summa_platega, a.fio, s.street, p.n_dom, "
               "a.n_kvartiri, a.otkl, p.korpus, p.n_podezda, a.dolg, a.summa2, o.prizn, p.id_podezd, g.city, "
               "o.oplata_id, p.id_street, p.litera_doma, (p.n_dom::text || coalesce(p.litera_doma, "
               "''))::varchar(110) as n_dom_s_literoy, a.n_kvartiri_liter, (a.n_kvartiri::text || "
               "coalesce(a.n_kvartiri_liter, ''))::varchar(210) as nlk FROM korvel.oplata") +
           s +
           QStringLiteral(
               " o LEFT JOIN korvel.abonenti a USING (id_abonenta) LEFT JOIN korvel.podezd p USING "
               "(id_podezd) LEFT JOIN korvel.street s USING (id_street) LEFT JOIN korvel.gorod g USING "
               "(id_gorod);");
}

} // namespace payments::sql
