// korvelctl statement: a subscriber's account statement as a PDF, as the workstation prints it.
#include "tools/korvelctl/commands.h"

#include "accountbook/core/account_statement.h"
#include "accountbook/core/statement_print.h"
#include "platform/db/session.h"
#include "platform/settings/app_paths.h"
#include "platform/settings/workstation_settings.h"

#include <QDir>
#include <QTextStream>

namespace korvelctl {

int runStatement(const QStringList& args) {
    const QString account = QStringLiteral("--account"), pdf = QStringLiteral("--pdf");
    const ArgumentReader a(args, {account, pdf}, {});
    if (!a.ok())
        return usageError(a.error());
    bool ok = false;
    const qint64 id = a.value(account).toLongLong(&ok);
    if (!ok || id <= 0)
        return usageError(QStringLiteral("statement needs --account N"));
    const QString out = a.value(pdf);
    if (out.isEmpty())
        return usageError(QStringLiteral("statement needs --pdf OUT"));

    // The template and the charging settings of this workstation (the user's copies when installed).
    const settings::AppPaths paths = settings::AppPaths::forThisProgram();
    QString copyError;
    if (!paths.prepare(&copyError))
        return failure(copyError);
    const settings::WorkstationSettings workstation(paths.iniPath());

    db::ConnectionSettings settings;
    settings.database = a.value(QStringLiteral("--database"), db::ConnectionSettings().database);
    db::Session session(settings);
    session.open();
    const auto statement = accountbook::readAccountStatement(
        session, id,
        workstation.chargingInArrears() ? billing::ChargingMode::InArrears : billing::ChargingMode::InAdvance,
        workstation.monthsPerNotice());
    if (!statement)
        return failure(QStringLiteral("Лицевой счет %1 не зарегистрирован").arg(id));
    QString error;
    if (!accountbook::writeStatementPdf(
            *statement, QDir(paths.reportDir()).filePath(accountbook::kStatementTemplate), out, &error))
        return failure(error);
    // The named figures of the statement's head, what is owed today first.
    QTextStream stream(stdout);
    for (const accountbook::StatementFigure& f : statement->figures)
        stream << accountbook::figureText(f) << '\n';
    stream << out << '\n';
    return 0;
}

} // namespace korvelctl
