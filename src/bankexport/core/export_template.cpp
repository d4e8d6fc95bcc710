// The export template's items and its reading from and writing to INI files.
#include "bankexport/core/export_template.h"

#include "platform/settings/ini_file.h"

#include <QPair>
#include <QVector>

namespace bankexport {

// The section names are kept as C strings and wrapped in QLatin1String each time read and write
// use them.
const char* const ExportTemplate::kEditsSection = "ExportEdits";
const char* const ExportTemplate::kComboSection = "ExportComboBox";
const char* const ExportTemplate::kCheckSection = "ExportCheckBox";

namespace {

// The text every missing key of the edits section reads as, and every text field of defaults() is
// set to.
const QString kDefaultText = QStringLiteral(";");

} // namespace

// The list is built once, on the first call, and the returned reference stays valid afterwards. A
// LineRow's field indexes it, and its order matches LineField: field 8 is "Штрих-код".
const QStringList& ExportTemplate::lineFieldItems() {
    static const QStringList items = {
        QStringLiteral("ФИО"),       QStringLiteral("Город"),
        QStringLiteral("Улица"),     QStringLiteral("Дом"),
        QStringLiteral("Корпус"),    QStringLiteral("Квартира"),
        QStringLiteral("Л. счет"),   QStringLiteral("Сумма к оплате"),
        QStringLiteral("Штрих-код"), QStringLiteral("Порядковый номер"),
        QStringLiteral("Долг"),      QStringLiteral("Тариф"),
    };
    return items;
}

const QStringList& ExportTemplate::headerItems() {
    // Index 0 is an empty string so that HeaderNone names nothing. The total's text keeps its
    // trailing space.
    static const QStringList items = {QString(), QStringLiteral("Итоговая сумма "),
                                      QStringLiteral("Дата выгрузки"),
                                      QStringLiteral("Количество строк в документе")};
    return items;
}

ExportTemplate ExportTemplate::defaults() {
    ExportTemplate t;
    for (LineRow& r : t.lines)
        r = LineRow{kDefaultText, kDefaultText, kDefaultText, -1, kDefaultText, kDefaultText};
    for (HeaderRow& h : t.header)
        h = HeaderRow{kDefaultText, -1, true};
    t.currencySeparator = kDefaultText;
    return t;
}

// `controls` is a bit mask of Controls, so a page can be read without touching the other rows.
// Keys count rows from 1, while the arrays count from 0.
void ExportTemplate::read(const settings::IniFile& file, int controls) {
    const QString edits = QLatin1String(kEditsSection), combos = QLatin1String(kComboSection),
                  checks = QLatin1String(kCheckSection);
    const auto text = [&](const QString& key) { return file.readString(edits, key, kDefaultText); };
    if (controls & LineRows) {
        for (int n = 1; n <= kLineRows; ++n) {
            LineRow& r = lines[n - 1];
            r.leftSeparator = text(leftSeparatorKey(n));
            r.rightSeparator = text(rightSeparatorKey(n));
            r.length = text(lengthKey(n));
            r.leftPadding = text(leftPaddingKey(n));
            r.rightPadding = text(rightPaddingKey(n));
            // A missing list key gives -1, the same as no field chosen.
            r.field = file.readInteger(combos, fieldKey(n), -1);
        }
    }
    if (controls & HeaderRows) {
        for (int k = 1; k <= kHeaderRows; ++k) {
            HeaderRow& h = header[k - 1];
            h.text = text(headerTextKey(k));
            h.computed = file.readInteger(combos, headerItemKey(k), -1);
            h.lineBreak = file.readBool(checks, lineBreakKey(k), true);
        }
    }
    if (controls & CurrencySeparator)
        currencySeparator = text(currencySeparatorKey());
}

// The checks run in a fixed order and the first one that fails gives the message. "1 " has both a
// digit and a blank, so it gets the digit message.
QString ExportTemplate::currencySeparatorProblem(const QString& separator) const {
    if (separator.isEmpty())
        return QStringLiteral(
            "Разделитель целой и дробной части пуст: сумма 7250,00 была бы записана как 725000");
    for (const QChar c : separator)
        if (c.isDigit() || c == QLatin1Char('-'))
            return QStringLiteral("Разделитель целой и дробной части \"%1\" содержит цифру или минус: "
                                  "их пишут сами суммы")
                .arg(separator);
    // A "+" or an "e" makes an amount a number of another form: "7250e00" reads as 7,25·10^3000 to
    // a bank's reader, "7250+00" as a sum.
    for (const QChar c : separator)
        if (c == QLatin1Char('+') || c.toLower() == QLatin1Char('e'))
            return QStringLiteral("Разделитель целой и дробной части \"%1\" содержит \"+\" или \"e\": "
                                  "банк прочёл бы сумму как другое число")
                .arg(separator);
    // Blanks and "_" fill fields to their length: an amount padded with them would lose its
    // kopecks to the padding.
    for (const QChar c : separator)
        if (c.isSpace() || c == QLatin1Char('_'))
            return QStringLiteral("Разделитель целой и дробной части \"%1\" содержит пробел или \"_\": "
                                  "ими дополняют поля до длины")
                .arg(separator);
    // Only rows that have a field chosen are compared; an unused row's paddings and separators
    // never refuse a separator. Each character of `separator` is tested on its own. With the
    // defaults, any used row separates with ";", so ";" and ".;" are both refused.
    for (int n = 0; n < kLineRows; ++n) {
        const LineRow& r = lines[n];
        if (r.field < 0)
            continue;
        for (const QString& padding : {r.leftPadding, r.rightPadding})
            for (const QChar c : separator)
                if (padding.contains(c))
                    return QStringLiteral(
                               "Разделитель целой и дробной части \"%1\" дополняет поле в строке %2 шаблона "
                               "до длины: сумму нельзя было бы прочесть")
                        .arg(separator)
                        .arg(n + 1);
        for (const QString& between : {r.leftSeparator, r.rightSeparator})
            for (const QChar c : separator)
                if (between.contains(c))
                    return QStringLiteral(
                               "Разделитель целой и дробной части \"%1\" уже разделяет поля в строке "
                               "%2 шаблона: сумма распалась бы на два поля")
                        .arg(separator)
                        .arg(n + 1);
    }
    // An empty string means the separator is accepted.
    return QString();
}

// Pairs are gathered per section first. A section is written only when it received at least one
// pair, so writing just CurrencySeparator touches only the edits section.
void ExportTemplate::write(settings::IniFile& file, int controls) const {
    QVector<QPair<QString, QString>> edits, combos, checks;
    if (controls & LineRows) {
        for (int n = 1; n <= kLineRows; ++n) {
            const LineRow& r = lines[n - 1];
            edits.push_back({leftSeparatorKey(n), r.leftSeparator});
            edits.push_back({rightSeparatorKey(n), r.rightSeparator});
            edits.push_back({lengthKey(n), r.length});
            edits.push_back({leftPaddingKey(n), r.leftPadding});
            edits.push_back({rightPaddingKey(n), r.rightPadding});
            // List indices are stored as decimal text, -1 included.
            combos.push_back({fieldKey(n), QString::number(r.field)});
        }
    }
    if (controls & HeaderRows) {
        for (int k = 1; k <= kHeaderRows; ++k) {
            const HeaderRow& h = header[k - 1];
            edits.push_back({headerTextKey(k), h.text});
            combos.push_back({headerItemKey(k), QString::number(h.computed)});
            // A box is stored as "1" or "0".
            checks.push_back({lineBreakKey(k), h.lineBreak ? QStringLiteral("1") : QStringLiteral("0")});
        }
    }
    if (controls & CurrencySeparator)
        edits.push_back({currencySeparatorKey(), currencySeparator});
    if (!edits.isEmpty())
        file.writeValues(QLatin1String(kEditsSection), edits, true);
    if (!combos.isEmpty())
        file.writeValues(QLatin1String(kComboSection), combos);
    if (!checks.isEmpty())
        file.writeValues(QLatin1String(kCheckSection), checks);
}

} // namespace bankexport
