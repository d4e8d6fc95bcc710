// The export template: how a bank's register line and header are laid out, and where it is kept.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace settings {
class IniFile;
}

namespace bankexport {

// One field of a register line: left separator, the value padded to a length, right separator.
struct LineRow {
    QString leftSeparator;
    QString length;       // as typed; empty means no length
    QString leftPadding;  // padding before the value (the value right-aligned)
    int field = -1;       // index into lineFieldItems(), -1 for none
    QString rightPadding; // padding after the value (the value left-aligned)
    QString rightSeparator;
};

// One piece of the header: a text, then a computed value, then perhaps a line break.
struct HeaderRow {
    QString text;
    int computed = -1; // index into headerItems(); -1 and 0 add nothing
    bool lineBreak = true;
};

enum LineField {
    FieldName,
    FieldCity,
    FieldStreet,
    FieldHouse,
    FieldBlock,
    FieldApartment,
    FieldAccount,
    FieldAmount,
    FieldBarcode,
    FieldRunningNumber,
    FieldDebt,
    FieldTariff,
};

enum HeaderItem { HeaderNone, HeaderTotal, HeaderDate, HeaderCount };

// The texts a window or a file holds for the template: twelve line rows, fourteen header rows
// and the currency decimal separator. Stored in dat.ini (sections "ExportEdits",
// "ExportComboBox", "ExportCheckBox") and, a page at a time, in ".sxt" and ".zag" files with
// the same sections and keys. Texts are written in double quotes; a missing key reads as ";"
// for a text, -1 for a list and true for a box.
struct ExportTemplate {
    static constexpr int kLineRows = 12;
    static constexpr int kHeaderRows = 14;

    std::array<LineRow, kLineRows> lines;
    std::array<HeaderRow, kHeaderRows> header;
    QString currencySeparator = QStringLiteral(";");

    // Which controls a store covers: a page of the template window, or the currency separator.
    enum Controls { LineRows = 1, HeaderRows = 2, CurrencySeparator = 4, AllControls = 7 };

    // Sets those controls from the file (missing keys give the defaults); the others stay.
    void read(const settings::IniFile& file, int controls = AllControls);
    // Writes those controls to the file; other keys the file has are kept.
    void write(settings::IniFile& file, int controls = AllControls) const;

    // Why `separator` cannot stand between the roubles and the kopecks of this template's amounts,
    // in Russian; empty when it can. Refused: nothing (7250,00 would read 725000), a digit or a
    // minus (parts of the amounts themselves), a "+" or an "e" (a bank reads "7250e00" as another
    // number), a blank or "_" or any character a used line row pads its fields with, and a
    // character a used line row writes between fields (a ";" in a ";"-separated line would split
    // the amount into two fields).
    QString currencySeparatorProblem(const QString& separator) const;

    // The template a fresh workstation has: every text ";", nothing selected, every box checked.
    static ExportTemplate defaults();

    // "ФИО", "Город", ... "Тариф", in the order of LineField.
    static const QStringList& lineFieldItems();
    // "", "Итоговая сумма ", "Дата выгрузки", "Количество строк в документе".
    static const QStringList& headerItems();

    // Control names: the text of a line row's parts and header rows, as the window and the
    // files name them. Rows are counted from 1.
    static QString leftSeparatorKey(int row) { return editKey(2 * row - 1); }
    static QString rightSeparatorKey(int row) { return editKey(2 * row); }
    static QString lengthKey(int row) { return editKey(38 + row); }
    static QString leftPaddingKey(int row) { return editKey(50 + row); }
    static QString rightPaddingKey(int row) { return editKey(62 + row); }
    static QString fieldKey(int row) { return comboKey(row); }
    static QString headerTextKey(int row) { return editKey(24 + row); }
    static QString headerItemKey(int row) { return comboKey(12 + row); }
    static QString lineBreakKey(int row) { return QStringLiteral("CheckBox%1").arg(row); }
    static QString currencySeparatorKey() { return editKey(75); }
    static QString editKey(int n) { return QStringLiteral("Edit%1").arg(n); }
    static QString comboKey(int n) { return QStringLiteral("ComboBox%1").arg(n); }

    static const char* const kEditsSection;
    static const char* const kComboSection;
    static const char* const kCheckSection;
};

} // namespace bankexport
