// MailingWindow "Рассылка квитанций".
#include "mailing/windows/mailing_window.h"

#include "billing/clock.h"
#include "mailing/core/mailing_claims.h"
#include "mailing/windows/mail_settings_dialog.h"
#include "notices/core/notice_setup.h"
#include "platform/db/dataset.h"
#include "platform/db/session.h"
#include "platform/ui/background_job.h"
#include "platform/ui/guarded.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

namespace mailing {

// Each radio button recounts only when it is turned on, so a change of choice counts once rather
// than once for each button. While the window is being built, recount() returns at once because
// m_send is still null, so the setChecked below costs nothing.
MailingWindow::MailingWindow(const shell::ShellContext& context, MailSettingsDialog* settingsDialog,
                             MailingLinks links)
    : shell::WorkstationWindow(context, QStringLiteral("MailingWindow"),
                               QStringLiteral("Рассылка квитанций")),
      m_settingsDialog(settingsDialog), m_links(std::move(links)) {
    auto* layout = new QVBoxLayout(this);
    auto* choice = new QGridLayout;
    layout->addLayout(choice);
    const auto radio = [&](const char* name, const QString& caption, int row) {
        auto* r = new QRadioButton(caption, this);
        r->setObjectName(QString::fromLatin1(name));
        choice->addWidget(r, row, 0);
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                recount();
        });
        return r;
    };
    m_entrance = radio("RadioButton1", QStringLiteral("Абоненты выделенного &подъезда"), 0);
    m_city = radio("RadioButton2", QStringLiteral("Абоненты &города"), 1);
    m_cities = new QComboBox(this);
    m_cities->setObjectName(QStringLiteral("ComboBox1"));
    choice->addWidget(m_cities, 1, 1);
    // Changing the city recounts only when the city choice is the one in force.
    connect(m_cities, &QComboBox::currentIndexChanged, this, [this] {
        if (m_city->isChecked())
            recount();
    });
    m_all = radio("RadioButton3", QStringLiteral("&Все абоненты"), 2);
    m_selected = radio("RadioButton4", QStringLiteral("В&ыделенные абоненты"), 3);
    m_entrance->setChecked(true);
    m_again =
        new QCheckBox(QStringLiteral("Отправить &повторно тем, кому уже отправлено в этом месяце"), this);
    m_again->setObjectName(QStringLiteral("CheckBox1"));
    connect(m_again, &QCheckBox::toggled, this, [this] { recount(); });
    layout->addWidget(m_again);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(m_count);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    m_results = new QTreeWidget(this);
    m_results->setObjectName(QStringLiteral("ResultList"));
    m_results->setRootIsDecorated(false);
    m_results->setHeaderLabels(
        {QStringLiteral("Лицевой счёт"), QStringLiteral("Адрес"), QStringLiteral("Результат")});
    m_results->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_results, 1);
    m_totalsLabel = new QLabel(this);
    m_totalsLabel->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(m_totalsLabel);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    const auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    m_settings = button("BitBtn3", QStringLiteral("&Настройки почты"));
    buttons->addStretch();
    m_send = button("BitBtn1", QStringLiteral("&Отправить"));
    m_cancel = button("BitBtn2", QStringLiteral("Отмена"));
    m_close = button("BitBtn4", QStringLiteral("&Закрыть"));
    connect(m_send, &QPushButton::clicked, this, ui::guardedSlot(dialogs(), [this] { send(); }));
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_close, &QPushButton::clicked, this, &MailingWindow::reject);
    // The count is redone only when the settings dialog was accepted; Отмена changes nothing.
    connect(m_settings, &QPushButton::clicked, this, [this] {
        if (m_settingsDialog && dialogs().showModal(m_settingsDialog) == QDialog::Accepted)
            recount();
    });
    setDefaultButton(m_send);
    // This sets the starting state of the buttons. It also enables the settings button only for an
    // administrator with a dialog.
    setSending(false);
    resize(640, 520);
}

// A running mailing is told to stop and then waited for. sendLetters only stops before its next
// letter, so this can wait as long as the current letter takes, up to the sender's 300-second
// limit.
MailingWindow::~MailingWindow() {
    if (m_thread) {
        m_cancelled->store(true);
        m_thread->wait();
    }
}

