/*
 * Builds a korvel schema in the old workstation's shape for tests, with types and constraints
 * chosen by the ForeignLayout flags, and fills it with a small fixed data set. It drops and
 * recreates the schema first, then creates the main tables in one script, adds two archive payment
 * tables and registers their names in spisarh. Finally it inserts sample rows and the passwords.
 * The flags choose varchar(n) or text columns, whether keys, references and unique constraints
 * exist, the money column type, hashed or plain passwords, and whether spisarh lists an archive
 * that has no table.
 */
#include "tests/setup/foreign_register.h"

#include "platform/db/session.h"

namespace testsupport {

void makeForeignRegister(db::Session& s, const ForeignLayout& l) {
    // Returns varchar(n) when the layout asks for it and unbounded text otherwise, so n only
    // matters in the varchar layout.
    auto text = [&](int n) {
        return l.varchar ? QStringLiteral("varchar(%1)").arg(n) : QStringLiteral("text");
    };
    // Empty when keys are off, leaving the serial columns with sequences but without primary keys.
    const QString pk = l.keys ? QStringLiteral(" primary key") : QString();
    auto ref = [&](const char* table, const char* column) {
        return l.keys ? QStringLiteral(" references korvel.%1 (%2)")
                            .arg(QLatin1String(table), QLatin1String(column))
                      : QString();
    };
    // Carries its own leading comma because it is appended after the last column inside the
    // table's parentheses.
    auto unique = [&](const char* columns) {
        return l.keys ? QStringLiteral(", unique (%1)").arg(QLatin1String(columns)) : QString();
    };
    // Used verbatim as the column type for tariffs and the subscriber amount columns.
    const QString money = l.money;

    // The cascade also removes views and any dependent objects, so each call starts from an empty
    // schema.
    s.execScript(QStringLiteral("drop schema korvel cascade; create schema korvel;"));
    // Installed into public so that the password insert at the end can call public.crypt and
    // public.gen_salt.
    if (l.hashedPasswords)
        s.execScript(QStringLiteral("create extension if not exists pgcrypto with schema public;"));
    // For abonenti, the nine-argument arg replaces %1..%9 in every occurrence, so %5 fills three
    // columns. The following arg(money, text(200)) then fills the lowest remaining markers, %10
    // and %11. The parol column becomes text when hashing, because a bcrypt hash is longer than 15
    // characters.
    s.execScript(
        QStringLiteral("create table korvel.gorod (id_gorod serial%1, city %2%3);")
            .arg(pk, text(20), unique("city")) +
        QStringLiteral("create table korvel.street (id_street serial%1, id_gorod integer%2, street %3);")
            .arg(pk, ref("gorod", "id_gorod"), text(30)) +
        QStringLiteral("create table korvel.firma (id_firmi serial%1, name %2);").arg(pk, text(35)) +
        QStringLiteral(
            "create table korvel.oborudovanie (id_oborudovanie serial%1, id_firmi integer%2, tip %3);")
            .arg(pk, ref("firma", "id_firmi"), text(40)) +
        QStringLiteral(
            "create table korvel.podezd (id_podezd serial%1, id_street integer%2, id_firmi integer%3, "
            "n_dom integer, litera_doma %4, korpus %5, n_podezda integer, koll_abon integer, "
            "data_montaga date, data_nachisl date, parol integer, data_nachis date);")
            .arg(pk, ref("street", "id_street"), ref("firma", "id_firmi"), text(100), text(50)) +
        QStringLiteral("create table korvel.tarifi (id_tarifa serial%1, znachenie %2, opisanie %3);")
            .arg(pk, money, text(40)) +
        QStringLiteral("create table korvel.lgota (id_lgoti serial%1, znachl integer, opisanie %2);")
            .arg(pk, text(40)) +
        QStringLiteral(
            "create table korvel.abonenti (id_abonenta bigserial%1, id_podezd integer%2, fio %3, "
            "n_kvartiri integer, n_kvartiri_liter %4, n_phone %5, seriya_pasporta %5, n_pasporta %5, "
            "kem_vidan %6, data_vidachi date, id_tarifa integer%7, id_lgoti integer%8, otkl boolean, "
            "data_otkl date, prichina %9, d_otkl integer, data_zakld date, summa %10, summa2 %10, "
            "dolg %10, e_mail %11, data_rassilki date);")
            .arg(pk, ref("podezd", "id_podezd"), text(50), text(200), text(100), text(80),
                 ref("tarifi", "id_tarifa"), ref("lgota", "id_lgoti"), text(60))
            .arg(money, text(200)) +
        // The payment tables have the shape the workstation itself gives its archives.
        QStringLiteral(
            "create table korvel.oplata (oplata_id serial%1, id_abonenta bigint not null%2, "
            "data_platega date not null, summa_platega numeric(1000,2) not null, prizn varchar(100));")
            .arg(pk, ref("abonenti", "id_abonenta")) +
        QStringLiteral("create table korvel.reestr (id_reestr serial%1, n_reestra %2);").arg(pk, text(500)) +
        QStringLiteral("create table korvel.spisarh (id serial%1, imy %2);").arg(pk, text(10)) +
        QStringLiteral(
            "create table korvel.dann (id serial%1, nazvanie %2, fio %2, adres %2, r_shet %2, k_shet %2, "
            "inn %2, kpp %2, bik %2, bank %2, tel %2, ogrn %2, okpo %2);")
            .arg(pk, text(100)) +
        QStringLiteral("create table korvel.baner (id_ban serial%1, text_baner text);").arg(pk) +
        QStringLiteral("create table korvel.parol (id_parol serial%1, parol %2%3);")
            .arg(pk, l.hashedPasswords ? QStringLiteral("text") : text(15), unique("parol")) +
        QStringLiteral("create table korvel.sotrudnik (id_sotrudnika serial%1, fio_sot %2, status %3);")
            .arg(pk, text(100), text(10)) +
        QStringLiteral(
            "create table korvel.zayavka (id_zayavki serial%1, id_podezd integer, id_abonenta bigint, "
            "text_zayavki %2, data_vvoda date, status boolean, data_vipolneniya date, chto_sdelsno %2, "
            "id_sotrudnika bigint);")
            .arg(pk, text(1000)) +
        QStringLiteral("create table korvel.otkl (id_abonenta bigint, dni integer);"
                       "create view korvel.d_abonenta as select id_abonenta, fio from korvel.abonenti;"));
    // Each archive gets the same 30 rows: for g = 1..30, subscribers 100002..100031, dates
    // 2025-01-02..2025-01-31 and amounts g + 0.15. Both tables therefore hold January dates. These
    // tables always have primary keys, whatever the layout says.
    for (const char* archive : {"1_2025", "2_2025"})
        s.execScript(QStringLiteral(
                         "create table korvel.oplata%1 (oplata_id serial primary key, id_abonenta bigint not "
                         "null, data_platega date not null, summa_platega numeric(1000,2) not null, "
                         "prizn varchar(100));"
                         "insert into korvel.oplata%1 (id_abonenta, data_platega, summa_platega, prizn) "
                         "select 100001 + g % 300, date '2025-01-01' + g, g + 0.15, 'Банк' "
                         "from generate_series(1, 30) g;"
                         "insert into korvel.spisarh (imy) values ('%1');")
                         .arg(QLatin1String(archive)));
    // Lists 3_2025 in spisarh without creating its table.
    if (l.missingArchive)
        s.execScript(QStringLiteral("insert into korvel.spisarh (imy) values ('3_2025');"));

    // Amounts with float noise and some a ten-thousandth of a kopeck off, an empty block and a
    // missing benefit here and there; subscriber 100001 owes much.
    s.execScript(QStringLiteral(
        "insert into korvel.gorod (city) values ('ГОРОД А'), ('ГОРОД Б');"
        "insert into korvel.street (id_gorod, street) values (1, 'УЛИЦА А'), (1, 'УЛИЦА Б'), (2, 'УЛИЦА В');"
        "insert into korvel.firma (name) values ('ЭЛТИС');"
        "insert into korvel.oborudovanie (id_firmi, tip) values (1, 'БВД-310');"
        "insert into korvel.podezd (id_street, id_firmi, n_dom, litera_doma, korpus, n_podezda) "
        "  select 1 + g % 3, 1, g, case when g = 2 then 'А' end, case when g = 3 then '' end, 1 "
        "  from generate_series(1, 4) g;"
        "insert into korvel.tarifi (znachenie, opisanie) values (250, 'ОСНОВНОЙ'), (300.5, 'НОВЫЙ');"
        "insert into korvel.lgota (znachl, opisanie) values (0, 'НЕТ'), (20, 'ПЕНСИОНЕР');"
        "insert into korvel.abonenti (id_abonenta, id_podezd, fio, n_kvartiri, id_tarifa, id_lgoti, otkl, "
        "d_otkl, "
        "  data_zakld, summa, summa2, dolg) "
        "  select 100000 + g, 1 + g % 4, 'АБОНЕНТ ' || g, g, 1 + g % 2, "
        "         case when g % 25 = 0 then null else 1 + g % 2 end, false, 0, date '2025-01-15' + (g % 10) "
        "* 30, "
        "         (g % 13) * 0.1 + (g % 7) * 100.3 + case when g % 50 = 0 then 0.0000001 else 0 end, "
        "         (g % 3) * 1.1, case when g = 1 then 5000 else (g % 9) * 10.05 end "
        "  from generate_series(1, 300) g;"
        "insert into korvel.oplata (id_abonenta, data_platega, summa_platega, prizn) "
        "  select 100001 + g % 300, date '2025-06-01' + g % 100, (g % 50) + 0.55, 'Банк' "
        "  from generate_series(1, 400) g;"
        "insert into korvel.reestr (n_reestra) values ('10_2025.txt');"
        "insert into korvel.dann (nazvanie, inn) values ('ООО ДОМОФОН', '7700000000');"
        "insert into korvel.baner (text_baner) values ('Оплачивайте вовремя');"
        "insert into korvel.sotrudnik (fio_sot, status) values ('ПЕТРОВ П.П.', 'Работает');"
        "insert into korvel.zayavka (id_podezd, id_abonenta, text_zayavki, data_vvoda, status, "
        "id_sotrudnika) "
        "  values (1, 100004, 'НЕ РАБОТАЕТ', date '2025-03-01', false, 1), (2, null, 'ДВЕРЬ', date "
        "'2025-03-02', true, 1);"
        "insert into korvel.otkl values (100001, 0);"
        "insert into korvel.parol (parol) values ('5678');"));
    // Only the '1234' password depends on the flag and is stored as a bf crypt hash. The earlier
    // '5678' stays plain in every layout.
    s.execScript(
        l.hashedPasswords
            ? QStringLiteral(
                  "insert into korvel.parol (parol) values (public.crypt('1234', public.gen_salt('bf')));")
            : QStringLiteral("insert into korvel.parol (parol) values ('1234');"));
}

} // namespace testsupport
