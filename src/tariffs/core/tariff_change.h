// The tariff change: closes the charging period of every subscriber of a tariff, then stores its new value.
#pragma once

#include "platform/errors/failure.h"
#include "platform/money/money.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace db {
class Session;
}

namespace tariffs {

// A change refused before anything was stored (the text is for the operator), or a run the
// operator cancelled (nothing stored either).
class TariffChangeError : public errors::Failure {
public:
    enum class Kind { Invalid, Cancelled };
    TariffChangeError(Kind kind, const QString& message) : errors::Failure(message), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

struct TariffChangeRequest {
    int tariff = 0;
    QString value; // the new monthly fee as typed ("350", "350,50")
    // The tariff's description (stored in capitals, trimmed); none keeps the one it has.
    std::optional<QString> description;
    // Subscribers who paid ahead start charging under the new value when their paid months end.
    bool paidAhead = false;
};

struct TariffChangeResult {
    int subscribers = 0; // of the tariff when the run began
    int closed = 0;      // whose period was closed
    QDate today;         // the server's date the periods were closed on
};

// One run is one transaction: the tariff row is locked, the rows of its subscribers are locked
// in the order of their accounts (the order the bank import keeps, so the two never deadlock)
// and their periods closed by one statement in the database (each value computed once, from the
// row as it is when locked, so payments made meanwhile on other workstations are kept), and the
// tariff's new value and description are stored last. Any refusal or a cancel leaves everything
// as it was.
//
// Closing a period (korvel.closed_period): the debt X = M × mesrab − summa + dolg in either
// charging mode; a subscriber whose period began today or earlier gets dolg := X, summa2 +=
// summa, summa := 0, d_otkl := 0 and data_zakld := today; with paidAhead a subscriber with X
// below 0 instead keeps k = trunc(−X ÷ M) months as paid (none when M is 0): dolg := X + M × k,
// charging from k months after the later of data_zakld and today. Others are left alone.
class TariffChange {
public:
    // Called before the periods are closed and after each batch with the subscribers done and
    // their total; false cancels the run.
    using Progress = std::function<bool(int done, int total)>;

    explicit TariffChange(db::Session& session) : m_session(session) {}

    // How many subscribers the tariff has now.
    int subscriberCount(int tariff);
    // The date the periods will be closed on: the server's current date.
    QDate serverToday();

    // The refusal text for a value or description that cannot be stored, or nothing.
    static std::optional<QString> check(const QString& value, const QString& description);
    // The question asked before a run: "Изменить тариф для N абонентов?" with the date.
    static QString questionText(int subscribers, const QDate& today);

    // Runs the change. Throws TariffChangeError (invalid input, a tariff that does not exist,
    // cancelled) or db::Error (refused by the server, or a conflict with another workstation
    // that persisted when the run was made again); in every such case nothing is changed.
    TariffChangeResult run(const TariffChangeRequest& request, const Progress& progress = {});

    // Closes the periods in batches of this many subscribers, each one statement, with the
    // progress told after each; 0, the default, closes them all in one statement.
    void setBatchSize(int size) { m_batchSize = qMax(size, 0); }

    static inline const QString kInvalidValueText =
        QStringLiteral("Неверное значение тарифа.\nВведите сумму в рублях, например 350 или 350,50");
    static inline const QString kDescriptionTooLongText =
        QStringLiteral("Описание тарифа не может быть длиннее 40 символов");
    static inline const QString kNoTariffText = QStringLiteral("Тариф не найден");
    // The server refused the new value and description: another tariff has both already.
    static inline const QString kDuplicateText = QStringLiteral(
        "Тариф с таким значением и описанием уже есть: измените значение или описание. Тариф не изменён.");
    static inline const QString kCancelledText = QStringLiteral("Изменение тарифа отменено");

private:
    TariffChangeResult runOnce(const TariffChangeRequest& request, const money::Money& value,
                               const Progress& progress);

    db::Session& m_session;
    int m_batchSize = 0;
};

} // namespace tariffs
