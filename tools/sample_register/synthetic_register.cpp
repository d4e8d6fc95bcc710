// A synthetic register for benchmarks, streamed into the database with COPY.
#include "tools/sample_register/synthetic_register.h"

#include "payments/core/payment_statements.h"
#include "platform/db/copy_rows.h"
#include "platform/db/session.h"
#include "platform/money/money.h"

#include <QStringList>
#include <numeric>
#include <random>
#include <stdexcept>

namespace sample {

namespace {

// Sixteen cities; the number of cities used is capped at this count and they are taken in this
// order.
const char* const kCities[] = {"МОСКВА",  "САНКТ-ПЕТЕРБУРГ", "НОВОСИБИРСК", "ЕКАТЕРИНБУРГ",
                               "КАЗАНЬ",  "НИЖНИЙ НОВГОРОД", "ЧЕЛЯБИНСК",   "САМАРА",
                               "ОМСК",    "РОСТОВ-НА-ДОНУ",  "УФА",         "КРАСНОЯРСК",
                               "ВОРОНЕЖ", "ПЕРМЬ",           "ВОЛГОГРАД",   "САРАТОВ"};

const char* const kStreets[] = {"ЛЕНИНА",
                                "МИРА",
                                "ГАГАРИНА",
                                "СОВЕТСКАЯ",
                                "ПУШКИНА",
                                "ЛЕРМОНТОВА",
                                "КИРОВА",
                                "МОСКОВСКИЙ ПР-Т",
                                "ПОБЕДЫ",
                                "СТРОИТЕЛЕЙ",
                                "МОЛОДЁЖНАЯ",
                                "САДОВАЯ",
                                "ЦЕНТРАЛЬНАЯ",
                                "ШКОЛЬНАЯ",
                                "ЛЕСНАЯ",
                                "НАБЕРЕЖНАЯ",
                                "КОМСОМОЛЬСКАЯ",
                                "ОКТЯБРЬСКАЯ",
                                "ПЕРВОМАЙСКАЯ",
                                "ЧЕХОВА",
                                "ГОРЬКОГО",
                                "МАЯКОВСКОГО",
                                "МАРШАЛА ЖУКОВА",
                                "КАРЛА МАРКСА",
                                "ДЗЕРЖИНСКОГО",
                                "СВЕРДЛОВА",
                                "ФРУНЗЕ",
                                "ЧКАЛОВА",
                                "КУТУЗОВА",
                                "СУВОРОВА",
                                "ЛЬВА ТОЛСТОГО",
                                "ГОГОЛЯ",
                                "ЗЕЛЁНАЯ",
                                "РАБОЧАЯ",
                                "ЗАВОДСКАЯ",
                                "ВОКЗАЛЬНАЯ",
                                "ПРОЛЕТАРСКАЯ",
                                "ЮБИЛЕЙНАЯ",
                                "СОЛНЕЧНАЯ",
                                "50 ЛЕТ ОКТЯБРЯ",
                                "ПРОСПЕКТ КОСМОНАВТОВ",
                                "БУЛЬВАР ЭНТУЗИАСТОВ"};

const char* const kMaleSurnames[] = {"ИВАНОВ",   "ПЕТРОВ",   "СИДОРОВ",  "СМИРНОВ", "КУЗНЕЦОВ", "ПОПОВ",
                                     "ВАСИЛЬЕВ", "СОКОЛОВ",  "МИХАЙЛОВ", "НОВИКОВ", "ФЁДОРОВ",  "МОРОЗОВ",
                                     "ВОЛКОВ",   "АЛЕКСЕЕВ", "ЛЕБЕДЕВ",  "СЕМЁНОВ", "ЕГОРОВ",   "ПАВЛОВ",
                                     "КОЗЛОВ",   "СТЕПАНОВ", "НИКОЛАЕВ", "ОРЛОВ",   "АНДРЕЕВ",  "МАКАРОВ",
                                     "ЗАХАРОВ",  "ЗАЙЦЕВ",   "СОЛОВЬЁВ", "БОРИСОВ"};

// UTF-8 text; initials() converts it with fromUtf8 so each Cyrillic letter counts as one character
// and not as bytes.
const char kInitials[] = "АБВГДЕИКЛМНОПРСТЮЯ";

struct TariffRow {
    int kopecks;
    const char* description;
};
// Index 0 is the common tariff, picked for about 60% of subscribers; the amounts are in kopecks.
const TariffRow kTariffs[] = {{25000, "ДОМОФОН"},
                              {30000, "ДОМОФОН С ВИДЕО"},
                              {18000, "АУДИОТРУБКА"},
                              {35000, "ВИДЕОДОМОФОН"},
                              {12000, "СЛУЖЕБНЫЙ"}};

struct BenefitRow {
    int percent;
    const char* description;
};
// Index 0 means no benefit, picked for about 85%; the percent is taken off the tariff.
const BenefitRow kBenefits[] = {{0, "БЕЗ ЛЬГОТЫ"}, {10, "ВЕТЕРАН ТРУДА"}, {20, "ПЕНСИОНЕР"}, {50, "ИНВАЛИД"}};

const char* const kFirms[] = {"ЭЛТИС", "ВИЗИТ", "МЕТАКОМ", "ЦИФРАЛ", "ФАКТОРИАЛ"};
const char* const kEquipment[] = {"БЛОК ВЫЗОВА", "КОММУТАТОР", "БЛОК ПИТАНИЯ", "ТРУБКА"};
const char* const kPlaces[] = {"Офис", "Банк", "Почта", "Сбербанк"};

// Accepts only arrays of C strings; the struct tables are counted with sizeof instead.
template <size_t N> constexpr int count(const char* const (&)[N]) {
    return int(N);
}

// A seeded mt19937, so the same seed with the same standard library gives the same register.
class Random {
public:
    explicit Random(quint32 seed) : m_engine(seed) {}
    // A whole number from lo to hi inclusive.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_engine); }
    // For example, chance(8) is true for 8 of the 100 possible draws.
    bool chance(int percent) { return between(1, 100) <= percent; }

private:
    std::mt19937 m_engine;
};

// The key the table would take next: max + 1, or 1 when empty. Keys are given out here so the COPY
// rows can refer to one another before anything is sent.
qint64 nextKey(db::Session& s, const QString& table, const QString& column) {
    return s.exec(QStringLiteral("select coalesce(max(%1), 0) + 1 from korvel.%2").arg(column, table))
        .scalar()
        .toLongLong();
}

// After rows are copied with explicit ids, this sets the serial sequence to the largest id;
// "having count(*) > 0" returns no row for an empty table, so setval is not called then.
void moveSequence(db::Session& s, const QString& table, const QString& column) {
    s.exec(QStringLiteral("select setval(pg_get_serial_sequence('korvel.%2', '%1'), max(%1)) from korvel.%2 "
                          "having count(*) > 0")
               .arg(column, table));
}

// Two random letters, each followed by a dot.
QString initials(Random& r) {
    const QString letters = QString::fromUtf8(kInitials);
    return QString(letters[r.between(0, int(letters.size()) - 1)]) + QLatin1Char('.') +
           letters[r.between(0, int(letters.size()) - 1)] + QLatin1Char('.');
}

// Half the surnames get "А" added, e.g. ПЕТРОВ becomes ПЕТРОВА.
QString personName(Random& r) {
    QString surname = QString::fromUtf8(kMaleSurnames[r.between(0, count(kMaleSurnames) - 1)]);
    if (r.chance(50))
        surname += QString::fromUtf8("А");
    return surname + QLatin1Char(' ') + initials(r);
}

// The totals of a generated archive by month, place and the payer's city, as the month close
// keeps them for the payments it archives. The archive's name is one this generator made.
QString archiveTotals(const QString& archive) {
    // Grouped by month, place and city (columns 2, 3 and 4); a blank or null place is counted as
    // 'не указано', and the left joins keep a payment whose subscriber, entrance or street is
    // missing, with a null city. The name is bound as :imy.
    return QStringLiteral(
               "insert into korvel.archived_payment_totals (archive, month, place, id_gorod, total, "
               "payments) "
               "select cast(:imy as text), date_trunc('month', o.data_platega)::date, "
               "coalesce(nullif(btrim(o.prizn), ''), 'не указано'), st.id_gorod, sum(o.summa_platega), "
               "count(*) "
               "from korvel.oplata%1 o left join korvel.abonenti ab on ab.id_abonenta = o.id_abonenta "
               "left join korvel.podezd pd on pd.id_podezd = ab.id_podezd "
               "left join korvel.street st on st.id_street = pd.id_street group by 2, 3, 4")
        .arg(archive);
}

// Archive rows are sent to the server whenever this much text has gathered, so that a register of
// millions of archived payments never lies in memory whole.
const qsizetype kArchiveFlushBytes = 32 * 1024 * 1024;

} // namespace

// Either a city or a subscriber counts as an existing register.
bool SyntheticRegister::registerExists() {
    return m_session
        .exec(QStringLiteral(
            "select exists (select 1 from korvel.gorod) or exists (select 1 from korvel.abonenti)"))
        .scalar()
        .toBool();
}

// Every row is built in memory and then copied in, parents first, all in one transaction; archived
// payments alone are flushed on the way. Sequences are moved after the copy, archive totals and
// the account journal follow, and statistics are refreshed after the commit.
SyntheticRegister::Summary SyntheticRegister::fill(const Options& options) {
    // Options are checked before any query is sent.
    if (options.subscribers < 1)
        throw std::invalid_argument("the number of subscribers must be positive");
    if (options.months < 0 || options.months > kMaxMonths)
        throw std::invalid_argument("the number of archived months is out of range");
    Random r(options.seed);
    // The monthly payments draw from a generator of their own, so that the rest of the register
    // is the same whatever the months.
    Random paying(options.seed ^ 0x9e3779b9u);
    Summary sum;
    db::Transaction tx(m_session);
    // Checked inside the transaction that then writes the register.
    if (registerExists())
        throw std::runtime_error("the database already holds a register");

    // Makers with their equipment types.
    const qint64 firstFirm = nextKey(m_session, "firma", "id_firmi");
    const qint64 firstEquipment = nextKey(m_session, "oborudovanie", "id_oborudovanie");
    db::CopyRows firms, equipment;
    for (int f = 0; f < count(kFirms); ++f) {
        firms.add(firstFirm + f).add(kFirms[f]).endRow();
        for (int e = 0; e < count(kEquipment); ++e)
            equipment.add(firstEquipment + f * count(kEquipment) + e)
                .add(firstFirm + f)
                .add(kEquipment[e])
                .endRow();
    }

    // Tariffs and benefits.
    const qint64 firstTariff = nextKey(m_session, "tarifi", "id_tarifa");
    const qint64 firstBenefit = nextKey(m_session, "lgota", "id_lgoti");
    const int tariffCount = int(sizeof kTariffs / sizeof kTariffs[0]);
    const int benefitCount = int(sizeof kBenefits / sizeof kBenefits[0]);
    db::CopyRows tariffs, benefits;
    for (int t = 0; t < tariffCount; ++t)
        tariffs.add(firstTariff + t)
            .add(money::Money::fromKopecks(kTariffs[t].kopecks))
            .add(kTariffs[t].description)
            .endRow();
    for (int b = 0; b < benefitCount; ++b)
        benefits.add(firstBenefit + b).add(kBenefits[b].percent).add(kBenefits[b].description).endRow();

    // Cities, and in each a selection of streets.
    const qint64 firstCity = nextKey(m_session, "gorod", "id_gorod");
    const qint64 firstStreet = nextKey(m_session, "street", "id_street");
    // One more city per 4000 subscribers on top of two, bounded by 2 and 16: 100 subscribers give
    // 2 cities, 10000 give 4, and 100000 give 27, capped to 16.
    const int cityCount = qBound(2, options.subscribers / 4000 + 2, count(kCities));
    db::CopyRows cities, streets;
    QVector<qint64> streetIds;
    for (int c = 0; c < cityCount; ++c) {
        cities.add(firstCity + c).add(kCities[c]).endRow();
        // A random selection of streets, each name once in a city.
        QVector<int> names(count(kStreets));
        std::iota(names.begin(), names.end(), 0);
        for (int i = int(names.size()) - 1; i > 0; --i)
            std::swap(names[i], names[r.between(0, i)]);
        // About 150 subscribers a street on average, so houses run to realistic numbers.
        const int wanted = qBound(3, options.subscribers / (cityCount * 150), count(kStreets));
        const int n = r.between(qMax(3, wanted * 3 / 4), wanted);
        for (int i = 0; i < n; ++i) {
            // Street ids run on across cities, so streetIds[i] is firstStreet + i.
            const qint64 id = firstStreet + streetIds.size();
            streets.add(id).add(firstCity + c).add(kStreets[names[i]]).endRow();
            streetIds << id;
        }
    }
    // The next house number of each street, starting at 1 and rising by 1 to 3 per house.
    QVector<int> nextHouse(streetIds.size(), 1);

    // Houses: one to six entrances, each with its run of apartments; subscribers fill them.
    const qint64 firstEntrance = nextKey(m_session, "podezd", "id_podezd");
    // Account numbers start at 100000 at the least.
    const qint64 firstAccount = qMax<qint64>(100000, nextKey(m_session, "abonenti", "id_abonenta"));
    const qint64 firstPayment = nextKey(m_session, "oplata", "oplata_id");
    db::CopyRows entrances, subscribers, payments;
    const QDate& today = options.today;

    // The archives of the past months, oldest first: archive k holds the payments of the month
    // `months - k` before this one (the oldest also every earlier one).
    const QDate currentMonth(today.year(), today.month(), 1);
    const int months = options.months;
    QStringList archiveNames;
    // With months = 3, archive 0 is three months back and archive 2 the previous month. Each name
    // is the month number, an underscore and the four-digit year.
    for (int k = 0; k < months; ++k) {
        const QDate month = currentMonth.addMonths(k - months);
        const QString name =
            QStringLiteral("%1_%2").arg(month.month()).arg(month.year(), 4, 10, QLatin1Char('0'));
        const db::Params imy{{QStringLiteral("imy"), name}};
        // Each archive is created and listed by its name, bound as :imy, before any payment is
        // copied into it.
        m_session.exec(payments::sql::kCreateArchive, imy);
        m_session.exec(payments::sql::kListArchive, imy);
        archiveNames << name;
    }
    // One buffer per archive, in the order of archiveNames.
    QVector<db::CopyRows> archived(months);
    qsizetype archivedBytes = 0;
    // Copies each buffer that has rows into its archive table and empties it; the byte count
    // starts again from zero.
    auto flushArchives = [&] {
        for (int k = 0; k < months; ++k) {
            if (archived[k].rows() == 0)
                continue;
            m_session.copyIn(QStringLiteral("copy korvel.oplata%1 (oplata_id, id_abonenta, data_platega, "
                                            "summa_platega, prizn) from stdin")
                                 .arg(archiveNames[k]),
                             archived[k].data());
            archived[k].clear();
        }
        archivedBytes = 0;
    };
    // A payment goes to the register when it is of this month, else to its month's archive.
    auto record = [&](qint64 account, const QDate& day, money::Money amount, const char* place) {
        // The payments of the current month, and all of them when months is 0, go to oplata.
        db::CopyRows* rows = &payments;
        if (months > 0 && day < currentMonth) {
            // back counts months: a day two months before the current month gives back = 2 and,
            // with months = 3, k = 1, the archive made for that month. Older days give a negative
            // k, raised to 0 so the oldest archive takes them.
            const int back = (currentMonth.year() - day.year()) * 12 + currentMonth.month() - day.month();
            const int k = qMax(0, months - back);
            rows = &archived[k];
            ++sum.archivedPayments;
        }
        const qsizetype before = rows->data().size();
        // Ids come from one counter across the register and the archives, so every payment id is
        // unique.
        rows->add(firstPayment + sum.payments).add(account).add(day).add(amount).add(place).endRow();
        ++sum.payments;
        if (rows != &payments) {
            // Only archived rows count toward the flush; the register's own payments stay in
            // memory until the end.
            archivedBytes += rows->data().size() - before;
            if (archivedBytes >= kArchiveFlushBytes)
                flushArchives();
        }
    };
    int made = 0;
    qint64 entranceId = firstEntrance;
    // Each pass makes one house on a random street, its entrances and their subscribers.
    while (made < options.subscribers) {
        const int s = r.between(0, int(streetIds.size()) - 1);
        const int house = nextHouse[s];
        nextHouse[s] += r.between(1, 3);
        const QString letter = r.chance(8) ? QString::fromUtf8(r.chance(70) ? "А" : "Б") : QString();
        const QString block = r.chance(10) ? QString::number(r.between(1, 3)) : QString();
        const int entrancesInHouse = r.between(1, 6);
        // 16 to 48 apartments an entrance, always a multiple of four.
        const int perEntrance = r.between(4, 12) * 4;
        const qint64 firm = firstFirm + r.between(0, count(kFirms) - 1);
        const QDate installed = today.addDays(-r.between(30, 3650));
        int apartment = 1;
        // The made < subscribers test can stop inside a house, so the last house may have fewer
        // entrances.
        for (int e = 1; e <= entrancesInHouse && made < options.subscribers; ++e, ++entranceId) {
            entrances.add(entranceId).add(streetIds[s]).add(firm).add(house);
            // Values go in the column order of the podezd COPY below; a missing letter is written
            // as NULL.
            letter.isEmpty() ? entrances.null() : entrances.add(letter);
            entrances.add(block.isEmpty() ? QStringLiteral("-") : block); // "-": no building
            entrances.add(e)
                .add(perEntrance)
                .add(installed)
                .add(installed.addYears(1))
                .add(r.between(1000, 9999));
            // data_nachis falls within the last 60 days.
            entrances.add(today.addDays(-r.between(0, 60))).endRow();
            ++sum.entrances;
            for (int a = 0; a < perEntrance && made < options.subscribers; ++a, ++apartment, ++made) {
                const qint64 account = firstAccount + made;
                const int tariff = r.chance(60) ? 0 : r.between(1, tariffCount - 1);
                const int benefit = r.chance(85) ? 0 : r.between(1, benefitCount - 1);
                // Integer kopecks, rounded down: 30000 with a 20% benefit gives 24000, and 18000
                // with 10% gives 16200.
                const money::Money monthly = money::Money::fromKopecks(
                    qint64(kTariffs[tariff].kopecks) * (100 - kBenefits[benefit].percent) / 100);
                // Charging started up to 48 months and 27 days back.
                const QDate start = today.addMonths(-r.between(0, 48)).addDays(-r.between(0, 27));
                const bool disconnected = r.chance(2);
                const int earlierDays = r.chance(5) ? r.between(1, 60) : 0;
                money::Money dolg;
                // Whole rubles from −500 to 2000 for about one subscriber in five; the rest owe
                // zero.
                if (r.chance(20))
                    dolg = money::Money::fromKopecks(qint64(r.between(-500, 2000)) * 100);
                const money::Money summa2 = r.chance(30) ? monthly * r.between(1, 12) : money::Money();

                // Payments since the start of charging; their sum is summa.
                money::Money summa;
                const int days = int(start.daysTo(today));
                // Only a subscriber who started before today gets these 0 to 4 payments, each on a
                // day from start + 1 to today.
                const int paymentCount = days > 0 ? r.between(0, 4) : 0;
                for (int p = 0; p < paymentCount; ++p) {
                    const money::Money amount =
                        monthly.isZero() ? money::Money::fromKopecks(10000) : monthly * r.between(1, 3);
                    summa += amount;
                    const QDate day = start.addDays(r.between(1, days));
                    record(account, day, amount, kPlaces[r.between(0, count(kPlaces) - 1)]);
                }
                // The archived months the subscriber was charged in, paid with a chance of three in four.
                for (int k = 0; k < months && !monthly.isZero(); ++k) {
                    const QDate month = currentMonth.addMonths(k - months);
                    if (start >= month.addMonths(1) || !paying.chance(75))
                        continue;
                    // About one paid month in ten is paid twice over.
                    const money::Money amount = monthly * (paying.chance(10) ? 2 : 1);
                    const QDate day = qMax(start, month.addDays(paying.between(0, month.daysInMonth() - 1)));
                    summa += amount;
                    record(account, day, amount, kPlaces[paying.between(0, count(kPlaces) - 1)]);
                }

                // Values follow the column list of the abonenti COPY below; the two NULLs stand
                // for an empty apartment letter and an empty phone.
                subscribers.add(account).add(entranceId).add(personName(r)).add(apartment);
                r.chance(3) ? subscribers.add(QString::fromUtf8("А")) : subscribers.null();
                r.chance(50) ? subscribers.add(QStringLiteral("8-9%1-%2-%3-%4")
                                                   .arg(r.between(10, 99))
                                                   .arg(r.between(100, 999))
                                                   .arg(r.between(10, 99))
                                                   .arg(r.between(10, 99)))
                             : subscribers.null();
                subscribers.add(firstTariff + tariff).add(firstBenefit + benefit).add(disconnected);
                if (disconnected)
                    subscribers.add(today.addDays(-r.between(1, 200))).add(QString::fromUtf8("НЕУПЛАТА"));
                else
                    subscribers.null().null();
                // In the COPY order these are d_otkl, data_zakld, summa, summa2 and dolg; summa is
                // the sum of the payments recorded above.
                subscribers.add(earlierDays).add(start).add(summa).add(summa2).add(dolg);
                r.chance(5) ? subscribers.add(QStringLiteral("abonent%1@mail.ru").arg(account))
                            : subscribers.null();
                subscribers.endRow();
                ++sum.subscribers;
            }
        }
    }
    sum.cities = cityCount;
    sum.streets = int(streetIds.size());

    // Parents are copied before the tables that refer to them.
    m_session.copyIn(QStringLiteral("copy korvel.firma (id_firmi, name) from stdin"), firms.data());
    m_session.copyIn(QStringLiteral("copy korvel.oborudovanie (id_oborudovanie, id_firmi, tip) from stdin"),
                     equipment.data());
    m_session.copyIn(QStringLiteral("copy korvel.tarifi (id_tarifa, znachenie, opisanie) from stdin"),
                     tariffs.data());
    m_session.copyIn(QStringLiteral("copy korvel.lgota (id_lgoti, znachl, opisanie) from stdin"),
                     benefits.data());
    m_session.copyIn(QStringLiteral("copy korvel.gorod (id_gorod, city) from stdin"), cities.data());
    m_session.copyIn(QStringLiteral("copy korvel.street (id_street, id_gorod, street) from stdin"),
                     streets.data());
    m_session.copyIn(
        QStringLiteral("copy korvel.podezd (id_podezd, id_street, id_firmi, n_dom, litera_doma, korpus,"
                       " n_podezda, koll_abon, data_montaga, data_nachisl, parol, data_nachis) from stdin"),
        entrances.data());
    m_session.copyIn(
        QStringLiteral("copy korvel.abonenti (id_abonenta, id_podezd, fio, n_kvartiri, n_kvartiri_liter,"
                       " n_phone, id_tarifa, id_lgoti, otkl, data_otkl, prichina, d_otkl, data_zakld,"
                       " summa, summa2, dolg, e_mail) from stdin"),
        subscribers.data());
    m_session.copyIn(
        QStringLiteral(
            "copy korvel.oplata (oplata_id, id_abonenta, data_platega, summa_platega, prizn) from stdin"),
        payments.data());

    // The rows carried explicit ids, so each sequence is moved to its table's largest id.
    moveSequence(m_session, "firma", "id_firmi");
    moveSequence(m_session, "oborudovanie", "id_oborudovanie");
    moveSequence(m_session, "tarifi", "id_tarifa");
    moveSequence(m_session, "lgota", "id_lgoti");
    moveSequence(m_session, "gorod", "id_gorod");
    moveSequence(m_session, "street", "id_street");
    moveSequence(m_session, "podezd", "id_podezd");
    moveSequence(m_session, "abonenti", "id_abonenta");
    moveSequence(m_session, "oplata", "oplata_id");
    if (months > 0) {
        // The last archive rows are sent before the totals, which read the archive tables.
        flushArchives();
        for (const QString& name : archiveNames)
            m_session.exec(archiveTotals(name), {{QStringLiteral("imy"), name}});
        // Archived payments took keys too: the register's next payment comes after all of them.
        if (sum.payments > 0)
            m_session.exec(
                QStringLiteral("select setval(pg_get_serial_sequence('korvel.oplata', 'oplata_id'), "
                               "cast(:last as bigint))"),
                {{QStringLiteral("last"), firstPayment + sum.payments - 1}});
    }
    sum.archives = months;
    // Called after every subscriber and payment is copied, in the same transaction.
    m_session.exec(QStringLiteral("select korvel.open_account_journal('opening')")); // the balances copied in
    tx.commit();
    // The planner statistics are refreshed after the commit for the tables that received the most
    // rows.
    m_session.exec(QStringLiteral("analyze korvel.abonenti"));
    m_session.exec(QStringLiteral("analyze korvel.oplata"));
    for (const QString& name : archiveNames)
        m_session.exec(QStringLiteral("analyze korvel.oplata%1").arg(name));
    if (months > 0)
        m_session.exec(QStringLiteral("analyze korvel.archived_payment_totals"));
    return sum;
}

} // namespace sample
