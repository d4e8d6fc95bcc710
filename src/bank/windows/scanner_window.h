// ScannerWindow: payments read from the notices' barcodes with a keyboard scanner.
#pragma once

#include "platform/money/money.h"
#include "shell/base/workstation_window.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QTimer;

namespace ui {
class DbDateEdit;
class ApplicationKeys;
} // namespace ui

namespace bank {

// The scanner types the barcode into Edit1 (kept under the date field, so it is not seen) and
// ends it with Enter or Tab; every scan that reads is recorded at once, the counter counts them.
// The scan field owns the keyboard: the date of the payments is changed only in the date field's
// calendar (opened with the mouse, F4 or Alt+Down) and is today at opening.
class ScannerWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit ScannerWindow(const shell::ShellContext& context);

    // How long a scan of the same account and amount asks before it is recorded again.
    static constexpr int kRepeatMinutes = 10;
    static QString repeatQuestion(qint64 account, money::Money amount, const QDateTime& at);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Taken {
        qint64 account = 0;
        money::Money amount;
        QDateTime at;
    };
    void completeScan();
    // A payment of the same account and amount taken (or perhaps taken) here within the last
    // minutes, if any.
    const Taken* recentlyTaken(qint64 account, money::Money amount) const;
    // After a connection lost at COMMIT: what the register holds for the account now.
    QString recentPaymentsText(qint64 account);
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
    QList<Taken> m_taken;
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
