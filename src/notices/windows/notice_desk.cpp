// What the notice printing windows share.
#include "notices/windows/notice_desk.h"

#include "notices/core/notice_period_words.h"

#include "billing/clock.h"
#include "platform/db/error.h"
#include "platform/db/stored_building.h"
#include "platform/report/ui/preview_dialog.h"
#include "platform/ui/background_job.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"

#include <exception>

namespace notices {

NoticeDesk::NoticeDesk(const shell::ShellContext& context, NoticeLinks links)
    : m_context(context), m_links(std::move(links)) {}

NoticeRequest NoticeDesk::request(NoticeKind kind) const {
    shell::Workstation& ws = workstation();
    const bool blank = m_links.printBlankNotices && m_links.printBlankNotices();
    return noticeRequest(kind, ws.settings(), ws.reportDir(), blank);
}

qint64 NoticeDesk::currentEntrance() const {
    db::DataSet& entrances = workstation().entrances();
    const int row = entrances.isOpen() ? entrances.currentRow() : -1;
    return row >= 0 ? entrances.value(row, QStringLiteral("id_podezd")).toLongLong() : 0;
}

// What the notices are, for the file name "Сохранить в PDF" proposes: the entrance's address when
// they are an entrance's, and the month.
QString NoticeDesk::printedWhat(const NoticeRequest& request) const {
    QStringList words{QStringLiteral("Извещения")};
    db::DataSet& entrances = workstation().entrances();
    const int row = entrances.isOpen() ? entrances.currentRow() : -1;
    const bool ofEntrance =
        request.kind == NoticeKind::Entrance || request.kind == NoticeKind::FilteredEntrance;
    if (ofEntrance && row >= 0 &&
        entrances.value(row, QStringLiteral("id_podezd")).toLongLong() == request.id) {
        const auto text = [&](const char* field) {
            return entrances.value(row, QLatin1String(field)).toString().trimmed();
        };
        const QString house = text("n_dom") + db::buildingText(entrances.value(row, QStringLiteral("korpus")),
                                                               QStringLiteral(" корп. "));
        words << text("city") << text("street") << house << QStringLiteral("под. ") + text("n_podezda");
    }
    // The months the notices ask for, not the month they are printed in.
    words << noticePeriodWords(request, request.today.isValid() ? request.today : billing::Clock::today());
    words.removeAll(QString());
    return words.join(QLatin1Char(' '));
}

bool NoticeDesk::print(const NoticeRequest& asked, QWidget* parent) const {
    ui::Dialogs& d = dialogs();
    NoticeRequest request = asked;
    if (!request.today.isValid())
        request.today = billing::Clock::today();
    // What the choice itself refuses is said at once, before any work starts.
    if (!ui::guarded(d, [&] { noticeQuery(request); }))
        return false;
    // The statement and the laying out run on a worker with a connection of its own; this thread
    // keeps painting behind the progress window, and "Отмена" breaks the statement off.
    db::Session& session = workstation().session();
    std::optional<NoticePrint> prepared;
    const bool ran = ui::guarded(d, [&] {
        ui::runJob(parent, QStringLiteral("Извещения"), QStringLiteral("Подготовка извещений…"),
                   [&](ui::JobControl& job) {
                       prepared = prepareNoticesApart(
                           session, request,
                           [&](int pid) {
                               job.setInterrupt([&session, pid] { cancelNoticeStatements(session, pid); });
                           },
                           [&] { return job.cancelled(); });
                       return prepared.has_value();
                   });
    });
    if (!ran || !prepared)
        return false;
    NoticePrint& notices = *prepared;
    for (const QString& warning : std::as_const(notices.warnings))
        d.message(QStringLiteral("Внимание"), warning);
    // The pages are laid out as the preview shows them, never all at once up front.
    auto* preview = new report::ui::PreviewDialog(notices.report->prepare(QStringLiteral("Извещения")),
                                                  m_context.mainWindow ? m_context.mainWindow : parent);
    preview->setObjectName(QStringLiteral("NoticePreview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setErrorReporter([&d](QWidget*, const QString& text) { ui::showFailure(d, text); });
    preview->setProposedFileName(printedWhat(request));
    preview->setSaveFileChooser([&d, preview](QWidget*) {
        return d.saveFile(QStringLiteral("Сохранить в PDF"), QStringLiteral("PDF (*.pdf)"),
                          preview->proposedFilePath());
    });
    d.showModal(preview);
    return true;
}

void NoticeDesk::offerChargeDate(NoticeKind kind) const {
    if (m_links.offerChargeDate && workstation().settings().offerChargeDateAfterPrint())
        m_links.offerChargeDate(chargeDateScope(kind));
}

} // namespace notices
