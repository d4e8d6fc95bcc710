// The employees who carry out service requests.
#include "requests/core/employee_book.h"

#include "platform/db/session.h"
#include "requests/core/request_statements.h"

namespace requests {

// Binds the name and status by name; the caller handles the db::Error.
void EmployeeBook::add(const QString& fio, const QString& status) {
    m_session.exec(sql::kAddEmployee, {{QStringLiteral("fio_sot"), fio}, {QStringLiteral("status"), status}});
}

void EmployeeBook::rename(int employeeId, const QString& fio, const QString& status) {
    m_session.exec(sql::kRenameEmployee, {{QStringLiteral("fio_sot"), fio},
                                          {QStringLiteral("status"), status},
                                          {QStringLiteral("id_sotrudnika"), employeeId}});
}

// The values as read are bound as old_fio_sot and old_status, beside the new ones, so the
// statement can compare them with the stored row.
void EmployeeBook::rename(int employeeId, const QString& fio, const QString& status, const QVariant& readFio,
                          const QVariant& readStatus) {
    m_session.exec(sql::kRenameReadEmployee, {{QStringLiteral("fio_sot"), fio},
                                              {QStringLiteral("status"), status},
                                              {QStringLiteral("id_sotrudnika"), employeeId},
                                              {QStringLiteral("old_fio_sot"), readFio},
                                              {QStringLiteral("old_status"), readStatus}});
}

// The requests are deleted before the employee. If either statement throws, commit is not reached
// and the transaction is left uncommitted. The affected-row count is narrowed from qint64 to int.
int EmployeeBook::removeWithRequests(int employeeId) {
    const db::Params p{{QStringLiteral("id_sotrudnika"), employeeId}};
    db::Transaction transaction(m_session);
    const qint64 requests = m_session.exec(sql::kDeleteEmployeeRequests, p).affectedRows();
    m_session.exec(sql::kDeleteEmployee, p);
    transaction.commit();
    return int(requests);
}

} // namespace requests
