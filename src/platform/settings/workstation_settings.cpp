/*
 * Gives each dat.ini setting a method that names its section and key and supplies the
 * workstation's default, all through one IniFile. Each read re-parses the cached file; the server
 * and desk limits read a negative stored value as the default. Setters write at once, one rewrite
 * per key, except setCheckBoxes, which gathers many boxes into one writeSection().
 */
#include "platform/settings/workstation_settings.h"

namespace settings {

namespace {

const QString kForm2 = QStringLiteral("Form2");
const QString kEdits = QStringLiteral("Edits");
const QString kComboBoxs = QStringLiteral("ComboBoxs");

// Default client sizes of the windows whose size the workstation keeps.
WindowSizeDefaults defaultsFor(int form) {
    switch (form) {
    case 2:
        return {485, 789};
    case 14:
        return {386, 741};
    case 18:
        return {534, 962};
    case 21:
        return {386, 779};
    case 33:
        return {407, 862};
    case 40:
        return {534, 962};
    default:
        return {400, 700};
    }
}

} // namespace

const char* const WorkstationSettings::kCheckBoxSection = "CheckBoxsnast";

WorkstationSettings::WorkstationSettings(const QString& iniPath) : m_ini(iniPath) {}

// Keys are built from the form number: form 14 reads "Form14widtht" and "Form14height" in section
// "Form14". Each key falls back to its own default, so a stored height alone still gets the
// default width.
QSize WorkstationSettings::windowSize(int form) const {
    const QString section = QStringLiteral("Form%1").arg(form);
    const WindowSizeDefaults d = defaultsFor(form);
    return QSize(m_ini.readInteger(section, section + QStringLiteral("widtht"), d.width),
                 m_ini.readInteger(section, section + QStringLiteral("height"), d.height));
}

void WorkstationSettings::setWindowSize(int form, const QSize& size) {
    // Written as strings, as the main window's close handler writes them.
    const QString section = QStringLiteral("Form%1").arg(form);
    // These are two writes, each a full rewrite of the file; the height is saved even if the width
    // write then fails.
    m_ini.writeString(section, section + QStringLiteral("height"), QString::number(size.height()));
    m_ini.writeString(section, section + QStringLiteral("widtht"), QString::number(size.width()));
}

QSize WorkstationSettings::mainWindowClientSize() const {
    return windowSize(2);
}
void WorkstationSettings::setMainWindowClientSize(const QSize& size) {
    setWindowSize(2, size);
}

int WorkstationSettings::mainWindowState() const {
    return m_ini.readInteger(kForm2, QStringLiteral("WindowState"), 2);
}

void WorkstationSettings::setMainWindowState(int state) {
    // The key ends in a blank, but IniFile trims keys both when matching and when adding, so this
    // updates the "WindowState" entry that mainWindowState() reads.
    m_ini.writeString(kForm2, QStringLiteral("WindowState "), QString::number(state));
}

QString WorkstationSettings::debtThreshold() const {
    return m_ini.readString(kEdits, QStringLiteral("Edit1"), QStringLiteral("0"));
}
void WorkstationSettings::setDebtThreshold(const QString& text) {
    m_ini.writeString(kEdits, QStringLiteral("Edit1"), text);
}

QString WorkstationSettings::colorText() const {
    return m_ini.readString(kEdits, QStringLiteral("Edit2"), QStringLiteral("255"));
}
void WorkstationSettings::setColorText(const QString& text) {
    m_ini.writeString(kEdits, QStringLiteral("Edit2"), text);
}
// Reads the same Edit2 value as colorText(), parsed: "128" gives 128, "0xFF" gives 255, "red"
// gives 255.
int WorkstationSettings::colorNumber() const {
    return m_ini.readInteger(kEdits, QStringLiteral("Edit2"), 255);
}

int WorkstationSettings::lockTimeoutMs() const {
    const int v =
        m_ini.readInteger(QStringLiteral("Server"), QStringLiteral("LockTimeoutMs"), kDefaultLockTimeoutMs);
    // 0 is kept as switching the limit off; only a negative number is replaced, e.g. -1 becomes
    // 5000.
    return v < 0 ? kDefaultLockTimeoutMs : v;
}

int WorkstationSettings::paymentCeilingMonths() const {
    const int v = m_ini.readInteger(QStringLiteral("Desk"), QStringLiteral("PaymentCeilingMonths"),
                                    kDefaultPaymentCeilingMonths);
    return v < 0 ? kDefaultPaymentCeilingMonths : v;
}

void WorkstationSettings::setPaymentCeilingMonths(int months) {
    m_ini.writeString(QStringLiteral("Desk"), QStringLiteral("PaymentCeilingMonths"),
                      QString::number(months));
}

int WorkstationSettings::reconnectWaitSeconds() const {
    const int v = m_ini.readInteger(QStringLiteral("Server"), QStringLiteral("ReconnectWaitSec"),
                                    kDefaultReconnectWaitSeconds);
    return v < 0 ? kDefaultReconnectWaitSeconds : v;
}

int WorkstationSettings::statementTimeoutMs() const {
    const int v = m_ini.readInteger(QStringLiteral("Server"), QStringLiteral("StatementTimeoutMs"),
                                    kDefaultStatementTimeoutMs);
    return v < 0 ? kDefaultStatementTimeoutMs : v;
}

const QVector<int>& WorkstationSettings::monthsChoices() {
    static const QVector<int> months = {1, 3, 6, 12};
    return months;
}

int WorkstationSettings::monthsIndex() const {
    const int i = m_ini.readInteger(kComboBoxs, QStringLiteral("ComboBox1"), 0);
    // A stored 4 or -1 reads as 0, one month.
    return i >= 0 && i < monthsChoices().size() ? i : 0;
}

void WorkstationSettings::setMonthsIndex(int index) {
    m_ini.writeInteger(kComboBoxs, QStringLiteral("ComboBox1"), index);
}

int WorkstationSettings::monthsForIndex(int index) {
    // QVector::value gives 1 outside the list: 2 gives 6, 7 gives 1.
    return monthsChoices().value(index, 1);
}

int WorkstationSettings::monthsPerNotice() const {
    return monthsForIndex(monthsIndex());
}

bool WorkstationSettings::checkBox(int number, bool def) const {
    return m_ini.readBool(QLatin1String(kCheckBoxSection), QStringLiteral("CheckBox%1").arg(number), def);
}

void WorkstationSettings::setCheckBox(int number, bool value) {
    m_ini.writeBool(QLatin1String(kCheckBoxSection), QStringLiteral("CheckBox%1").arg(number), value);
}

bool WorkstationSettings::hasCheckBox(int number) const {
    return m_ini.valueExists(QLatin1String(kCheckBoxSection), QStringLiteral("CheckBox%1").arg(number));
}

// Empty input leaves the file alone. Otherwise the section is read once with values unquoted, and
// every entry matching a box takes its new text, duplicates included. Missing boxes are appended,
// and writeSection() stores the lot, re-quoting as needed, in one save.
void WorkstationSettings::setCheckBoxes(const QVector<QPair<int, bool>>& values) {
    if (values.isEmpty())
        return;
    const QString section = QLatin1String(kCheckBoxSection);
    QVector<QPair<QString, QString>> entries = m_ini.readSectionValues(section);
    for (const auto& [number, value] : values) {
        const QString key = QStringLiteral("CheckBox%1").arg(number);
        const QString text = value ? QStringLiteral("1") : QStringLiteral("0");
        bool found = false;
        // Keys match as the file's readers match them: without case and surrounding blanks.
        for (auto& entry : entries) {
            if (entry.first.trimmed().compare(key, Qt::CaseInsensitive) == 0) {
                entry.second = text;
                found = true;
            }
        }
        // When a box is given twice, the second pass finds the entry the first appended, so the
        // later value wins.
        if (!found)
            entries.push_back({key, text});
    }
    m_ini.writeSection(section, entries);
}

bool WorkstationSettings::isStoredCheckBox(int number) {
    // 104 boxes: 1 to 105 without 92.
    return number >= 1 && number <= 105 && number != 92;
}

// 92 and numbers outside 1 to 105 also give false, through isStoredCheckBox().
bool WorkstationSettings::isColumnCheckBox(int number) {
    switch (number) {
    case 62: // printing, charging and registration switches
    case 63:
    case 64:
    case 93:
    case 94:
    case 95:
    case 103:
        return false;
    default:
        return isStoredCheckBox(number);
    }
}

} // namespace settings
