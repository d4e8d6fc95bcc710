// Statements of the payments journal.
#include "payments/core/journal_statements.h"

#include "payments/core/payment_archiver.h"

#include <stdexcept>

namespace payments {

// This statement and the two below always name the live view korvel.d_oplata, whatever archive
// suffix the object holds.
const QString JournalStatements::kPaymentsOfApartment =
    QStringLiteral("select * from korvel.d_oplata where id_abonenta=:id_abonenta ORDER BY data_platega ASC");
const QString JournalStatements::kPlaces = QStringLiteral("select distinct prizn from korvel.oplata");

const QString JournalStatements::kPaymentsOfCity =
    QStringLiteral("select * from korvel.d_oplata where city=:city ;");
const QString JournalStatements::kPaymentsOfChosenApartment = QStringLiteral(
    "select * from korvel.d_oplata where id_abonenta=:id_abonenta ORDER BY korvel.d_oplata.id_abonenta ASC;");

// An empty suffix means the live view; any other suffix has to pass isArchiveName or the
// constructor throws, so no object ever holds an unchecked suffix.
JournalStatements::JournalStatements(const QString& archiveSuffix) : m_suffix(archiveSuffix) {
    // The suffix becomes part of a view's name, so only the program's own archive names pass.
    if (!m_suffix.isEmpty() && !PaymentArchiver::isArchiveName(m_suffix))
        throw std::invalid_argument("not an archive name: " + m_suffix.toStdString());
}

QString JournalStatements::view() const {
    // The suffix is appended directly to the base name, with no separator.
    return QStringLiteral("korvel.d_oplata") + m_suffix;
}

QString JournalStatements::paymentsOfStreet() const {
    return QStringLiteral("select * from ") + view() +
           QStringLiteral(" where id_street=:id_street ORDER BY  n_dom ASC, korpus ASC, n_podezda ASC;");
}

QString JournalStatements::paymentsOfEntrance() const {
    return QStringLiteral("select * from ") + view() +
           QStringLiteral(" where id_podezd=:id_podezd ORDER BY ") + view() +
           QStringLiteral(".id_abonenta ASC;");
}

JournalStatement JournalStatements::paymentsByName(const QString& fio) const {
    // The name travels as the bound parameter :fio and is never spliced into the text.
    return {QStringLiteral("select * from ") + view() + QStringLiteral(" where fio=:fio ;"),
            {{QStringLiteral("fio"), fio}}};
}

JournalStatement JournalStatements::filtered(const JournalFilter& filter) const {
    JournalStatement st{QStringLiteral("select * from ") + view(), {}};
    bool first = true;
    // The first condition added opens with " where " and each later one with " and ". With only
    // account and to set, this gives " where id_abonenta=:id_abonenta and data_platega <=
    // :date_to" with two params; an empty filter gives the whole view and no params.
    auto add = [&](const QString& condition) {
        st.sql += first ? QStringLiteral(" where ") : QStringLiteral(" and ");
        st.sql += condition;
        first = false;
    };
    if (!filter.account.isEmpty()) {
        // Bound as text, the server reads it as the column's bigint, as it read '100245'.
        add(QStringLiteral("id_abonenta=:id_abonenta"));
        st.params.insert(QStringLiteral("id_abonenta"), filter.account);
    }
    if (!filter.place.isEmpty()) {
        add(QStringLiteral("prizn=:prizn"));
        st.params.insert(QStringLiteral("prizn"), filter.place);
    }
    // An invalid date adds no condition; when set, both bounds are inclusive.
    if (filter.from.isValid()) {
        add(QStringLiteral("data_platega >= :date_from"));
        st.params.insert(QStringLiteral("date_from"), filter.from);
    }
    if (filter.to.isValid()) {
        add(QStringLiteral("data_platega <= :date_to"));
        st.params.insert(QStringLiteral("date_to"), filter.to);
    }
    // The semicolon is appended in every case, conditions or none.
    st.sql += QLatin1Char(';');
    return st;
}

} // namespace payments
