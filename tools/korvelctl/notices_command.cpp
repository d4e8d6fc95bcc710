// korvelctl notices: every print of the notice windows (an entrance, the register, either narrowed
// by the print filter, the year print, chosen accounts, chosen months), a city, blank and double
// notices, made by the same statements and templates as the workstation and written to a PDF.
#include "tools/korvelctl/commands.h"

#include "billing/clock.h"
#include "notices/core/notice_print.h"
#include "notices/core/notice_setup.h"
#include "notices/core/notice_statements.h"
#include "platform/db/session.h"
#include "platform/settings/app_paths.h"
#include "platform/settings/workstation_settings.h"

#include <QFileInfo>
#include <QTextStream>

namespace korvelctl {

namespace {

// "2,5,6": months 1..12, each once.
bool readMonths(const QString& text, QList<int>* months) {
    // Splitting an empty text yields one empty part, which fails toInt, so an empty list is
    // refused. Parts are appended to the caller's list as they pass, so "2,5,5" fails on the third
    // part with 2 and 5 already added.
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int m = part.trimmed().toInt(&ok);
        if (!ok || m < 1 || m > 12 || months->contains(m))
            return false;
        months->append(m);
    }
    // True only when at least one month was added.
    return !months->isEmpty();
}

} // namespace

// Returns 0 on success. Bad arguments go through usageError and runtime problems through failure.
// Arguments are checked before any database work, so a usage mistake never opens a session.
int runNotices(const QStringList& args) {
    const QString entrance = QStringLiteral("--entrance"), city = QStringLiteral("--city"),
                  account = QStringLiteral("--account"), all = QStringLiteral("--all"),
                  year = QStringLiteral("--year"), monthsList = QStringLiteral("--months-list"),
                  minDebt = QStringLiteral("--min-debt"), filter = QStringLiteral("--filter"),
                  futureStart = QStringLiteral("--future-start"),
                  zeroTariff = QStringLiteral("--zero-tariff"), blank = QStringLiteral("--blank");
    // Names read with value() or values() sit in the first list, and switches read with flag() sit
    // in the second.
    const ArgumentReader a(args,
                           {entrance, city, account, QStringLiteral("--template"), QStringLiteral("--months"),
                            monthsList, minDebt, QStringLiteral("--pdf")},
                           {all, year, blank, filter, futureStart, zeroTariff, QStringLiteral("--advance"),
                            QStringLiteral("--arrears"), QStringLiteral("--double")});
    if (!a.ok())
        return usageError(a.error());
    const bool byEntrance = !a.values(entrance).isEmpty(), byCity = !a.values(city).isEmpty(),
               byAccount = !a.values(account).isEmpty();
    // Exactly one selection must be given. A repeated --account still counts once, but --entrance
    // 4 --all makes 2 and is refused.
    const int choices = int(byEntrance) + int(byCity) + int(byAccount) + int(a.flag(all)) + int(a.flag(year));
    if (choices != 1)
        return usageError(QStringLiteral(
            "notices needs exactly one of --entrance ID, --city ID, --all, --year, --account N..."));
    // Only --account may be repeated, because the entrance and city each fill the single id r.id.
    if (a.values(entrance).size() > 1 || a.values(city).size() > 1)
        return usageError(QStringLiteral("notices takes one --entrance or one --city"));
    const QString pdf = a.value(QStringLiteral("--pdf"));
    if (pdf.isEmpty())
        return usageError(QStringLiteral("notices needs --pdf OUT"));
    if (a.flag(QStringLiteral("--advance")) && a.flag(QStringLiteral("--arrears")))
        return usageError(QStringLiteral("--advance and --arrears exclude each other"));
    // --filter takes the workstation's print filter; the filter switches make one of their own.
    const bool ownFilter = !a.values(minDebt).isEmpty() || a.flag(futureStart) || a.flag(zeroTariff);
    const bool filtered = a.flag(filter) || ownFilter;
    // The print filter is refused with --city, --account and --year.
    if (filtered && !byEntrance && !a.flag(all))
        return usageError(QStringLiteral("the print filter applies to --entrance and --all only"));
    // --filter alone keeps the filter that noticeRequest takes from the workstation.
    if (a.flag(filter) && ownFilter)
        return usageError(QStringLiteral("give --filter or the filter's own switches, not both"));
    const bool chosenMonths = !a.values(monthsList).isEmpty();
    if (chosenMonths && !byAccount)
        return usageError(QStringLiteral("--months-list applies to --account only"));
    // Blank notices exist for every kind except SelectedMonths and Year.
    if (a.flag(blank) && (chosenMonths || a.flag(year)))
        return usageError(QStringLiteral("--blank does not apply to --months-list or --year"));

    // Entrance and register split on whether a filter is in play, and accounts split on whether
    // months were ticked.
    notices::NoticeKind kind = notices::NoticeKind::Register;
    if (byEntrance)
        kind = filtered ? notices::NoticeKind::FilteredEntrance : notices::NoticeKind::Entrance;
    else if (byCity)
        kind = notices::NoticeKind::City;
    else if (byAccount)
        kind = chosenMonths ? notices::NoticeKind::SelectedMonths : notices::NoticeKind::Selected;
    else if (a.flag(year))
        kind = notices::NoticeKind::Year;
    else
        kind = filtered ? notices::NoticeKind::FilteredRegister : notices::NoticeKind::Register;

    // The workstation's own settings and templates (the user's copies when installed), as its
    // notice windows take them; what the arguments say wins.
    const settings::AppPaths paths = settings::AppPaths::forThisProgram();
    const settings::WorkstationSettings workstation(paths.iniPath());
    // Double notices can be turned on here but not off when the workstation prints them double.
    const bool doubleNotices = a.flag(QStringLiteral("--double")) || workstation.printDoubleNotices();
    QString templatePath = a.value(QStringLiteral("--template"));
    if (templatePath.isEmpty()) {
        QString copyError;
        if (!paths.prepare(&copyError))
            return failure(copyError);
        // prepare must succeed first, since the template is then looked up in the report directory
        // it fills. The lookup uses the kind, the double setting and --blank.
        templatePath = notices::noticeTemplatePath(paths.reportDir(), kind, doubleNotices, a.flag(blank));
    } else if (const QString problem = QFileInfo::exists(templatePath)
                                           ? inputFileProblem(templatePath, kReportTemplateLimit)
                                           : QString();
               !problem.isEmpty()) {
        // A template that is not there keeps the notices' own message; one that is no regular file is
        // refused.
        return failure(QStringLiteral("template: ") + problem);
    }
    // The request starts from the workstation's settings. The lines below overwrite only what the
    // arguments give.
    notices::NoticeRequest r = notices::noticeRequest(kind, workstation, paths.reportDir(), a.flag(blank));
    r.templatePath = templatePath;
    const QString months = a.value(QStringLiteral("--months"));
    if (!months.isEmpty()) {
        // Only the exact strings are taken, so "03" or " 3" is refused.
        if (!QStringList{"1", "3", "6", "12"}.contains(months))
            return usageError(QStringLiteral("--months must be 1, 3, 6 or 12, not \"%1\"").arg(months));
        r.months = months.toInt();
    }
    // Both switches cannot be set here because they were refused together earlier. Without either,
    // the mode from noticeRequest stands.
    if (a.flag(QStringLiteral("--advance")))
        r.mode = billing::ChargingMode::InAdvance;
    if (a.flag(QStringLiteral("--arrears")))
        r.mode = billing::ChargingMode::InArrears;
    if (ownFilter) {
        // When only --future-start or --zero-tariff is given, the threshold is "0". It stays text,
        // and parseThreshold only checks that it reads as an amount.
        r.threshold = a.value(minDebt, QStringLiteral("0"));
        if (!notices::parseThreshold(r.threshold))
            return usageError(QStringLiteral("--min-debt expects an amount, not \"%1\"").arg(r.threshold));
        r.chargingStartsLater = a.flag(futureStart);
        r.zeroTariff = a.flag(zeroTariff);
    }
    if (byAccount) {
        // Account numbers are added in the order given. Any bad value stops the command before the
        // database is opened.
        for (const QString& v : a.values(account)) {
            qint64 id = 0;
            if (!readId(v, &id))
                return usageError(QStringLiteral("--account expects an account number, not \"%1\"").arg(v));
            r.accounts << id;
        }
    } else if (byEntrance || byCity) {
        const QString option = byEntrance ? entrance : city;
        // Only one value can be present, since repeats were refused earlier.
        const QString v = a.value(option);
        if (!readId(v, &r.id))
            return usageError(QStringLiteral("%1 expects a number, not \"%2\"").arg(option, v));
    }
    // monthsTicked is filled only for SelectedMonths. Other kinds leave it as noticeRequest set
    // it.
    if (chosenMonths && !readMonths(a.value(monthsList), &r.monthsTicked))
        return usageError(
            QStringLiteral("--months-list expects months 1 to 12, each once, as M,M,..., not \"%1\"")
                .arg(a.value(monthsList)));

    db::ConnectionSettings settings;
    // Without --database, the default database of ConnectionSettings is used.
    settings.database = a.value(QStringLiteral("--database"), db::ConnectionSettings().database);
    db::Session session(settings);
    session.open();
    // The period is told for the date the server computes the debts for.
    r.today = billing::Clock::serverToday(session);
    notices::NoticePrint print;
    try {
        // Each chosen id is checked before the print is prepared, and an unknown one ends the
        // command with its message. A NoticeError thrown by either call is also turned into a
        // failure.
        if (const QString unknown = notices::unknownChoice(session, r); !unknown.isEmpty())
            return failure(unknown);
        print = notices::prepareNotices(session, r);
    } catch (const notices::NoticeError& e) {
        return failure(e.message());
    }
    // Warnings go to stderr and do not stop the PDF from being written.
    for (const QString& w : print.warnings)
        QTextStream(stderr) << "korvelctl: " << w << "\n";
    // When export fails, the report's own error text is passed on.
    if (!print.report->exportPdf(pdf))
        return failure(print.report->errorText());
    // The summary line goes to stdout only after the PDF has been written.
    QTextStream(stdout) << print.count << " notice(s), total " << print.total.toString() << ", written to "
                        << pdf << "\n";
    return 0;
}

} // namespace korvelctl
