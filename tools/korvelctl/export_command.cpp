// korvelctl export: the subscriber register for a bank, in the Sberbank layout or a template's, to a file.
#include "bankexport/core/export_error.h"
#include "bankexport/core/register_export.h"
#include "billing/clock.h"
#include "platform/db/session.h"
#include "platform/settings/app_paths.h"
#include "platform/settings/ini_file.h"
#include "platform/settings/workstation_settings.h"
#include "tools/korvelctl/commands.h"

#include <QFileInfo>
#include <QTextStream>

namespace korvelctl {

namespace {

// Printed for every combination of layout options that does not fit.
const char* const kExportUsage =
    "export needs (--sber | --lines FILE.sxt --header FILE.zag [--decimal C]) --out FILE";

} // namespace

int runExport(const QStringList& args) {
    const ArgumentReader a(
        args,
        {QStringLiteral("--city"), QStringLiteral("--months"), QStringLiteral("--lines"),
         QStringLiteral("--header"), QStringLiteral("--decimal"), QStringLiteral("--out")},
        {QStringLiteral("--advance"), QStringLiteral("--arrears"), QStringLiteral("--sber")});
    if (!a.ok())
        return usageError(a.error());
    const QString out = a.value(QStringLiteral("--out"));
    const QString lines = a.value(QStringLiteral("--lines"));
    const QString header = a.value(QStringLiteral("--header"));
    const bool sber = a.flag(QStringLiteral("--sber"));
    // Whether --decimal was given at all, kept apart from its value.
    const bool decimalGiven = !a.values(QStringLiteral("--decimal")).isEmpty();
    // --out is required; --sber excludes --lines, --header and --decimal; without --sber both
    // template files are required.
    if (out.isEmpty() || (sber && (!lines.isEmpty() || !header.isEmpty() || decimalGiven)) ||
        (!sber && (lines.isEmpty() || header.isEmpty())))
        return usageError(QString::fromLatin1(kExportUsage));
    if (a.flag(QStringLiteral("--advance")) && a.flag(QStringLiteral("--arrears")))
        return usageError(QStringLiteral("give --advance or --arrears, not both"));

    // The months and the charging mode default to this workstation's settings.
    const settings::WorkstationSettings workstation(settings::AppPaths::forThisProgram().iniPath());
    bankexport::ExportRequest request;
    request.months = workstation.monthsPerNotice();
    // The setting gives the default mode and a flag then overrides it; both flags together were
    // refused above.
    request.mode =
        workstation.chargingInArrears() ? billing::ChargingMode::InArrears : billing::ChargingMode::InAdvance;
    if (a.flag(QStringLiteral("--advance")))
        request.mode = billing::ChargingMode::InAdvance;
    if (a.flag(QStringLiteral("--arrears")))
        request.mode = billing::ChargingMode::InArrears;
    const QString monthsText = a.value(QStringLiteral("--months"));
    if (!monthsText.isEmpty()) {
        // Only 1, 3, 6 or 12 months are taken; "3" becomes request.months 3.
        if (!QStringList{"1", "3", "6", "12"}.contains(monthsText))
            return usageError(QStringLiteral("--months must be 1, 3, 6 or 12, not \"%1\"").arg(monthsText));
        request.months = monthsText.toInt();
    }
    const QString cityText = a.value(QStringLiteral("--city"));
    if (!cityText.isEmpty()) {
        bool ok = false;
        // Any whole number is taken as the key here; only text that does not parse is refused.
        request.city = cityText.toInt(&ok);
        if (!ok)
            return usageError(QStringLiteral("--city must be the key of a city, not \"%1\"").arg(cityText));
    }

    bankexport::LayoutOptions& layout = request.layout;
    layout.date = billing::Clock::today();
    if (sber) {
        layout.layout = bankexport::Layout::Sberbank;
    } else {
        // Each template file must be a regular file of at most kExportTemplateLimit bytes (1 MB);
        // the first bad one ends the command with status 1.
        for (const QString& f : {lines, header})
            if (const QString problem = inputFileProblem(f, kExportTemplateLimit); !problem.isEmpty())
                return failure(QStringLiteral("template: ") + problem);
        layout.layout = bankexport::Layout::Template;
        // The defaults are loaded first, then the line rows and the header rows are read over them
        // from their files.
        layout.exportTemplate = bankexport::ExportTemplate::defaults();
        layout.exportTemplate.read(settings::IniFile(lines), bankexport::ExportTemplate::LineRows);
        layout.exportTemplate.read(settings::IniFile(header), bankexport::ExportTemplate::HeaderRows);
        // Without --decimal amounts keep their decimal comma, whatever the machine's locale.
        layout.exportTemplate.currencySeparator =
            decimalGiven ? a.value(QStringLiteral("--decimal")) : QStringLiteral(",");
        // The separator, whether given or defaulted, is checked; a bad one is a usage error with
        // status 2.
        if (const QString problem =
                layout.exportTemplate.currencySeparatorProblem(layout.exportTemplate.currencySeparator);
            !problem.isEmpty())
            return usageError(QStringLiteral("--decimal: ") + problem);
    }

    db::ConnectionSettings connection;
    connection.database = a.value(QStringLiteral("--database"), db::ConnectionSettings().database);
    db::Session session(connection);
    session.open();
    int count = 0;
    try {
        const QString text =
            bankexport::RegisterExport::build(session, request, [&count](int, int total) { count = total; });
        bankexport::RegisterExport::save(out, text);
    } catch (const bankexport::ExportError& e) {
        return failure(e.message());
    }
    QTextStream(stdout) << count << " subscriber(s) written to " << out << "\n";
    return 0;
}

} // namespace korvelctl
