// ScannerWindow: payments read from the notices' barcodes with a keyboard scanner.
#pragma once

#include "payments/core/payment_desk.h"
#include "shell/base/workstation_window.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <memory>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QTimer;

namespace ui {
class DbDateEdit;
class ApplicationKeys;
} // namespace ui

namespace bank {

// The scanner types the barcode or the QR code into Edit1 (kept under the date field, so it is
// not seen) and ends it with Enter or Tab; the payment desk answers every scan (a payment, a
// question or a refusal) and the window shows the answer; the counter counts the payments.
// The scan field owns the keyboard: the date of the payments is changed only in the date field's
// calendar (opened with the mouse, F4 or Alt+Down) and is today at opening.
// Scans that come while one is being taken (a box of its own is up, the server is slow to
// answer) wait in a queue and are taken in their order once it is done.
class ScannerWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit ScannerWindow(const shell::ShellContext& context);

    // Keys in the scan field this far apart were typed by a person, not by the scanner: what the
    // field holds then is dropped before the next key, so that it does not spoil a scan.
    static constexpr int kTypedPauseMs = 500;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The scan field's text ends: the scan is taken.
    void completeScan();
    // Takes a scan, or queues it while another is being taken.
    void takeScan(const QString& text);
    // The next scan of the queue, or the window ready for the scanner when none is left.
    void nextScan();
    // The steps of one scan, each a continuation of the statements before it: the desk asked
    // (again after a confirmed question), its answer shown, the payment recorded. The statements
    // wait as a state of the window (see ui::StatementWait), never in a loop here.
    void askDesk();
    void answered(const payments::DeskAnswer& answer);
    void recorded(const payments::DeskResult& result);
    void resetField();
    // A message box is up over the window and the scanner types: its characters are kept, and
    // its Enter neither presses the box's button nor is lost; the scan is read once the box is
    // closed. True when the key was taken.
    bool keepScanUnderBox(QWidget* target, QKeyEvent* key);
    // Another window of the program (the payments journal opened from here) is on top and a key
    // is typed into it: characters that come at the scanner's rate and end with its Enter are a
    // scan for this window; keys typed at a person's pace reach their field unchanged, a little
    // later. True when the key was taken.
    bool takeScanFromOtherWindow(QWidget* target, QKeyEvent* key);
    // The keys held back from another window turned out to be typing: they go to their field.
    void releaseHeldKeys();
    void openCalendar();
    void openJournal();

    QLineEdit* m_scan;
    ui::DbDateEdit* m_date;
    QWidget* m_calendar; // the date's calendar pop-up
    QLabel* m_account;
    QLabel* m_amount;
    QLabel* m_counter;
    QLabel* m_due; // the notice's exact amount due beside the barcode's roubles
    int m_scanned = 0;
    QStringList m_queue;   // scans waiting to be taken, in their order
    bool m_taking = false; // a scan is being taken (a box may be up, a statement waiting)
    // The scan being taken: its text, date, desk and the questions confirmed so far.
    struct Taking {
        QString text;
        QDate date;
        std::shared_ptr<payments::PaymentDesk> desk;
        payments::DeskAnswer::Confirmed confirmed = 0;
    };
    Taking m_current;
    QElapsedTimer m_lastKey;     // since the last key in the scan field
    QPointer<QObject> m_boxKeys; // watches the program's keys while the window is shown
    QString m_heldScan;          // typed while a message box was up
    bool m_heldEnded = false;    // ... and ended with its Enter
    struct HeldKey {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    QList<HeldKey> m_otherKeys;      // typed into another window, not yet known to be a scan
    QPointer<QWidget> m_otherTarget; // ... and the field they were typed into
    QTimer* m_otherPause;            // runs out when the keys come slower than a scanner's
    bool m_releasing = false;        // the held keys are being handed to their field
};

} // namespace bank
