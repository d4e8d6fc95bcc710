// korvelctl debtors and korvelctl paid-up-to: the debtors list with its total, and one
// subscriber's debt status, as the workstation's windows show them.
#include "tools/korvelctl/commands.h"

#include "billing/clock.h"
#include "debts/core/debtor_list.h"
#include "debts/core/paid_up_to.h"
#include "platform/db/session.h"
#include "platform/db/stored_building.h"
#include "platform/settings/app_paths.h"
#include "platform/settings/workstation_settings.h"

#include <QTextStream>

namespace korvelctl {

namespace {

// Only the database name comes from the arguments; every other connection setting keeps its
// default.
db::ConnectionSettings connectionFor(const ArgumentReader& a) {
    db::ConnectionSettings settings;
    settings.database = a.value(QStringLiteral("--database"), db::ConnectionSettings().database);
    return settings;
}

} // namespace

int runDebtors(const QStringList& args) {
    const QString minDebt = QStringLiteral("--min-debt"), city = QStringLiteral("--city");
    const ArgumentReader a(args, {minDebt, city}, {});
    if (!a.ok())
        return usageError(a.error());
    std::optional<money::Money> minimum;
    // Testing values() rather than value() means an option given with an empty value still goes to
    // the parser instead of being treated as absent.
    if (!a.values(minDebt).isEmpty()) {
        minimum = debts::parseMinimumDebt(a.value(minDebt));
        if (!minimum)
            return usageError(QStringLiteral("--min-debt expects an amount such as 500 or 1,5, not \"%1\"")
                                  .arg(a.value(minDebt)));
    }
    // 0 means no city filter; a given id must be above zero.
    qint64 cityId = 0;
    if (!a.values(city).isEmpty()) {
        bool ok = false;
        cityId = a.value(city).toLongLong(&ok);
        if (!ok || cityId <= 0)
            return usageError(QStringLiteral("--city expects a city id, not \"%1\"").arg(a.value(city)));
    }

    db::Session session(connectionFor(a));
    session.open();
    std::optional<QString> cityName;
    // The city's name is looked up by its id; an unknown id fails with status 1 before the list is
    // read.
    if (cityId > 0) {
        // The window narrows by the city's name; so does the command.
        const db::Result r =
            session.read(debts::DebtorStatements::kCityName, {{QStringLiteral("id_gorod"), cityId}});
        if (r.rowCount() == 0)
            return failure(QStringLiteral("Город %1 не найден").arg(cityId));
        cityName = r.value(0, 0).toString();
    }
    const debts::DebtorList list =
        debts::readDebtors(session, debts::DebtorStatements::printed(minimum, cityName));
    // Each line made once from the server's texts, the columns looked up once.
    const db::Result& rows = list.rows;
    // Column indexes are found by name once, before the loop, rather than for each row.
    const auto column = [&rows](const char* name) { return rows.columnIndex(QString::fromLatin1(name)); };
    const int account = column("id_abonenta"), fio = column("fio"), cityColumn = column("city"),
              street = column("street"), house = column("n_dom_s_literoy"), korpus = column("korpus"),
              apartment = column("nlk"), xxx = column("xxx");
    const QString separator = QStringLiteral(", "), buildingLabel = QStringLiteral("корп. "),
                  apartmentLabel = QStringLiteral("кв. ");
    QTextStream out(stdout);
    QString line;
    // Each line holds the account, name, address and debt, separated by tabs, with the address
    // parts joined by ", ": account 17, flat 5, with no building gives "17\tName\tCity, Street, 3,
    // кв. 5\t" followed by the debt.
    for (int r = 0; r < list.count; ++r) {
        // The one line buffer is reused for every row.
        line.clear();
        line += rows.text(r, account);
        line += QLatin1Char('\t');
        line += rows.text(r, fio);
        line += QLatin1Char('\t');
        line += rows.text(r, cityColumn);
        line += separator;
        line += rows.text(r, street);
        line += separator;
        line += rows.text(r, house);
        // The building part is added only when the column is not null and buildingText gives a
        // non-empty text.
        if (!rows.isNull(r, korpus)) {
            const QString building = db::buildingText(rows.text(r, korpus), buildingLabel);
            if (!building.isEmpty()) {
                line += separator;
                line += building;
            }
        }
        line += separator;
        line += apartmentLabel;
        line += rows.text(r, apartment);
        line += QLatin1Char('\t');
        // When money() gives nothing the debt column stays empty, but its tab is still written.
        if (const auto debt = rows.money(r, xxx))
            line += debt->toString();
        line += QLatin1Char('\n');
        out << line;
    }
    // The count and the total come from the list as read, not summed over the printed lines.
    out << list.count << " debtor(s), total " << list.total.toString() << '\n';
    return 0;
}

int runPaidUpTo(const QStringList& args) {
    const QString account = QStringLiteral("--account");
    // --months takes a value; --advance and --arrears are flags.
    const ArgumentReader a(args, {account, QStringLiteral("--months")},
                           {QStringLiteral("--advance"), QStringLiteral("--arrears")});
    if (!a.ok())
        return usageError(a.error());
    bool ok = false;
    // A missing --account gives an empty value, which toLongLong refuses, so it ends in the same
    // usage error.
    const qint64 id = a.value(account).toLongLong(&ok);
    if (!ok || id <= 0)
        return usageError(QStringLiteral("paid-up-to needs --account N"));
    // The months and the charging mode of this workstation's dat.ini, as the debt status window
    // and the statement use them, unless the options say otherwise.
    const settings::AppPaths paths = settings::AppPaths::forThisProgram();
    const settings::WorkstationSettings workstation(paths.iniPath());
    // The default is the workstation's months per notice; any value outside 1, 3, 6 and 12 is
    // refused, including one that came from the settings.
    const QString months =
        a.value(QStringLiteral("--months"), QString::number(workstation.monthsPerNotice()));
    if (!QStringList{"1", "3", "6", "12"}.contains(months))
        return usageError(QStringLiteral("--months must be 1, 3, 6 or 12, not \"%1\"").arg(months));
    if (a.flag(QStringLiteral("--advance")) && a.flag(QStringLiteral("--arrears")))
        return usageError(QStringLiteral("--advance and --arrears exclude each other"));
    // --arrears gives in-arrears, --advance gives in-advance, and with neither flag the setting
    // decides; both flags together were refused above.
    const bool inArrears = a.flag(QStringLiteral("--arrears")) ||
                           (!a.flag(QStringLiteral("--advance")) && workstation.chargingInArrears());
    const billing::ChargingMode mode =
        inArrears ? billing::ChargingMode::InArrears : billing::ChargingMode::InAdvance;

    db::Session session(connectionFor(a));
    session.open();
    // An empty result means the account is not registered.
    const auto status = debts::readDebtStatus(session, id, mode, months.toInt());
    if (!status)
        return failure(QStringLiteral("Лицевой счет %1 не зарегистрирован").arg(id));
    // The day the server counted the debt to.
    const debts::PaidUpTo paid = status->paidUpTo(billing::Clock::serverToday(session));
    QTextStream out(stdout);
    // Without a tariff or benefit there is no debt and no fee: the lines say why, as the window does.
    const bool missing = !status->missing.isEmpty();
    out << status->fio << '\n'
        << "Долг: " << (missing ? status->missing : status->shownDebt().toString()) << '\n'
        << "Абон плата: " << (missing ? status->missing : status->fee.toString()) << '\n'
        << "Дата начала начислений: " << status->chargingStart.toString(QStringLiteral("dd.MM.yyyy")) << '\n'
        << "Оплачено по: " << paid.date.toString(QStringLiteral("dd/MM/yyyy")) << '\n';
    // An empty text means no notice line is printed.
    const QString notice = debts::paidUpToMessage(paid.notice);
    if (!notice.isEmpty())
        out << notice << '\n';
    return 0;
}

} // namespace korvelctl
