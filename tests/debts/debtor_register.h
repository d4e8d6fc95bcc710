// A small register of debtors for the debtors tests, counted to 15 November 2016.
#pragma once

#include "billing/clock.h"
#include "tests/support/test_database.h"

#include <QDate>

namespace debtortest {

inline const QDate kToday(2016, 11, 15);

// A owes 900 (three months of 300) with nothing brought forward; B brought 500 forward but has
// paid 600; C owes three months of 35,035 (70,07 less half), 105,11; D owes 1,50 and E 1,51,
// both brought forward; F owes nothing. A, B and F live in Moscow on Lenin street, C on Mir
// street, D and E in Tver, on a Lenin street too.
constexpr qint64 kA = 300001, kB = 300002, kC = 300003, kD = 300004, kE = 300005, kF = 300006;

struct Register {
    int moscow, tver, leninMoscow, mir, leninTver, entranceA, entranceC, entranceD;
};

inline Register fillRegister(db::Session& session) {
    testsupport::Fixture f(session);
    using namespace testsupport::literals;
    Register r{};
    r.moscow = f.city(QStringLiteral("МОСКВА"));
    r.tver = f.city(QStringLiteral("ТВЕРЬ"));
    r.leninMoscow = f.street(r.moscow, QStringLiteral("ЛЕНИНА"));
    r.mir = f.street(r.moscow, QStringLiteral("МИРА"));
    r.leninTver = f.street(r.tver, QStringLiteral("ЛЕНИНА"));
    const int firm = f.firm(QStringLiteral("ФИРМА"));
    r.entranceA = f.entrance(r.leninMoscow, 5, 1, QString(), QString(), firm);
    r.entranceC = f.entrance(r.mir, 7, 1, QString(), QString(), firm);
    r.entranceD = f.entrance(r.leninTver, 3, 1, QString(), QString(), firm);
    const int t300 = f.tariff(300_rub), t70 = f.tariff(70.07_rub);
    const int none = f.benefit(0), half = f.benefit(50);
    const QDate threeMonthsAgo(2016, 8, 15);
    auto add = [&](qint64 account, const char* fio, int entrance, int apartment, int tariff, int benefit,
                   const QDate& start, money::Money dolg, money::Money summa) {
        testsupport::Fixture::Subscriber s;
        s.account = account;
        s.fio = QString::fromUtf8(fio);
        s.entrance = entrance;
        s.apartment = apartment;
        s.tariff = tariff;
        s.benefit = benefit;
        s.chargeStart = start;
        s.dolg = dolg;
        s.summa = summa;
        f.subscriber(s);
    };
    add(kA, "АНДРЕЕВ А.А.", r.entranceA, 1, t300, none, threeMonthsAgo, 0_rub, 0_rub);
    add(kB, "БОРИСОВ Б.Б.", r.entranceA, 2, t300, none, kToday, 500_rub, 600_rub);
    add(kC, "ВАСИЛЬЕВ В.В.", r.entranceC, 1, t70, half, threeMonthsAgo, 0_rub, 0_rub);
    add(kD, "ГРИГОРЬЕВ Г.Г.", r.entranceD, 1, t300, none, kToday, 1.5_rub, 0_rub);
    add(kE, "ДМИТРИЕВ Д.Д.", r.entranceD, 2, t300, none, kToday, 1.51_rub, 0_rub);
    add(kF, "ЕГОРОВ Е.Е.", r.entranceA, 3, t300, none, kToday, 0_rub, 0_rub);
    session.exec(QStringLiteral("insert into korvel.dann(nazvanie, r_shet, k_shet, bank, bik, inn, tel) "
                                "values ('ООО ДОМОФОН', '40702810900000000001', '30101810400000000225', "
                                "'ПАО СБЕРБАНК', '044525225', '5050505050', '123-45-67')"));
    session.exec(QStringLiteral("insert into korvel.baner(text_baner) values ('Оплачивайте вовремя!')"));
    return r;
}

} // namespace debtortest
