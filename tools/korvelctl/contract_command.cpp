// korvelctl contract: a subscriber's service contract filled in by headless LibreOffice and stored
// to a file, the same replacements the workstation makes.
#include "contracts/core/contract_fields.h"
#include "contracts/core/contract_printer.h"
#include "platform/db/session.h"
#include "platform/office/word_processor.h"
#include "platform/settings/app_paths.h"
#include "tools/korvelctl/commands.h"

#include <QFileInfo>
#include <QTextStream>

namespace korvelctl {

int runContract(const QStringList& args) {
    const QString account = QStringLiteral("--account"), out = QStringLiteral("--out");
    ArgumentReader a(args, {account, out}, {});
    if (!a.ok())
        return usageError(a.error());
    if (a.value(account).isEmpty() || a.value(out).isEmpty())
        return usageError(QStringLiteral("contract needs --account N and --out FILE(.odt|.docx|.pdf)"));
    bool accountOk = false;
    const qint64 accountNumber = a.value(account).toLongLong(&accountOk);
    if (!accountOk)
        return usageError(QStringLiteral("account \"%1\" is not a number").arg(a.value(account)));
    const QString suffix = QFileInfo(a.value(out)).suffix().toLower();
    if (suffix != QLatin1String("odt") && suffix != QLatin1String("docx") && suffix != QLatin1String("pdf"))
        return usageError(QStringLiteral("the output file must end in .odt, .docx or .pdf"));

    // A LibreOffice of its own, without windows, so a batch never takes over (or is shown by)
    // the one the workstation uses; one it had to start is ended when the contract is stored.
    office::OfficeOptions options = office::OfficeOptions::defaults();
    options.headless = true;
    options.endWhatItStarts = true;
    if (qEnvironmentVariableIsEmpty("KORVEL_OFFICE_PIPE")) {
        options.pipeName += QStringLiteral("_batch");
        options.profileDir = office::OfficeOptions::profileFor(options.pipeName);
    }
    office::WordProcessor wordProcessor(options);

    db::Session session(a.value(QStringLiteral("--database"), CommonOptions().database));
    session.open();
    // The workstation's own contract template (the user's copy when installed).
    const settings::AppPaths paths = settings::AppPaths::forThisProgram();
    QString copyError;
    if (!paths.prepare(&copyError))
        return failure(copyError);
    const QString templateFile = paths.contractTemplatePath();
    contracts::ContractPrinter printer(session, wordProcessor, templateFile);
    try {
        const office::OfficeResult result = printer.exportTo(accountNumber, a.value(out));
        if (result.status == office::OfficeResult::Status::CannotStart)
            return failure(QStringLiteral("LibreOffice cannot be started: ") + result.reason);
        if (!result.ok())
            return failure(result.reason);
    } catch (const contracts::NoSuchSubscriber&) {
        return failure(QStringLiteral("no subscriber with account %1").arg(accountNumber));
    }
    QTextStream(stdout) << "contract of " << accountNumber << " written to " << a.value(out) << "\n";
    return 0;
}

} // namespace korvelctl
