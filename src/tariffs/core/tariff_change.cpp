// The tariff change run: one transaction, every value computed in the database.
#include "tariffs/core/tariff_change.h"

#include "billing/balance_writer.h"
#include "platform/db/session.h"
#include "platform/db/transaction_runner.h"
#include "tariffs/core/tariff_change_statements.h"

#include <QStringList>

namespace tariffs {

namespace {

// The largest value numeric(12,2) holds.
constexpr qint64 kMaxTariffKopecks = 9999999999LL * 100 + 99;
constexpr int kDescriptionLength = 40;

} // namespace

int TariffChange::subscriberCount(int tariff) {
    return m_session.read(TariffChangeStatements::kCountSubscribers, {{QStringLiteral("id_tarifa"), tariff}})
        .scalar()
        .toInt();
}

QDate TariffChange::serverToday() {
    return m_session.read(TariffChangeStatements::kServerToday).scalar().toDate();
}

std::optional<QString> TariffChange::check(const QString& value, const QString& description) {
    const std::optional<money::Money> money = money::Money::parse(value);
    if (!money || money->isNegative() || money->kopecks() > kMaxTariffKopecks)
        return kInvalidValueText;
    if (description.trimmed().size() > kDescriptionLength)
        return kDescriptionTooLongText;
    return std::nullopt;
}

QString TariffChange::questionText(int subscribers, const QDate& today) {
    return QStringLiteral("Изменить тариф для %1 абонентов?").arg(subscribers) +
           QStringLiteral(
               "\nДолги будут зафиксированы на %1, начисления по новому тарифу начнутся с этой даты.")
               .arg(today.toString(QStringLiteral("dd.MM.yyyy")));
}

TariffChangeResult TariffChange::run(const TariffChangeRequest& request, const Progress& progress) {
    if (const std::optional<QString> refusal = check(request.value, request.description.value_or(QString())))
        throw TariffChangeError(TariffChangeError::Kind::Invalid, *refusal);
    const money::Money value = *money::Money::parse(request.value);

    // Run once more from the start when the transaction loses a conflict with another
    // workstation; the progress then starts again from 0.
    return db::runTransaction(m_session, [&] { return runOnce(request, value, progress); });
}

TariffChangeResult TariffChange::runOnce(const TariffChangeRequest& request, const money::Money& value,
                                         const Progress& progress) {
    const QString tariffKey = QStringLiteral("id_tarifa");
    TariffChangeResult result;
    const db::Result tariff =
        m_session.exec(TariffChangeStatements::kLockTariff, {{tariffKey, request.tariff}});
    if (tariff.rowCount() == 0)
        throw TariffChangeError(TariffChangeError::Kind::Invalid, kNoTariffText);
    const QVariant description =
        request.description ? QVariant(request.description->trimmed().toUpper()) : tariff.value(0, 1);
    result.today = m_session.exec(TariffChangeStatements::kServerToday).scalar().toDate();
    const db::Result accounts =
        m_session.exec(TariffChangeStatements::kSubscribers, {{tariffKey, request.tariff}});
    result.subscribers = accounts.rowCount();
    if (progress && !progress(0, result.subscribers))
        throw TariffChangeError(TariffChangeError::Kind::Cancelled, kCancelledText);
    for (int first = 0; first < result.subscribers; first += m_batchSize) {
        const int last = qMin(first + m_batchSize, result.subscribers);
        QStringList batch;
        for (int row = first; row < last; ++row)
            batch << accounts.text(row, 0);
        const QString accountsArray = QLatin1Char('{') + batch.join(QLatin1Char(',')) + QLatin1Char('}');
        result.closed += int(
            billing::BalanceWriter(m_session).closePeriods(accountsArray, request.tariff, request.paidAhead));
        if (progress && !progress(last, result.subscribers))
            throw TariffChangeError(TariffChangeError::Kind::Cancelled, kCancelledText);
    }
    m_session.exec(TariffChangeStatements::kTariffModify,
                   {{QStringLiteral("znachenie"), value.toFileString()},
                    {QStringLiteral("opisanie"), description},
                    {tariffKey, request.tariff}});
    return result;
}

} // namespace tariffs