// The cities are refilled with signals blocked, so filling the list does not recount once per
// item; recount() then runs once at the end.
void MailingWindow::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        // The cities as the main window lists them; the current one first chosen.
        db::DataSet& cities = workstation().cities();
        const QVariant current = cities.isOpen() && cities.currentRow() >= 0
                                     ? cities.value(cities.currentRow(), QStringLiteral("id_gorod"))
                                     : QVariant();
        const QSignalBlocker block(m_cities);
        m_cities->clear();
        for (int r = 0; cities.isOpen() && r < cities.rowCount(); ++r)
            m_cities->addItem(cities.value(r, QStringLiteral("city")).toString(),
                              cities.value(r, QStringLiteral("id_gorod")));
        // findData gives -1 when the main window's current city is not in the list, which leaves
        // no city chosen.
        if (current.isValid())
            m_cities->setCurrentIndex(m_cities->findData(current));
        m_settings->setEnabled(administrator() && m_settingsDialog);
        m_results->clear();
        m_totalsLabel->clear();
        m_progress->setValue(0);
        recount();
        m_send->setFocus();
    }
    shell::WorkstationWindow::showEvent(event);
}

// Entrance is the default, used when no other choice is checked. With no current entrance row the
// id is 0. Selected takes its accounts from the main window's selection at the moment of the call.
notices::NoticeRequest MailingWindow::request() const {
    shell::Workstation& ws = workstation();
    notices::NoticeKind kind = notices::NoticeKind::Entrance;
    if (m_city->isChecked())
        kind = notices::NoticeKind::City;
    else if (m_all->isChecked())
        kind = notices::NoticeKind::Register;
    else if (m_selected->isChecked())
        kind = notices::NoticeKind::Selected;
    notices::NoticeRequest r = notices::noticeRequest(kind, ws.settings(), ws.reportDir(), false);
    if (kind == notices::NoticeKind::Entrance) {
        db::DataSet& entrances = ws.entrances();
        const int row = entrances.isOpen() ? entrances.currentRow() : -1;
        r.id = row >= 0 ? entrances.value(row, QStringLiteral("id_podezd")).toLongLong() : 0;
    } else if (kind == notices::NoticeKind::City) {
        r.id = m_cities->currentData().toLongLong();
    } else if (kind == notices::NoticeKind::Selected) {
        r.accounts = m_links.selection.accounts();
    }
    return r;
}

// The notices are prepared on a job that can be cancelled. Once the server process of the
// statement is known (pid), a cancel also cancels its statements on the server. It returns no plan
// when the job was cancelled, and what the preparation throws comes back to the caller.
std::optional<MailingPlan> MailingWindow::planApart() {
    const QDate today = billing::Clock::today();
    notices::NoticeRequest r = request();
    r.today = today;
    const bool again = m_again->isChecked();
    db::Session& session = workstation().session();
    std::optional<MailingPlan> plan;
    // What the preparation throws comes back here as it was thrown, for recount() to say.
    ui::runJob(this, windowTitle(), QStringLiteral("Подготовка извещений…"), [&](ui::JobControl& job) {
        std::optional<notices::NoticePrint> prepared = notices::prepareNoticesApart(
            session, r,
            [&](int pid) {
                job.setInterrupt([&session, pid] { notices::cancelNoticeStatements(session, pid); });
            },
            [&] { return job.cancelled(); });
        // The interrupt is cleared once preparation is over, so a cancel arriving now does not try
        // to cancel statements by a pid that has finished.
        job.setInterrupt({});
        // prepareNoticesApart gives no notices when it was cancelled. A cancel arriving after it
        // returned also drops the plan.
        if (prepared && !job.cancelled())
            plan = planLetters(std::move(*prepared), r, again, today);
        return plan.has_value();
    });
    return plan;
}

