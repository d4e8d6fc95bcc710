// Work orders from the report templates beside the executable.
#include "requests/core/work_orders.h"

#include "requests/core/request_book.h"

namespace requests {

// The path is m_appDir followed by the report folder and file name: with m_appDir "/opt/app" it is
// "/opt/app/report/заявка.fr3".
QString WorkOrders::workOrderTemplate() const {
    return m_appDir + QStringLiteral("/report/заявка.fr3");
}

QString WorkOrders::tableTemplate() const {
    return m_appDir + QStringLiteral("/report/zayavka.fr3");
}

// A failed load becomes a TemplateError that carries the engine's own errorText().
void WorkOrders::load(const QString& path, report::Report& report) {
    if (!report.load(path))
        throw TemplateError(report.errorText());
}

// The rows are fetched before the template is loaded, so a server refusal throws before the report
// is touched.
void WorkOrders::workOrder(int requestId, report::Report& report) {
    const db::Result rows = RequestBook(m_session).printedRequest(requestId);
    load(workOrderTemplate(), report);
    report.setDataSet(QStringLiteral("frxDBDataset2"), rows);
}

void WorkOrders::table(const QList<int>& requestIds, report::Report& report) {
    const db::Result rows = RequestBook(m_session).selectedRequests(requestIds);
    load(tableTemplate(), report);
    report.setDataSet(QStringLiteral("frxDBDataset1"), rows);
}

} // namespace requests
