// The employees who carry out service requests.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {
class Session;
}

namespace requests {

class EmployeeBook {
public:
    explicit EmployeeBook(db::Session& session) : m_session(session) {}

    static QString workingStatus() { return QStringLiteral("Работает"); }
    static QString dismissedStatus() { return QStringLiteral("Уволен"); }
    static QStringList statuses() { return {workingStatus(), dismissedStatus()}; }
    // Characters of a name the register holds (korvel.sotrudnik.fio_sot).
    static constexpr int kNameLength = 100;

    // Throws db::Error (a second employee of the same name is refused by the database).
    void add(const QString& fio, const QString& status);
    // Renames the employee and sets the status, so one who leaves can be marked "Уволен" and keep
    // the requests carried out. Throws db::Error.
    void rename(int employeeId, const QString& fio, const QString& status);
    // The same, written only over the employee as read (`readFio`, `readStatus`): one renamed,
    // dismissed or deleted meanwhile is refused with db::Error under db::kChangedElsewhereState.
    void rename(int employeeId, const QString& fio, const QString& status, const QVariant& readFio,
                const QVariant& readStatus);
    // Deletes the requests the employee carried out and then the employee, in one transaction:
    // a failure leaves both. Returns the number of requests deleted. Throws db::Error.
    int removeWithRequests(int employeeId);

    static QString deletionWarningText() {
        return QStringLiteral("Удаления выбраного сотрудника из данной таблицы приведет к удалению связанной "
                              "информации из таблицы Заявки! ");
    }

private:
    db::Session& m_session;
};

} // namespace requests
