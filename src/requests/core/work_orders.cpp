// Work orders from the report templates beside the executable.
#include "requests/core/work_orders.h"

#include "requests/core/request_book.h"

namespace requests {

QString WorkOrders::workOrderTemplate() const {
    return m_appDir + QStringLiteral("/report/заявка.fr3");
}

QString WorkOrders::tableTemplate() const {
    return m_appDir + QStringLiteral("/report/zayavka.fr3");
}

bool WorkOrders::load(const QString& path, report::Report& report, QString* error) {
    if (report.load(path))
        return true;
    if (error)
        *error = report.errorText();
    return false;
}

bool WorkOrders::workOrder(int requestId, report::Report& report, QString* error) {
    const db::Result rows = RequestBook(m_session).printedRequest(requestId);
    if (!load(workOrderTemplate(), report, error))
        return false;
    report.setDataSet(QStringLiteral("frxDBDataset2"), rows);
    return true;
}

bool WorkOrders::table(const QList<int>& requestIds, report::Report& report, QString* error) {
    const db::Result rows = RequestBook(m_session).selectedRequests(requestIds);
    if (!load(tableTemplate(), report, error))
        return false;
    report.setDataSet(QStringLiteral("frxDBDataset1"), rows);
    return true;
}

} // namespace requests
