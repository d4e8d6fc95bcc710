// korvelctl report: renders a template against SELECT statements to a PDF, without a window.
#include "tools/korvelctl/commands.h"

#include "notices/core/notice_functions.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/report/report.h"

#include <QFileInfo>
#include <QTextStream>

namespace korvelctl {

namespace {

// Runs one statement that must be a single SELECT. The server checks it: the text is placed in
// a sub-select (only a query parses there) and sent through the extended protocol, which
// refuses several statements in one text; the caller has opened a READ ONLY transaction.
db::Result runSingleSelect(db::Session& session, QString sql) {
    sql = sql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    try {
        return session.execVerbatim(QStringLiteral("SELECT * FROM (\n") + sql +
                                    QStringLiteral("\n) AS report_rows"));
    } catch (const db::Error& e) {
        if (!e.message().isEmpty())
            throw;
        throw db::Error(QStringLiteral("the statement is not a single SELECT"), e.sqlState());
    }
}

bool splitAssignment(const QString& text, QString* name, QString* value) {
    const int eq = int(text.indexOf(QLatin1Char('=')));
    if (eq <= 0)
        return false;
    *name = text.left(eq).trimmed();
    *value = text.mid(eq + 1);
    return !name->isEmpty();
}

} // namespace

int runReport(const QStringList& args) {
    const ArgumentReader a(args,
                           {QStringLiteral("--template"), QStringLiteral("--pdf"), QStringLiteral("--sql"),
                            QStringLiteral("--var")},
                           {});
    if (!a.ok())
        return usageError(a.error());
    const QString templateFile = a.value(QStringLiteral("--template"));
    const QString pdf = a.value(QStringLiteral("--pdf"));
    if (templateFile.isEmpty() || pdf.isEmpty())
        return usageError(QStringLiteral("report needs --template FILE and --pdf OUT"));
    // A template that is not there keeps the report's own message; one that is no regular file is refused.
    if (const QString problem = QFileInfo::exists(templateFile)
                                    ? inputFileProblem(templateFile, kReportTemplateLimit)
                                    : QString();
        !problem.isEmpty())
        return failure(QStringLiteral("template: ") + problem);

    report::Report report;
    if (!report.load(templateFile))
        return failure(report.errorText());
    notices::installNoticeFunctions(report.data());

    for (const QString& v : a.values(QStringLiteral("--var"))) {
        QString name, value;
        if (!splitAssignment(v, &name, &value))
            return usageError(QStringLiteral("--var expects NAME=VALUE, not \"%1\"").arg(v));
        report.setVariableValue(name, value);
    }

    const QStringList statements = a.values(QStringLiteral("--sql"));
    db::ConnectionSettings settings;
    settings.database = a.value(QStringLiteral("--database"), CommonOptions().database);
    db::Session session(settings);
    if (!statements.isEmpty()) {
        session.open();
        session.exec(QStringLiteral("BEGIN READ ONLY"));
        for (const QString& s : statements) {
            QString name, sql;
            if (!splitAssignment(s, &name, &sql))
                return usageError(QStringLiteral("--sql expects NAME=SELECT..., not \"%1\"").arg(s));
            try {
                report.setDataSet(name, runSingleSelect(session, sql));
            } catch (const db::Error& e) {
                return failure(QStringLiteral("statement of %1 refused: %2").arg(name, e.message()));
            }
        }
        session.exec(QStringLiteral("ROLLBACK"));
    }

    const auto pages = report.prepare();
    if (!report.exportPdf(pdf))
        return failure(report.errorText());
    QTextStream(stdout) << pages->pageCount() << " page(s) written to " << pdf << "\n";
    return 0;
}

} // namespace korvelctl
