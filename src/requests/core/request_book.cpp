// Service requests as a unit of work each.
#include "requests/core/request_book.h"

#include "platform/db/session.h"
#include "requests/core/request_statements.h"

namespace requests {

namespace {

// Turns an empty optional into a default QVariant, the same value this file binds for the columns
// it leaves empty; a present number is bound as a qint64, so account 57 binds 57.
QVariant optionalValue(const std::optional<qint64>& v) {
    return v ? QVariant(*v) : QVariant();
}

} // namespace

// The checks run from the widest part of the address down, so only the first gap is reported. With
// city and street chosen but no house, block or entrance, the house message comes back. The empty
// text means every part is chosen.
QString RequestBook::missingChoiceText(const AddressChoice& choice) {
    if (!choice.city)
        return QStringLiteral("Выберите город");
    if (!choice.street)
        return QStringLiteral("Выберите улицу");
    if (!choice.house)
        return QStringLiteral("Выберите № дома");
    if (!choice.block)
        return QStringLiteral("Выберите корпус");
    if (!choice.entrance)
        return QStringLiteral("Выберите подъезд");
    return QString();
}

// The new row is always open: status false, and no completion date, description or executor.
int RequestBook::registerRequest(const NewRequest& request) {
    const db::Result r =
        m_session.exec(sql::kInsertRequest, {{QStringLiteral("id_podezd"), request.entrance},
                                             {QStringLiteral("id_abonenta"), optionalValue(request.account)},
                                             {QStringLiteral("text_zayavki"), request.text},
                                             {QStringLiteral("data_vvoda"), request.entered},
                                             {QStringLiteral("status"), false},
                                             {QStringLiteral("data_vipolneniya"), QVariant()},
                                             {QStringLiteral("chto_sdelsno"), QVariant()},
                                             {QStringLiteral("id_sotrudnika"), QVariant()}});
    // The scalar is the id_zayavki returned by the insert. It is read as a 64-bit number and cast
    // to int, the type this book uses for request numbers.
    return int(r.scalar().toLongLong());
}

// Writes the four completion columns without comparing them to anything read earlier, so the last
// writer wins on them. Success depends only on whether some row matched requestId.
bool RequestBook::complete(int requestId, const Completion& completion) {
    return m_session
               .exec(sql::kCompleteRequest,
                     {{QStringLiteral("status"), true},
                      {QStringLiteral("data_vipolneniya"), completion.done},
                      {QStringLiteral("chto_sdelsno"), completion.whatWasDone},
                      {QStringLiteral("id_sotrudnika"), optionalValue(completion.employee)},
                      {QStringLiteral("id_zayavki"), requestId}})
               .affectedRows() > 0;
}

// Unguarded like the two-argument complete: the stored text is replaced whatever it held, and
// false means no row matched.
bool RequestBook::correctText(int requestId, const QString& text) {
    return m_session
               .exec(sql::kCorrectText,
                     {{QStringLiteral("text_zayavki"), text}, {QStringLiteral("id_zayavki"), requestId}})
               .affectedRows() > 0;
}

// Each old_ value is compared with "is not distinct from", so a NULL read matches a NULL stored.
// An executor read as NULL still matches when nobody was assigned meanwhile. Nothing is returned;
// a refusal arrives as the thrown db::Error.
void RequestBook::complete(int requestId, const Completion& completion, const RequestAsRead& read) {
    m_session.exec(sql::kCompleteReadRequest,
                   {{QStringLiteral("status"), true},
                    {QStringLiteral("data_vipolneniya"), completion.done},
                    {QStringLiteral("chto_sdelsno"), completion.whatWasDone},
                    {QStringLiteral("id_sotrudnika"), optionalValue(completion.employee)},
                    {QStringLiteral("id_zayavki"), requestId},
                    {QStringLiteral("old_status"), read.status},
                    {QStringLiteral("old_data_vipolneniya"), read.done},
                    {QStringLiteral("old_chto_sdelsno"), read.whatWasDone},
                    {QStringLiteral("old_id_sotrudnika"), read.employee}});
}

// Only the text is compared, so a completion stored meanwhile on another workstation does not
// block a text correction.
void RequestBook::correctText(int requestId, const QString& text, const RequestAsRead& read) {
    m_session.exec(sql::kCorrectReadText, {{QStringLiteral("text_zayavki"), text},
                                           {QStringLiteral("id_zayavki"), requestId},
                                           {QStringLiteral("old_text_zayavki"), read.text}});
}

// False when no row matched, for example a request already deleted on another workstation.
bool RequestBook::remove(int requestId) {
    return m_session.exec(sql::kDeleteRequest, {{QStringLiteral("id_zayavki"), requestId}}).affectedRows() >
           0;
}

// A number with no row gives a result with no rows, because the select's where clause matches
// nothing.
db::Result RequestBook::printedRequest(int requestId) {
    return m_session.exec(sql::kPrintedRequest, {{QStringLiteral("id_zayavki"), requestId}});
}

db::Result RequestBook::selectedRequests(const QList<int>& requestIds) {
    // An array literal of numbers the program holds (the grid's keys), bound as one parameter.
    QStringList numbers;
    numbers.reserve(requestIds.size());
    for (int id : requestIds)
        numbers << QString::number(id);
    // The ids [12, 7, 30] become "{12,7,30}". The statement casts this to integer[] and orders by
    // array_position, so the rows come back as 12, 7, 30. An empty list gives "{}", which matches
    // no request.
    const QString array = QLatin1Char('{') + numbers.join(QLatin1Char(',')) + QLatin1Char('}');
    return m_session.exec(sql::kSelectedRequests, {{QStringLiteral("ids"), array}});
}

// Only the first call inserts. Later calls return the remembered number without touching the
// database, and they ignore the request passed in, so changes made after the first store are not
// written. If registerRequest throws, m_storedId stays empty and the next press tries again.
// start() clears it for the next request.
int RequestDraft::store(RequestBook& book, const NewRequest& request) {
    if (!m_storedId)
        m_storedId = book.registerRequest(request);
    return *m_storedId;
}

} // namespace requests
