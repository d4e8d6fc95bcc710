// Work orders: one request per page from "report/заявка.fr3", or the selected requests as a table
// from "report/zayavka.fr3".
#pragma once

#include "platform/errors/failure.h"
#include "platform/report/report.h"

#include <QList>
#include <QString>

namespace db {
class Session;
}

namespace requests {

// A template that cannot be read: the report engine's text, naming the file.
class TemplateError : public errors::Failure {
public:
    explicit TemplateError(const QString& message) : errors::Failure(message) {}
};

class WorkOrders {
public:
    WorkOrders(db::Session& session, QString appDir) : m_session(session), m_appDir(std::move(appDir)) {}

    // The work order of one request: the template loaded with the request bound as
    // "frxDBDataset2". Throws TemplateError when the template cannot be read, db::Error when the
    // server refuses.
    void workOrder(int requestId, report::Report& report);
    // The requests as a table, in the order given, bound as "frxDBDataset1". Throws as above.
    void table(const QList<int>& requestIds, report::Report& report);

    QString workOrderTemplate() const;
    QString tableTemplate() const;

private:
    static void load(const QString& path, report::Report& report);

    db::Session& m_session;
    QString m_appDir;
};

} // namespace requests
