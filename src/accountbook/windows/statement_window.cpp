// The account statement StatementWindow.
#include "accountbook/windows/statement_window.h"

#include "accountbook/core/statement_print.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/report/report.h"
#include "platform/report/ui/preview_dialog.h"
#include "platform/settings/workstation_settings.h"
#include "platform/ui/background_job.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "shell/core/workstation.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace accountbook {

namespace {

// The table starts with no rows and one column per title. With the last section not stretched,
// resizeColumnsToContents alone sets every width.
QTableWidget* newTable(QWidget* parent, const QString& name, const QStringList& titles) {
    auto* t = new QTableWidget(0, int(titles.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(false);
    return t;
}

// Each call makes a new item that the table takes, replacing any item already at that cell. Number
// cells are right-aligned; bold marks opening and closing lines and the titles of closed periods.
void put(QTableWidget* t, int row, int column, const QString& text, bool number = false, bool bold = false) {
    auto* item = new QTableWidgetItem(text);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (bold) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
    }
    t->setItem(row, column, item);
}

// A missing amount leaves the cell empty rather than showing zero, so a line with only a charge
// leaves the paid column blank.
QString amount(const std::optional<money::Money>& m) {
    return m ? m->toLocaleString() : QString();
}

// A line without a valid date leaves the cell empty; otherwise day and month take two digits and
// the year four.
QString day(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace

// Builds the labels and the three tables, current lines, closed periods and earlier payments,
// stacked top to bottom. Nothing is read here; reading starts in showEvent.
StatementWindow::StatementWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("StatementWindow"),
                               QStringLiteral("Выписка по лицевому счёту")) {
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("LabelSubscriber"));
    m_heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("LabelSummary"));
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lines = newTable(this, QStringLiteral("GridStatement"),
                       {QStringLiteral("Дата"), QStringLiteral("Операция"), QStringLiteral("Начислено руб."),
                        QStringLiteral("Оплачено руб."), QStringLiteral("Остаток долга руб.")});
    m_earlier = newTable(this, QStringLiteral("GridEarlier"),
                         {QStringLiteral("Дата"), QStringLiteral("Платеж руб."),
                          QStringLiteral("Место оплаты"), QStringLiteral("Архив")});
    m_closed = newTable(this, QStringLiteral("GridClosed"),
                        {QStringLiteral("Дата"), QStringLiteral("Операция"), QStringLiteral("Начислено руб."),
                         QStringLiteral("Оплачено руб."), QStringLiteral("Остаток долга руб.")});
    auto* closedLabel = new QLabel(QStringLiteral("Закрытые периоды"), this);
    m_earlierLabel = new QLabel(QStringLiteral("Платежи прошлых периодов"), this);
    m_earlierLabel->setObjectName(QStringLiteral("LabelEarlier"));

