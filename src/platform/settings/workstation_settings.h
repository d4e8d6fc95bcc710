// Typed access to the keys of dat.ini, so that no window spells a section or key itself.
#pragma once

#include "platform/settings/ini_file.h"

#include <QPair>
#include <QSize>
#include <QVector>

namespace settings {

struct WindowSizeDefaults {
    int height;
    int width;
};

class WorkstationSettings {
public:
    explicit WorkstationSettings(const QString& iniPath);

    IniFile& file() { return m_ini; }
    const IniFile& file() const { return m_ini; }

    // Main window ("Form2"): client size and window state (0 normal, 1 minimised, 2 maximised).
    QSize mainWindowClientSize() const;
    void setMainWindowClientSize(const QSize& size);
    int mainWindowState() const;
    void setMainWindowState(int state);

    // Sizes kept for other windows: section "Form14", keys "Form14height"/"Form14widtht"...
    // for the forms 14, 18, 21, 33 and 40, with their own defaults.
    QSize windowSize(int formNumber) const;
    void setWindowSize(int formNumber, const QSize& size);

    // "Edits": the debt threshold of notice printing and the window colour number.
    QString debtThreshold() const;
    void setDebtThreshold(const QString& text);
    QString colorText() const; // as typed, default "255"
    void setColorText(const QString& text);
    int colorNumber() const; // as a number, 255 when not a valid integer

    // Section "Server": how long a statement waits for a row another workstation holds
    // ("LockTimeoutMs", default 5000) and how long any statement may run ("StatementTimeoutMs",
    // default 600000), in milliseconds; 0 switches the limit off. A negative or unreadable value
    // reads as the default.
    int lockTimeoutMs() const;
    int statementTimeoutMs() const;
    static constexpr int kDefaultLockTimeoutMs = 5000;
    static constexpr int kDefaultStatementTimeoutMs = 600000;
    // "ReconnectWaitSec": how long a batch command (a payment file, a bank file) waits for a server
    // that went away to come back, reconnecting now and then, before it gives the rest up; 0: not
    // at all. Default 120; a negative or unreadable value reads as the default.
    int reconnectWaitSeconds() const;
    static constexpr int kDefaultReconnectWaitSeconds = 120;

    // Section "Desk", key "PaymentCeilingMonths": a payment typed at the desk above the
    // subscriber's debt and this many months of the monthly fee is asked about before it is
    // recorded (default 12); 0 switches the question off. A negative or unreadable value reads as
    // the default.
    int paymentCeilingMonths() const;
    void setPaymentCeilingMonths(int months);
    static constexpr int kDefaultPaymentCeilingMonths = 12;

    // The months a notice may cover, in the order of the settings dialog's list: 1, 3, 6, 12.
    static const QVector<int>& monthsChoices();
    // "ComboBoxs"/"ComboBox1": months per notice as an index into monthsChoices(); a stored index
    // outside the list reads as 0.
    int monthsIndex() const;
    void setMonthsIndex(int index);
    int monthsPerNotice() const; // 1, 3, 6 or 12
    // The months of an index; an index outside the list gives 1.
    static int monthsForIndex(int index);

    // Check boxes of the settings dialog, section "CheckBoxsnast", key "CheckBox<n>".
    bool checkBox(int number, bool def) const;
    void setCheckBox(int number, bool value);
    bool hasCheckBox(int number) const;
    // Writes several boxes in one rewrite of the file (the settings dialog stores over a hundred
    // at close); other keys of the section are kept.
    void setCheckBoxes(const QVector<QPair<int, bool>>& values);

    // The boxes of the settings dialog kept in dat.ini: "CheckBox1" ... "CheckBox105" but
    // "CheckBox92", which is not stored.
    static bool isStoredCheckBox(int number);
    // The stored boxes that show or hide a grid column (all but the printing, charging and
    // account-number switches).
    static bool isColumnCheckBox(int number);
    // Whether a grid column shows while its key is missing: every column but the door codes of
    // the main window's entrance grid ("CheckBox22", `parol`), which are hidden until asked for.
    static bool columnShownByDefault(int number) { return number != 22; }
    // A stored box as its readers see it: a column key missing reads as the column's default
    // visibility, the charging mode missing as charging in arrears, another switch missing as
    // unchecked.
    bool storedCheckBox(int number) const {
        if (number == kChargingModeBox)
            return checkBox(number, kChargingInArrearsByDefault);
        return checkBox(number, isColumnCheckBox(number) && columnShownByDefault(number));
    }

    // Column visibility keys: a missing key gives the column's default visibility.
    bool columnVisible(int checkBoxNumber) const {
        return checkBox(checkBoxNumber, columnShownByDefault(checkBoxNumber));
    }

    // The charging mode, "CheckBox64". Every reader (the charge statements, the period text, the
    // debt status, the export, the settings dialog) takes it from here with one default:
    // charging in arrears when the key is missing, so they always agree.
    static constexpr int kChargingModeBox = 64;
    static constexpr bool kChargingInArrearsByDefault = true;
    bool chargingInArrears() const { return checkBox(kChargingModeBox, kChargingInArrearsByDefault); }
    bool manualAccountNumbers() const { return checkBox(93, false); }
    bool printFutureStart() const { return checkBox(62, false); }
    bool printZeroTariff() const { return checkBox(63, false); }
    bool printDoubleNotices() const { return checkBox(94, false); }
    bool printInterval() const { return checkBox(95, false); }
    bool offerChargeDateAfterPrint() const { return checkBox(103, false); }

    static const char* const kCheckBoxSection;

private:
    IniFile m_ini;
};

} // namespace settings
