// ScannerWindow: payments read from the notices' barcodes with a keyboard scanner.
#include "bank/windows/scanner_window.h"

#include "billing/clock.h"
#include "payments/core/payment_desk.h"
#include "platform/db/error.h"
#include "platform/settings/workstation_settings.h"
#include "platform/ui/application_keys.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/statement_wait.h"
#include "shell/core/workstation.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace bank {

namespace {

// A keyboard scanner types a character every few milliseconds; a person's quickest keys come
// several times slower. Keys further apart than this are typing.
constexpr int kScanKeyGapMs = 60;
// The shortest code a notice carries (the barcode has 26 characters); shorter quick runs, a
// person's roll over two keys say, are typing too.
constexpr int kShortestScan = 12;

bool isScanCharacter(const QKeyEvent* key) {
    return !key->text().isEmpty() && key->text().at(0).isPrint() &&
           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

bool isScanEnd(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab;
}

} // namespace

ScannerWindow::ScannerWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm23"),
                               QStringLiteral("Ввод оплаты со сканера штрих-кода")) {
    auto label = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    m_scan = new QLineEdit(this);
    m_scan->setObjectName(QStringLiteral("Edit1"));
    m_scan->installEventFilter(this);
    m_date = new ui::DbDateEdit(this);
    m_date->setObjectName(QStringLiteral("DBDateTimeEditEh1"));
    m_date->setCalendarPopup(true);
    // The date is changed only through its calendar: the edit never takes the focus, so no
    // keystroke of the scanner can land in it; the keys that open the calendar (F4, Alt+Down)
    // reach it from the scan field.
    m_date->setFocusPolicy(Qt::NoFocus);
    m_date->installEventFilter(this);
    for (QWidget* inner : m_date->findChildren<QWidget*>()) {
        inner->setFocusPolicy(Qt::NoFocus);
        inner->installEventFilter(this);
    }
    m_account = label(QStringLiteral("Label4"), QStringLiteral(" "));
    m_amount = label(QStringLiteral("Label5"), QStringLiteral(" "));
    m_counter = label(QStringLiteral("Label6"), QStringLiteral("0"));
    m_due = label(QStringLiteral("Label9"), QString());
    auto* journal = new QPushButton(QStringLiteral("Просмотр"), this);
    journal->setObjectName(QStringLiteral("BitBtn2"));
    journal->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label(QStringLiteral("Label1"), QStringLiteral("Дата платежа")), 0, 0);
    // The scan field lies under the date field, at the same place and size.
    grid->addWidget(m_scan, 0, 1, 1, 3);
    grid->addWidget(m_date, 0, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Label2"), QStringLiteral("Л.счет абонента")), 1, 0);
    grid->addWidget(m_account, 1, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Label3"), QStringLiteral("Сумма платежа")), 2, 0);
    grid->addWidget(m_amount, 2, 1);
    grid->addWidget(m_due, 2, 2, 1, 2);
    grid->addWidget(label(QStringLiteral("Label7"), QStringLiteral("Отсканировано")), 3, 0);
    grid->addWidget(m_counter, 3, 1);
    grid->addWidget(label(QStringLiteral("Label8"), QStringLiteral("извещений")), 3, 2);
    grid->addWidget(journal, 4, 3);
    m_date->raise();

    connect(journal, &QPushButton::clicked, this, &ScannerWindow::openJournal);
    // However the calendar closes (a day clicked or chosen with the keys, Escape, a click
    // elsewhere), the scanner types into the scan field again.
    m_calendar = m_date->calendarWidget()->window();
    m_calendar->installEventFilter(this);
    for (QWidget* inner : m_calendar->findChildren<QWidget*>())
        inner->installEventFilter(this);
    m_otherPause = new QTimer(this);
    m_otherPause->setSingleShot(true);
    m_otherPause->setInterval(kScanKeyGapMs);
    connect(m_otherPause, &QTimer::timeout, this, &ScannerWindow::releaseHeldKeys);
}

void ScannerWindow::showEvent(QShowEvent* event) {
    shell::WorkstationWindow::showEvent(event);
    m_scanned = 0;
    m_counter->setText(QStringLiteral("0"));
    m_account->setText(QStringLiteral(" "));
    m_amount->setText(QStringLiteral(" "));
    m_due->clear();
    m_queue.clear();
    m_date->setNullableDate(billing::Clock::today());
    resetField();
    // The scanner's keys are watched in every window of the program while this one is open, so
    // that a scan typed over a message box is kept (see keepScanUnderBox).
    if (!m_boxKeys) {
        m_boxKeys = new ui::ApplicationKeys(this, [this](QWidget* target, QKeyEvent* key) {
            return keepScanUnderBox(target, key) || takeScanFromOtherWindow(target, key);
        });
    }
}

void ScannerWindow::hideEvent(QHideEvent* event) {
    delete m_boxKeys;
    releaseHeldKeys();
    shell::WorkstationWindow::hideEvent(event);
}

bool ScannerWindow::keepScanUnderBox(QWidget* target, QKeyEvent* key) {
    auto* box = target ? qobject_cast<QMessageBox*>(target->window()) : nullptr;
    if (!box || !isVisible())
        return false;
    // A blank never begins a scan: Space answers the box as it would anywhere.
    const bool character = isScanCharacter(key) && !(m_heldScan.isEmpty() && key->key() == Qt::Key_Space);
    const bool end = isScanEnd(key);
    if (character && !m_heldEnded) {
        if (m_heldScan.isEmpty())
            box->installEventFilter(this);
        m_heldScan += key->text();
        return true;
    }
    if (end && !m_heldScan.isEmpty()) {
        m_heldEnded = true;
        return true;
    }
    return false;
}

bool ScannerWindow::takeScanFromOtherWindow(QWidget* target, QKeyEvent* key) {
    if (m_releasing || !target || !isVisible())
        return false;
    QWidget* other = target->window();
    // This window's own keys, its calendar's and a message box's have their own paths.
    if (other == window() || other == m_calendar || qobject_cast<QMessageBox*>(other))
        return false;
    const bool quick = m_otherPause->isActive() && target == m_otherTarget;
    if (isScanCharacter(key)) {
        if (!quick)
            releaseHeldKeys();
        m_otherTarget = target;
        m_otherKeys.append({key->key(), key->modifiers(), key->text()});
        m_otherPause->start();
        return true;
    }
    if (isScanEnd(key) && quick && m_otherKeys.size() >= kShortestScan) {
        m_otherPause->stop();
        QString scan;
        for (const HeldKey& k : std::as_const(m_otherKeys))
            scan += k.text;
        m_otherKeys.clear();
        m_otherTarget.clear();
        // Taken once this key's event is over; queued if a scan is being taken (the keys came
        // into the window that waits for the server on its behalf).
        QTimer::singleShot(0, this, [this, scan] { takeScan(scan); });
        return true;
    }
    // Any other key: what was held is typing and goes first, then this key as usual.
    releaseHeldKeys();
    return false;
}

void ScannerWindow::releaseHeldKeys() {
    m_otherPause->stop();
    const QList<HeldKey> keys = std::exchange(m_otherKeys, {});
    const QPointer<QWidget> target = std::exchange(m_otherTarget, {});
    if (!target)
        return;
    m_releasing = true;
    for (const HeldKey& k : keys) {
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
        QCoreApplication::sendEvent(target, &press);
        if (!target)
            break;
    }
    m_releasing = false;
}

bool ScannerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && qobject_cast<QMessageBox*>(watched)) {
        // The box the scan was typed over is closed: the scan is read as if typed into the field.
        watched->removeEventFilter(this);
        if (m_heldEnded) {
            // Queued behind the scan whose box it was typed over.
            QTimer::singleShot(0, this, [this, scan = m_heldScan] { takeScan(scan); });
        } else {
            m_scan->insert(m_heldScan);
        }
        m_heldScan.clear();
        m_heldEnded = false;
        return false;
    }
    if (watched == m_calendar && event->type() == QEvent::Hide) {
        QTimer::singleShot(0, this, [this] { m_scan->setFocus(); });
    } else if (event->type() == QEvent::KeyPress && m_calendar->isVisible() &&
               m_calendar->isAncestorOf(qobject_cast<QWidget*>(watched))) {
        // The scanner types while the calendar is open: its characters belong to the scan field,
        // and its Enter ends the scan instead of picking a day; then the calendar closes, the date
        // as it was.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool scanKey = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                             !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        const bool scanEnd =
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !m_scan->text().isEmpty();
        if (scanKey) {
            m_scan->insert(key->text());
            return true;
        }
        if (scanEnd) {
            m_calendar->hide();
            m_scan->setFocus();
            completeScan();
            return true;
        }
    } else if ((watched == m_date || m_date->isAncestorOf(qobject_cast<QWidget*>(watched))) &&
               (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        // Keys reach the date only through the scan field (below); nothing is typed into it.
        return true;
    } else if (watched == m_scan && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isScanCharacter(key)) {
            // A scanner types without pauses; what a person typed before it is not part of it.
            if (m_lastKey.isValid() && m_lastKey.elapsed() > kTypedPauseMs)
                m_scan->clear();
            m_lastKey.start();
        }
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // The scanner's terminating key (Enter, or Tab on some scanners) ends the scan and
            // does nothing else in the window.
            completeScan();
            return true;
        case Qt::Key_F4:
            openCalendar();
            return true;
        case Qt::Key_Down:
            if (key->modifiers() & Qt::AltModifier) {
                openCalendar();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return shell::WorkstationWindow::eventFilter(watched, event);
}

void ScannerWindow::openCalendar() {
    m_date->openCalendar();
}

void ScannerWindow::completeScan() {
    const QString text = m_scan->text();
    m_scan->clear();
    if (!text.trimmed().isEmpty())
        takeScan(text);
}

void ScannerWindow::takeScan(const QString& text) {
    m_queue.append(text);
    if (m_taking)
        return;
    m_taking = true;
    nextScan();
}

void ScannerWindow::nextScan() {
    if (m_queue.isEmpty() || !isVisible()) {
        m_queue.clear();
        m_current = {};
        m_taking = false;
        resetField();
        return;
    }
    m_current = {m_queue.takeFirst(), m_date->nullableDate(),
                 std::make_shared<payments::PaymentDesk>(workstation().session(),
                                                         workstation().chargingMode(),
                                                         workstation().settings().monthsPerNotice(),
                                                         workstation().settings().paymentCeilingMonths()),
                 0};
    askDesk();
}

void ScannerWindow::askDesk() {
    auto answer = std::make_shared<payments::DeskAnswer>();
    ui::StatementWait::run(
        workstation().session(), this,
        [answer, c = m_current] { *answer = c.desk->scan(c.text, c.date, QString(), c.confirmed); },
        [this, answer](std::exception_ptr failure) {
            if (!ui::guarded(dialogs(), [&] {
                    if (failure)
                        std::rethrow_exception(failure);
                })) {
                nextScan();
                return;
            }
            const payments::DeskAnswer& a = *answer;
            if (a.decoded && m_current.confirmed == 0) {
                m_account->setText(QString::number(a.account));
                m_amount->setText(a.qr ? a.amount.toString() : QString::number(a.roubles));
                m_due->setText(a.due && !a.qr ? QStringLiteral("по извещению %1").arg(a.due->toString())
                                              : QString());
            }
            answered(a);
        });
}

void ScannerWindow::answered(const payments::DeskAnswer& a) {
    using payments::DeskAnswer;
    if (a.kind == DeskAnswer::Kind::Refuse) {
        dialogs().message(ui::kFailureCaption, a.text);
        nextScan();
        return;
    }
    if (a.kind == DeskAnswer::Kind::Ask) {
        // Отмена is the default: a second Enter of the scanner records nothing.
        if (!dialogs().cautiousQuestion(QStringLiteral("Внимание"), a.text)) {
            nextScan();
            return;
        }
        m_current.confirmed |= a.question;
        askDesk();
        return;
    }
    auto result = std::make_shared<payments::DeskResult>();
    ui::StatementWait::run(
        workstation().session(), this, [result, a, desk = m_current.desk] { *result = desk->record(a); },
        [this, result](std::exception_ptr failure) {
            if (!ui::guarded(dialogs(), [&] {
                    if (failure)
                        std::rethrow_exception(failure);
                })) {
                nextScan();
                return;
            }
            recorded(*result);
        });
}

void ScannerWindow::recorded(const payments::DeskResult& r) {
    using payments::DeskResult;
    switch (r.kind) {
    case DeskResult::Kind::Recorded:
        m_counter->setText(QString::number(++m_scanned));
        if (!r.text.isEmpty())
            dialogs().message(QStringLiteral("Внимание"), r.text);
        break;
    case DeskResult::Kind::Ask:
        // Another workstation recorded the same notice a moment ago.
        answered(r.question);
        return;
    case DeskResult::Kind::Refused:
    case DeskResult::Kind::NotRecorded:
    case DeskResult::Kind::InDoubt:
        dialogs().message(ui::kFailureCaption, r.text);
        break;
    }
    nextScan();
}

void ScannerWindow::resetField() {
    m_scan->clear();
    m_scan->setFocus();
}

void ScannerWindow::openJournal() {
    m_scan->setFocus();
    commands().run(shell::CommandId::PaymentsJournal);
}

} // namespace bank
