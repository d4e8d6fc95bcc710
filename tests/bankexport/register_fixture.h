// The small register behind the golden export files: three subscribers in two cities.
#pragma once

#include "tests/support/test_database.h"

#include <QCoreApplication>
#include <QFile>

namespace exporttests {

inline QString dataFile(const QString& name) {
    return QStringLiteral(KORVEL_EXPORT_DATA "/") + name;
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray golden(const QString& name) {
    const QByteArray bytes = fileBytes(dataFile(name));
    if (bytes.isEmpty())
        qFatal("missing golden file %s", qPrintable(name));
    return bytes;
}

// Charging starts today, so nothing is charged yet and the amounts to pay in arrears are the
// debts brought forward: МОСКВА, ЛЕНИНА 5Б block 2 apartments 12 (350, tariff 350) and 7А
// (120.50, tariff 350 at half); ЖУКОВСКИЙ, МИРА 10 without block, apartment 3 (credit 100,
// tariff 250.75). The company's taxpayer number is 5050505050. Returns the key of МОСКВА.
inline int addGoldenRegister(db::Session& session) {
    using namespace testsupport::literals;
    testsupport::Fixture f(session);
    const int moscow = f.city(QStringLiteral("МОСКВА"));
    const int lenina = f.entrance(f.street(moscow, QStringLiteral("ЛЕНИНА")), 5, 3, QStringLiteral("Б"),
                                  QStringLiteral("2"));
    const int zhukovsky = f.city(QStringLiteral("ЖУКОВСКИЙ"));
    const int mira =
        f.entrance(f.street(zhukovsky, QStringLiteral("МИРА")), 10, 1, QString(), QStringLiteral("-"));
    const int full = f.benefit(0), half = f.benefit(50);
    testsupport::Fixture::Subscriber s;
    s.entrance = lenina;
    s.apartment = 12;
    s.fio = QStringLiteral("ИВАНОВ ИВАН ИВАНОВИЧ");
    s.tariff = f.tariff(350_rub);
    s.benefit = full;
    s.dolg = 350_rub;
    s.account = 100245;
    f.subscriber(s);
    s.apartment = 7;
    s.apartmentLetter = QStringLiteral("А");
    s.fio = QStringLiteral("ПЕТРОВА АННА");
    s.benefit = half;
    s.dolg = 120.5_rub;
    s.account = 100246;
    f.subscriber(s);
    s.entrance = mira;
    s.apartment = 3;
    s.apartmentLetter = QString();
    s.fio = QStringLiteral("СИДОРОВ П.П.");
    s.tariff = f.tariff(250.75_rub);
    s.benefit = full;
    s.dolg = -100_rub;
    s.account = 100300;
    f.subscriber(s);
    session.exec(QStringLiteral("insert into korvel.dann(nazvanie, inn) values (:n, :inn)"),
                 {{QStringLiteral("n"), QStringLiteral("ООО ДОМОФОН")},
                  {QStringLiteral("inn"), QStringLiteral("5050505050")}});
    return moscow;
}

} // namespace exporttests