// Each failure stops here. A choice that cannot be read disables Отправить until a later recount
// succeeds.
void MailingWindow::recount() {
    // Not while the window is being built, nor under a running mailing.
    if (m_thread || !m_send)
        return;
    try {
        const std::optional<MailingPlan> plan = planApart();
        if (!plan) {
            // Cancelled: the count is not known, and "Отправить" reads the choice anew anyway.
            m_count->setText(QStringLiteral("Абоненты не подсчитаны: подсчёт отменён."));
            m_send->setEnabled(true);
            return;
        }
        // For example, 120 letters of which 10 are NoAddress and 2 are BadAddress give "с адресом:
        // 108"; "к отправке" counts only the letters planned Send.
        m_count->setText(QStringLiteral("Абонентов: %1, с адресом: %2, к отправке: %3")
                             .arg(plan->letters.size())
                             .arg(plan->withAddress())
                             .arg(plan->count(LetterPlan::Send)));
        m_send->setEnabled(true);
    } catch (const errors::Failure& e) {
        // Said where the count stands; nothing can be sent until the choice is readable.
        m_count->setText(e.message());
        m_send->setEnabled(false);
    }
}

// The settings button is handled apart from the rest because it also depends on the user being an
// administrator.
void MailingWindow::setSending(bool sending) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_entrance, m_city, m_cities, m_all, m_selected,
                                                      m_again, m_send, m_close})
        w->setEnabled(!sending);
    m_settings->setEnabled(!sending && administrator() && m_settingsDialog);
    m_cancel->setEnabled(sending);
}

// The order of steps matters: first the settings and password, then the lock on a worker, then the
// plan, then the sending thread. Any failure or cancel before the thread starts leaves nothing
// sent and nothing stored.
void MailingWindow::send() {
    MailSettings settings = readMailSettings(workstation().settings().file());
    QString error;
    settings.password =
        readPassword(m_settingsDialog ? m_settingsDialog->passwordFile() : passwordFilePath(), &error);
    // A failure to read the password takes precedence over a problem in the settings.
    if (error.isEmpty())
        error = settings.problem();
    if (!error.isEmpty()) {
        ui::showFailure(dialogs(), error);
        return;
    }
    // One mailing at a time per register, taken before the plan is read; the connection that
    // holds it claims each subscriber on the sending thread.
    // Its connection is made on a worker (a connection takes a while on a loaded server), and
    // the lock is asked there without waiting.
    std::shared_ptr<MailingClaims> claims;
    bool busy = false;
    const db::Session& session = workstation().session();
    const QDate today = billing::Clock::today();
    std::optional<QString> refused;
    const ui::JobOutcome claimed =
        ui::runJob(this, windowTitle(), QStringLiteral("Подготовка рассылки…"), [&](ui::JobControl&) {
            try {
                // MailingClaims gets a reader connection of its own. lock() giving false means
                // another mailing holds the register.
                claims = std::make_shared<MailingClaims>(session.openReader(), today);
                busy = !claims->lock();
            } catch (const errors::Failure& e) {
                refused = ui::failureMessage(e);
                return false;
            }
            return true;
        });
    if (refused) {
        ui::showFailure(dialogs(), *refused);
        return;
    }
    // The job was cancelled, so nothing was claimed.
    if (claimed != ui::JobOutcome::Done)
        return; // cancelled: nothing claimed, the lock goes with its connection
    if (busy) {
        ui::showFailure(dialogs(), MailingClaims::busyText());
        return;
    }
    std::optional<MailingPlan> prepared;
    // guarded() gives false when planning threw, after the failure has been shown. A cancelled
    // plan gives no value.
    if (!ui::guarded(dialogs(), [&] { prepared = planApart(); }) || !prepared)
        return; // a cancel leaves nothing sent and nothing stored; the claim goes with it
    // The plan is shared so that it lives as long as the thread's lambda does. The window keeps
    // its own copy of the letters in m_letters for finished().
    auto plan = std::make_shared<MailingPlan>(std::move(*prepared));
    m_letters = QList<Letter>(plan->letters.begin(), plan->letters.end());
    // m_told is indexed by Letter number and marks each letter whose result came back. finished()
    // reports the rest.
    m_told = QList<bool>(m_letters.size(), false);
    m_totals = {};
    m_results->clear();
    m_totalsLabel->clear();
    // The maximum is at least 1, because a QProgressBar with range 0 to 0 shows a busy indicator
    // instead of progress.
    m_progress->setRange(0, std::max<int>(1, int(m_letters.size())));
    m_progress->setValue(0);
    // A fresh flag is made for each mailing. The thread holds its own reference, so the flag
    // outlives this window's pointer if it is replaced.
    m_cancelled = std::make_shared<std::atomic_bool>(false);
    // The worker lays out and sends; what it finds comes back to this thread, which alone uses
    // the session.
    m_thread = QThread::create([this, plan, settings, claims, cancelled = m_cancelled] {
        sendLetters(
            *plan, settings,
            [this](const LetterResult& r) {
                QMetaObject::invokeMethod(
                    this, [this, r] { told(r); }, Qt::QueuedConnection);
            },
            cancelled.get(), claims.get());
    });
    // QThread::finished is emitted from the worker thread after every result was posted from
    // there, so finished() is queued after the last told().
    connect(m_thread, &QThread::finished, this, &MailingWindow::finished, Qt::QueuedConnection);
    setSending(true);
    m_cancel->setFocus();
    m_thread->start();
}

