// korvelctl notices: payment notices of an entrance, a city, the whole register or chosen
// accounts, laid out as the workstation prints them and written to a PDF.
#include "tools/korvelctl/commands.h"

#include "platform/db/session.h"
#include "platform/settings/app_paths.h"
#include "printing/core/notice_print.h"

#include <QFileInfo>
#include <QTextStream>

namespace korvelctl {

namespace {

bool readId(const QString& text, qint64* id) {
    bool ok = false;
    *id = text.toLongLong(&ok);
    return ok && *id > 0;
}

} // namespace

int runNotices(const QStringList& args) {
    const QString entrance = QStringLiteral("--entrance"), city = QStringLiteral("--city"),
                  account = QStringLiteral("--account"), all = QStringLiteral("--all");
    const ArgumentReader a(
        args,
        {entrance, city, account, QStringLiteral("--template"), QStringLiteral("--months"),
         QStringLiteral("--pdf")},
        {all, QStringLiteral("--advance"), QStringLiteral("--arrears"), QStringLiteral("--double")});
    if (!a.ok())
        return usageError(a.error());
    const int choices = int(!a.values(entrance).isEmpty()) + int(!a.values(city).isEmpty()) +
                        int(!a.values(account).isEmpty()) + int(a.flag(all));
    if (choices != 1)
        return usageError(
            QStringLiteral("notices needs exactly one of --entrance ID, --city ID, --all, --account N..."));
    if (a.values(entrance).size() > 1 || a.values(city).size() > 1)
        return usageError(QStringLiteral("notices takes one --entrance or one --city"));
    const QString pdf = a.value(QStringLiteral("--pdf"));
    if (pdf.isEmpty())
        return usageError(QStringLiteral("notices needs --pdf OUT"));
    if (a.flag(QStringLiteral("--advance")) && a.flag(QStringLiteral("--arrears")))
        return usageError(QStringLiteral("--advance and --arrears exclude each other"));

    printing::NoticeRequest r;
    const QString months = a.value(QStringLiteral("--months"), QStringLiteral("1"));
    r.months = months.toInt();
    if (!QStringList{"1", "3", "6", "12"}.contains(months))
        return usageError(QStringLiteral("--months must be 1, 3, 6 or 12, not \"%1\"").arg(months));
    // The workstation charges in arrears unless told otherwise.
    r.mode =
        a.flag(QStringLiteral("--advance")) ? model::ChargingMode::InAdvance : model::ChargingMode::InArrears;
    if (a.flag(all)) {
        r.kind = printing::NoticeKind::Register;
    } else if (!a.values(account).isEmpty()) {
        r.kind = printing::NoticeKind::Selected;
        for (const QString& v : a.values(account)) {
            qint64 id = 0;
            if (!readId(v, &id))
                return usageError(QStringLiteral("--account expects an account number, not \"%1\"").arg(v));
            r.accounts << id;
        }
    } else {
        const bool byEntrance = !a.values(entrance).isEmpty();
        r.kind = byEntrance ? printing::NoticeKind::Entrance : printing::NoticeKind::City;
        const QString v = a.value(byEntrance ? entrance : city);
        if (!readId(v, &r.id))
            return usageError(
                QStringLiteral("%1 expects a number, not \"%2\"").arg(byEntrance ? entrance : city, v));
    }
    r.templatePath = a.value(QStringLiteral("--template"));
    // A template that is not there keeps the notices' own message; one that is no regular file is refused.
    if (!r.templatePath.isEmpty()) {
        if (const QString problem = QFileInfo::exists(r.templatePath)
                                        ? inputFileProblem(r.templatePath, kReportTemplateLimit)
                                        : QString();
            !problem.isEmpty())
            return failure(QStringLiteral("template: ") + problem);
    } else {
        // The workstation's own templates (the user's copies when installed).
        const settings::AppPaths paths = settings::AppPaths::forThisProgram();
        QString copyError;
        if (!paths.prepare(&copyError))
            return failure(copyError);
        r.templatePath = printing::noticeTemplatePath(paths.reportDir(), r.kind,
                                                      a.flag(QStringLiteral("--double")), false);
    }

    db::ConnectionSettings settings;
    settings.database = a.value(QStringLiteral("--database"), db::ConnectionSettings().database);
    db::Session session(settings);
    session.open();
    printing::NoticePrint print;
    try {
        print = printing::prepareNotices(session, r);
    } catch (const printing::NoticeError& e) {
        return failure(e.message());
    }
    for (const QString& w : print.warnings)
        QTextStream(stderr) << "korvelctl: " << w << "\n";
    if (!print.report->exportPdf(pdf))
        return failure(print.report->errorText());
    QTextStream(stdout) << print.count << " notice(s), total " << print.total.toString() << ", written to "
                        << pdf << "\n";
    return 0;
}

} // namespace korvelctl
