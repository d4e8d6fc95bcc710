// ScannerWindow: payments read from the notices' barcodes with a keyboard scanner.
#pragma once

#include "shell/base/workstation_window.h"

class QLabel;
class QLineEdit;

namespace ui {
class DbDateEdit;
}

namespace bank {

// The scanner types the barcode into Edit1 (kept under the date field, so it is not seen) and
// ends it with Enter or Tab; every scan that reads is recorded at once, the counter counts them.
// The scan field owns the keyboard: the date of the payments is changed only in the date field's
// calendar (opened with the mouse, F4 or Alt+Down) and is today at opening.
class ScannerWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit ScannerWindow(const shell::ShellContext& context);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void completeScan();
    void resetField();
    void openCalendar();
    void openJournal();

    QLineEdit* m_scan;
    ui::DbDateEdit* m_date;
    QWidget* m_calendar; // the date's calendar pop-up
    QLabel* m_account;
    QLabel* m_amount;
    QLabel* m_counter;
    int m_scanned = 0;
};

} // namespace bank