    auto* print = new QPushButton(QStringLiteral("Печать"), this);
    print->setObjectName(QStringLiteral("ButtonPrint"));
    auto* pdf = new QPushButton(QStringLiteral("Сохранить в PDF"), this);
    pdf->setObjectName(QStringLiteral("ButtonPdf"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    // Enter closes the window.
    setDefaultButton(close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(print);
    buttons->addWidget(pdf);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_summary);
    // The stretch factors 3, 2 and 1 give the current lines half of the height the tables share.
    layout->addWidget(m_lines, 3);
    layout->addWidget(closedLabel);
    layout->addWidget(m_closed, 2);
    layout->addWidget(m_earlierLabel);
    layout->addWidget(m_earlier, 1);
    layout->addLayout(buttons);
    resize(820, 700);
    // Tab goes down the window: the closed periods stand above the earlier payments.
    setTabOrder(m_lines, m_closed);
    setTabOrder(m_closed, m_earlier);

    // Both "Печать" and "Сохранить в PDF" do nothing while there is no statement.
    connect(print, &QPushButton::clicked, this, &StatementWindow::preview);
    connect(pdf, &QPushButton::clicked, this, &StatementWindow::savePdf);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

StatementWindow::~StatementWindow() {
    deleteWidgets();
}

// Only non-spontaneous shows start a reading, so a window the system merely shows again, for
// example after minimising, keeps its statement.
void StatementWindow::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        // The subscriber is the one current now; the statement is read once the window is up.
        m_statement.reset();
        // Dropping the old statement and setting m_reading before showStatement makes the window
        // show "Чтение выписки…" with empty tables instead of the previous subscriber's figures.
        m_reading = true;
        m_readCancelled = false;
        showStatement();
        // The account is taken at the moment of showing, so a later change of the current
        // subscriber does not change what is read. If the list is closed or has no current row,
        // the account stays empty.
        std::optional<qint64> account;
        const db::DataSet& subscribers = workstation().subscribers();
        if (subscribers.isOpen() && subscribers.currentRow() >= 0)
            account = subscribers.fieldValue(QStringLiteral("id_abonenta")).toLongLong();
        // Each showing raises the round. A reading queued by an earlier showing sees an older
        // round and does nothing: shown, hidden and shown again before the event loop turns, the
        // first callback holds 1 while m_readRound is 2.
        const quint64 round = ++m_readRound;
        // The zero-delay timer lets the window paint its "reading" state first; the reading itself
        // starts on the next turn of the event loop.
        QTimer::singleShot(0, this, [this, account, round] {
            if (round == m_readRound && isVisible())
                readStatement(account);
        });
    }
    shell::WorkstationWindow::showEvent(event);
}

// The charging mode and the months per notice come from the workstation settings and go to
// readAccountStatement unchanged. Whatever the outcome, m_statement takes the result, which is
// empty unless the reading produced one.
void StatementWindow::readStatement(std::optional<qint64> account) {
    std::optional<AccountStatement> statement;
    std::optional<db::Error> failure;
    QString error;
    ui::JobOutcome outcome = ui::JobOutcome::Done;
    // With no account nothing runs, the outcome stays Done and the statement stays empty, so the
    // heading says that no subscriber is chosen.
    if (account) {
        const settings::WorkstationSettings& s = workstationSettings();
        const billing::ChargingMode mode =
            s.chargingInArrears() ? billing::ChargingMode::InArrears : billing::ChargingMode::InAdvance;
        const int months = s.monthsPerNotice();
        const db::Session& session = workstation().session();
        // On a worker with a connection of its own, made there as well: the statement reads
        // every payment table of the account and its debt status, which on a loaded server takes
        // a while, and the windows keep painting meanwhile. "Отмена" breaks it off.
        try {
            outcome =
                ui::runJob(this, windowTitle(), QStringLiteral("Чтение выписки…"), [&](ui::JobControl& job) {
                    // The guard is declared after the reader, so it is destroyed first and the
                    // interrupt is removed before the session it cancels goes away.
                    const std::unique_ptr<db::Session> reader = session.openReader();
                    job.setInterrupt([cancel = reader->cancelHandle()] { cancel.cancel(); });
                    const auto forget = qScopeGuard([&job] { job.setInterrupt({}); });
                    // If "Отмена" came before the connection was ready, the job stops without
                    // reading.
                    if (job.cancelled())
                        return false;
                    try {
                        statement = readAccountStatement(*reader, *account, mode, months);
                    } catch (const db::Error&) {
                        // A statement broken off by "Отмена" is no failure to tell.
                        if (job.cancelled())
                            return false;
                        // Any other database error leaves the job; a db::Error that leaves runJob
                        // is kept in failure and shown through showError.
                        throw;
                    }
                    // A reading that finished but was cancelled meanwhile still reports false.
                    return !job.cancelled();
                });
        } catch (const db::Error& e) {
            failure = e;
            // Database errors go to showError with their own details; other failures become
            // message text for the failure caption.
            outcome = ui::JobOutcome::Failed;
        } catch (const errors::Failure& e) {
            error = ui::failureMessage(e);
            outcome = ui::JobOutcome::Failed;
        }
    }
    m_reading = false;
    // Cancellation is remembered so that the heading can say the reading was cancelled rather than
    // that no subscriber is chosen.
    m_readCancelled = outcome == ui::JobOutcome::Cancelled;
    m_statement = std::move(statement);
    if (failure)
        showError(*failure);
    else if (outcome == ui::JobOutcome::Failed && !error.isEmpty())
        dialogs().message(ui::kFailureCaption, error);
    showStatement();
}

// All three tables are cleared first, so every call rebuilds the view from m_statement alone. With
// no statement, the heading checks "reading" before "cancelled" before "no subscriber".
void StatementWindow::showStatement() {
    m_lines->setRowCount(0);
    m_closed->setRowCount(0);
    m_earlier->setRowCount(0);
    if (!m_statement) {
        m_heading->setText(m_reading         ? QStringLiteral("Чтение выписки…")
                           : m_readCancelled ? QStringLiteral("Чтение выписки отменено")
                                             : QStringLiteral("Абонент не выбран"));
        m_summary->clear();
        return;
    }
    const AccountStatement& s = *m_statement;
    // The first line gives the account number and the name, the second the address.
    m_heading->setText(QStringLiteral("Лицевой счет %1, %2\n%3").arg(s.account).arg(s.fio, s.address));
    // Lines are appended after the rows already there, so a closed period's title row and its
    // lines can share one table.
    const auto showLines = [](QTableWidget* t, const QVector<StatementLine>& lines) {
        const int first = t->rowCount();
        t->setRowCount(first + int(lines.size()));
        for (int i = 0; i < lines.size(); ++i) {
            const StatementLine& line = lines[i];
            const int r = first + i;
            const bool bold =
                line.kind == StatementLine::Kind::Opening || line.kind == StatementLine::Kind::Closing;
            put(t, r, 0, day(line.date), false, bold);
            put(t, r, 1, line.text, false, bold);
            put(t, r, 2, amount(line.charged), true, bold);
            put(t, r, 3, amount(line.paid), true, bold);
            // The balance column shows the plain balance only when noBalance is empty; otherwise
            // it shows the text balanceText makes for the line.
            put(t, r, 4, line.noBalance.isEmpty() ? line.balance.toLocaleString() : balanceText(line), true,
                bold);
        }
    };
    showLines(m_lines, s.lines);
    // Each closed period gets a bold title row with only column 1 filled, then its lines: two
    // periods of three lines each give eight rows.
    for (const ClosedPeriod& p : s.closed) {
        const int r = m_closed->rowCount();
        m_closed->setRowCount(r + 1);
        put(m_closed, r, 1, closedPeriodTitle(p), false, true);
        showLines(m_closed, p.lines);
    }
    m_earlierLabel->setText(earlierTitle(s));
    m_earlier->setRowCount(int(s.earlier.size()));
    for (int r = 0; r < s.earlier.size(); ++r) {
        const EarlierPayment& p = s.earlier[r];
        put(m_earlier, r, 0, day(p.date));
        put(m_earlier, r, 1, p.amount.toLocaleString(), true);
        put(m_earlier, r, 2, p.place);
        put(m_earlier, r, 3, p.archive);
    }
    // Widths are fitted only after every row is in place.
    m_lines->resizeColumnsToContents();
    m_closed->resizeColumnsToContents();
    m_earlier->resizeColumnsToContents();
    // The summary shows one figure per line, in the statement's order.
    QStringList figures;
    for (const StatementFigure& f : s.figures)
        figures << figureText(f);
    m_summary->setText(figures.join(QLatin1Char('\n')));
}

// The template is the file kStatementTemplate in the workstation's report directory.
QString StatementWindow::templatePath() const {
    return QDir(workstation().reportDir()).filePath(kStatementTemplate);
}

// Loads the template, binds the statement to it and shows the prepared report in a preview that
// deletes itself on close. A template that fails to load shows the report's own error text and
// opens nothing.
void StatementWindow::preview() {
    if (!m_statement)
        return;
    report::Report r;
    if (!r.load(templatePath())) {
        dialogs().message(ui::kFailureCaption, r.errorText());
        return;
    }
    bindStatement(r, *m_statement);
    auto* preview = new report::ui::PreviewDialog(r.prepare(windowTitle()), this);
    preview->setObjectName(QStringLiteral("StatementPreview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    ui::Dialogs& d = dialogs();
    // The preview reports errors and asks for a save file through this window's dialogs.
    preview->setErrorReporter([&d](QWidget*, const QString& text) { d.message(ui::kFailureCaption, text); });
    preview->setSaveFileChooser([&d](QWidget*) {
        return d.saveFile(QStringLiteral("Сохранить в PDF"), QStringLiteral("PDF (*.pdf)"));
    });
    d.showModal(preview);
}

// An empty path means the chooser was cancelled. The suffix is added only when missing, in any
// case, so a.PDF is kept and a becomes a.pdf.
void StatementWindow::savePdf() {
    if (!m_statement)
        return;
    QString path = dialogs().saveFile(QStringLiteral("Сохранить в PDF"), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // Off the GUI thread behind the progress window, so that the windows keep painting while the
    // pages are laid out and written; a cancelled save leaves no file. The work gets its own copy
    // of the statement, as a refresh of the window meanwhile replaces it.
    const AccountStatement statement = *m_statement;
    const QString layout = templatePath();
    QString error;
    // Starting at Failed means that a failure thrown out of runJob still ends in the message
    // below.
    ui::JobOutcome outcome = ui::JobOutcome::Failed;
    try {
        outcome = ui::runJob(this, QStringLiteral("Сохранить в PDF"),
                             QStringLiteral("Сохранение в файл %1").arg(path), [&](ui::JobControl& job) {
                                 return writeStatementPdf(
                                     statement, layout, path, &error,
                                     [&job](int done, int total) { return job.step(done, total); });
                             });
    } catch (const errors::Failure& e) {
        error = ui::failureMessage(e);
    }
    // Only a failure shows a message; a cancelled save is silent. When writeStatementPdf gave no
    // text, the message names the path.
    if (outcome == ui::JobOutcome::Failed)
        dialogs().message(ui::kFailureCaption,
                          error.isEmpty() ? QStringLiteral("Не удалось записать файл %1").arg(path) : error);
}

} // namespace accountbook
