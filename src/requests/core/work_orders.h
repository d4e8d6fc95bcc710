// Work orders: one request per page from "report/заявка.fr3", or the selected requests as a table
// from "report/zayavka.fr3".
#pragma once

#include "platform/report/report.h"

#include <QList>
#include <QString>

namespace db {
class Session;
}

namespace requests {

class WorkOrders {
public:
    WorkOrders(db::Session& session, QString appDir) : m_session(session), m_appDir(std::move(appDir)) {}

    // The work order of one request: the template loaded with the request bound as
    // "frxDBDataset2". False, with the report engine's text in *error, when the template cannot be
    // read. Throws db::Error.
    bool workOrder(int requestId, report::Report& report, QString* error);
    // The requests as a table, in the order given, bound as "frxDBDataset1". Throws db::Error.
    bool table(const QList<int>& requestIds, report::Report& report, QString* error);

    QString workOrderTemplate() const;
    QString tableTemplate() const;

private:
    bool load(const QString& path, report::Report& report, QString* error);

    db::Session& m_session;
    QString m_appDir;
};

} // namespace requests
