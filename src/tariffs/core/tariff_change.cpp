// The tariff change run: one transaction, every value computed in the database.
#include "tariffs/core/tariff_change.h"

#include "billing/balance_writer.h"
#include "platform/db/session.h"
#include "platform/db/transaction_runner.h"
#include "tariffs/core/tariff_change_statements.h"

#include <limits>

namespace tariffs {

namespace {

// The largest value numeric(12,2) holds.
constexpr qint64 kMaxTariffKopecks = 9999999999LL * 100 + 99;
// The longest description accepted once trimmed; the window's description field also stops typing
// at 40 characters.
constexpr int kDescriptionLength = 40;

} // namespace

// Counted through read(), outside the run's transaction, so the number asked about can differ from
// the count the run takes again under its lock.
int TariffChange::subscriberCount(int tariff) {
    return m_session.read(TariffChangeStatements::kCountSubscribers, {{QStringLiteral("id_tarifa"), tariff}})
        .scalar()
        .toInt();
}

// The date comes from the server, not the workstation's clock, so the question shows the date the
// run will read again inside its transaction.
QDate TariffChange::serverToday() {
    return m_session.read(TariffChangeStatements::kServerToday).scalar().toDate();
}

// The value is checked before the description, so when both are wrong the operator sees only the
// value's refusal. Surrounding spaces do not count toward the limit: "  ABC  " is 3 characters.
std::optional<QString> TariffChange::check(const QString& value, const QString& description) {
    const std::optional<money::Money> money = money::Money::parse(value);
    if (!money || money->isNegative() || money->kopecks() > kMaxTariffKopecks)
        return kInvalidValueText;
    if (description.trimmed().size() > kDescriptionLength)
        return kDescriptionTooLongText;
    return std::nullopt;
}

// With 120 subscribers this gives "Изменить тариф для 120 абонентов?" and a second line with the
// date as dd.MM.yyyy.
QString TariffChange::questionText(int subscribers, const QDate& today) {
    return QStringLiteral("Изменить тариф для %1 абонентов?").arg(subscribers) +
           QStringLiteral(
               "\nДолги будут зафиксированы на %1, начисления по новому тарифу начнутся с этой даты.")
               .arg(today.toString(QStringLiteral("dd.MM.yyyy")));
}

// The check is repeated here, so a caller that skipped it is still refused before any transaction
// starts; the parse below then succeeds because check accepted the same text.
TariffChangeResult TariffChange::run(const TariffChangeRequest& request, const Progress& progress) {
    if (const std::optional<QString> refusal = check(request.value, request.description.value_or(QString())))
        throw TariffChangeError(TariffChangeError::Kind::Invalid, *refusal);
    const money::Money value = *money::Money::parse(request.value);

    // Run once more from the start when the transaction loses a conflict with another
    // workstation; the progress then starts again from 0.
    return db::runTransaction(m_session, [&] { return runOnce(request, value, progress); });
}

// One attempt inside the transaction, in this order: lock the tariff, read the date and count,
// close the periods batch by batch, and store the tariff's new value last.
TariffChangeResult TariffChange::runOnce(const TariffChangeRequest& request, const money::Money& value,
                                         const Progress& progress) {
    const QString tariffKey = QStringLiteral("id_tarifa");
    TariffChangeResult result;
    const db::Result tariff =
        m_session.exec(TariffChangeStatements::kLockTariff, {{tariffKey, request.tariff}});
    if (tariff.rowCount() == 0)
        throw TariffChangeError(TariffChangeError::Kind::Invalid, kNoTariffText);
    // With no description requested, column 1 of the locked row (opisanie) is written back
    // unchanged.
    const QVariant description =
        request.description ? QVariant(request.description->trimmed().toUpper()) : tariff.value(0, 1);
    result.today = m_session.exec(TariffChangeStatements::kServerToday).scalar().toDate();
    result.subscribers =
        m_session.exec(TariffChangeStatements::kCountSubscribers, {{tariffKey, request.tariff}})
            .scalar()
            .toInt();
    // The operator can cancel before anything is closed; the throw ends the transaction with
    // nothing stored.
    if (progress && !progress(0, result.subscribers))
        throw TariffChangeError(TariffChangeError::Kind::Cancelled, kCancelledText);
    billing::BalanceWriter writer(m_session);
    // A batch size of 0 becomes no limit, so one statement closes every subscriber and the loop
    // runs once.
    const std::optional<qint64> rows = m_batchSize > 0 ? std::optional<qint64>(m_batchSize) : std::nullopt;
    // Keyset paging: the first batch starts below the lowest account, and each later batch starts
    // after the last account of the one before.
    qint64 after = std::numeric_limits<qint64>::min();
    int done = 0;
    for (;;) {
        const billing::BalanceWriter::ClosedPeriods batch =
            writer.closePeriods(request.tariff, request.paidAhead, after, rows);
        // done counts the rows locked; closed counts only those whose period was actually closed.
        done += int(batch.locked);
        result.closed += int(batch.closed);
        // A subscriber given the tariff meanwhile on another workstation is closed too.
        result.subscribers = qMax(result.subscribers, done);
        if (progress && !progress(done, result.subscribers))
            throw TariffChangeError(TariffChangeError::Kind::Cancelled, kCancelledText);
        // The loop stops with no batching, on a short batch or with no last account. With batches
        // of 500: 500 locked continues from the last account, then 120 locked ends the loop.
        if (!rows || batch.locked < *rows || !batch.lastAccount)
            break;
        after = *batch.lastAccount;
    }
    // A server refusal here, such as the tariffs' unique key, rolls back every closed period with
    // it.
    m_session.exec(TariffChangeStatements::kTariffModify,
                   {{QStringLiteral("znachenie"), value.toFileString()},
                    {QStringLiteral("opisanie"), description},
                    {tariffKey, request.tariff}});
    // Every subscriber of the tariff is charged the new value from here on.
    m_session.note(db::Topic::Subscribers);
    // The subscriber change is announced without an id, and the directory change with the tariff's
    // id.
    m_session.note(db::Topic::Directories, qint64(request.tariff));
    return result;
}

} // namespace tariffs
