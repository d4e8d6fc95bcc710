// The demo register: fixed, readable rows written with ordinary bound inserts.
#include "tools/sample_register/demo_register.h"

#include "billing/balance_writer.h"
#include "billing/clock.h"
#include "platform/db/session.h"
#include "platform/money/money.h"

#include <QDate>
#include <QStringList>
#include <stdexcept>

namespace sample {

namespace {

// Exactly forty names, the same as the forty apartments in entranceRows, so made % 40 gives each
// subscriber a different name.
const char* const kNames[] = {
    "ИВАНОВ И.И.",   "ПЕТРОВА А.С.",   "СИДОРОВ П.В.",  "КУЗНЕЦОВА Е.М.", "СМИРНОВ О.Л.", "ПОПОВА Н.Г.",
    "ВАСИЛЬЕВ Д.А.", "СОКОЛОВА Т.И.",  "МИХАЙЛОВ С.Н.", "НОВИКОВА О.П.",  "ФЁДОРОВ А.А.", "МОРОЗОВА Л.В.",
    "ВОЛКОВ Е.Е.",   "АЛЕКСЕЕВА М.Ю.", "ЛЕБЕДЕВ Г.К.",  "СЕМЁНОВА В.Д.",  "ЕГОРОВ Ю.Б.",  "ПАВЛОВА И.Р.",
    "КОЗЛОВ В.В.",   "СТЕПАНОВА Г.М.", "НИКОЛАЕВ Р.С.", "ОРЛОВА К.А.",    "АНДРЕЕВ М.М.", "МАКАРОВА Ж.Т.",
    "ЗАХАРОВ Б.Ф.",  "ЗАЙЦЕВА Н.Н.",   "СОЛОВЬЁВ А.П.", "БОРИСОВА Е.В.",  "ЯКОВЛЕВ Д.Д.", "ГРИГОРЬЕВА С.С.",
    "РОМАНОВ В.И.",  "ВОРОБЬЁВА А.Н.", "СЕРГЕЕВ П.П.",  "КУЗЬМИНА Л.А.",  "ФРОЛОВ И.В.",  "АЛЕКСАНДРОВА О.О.",
    "ДМИТРИЕВ К.К.", "КОРОЛЁВА Т.Т.",  "ГУСЕВ Н.Л.",    "КИСЕЛЁВА М.В.",
};

// One entrance of the demo register.
struct EntranceRow {
    int city;   // index into the cities
    // The street already fixes the city, because each StreetRow carries its own city index.
    int street; // index into the streets
    int house;
    const char* letter;
    const char* block;
    int entrance;
    // Also sets koll_abon, which is written as twice this number.
    int apartments; // subscribers registered in it
};

} // namespace

// Writes parents before children: cities, streets, firms, tariffs and benefits first, because
// entrances and subscribers refer to the ids their inserts return.
int DemoRegister::fill() {
    db::Session& s = m_session;
    // Nothing is committed unless fill reaches tx.commit() at its end, after the account journal
    // is opened.
    db::Transaction tx(s);
    billing::BalanceWriter balances(s);
    // The check runs inside the transaction, so it sees the same database that the inserts below
    // write to.
    if (s.exec(QStringLiteral("select exists (select 1 from korvel.abonenti)")).scalar().toBool())
        throw std::runtime_error("the database already has subscribers");
    // Returns the first column of the first row as a number; every statement given to it ends in
    // "returning <key>".
    auto id = [&s](const QString& sql, const db::Params& p) { return s.exec(sql, p).scalar().toLongLong(); };
    // One date for the whole run, so all relative dates (installation, charging start, payments)
    // agree with one another.
    const QDate today = billing::Clock::today();

    const QStringList cityNames{QString::fromUtf8("ВОЛГОГРАД"), QString::fromUtf8("ВОЛЖСКИЙ")};
    // Kept in cityNames order, so StreetRow.city 0 and 1 index into it.
    QList<qint64> cities;
    for (const QString& c : cityNames)
        cities << id(QStringLiteral("insert into korvel.gorod (city) values (:city) returning id_gorod"),
                     {{"city", c}});

    struct StreetRow {
        int city;
        const char* name;
    };
    // Streets 0 to 2 are in the first city, 3 and 4 in the second; EntranceRow.street indexes into
    // this order.
    const StreetRow streetRows[] = {
        {0, "ЛЕНИНА"}, {0, "МИРА"}, {0, "КОСМОНАВТОВ"}, {1, "ПУШКИНА"}, {1, "ЭНГЕЛЬСА"}};
    QList<qint64> streets;
    for (const StreetRow& st : streetRows)
        streets << id(QStringLiteral("insert into korvel.street (id_gorod, street) values (:id_gorod, "
                                     ":street) returning id_street"),
                      {{"id_gorod", cities[st.city]}, {"street", QString::fromUtf8(st.name)}});

    const qint64 eltis =
        id(QStringLiteral("insert into korvel.firma (name) values (:name) returning id_firmi"),
           {{"name", QString::fromUtf8("ЭЛТИС")}});
    const qint64 vizit =
        id(QStringLiteral("insert into korvel.firma (name) values (:name) returning id_firmi"),
           {{"name", QString::fromUtf8("ВИЗИТ")}});
    for (const auto& [firm, tip] :
         {std::pair{eltis, "DP5000"}, std::pair{eltis, "КМ100"}, std::pair{vizit, "БВД-343"}})
        s.exec(QStringLiteral("insert into korvel.oborudovanie (id_firmi, tip) values (:id_firmi, :tip)"),
               {{"id_firmi", firm}, {"tip", QString::fromUtf8(tip)}});

    // Tariffs stored from kopecks: 25000 kopecks is 250.00 for the plain intercom and 30000 is
    // 300.00 for video.
    const qint64 basic = id(
        QStringLiteral("insert into korvel.tarifi (znachenie, opisanie) values (:z, :o) returning id_tarifa"),
        {{"z", money::Money::fromKopecks(25000).toFileString()}, {"o", QString::fromUtf8("ДОМОФОН")}});
    const qint64 video = id(
        QStringLiteral("insert into korvel.tarifi (znachenie, opisanie) values (:z, :o) returning id_tarifa"),
        {{"z", money::Money::fromKopecks(30000).toFileString()}, {"o", QString::fromUtf8("ВИДЕОДОМОФОН")}});
    // Benefit percentages 0, 20 and 50; the same column takes the percent in the synthetic
    // register.
    const qint64 none =
        id(QStringLiteral("insert into korvel.lgota (znachl, opisanie) values (:z, :o) returning id_lgoti"),
           {{"z", 0}, {"o", QString::fromUtf8("БЕЗ ЛЬГОТЫ")}});
    const qint64 pensioner =
        id(QStringLiteral("insert into korvel.lgota (znachl, opisanie) values (:z, :o) returning id_lgoti"),
           {{"z", 20}, {"o", QString::fromUtf8("ПЕНСИОНЕР")}});
    const qint64 veteran =
        id(QStringLiteral("insert into korvel.lgota (znachl, opisanie) values (:z, :o) returning id_lgoti"),
           {{"z", 50}, {"o", QString::fromUtf8("ВЕТЕРАН")}});

    // Six entrances holding 8+8+6+6+6+6 = 40 apartments; the first two are entrances 1 and 2 of
    // the same house 12.
    const EntranceRow entranceRows[] = {
        {0, 0, 12, nullptr, nullptr, 1, 8}, {0, 0, 12, nullptr, nullptr, 2, 8}, {0, 1, 5, "Б", nullptr, 1, 6},
        {0, 2, 31, nullptr, "2", 1, 6},     {1, 3, 7, nullptr, nullptr, 1, 6},  {1, 4, 44, "А", "1", 1, 6},
    };
    // The running subscriber count; every per-row choice below is derived from it by modulo, so
    // the register is the same on each run.
    int made = 0;
    qint64 firstEntrance = 0, firstSubscriber = 0;
    for (const EntranceRow& e : entranceRows) {
        // The firm is chosen from the value of made before this entrance's subscribers: 0 gives
        // ВИЗИТ, while 8, 16, 22, 28 and 34 are not multiples of 3 and give ЭЛТИС; parol rises the
        // same way, from 1234 for the first entrance. data_nachis is the first day of the current
        // month.
        const qint64 entrance =
            id(QStringLiteral(
                   "insert into korvel.podezd (id_street, id_firmi, n_dom, litera_doma, korpus, n_podezda, "
                   "koll_abon,"
                   " data_montaga, data_nachisl, parol, data_nachis)"
                   " values (:id_street, :id_firmi, :n_dom, :litera_doma, :korpus, :n_podezda, :koll_abon,"
                   " :data_montaga, :data_nachisl, :parol, :data_nachis) returning id_podezd"),
               {{"id_street", streets[e.street]},
                {"id_firmi", made % 3 ? eltis : vizit},
                {"n_dom", e.house},
                {"litera_doma", e.letter ? QVariant(QString::fromUtf8(e.letter)) : QVariant()},
                // A house without a building has "-", as the entrance editor stores it.
                {"korpus", QString::fromUtf8(e.block ? e.block : "-")},
                {"n_podezda", e.entrance},
                {"koll_abon", e.apartments * 2},
                {"data_montaga", today.addYears(-3)},
                {"data_nachisl", today.addYears(-2)},
                {"parol", 1234 + made},
                {"data_nachis", today.addDays(-today.day() + 1)}});
        // Remembered for the service request written at the end.
        if (!firstEntrance)
            firstEntrance = entrance;
        // Each entrance numbers from a block of ten: entrance 1 starts at apartment 1, entrance 2
        // at 11.
        const int firstApartment = (e.entrance - 1) * 10 + 1;
        for (int a = 0; a < e.apartments; ++a, ++made) {
            // Every fourth subscriber (made 3, 7, 11, …) has the video tariff.
            const bool isVideo = made % 4 == 3;
            // Pensioner for made 2, 9, 16, 23, 30 and 37, veteran for 5, 18 and 31; the pensioner
            // test comes first, though in 0..39 the two sets do not overlap.
            const qint64 benefit = made % 7 == 2 ? pensioner : (made % 13 == 5 ? veteran : none);
            // Charging starts up to eight months and four days back: made 8 gives eight months and
            // three days, and made 0 gives today.
            const QDate start = today.addMonths(-(made % 9)).addDays(-(made % 5));
            // Only the eighteenth subscriber is disconnected, twenty days ago for non-payment.
            const bool disconnected = made == 17;
            // Only made 9 gets an apartment letter; odd subscribers get a phone, e.g. made 1 gives
            // 8-902-311-11.
            const qint64 account = id(
                QStringLiteral(
                    "insert into korvel.abonenti (id_podezd, fio, n_kvartiri, n_kvartiri_liter, n_phone, "
                    "id_tarifa, id_lgoti, otkl, data_otkl, prichina)"
                    " values (:id_podezd, :fio, :n_kvartiri, :n_kvartiri_liter, :n_phone, :id_tarifa, "
                    ":id_lgoti, :otkl, :data_otkl, :prichina) returning id_abonenta"),
                {{"id_podezd", entrance},
                 {"fio", QString::fromUtf8(kNames[made % (sizeof kNames / sizeof kNames[0])])},
                 {"n_kvartiri", firstApartment + a},
                 {"n_kvartiri_liter", made == 9 ? QVariant(QString::fromUtf8("А")) : QVariant()},
                 {"n_phone", made % 2 ? QVariant(QStringLiteral("8-902-%1-%2").arg(310 + made).arg(10 + made))
                                      : QVariant()},
                 {"id_tarifa", isVideo ? video : basic},
                 {"id_lgoti", benefit},
                 {"otkl", disconnected},
                 {"data_otkl", disconnected ? QVariant(today.addDays(-20)) : QVariant()},
                 {"prichina", disconnected ? QVariant(QString::fromUtf8("НЕУПЛАТА")) : QVariant()}});
            // Opening balances before any payment: paid starts at zero and only grows through
            // addToPaidSum below.
            billing::OpeningBalances opening;
            opening.paid = money::Money();
            // Every third subscriber (made 0, 3, 6, …) has 500.00 paid outside.
            opening.paidOutside = money::Money::fromKopecks(made % 3 == 0 ? 50000 : 0);
            // Debt of 150.00 for made 1, 7, 13, …; otherwise a credit of −250.00 for made 3, 14
            // and 36 (25 falls under the first rule).
            opening.debt = money::Money::fromKopecks(made % 6 == 1 ? 15000 : (made % 11 == 3 ? -25000 : 0));
            // Only made 4 carries ten earlier disconnected days.
            opening.disconnectedDays = made == 4 ? 10 : 0;
            opening.chargeStart = start;
            balances.setOpeningBalances(account, opening);
            if (!firstSubscriber)
                firstSubscriber = account;
            // Some months paid, each payment recorded together with the rise of summa.
            const int paidMonths = (made * 5) % 4;
            const int days = int(start.daysTo(today));
            // p < days keeps a subscriber who started today from getting payments, and qMin below
            // keeps each payment on or after the start: made 7 pays today, 30 and 60 days ago.
            for (int p = 0; p < paidMonths && p < days; ++p) {
                const money::Money amount = money::Money::fromKopecks(isVideo ? 30000 : 25000);
                // Payments alternate Офис, Банк, Офис.
                const QString place = QString::fromUtf8(p % 2 ? "Банк" : "Офис");
                s.exec(QStringLiteral(
                           "insert into korvel.oplata (id_abonenta, data_platega, summa_platega, prizn)"
                           " values (:id_abonenta, :data_platega, :summa_platega, :prizn)"),
                       {{"id_abonenta", account},
                        {"data_platega", today.addDays(-qMin(p * 30, days))},
                        {"summa_platega", amount.toFileString()},
                        {"prizn", place}});
                // Each payment raises summa by its amount, so summa stays equal to the sum of the
                // subscriber's rows in oplata.
                balances.addToPaidSum(account, amount);
            }
        }
    }

    // A single row with the company's requisites.
    s.exec(QStringLiteral("insert into korvel.dann (nazvanie, fio, adres, r_shet, k_shet, inn, kpp, bik, "
                          "bank, tel, ogrn, okpo)"
                          " values (:nazvanie, :fio, :adres, :r_shet, :k_shet, :inn, :kpp, :bik, :bank, "
                          ":tel, :ogrn, :okpo)"),
           {{"nazvanie", QString::fromUtf8("ООО \"КОРВЕЛ-СЕРВИС\"")},
            {"fio", QString::fromUtf8("СЕРГЕЕВ А.В.")},
            {"adres", QString::fromUtf8("400005, г. Волгоград, пр-т Ленина, д. 12, оф. 3")},
            {"r_shet", QStringLiteral("40702810011000012345")},
            {"k_shet", QStringLiteral("30101810100000000647")},
            {"inn", QStringLiteral("3444123456")},
            {"kpp", QStringLiteral("344401001")},
            {"bik", QStringLiteral("041806647")},
            {"bank", QString::fromUtf8("ВОЛГОГРАДСКОЕ ОТДЕЛЕНИЕ N8621 ПАО СБЕРБАНК")},
            {"tel", QStringLiteral("(8442) 12-34-56")},
            {"ogrn", QStringLiteral("1023403456789")},
            {"okpo", QStringLiteral("12345678")}});
    s.exec(QStringLiteral("insert into korvel.baner (text_baner) values (:text_baner)"),
           {{"text_baner",
             QString::fromUtf8("Уважаемые абоненты! Оплачивайте обслуживание домофона до 25 числа. "
                               "Заявки на ремонт принимаются по телефону (8442) 12-34-56.")}});
    // The one employee, to whom the service request is assigned.
    const qint64 employee =
        id(QStringLiteral("insert into korvel.sotrudnik (fio_sot, status) values (:fio_sot, :status) "
                          "returning id_sotrudnika"),
           {{"fio_sot", QString::fromUtf8("ТИМОФЕЕВ В.С.")}, {"status", QString::fromUtf8("Работает")}});
    // The request is open (status false) and points at the first entrance and its first
    // subscriber, who lives in it.
    s.exec(QStringLiteral(
               "insert into korvel.zayavka (id_podezd, id_abonenta, text_zayavki, data_vvoda, status, "
               "id_sotrudnika)"
               " values (:id_podezd, :id_abonenta, :text_zayavki, :data_vvoda, false, :id_sotrudnika)"),
           {{"id_podezd", firstEntrance},
            {"id_abonenta", firstSubscriber},
            {"text_zayavki", QString::fromUtf8("Не открывается дверь с трубки")},
            {"data_vvoda", today},
            {"id_sotrudnika", employee}});
    // Called after every balance is written and before the commit, in the same transaction.
    s.exec(QStringLiteral("select korvel.open_account_journal('opening')")); // the balances made above
    tx.commit();
    // Forty, the sum of the apartments in entranceRows.
    return made;
}

} // namespace sample
