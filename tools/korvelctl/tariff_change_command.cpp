// korvelctl tariff-change: the tariff change run of the workstation, without its window.
#include "platform/db/session.h"
#include "tariffs/core/tariff_change.h"
#include "tools/korvelctl/commands.h"

#include <QTextStream>

namespace korvelctl {

// Options are read by name: --tariff, --value and --description take a value and --paid-ahead is a
// flag; any other option makes the reader fail and the command return a usage error.
int runTariffChange(const QStringList& args) {
    const QString tariff = QStringLiteral("--tariff"), value = QStringLiteral("--value"),
                  description = QStringLiteral("--description"), paidAhead = QStringLiteral("--paid-ahead");
    ArgumentReader a(args, {tariff, value, description}, {paidAhead});
    if (!a.ok())
        return usageError(a.error());
    // Both options are checked for presence before the tariff is parsed, so a missing --tariff
    // gets the usage text and not the "is not a number" message.
    if (a.value(tariff).isEmpty() || a.value(value).isEmpty())
        return usageError(QStringLiteral("tariff-change needs --tariff ID and --value AMOUNT"));
    bool tariffOk = false;
    const int tariffId = a.value(tariff).toInt(&tariffOk);
    if (!tariffOk)
        return usageError(QStringLiteral("tariff \"%1\" is not a number").arg(a.value(tariff)));

    tariffs::TariffChangeRequest request;
    request.tariff = tariffId;
    request.value = a.value(value);
    // The description is set whenever the option was given, even with an empty value; otherwise it
    // stays unset.
    if (!a.values(description).isEmpty())
        request.description = a.value(description);
    request.paidAhead = a.flag(paidAhead);
    // The amount and description are checked before any connection is opened; an unset description
    // is checked as an empty string.
    if (const std::optional<QString> refusal =
            tariffs::TariffChange::check(request.value, request.description.value_or(QString())))
        return failure(*refusal);

    db::Session session(a.value(QStringLiteral("--database"), CommonOptions().database));
    session.open();
    try {
        const tariffs::TariffChangeResult r = tariffs::TariffChange(session).run(request);
        QTextStream(stdout) << "closed " << r.closed << " of " << r.subscribers << " subscribers on "
                            << r.today.toString(Qt::ISODate) << "\n";
        return 0;
    } catch (const tariffs::TariffChangeError& e) {
        return failure(e.message());
    }
}

} // namespace korvelctl
