// SQL of the payment file import: the staging table of one opening of the import window, the
// file register and the transfer of staged payments into the register of payments.
#pragma once

#include <QString>

namespace bank::sql {

// "oplatar" followed by the number drawn for the opening; the number is the program's own.
inline QString stagingTable(int n) {
    return QStringLiteral("oplatar%1").arg(n);
}

inline QString createStaging(int n) {
    return QStringLiteral(
               "CREATE TABLE korvel.oplatar%1 ( oplata_id serial NOT NULL, id_abonenta bigint NOT NULL, "
               "data_platega date NOT NULL, summa_platega numeric(1000,2) NOT NULL, prizn character "
               "varying(100), CONSTRAINT oplatar%1_pkey PRIMARY KEY (oplata_id) ) WITH ( OIDS=FALSE ); "
               "ALTER TABLE korvel.oplatar%1 OWNER TO postgres;")
        .arg(n);
}

inline QString dropStaging(int n) {
    return QStringLiteral("DROP TABLE korvel.oplatar%1 CASCADE;").arg(n);
}

inline QString emptyStaging(int n) {
    return QStringLiteral("Delete From korvel.oplatar%1;").arg(n);
}

// Rows reach the staging table as COPY data, never as SQL text.
inline QString copyIntoStaging(int n) {
    return QStringLiteral(
               "COPY korvel.oplatar%1 (id_abonenta, summa_platega, data_platega, prizn) FROM STDIN")
        .arg(n);
}

// The file register.
inline QString findFile() {
    return QStringLiteral("select 1 from korvel.reestr where n_reestra = :n_reestra");
}
inline QString recordFile() {
    return QStringLiteral("insert into korvel.reestr (n_reestra) values (:n_reestra)");
}

// After a refused transfer: the first account of the file that is not registered, if any.
inline QString firstUnknownAccount() {
    return QStringLiteral("select a from unnest(cast(:accounts as bigint[])) as a where not exists "
                          "(select 1 from korvel.abonenti s where s.id_abonenta = a) limit 1");
}

} // namespace bank::sql