// This only raises the flag. The thread stops before its next letter, and finished() then reports
// what was not reached.
void MailingWindow::cancel() {
    if (m_cancelled)
        m_cancelled->store(true);
    m_cancel->setEnabled(false);
    m_totalsLabel->setText(QStringLiteral("Отправка прерывается..."));
}

// A sent letter gets today's date as its mailing date. A database error does not stop the mailing;
// it is added to that letter's line.
void MailingWindow::told(const LetterResult& r) {
    QString text = resultText(r);
    if (r.outcome == Outcome::Sent) {
        try {
            markMailed(workstation().session(), r.account, billing::Clock::today());
        } catch (const db::Error& e) {
            text += QStringLiteral(", но дата рассылки не сохранена: ") + e.message();
        }
    }
    m_totals.add(r);
    // The bounds check keeps a result carrying an out-of-range letter number from indexing past
    // m_told.
    if (r.letter >= 0 && r.letter < m_told.size())
        m_told[r.letter] = true;
    auto* item = new QTreeWidgetItem(
        m_results, {QString::number(r.account), r.address.isEmpty() ? QStringLiteral("—") : r.address, text});
    m_results->scrollToItem(item);
    // The bar moves once per told result. Letters that are never told do not move it.
    m_progress->setValue(m_progress->value() + 1);
}

// rest holds only the letters, and that is all plannedResult needs here. For example, cancelling
// after 3 of 10 letters, with 2 of the other 7 being NoAddress, lists 5 as "не отправлено" and
// adds the 2 to the skipped totals.
void MailingWindow::finished() {
    m_thread->deleteLater();
    m_thread = nullptr;
    const bool cancelled = m_cancelled && m_cancelled->load();
    // What the mailing did not reach: the letters it would have skipped anyway as such, the
    // others as not sent.
    MailingPlan rest;
    rest.letters = QVector<Letter>(m_letters.begin(), m_letters.end());
    int notReached = 0;
    for (int i = 0; i < m_letters.size(); ++i) {
        if (m_told[i])
            continue;
        const LetterResult r = plannedResult(rest, i);
        QString text = resultText(r);
        // Letters planned Send but not reached are counted apart and are not added to the totals,
        // so the totals hold only what happened or would have been skipped anyway.
        if (r.plan == LetterPlan::Send) {
            ++notReached;
            text = QStringLiteral("не отправлено: отправка отменена");
        } else {
            m_totals.add(r);
        }
        new QTreeWidgetItem(m_results, {QString::number(r.account),
                                        r.address.isEmpty() ? QStringLiteral("—") : r.address, text});
    }
    QString totals = QStringLiteral("Отправлено: %1, пропущено: %2 (без адреса: %3), ошибок: %4")
                         .arg(m_totals.sent)
                         .arg(m_totals.skipped)
                         .arg(m_totals.noAddress)
                         .arg(m_totals.failed);
    if (cancelled)
        totals += QStringLiteral(", не отправлено после отмены: %1").arg(notReached);
    m_totalsLabel->setText(totals);
    setSending(false);
    // The count is planned anew, now reading the mailing dates that told() stored.
    recount();
    m_close->setFocus();
}

// Escape or Закрыть during a mailing only asks it to stop. The window can close once finished()
// has run.
void MailingWindow::reject() {
    // Not closed under a running mailing: Escape stops it first.
    if (m_thread) {
        cancel();
        return;
    }
    shell::WorkstationWindow::reject();
}

} // namespace mailing
