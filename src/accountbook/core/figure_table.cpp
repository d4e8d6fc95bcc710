// The numbers behind a chart as a table.
#include "accountbook/core/figure_table.h"

#include <QLocale>
#include <algorithm>

namespace accountbook {

// Width in characters: the longest of the title and each row's display text in the column, plus
// two, capped at 60; the footer is not measured. For example, a 5-character title and an
// 8-character widest cell give 10, and a 70-character cell gives 60.
double FigureTable::width(int column) const {
    qsizetype widest = m_titles.value(column).size();
    for (const auto& row : m_rows)
        widest = std::max(widest, displayText(row.value(column)).size());
    return double(std::min<qsizetype>(widest + 2, 60));
}

QString FigureTable::displayText(int row, int column) const {
    return displayText(cell(row, column));
}

// A Money cell uses the Money's own locale text when the variant holds one, otherwise its number
// with two decimals in the default locale. A rate stored as a double takes that second path. Text
// falls through to toString.
QString FigureTable::displayText(const spreadsheet::Cell& cell) {
    switch (cell.type) {
    case spreadsheet::CellType::Blank:
        return QString();
    case spreadsheet::CellType::Money:
        if (cell.value.canConvert<money::Money>())
            return cell.value.value<money::Money>().toLocaleString();
        return QLocale().toString(cell.value.toDouble(), 'f', 2);
    case spreadsheet::CellType::Date:
        return cell.value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case spreadsheet::CellType::DateTime:
        return cell.value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    case spreadsheet::CellType::Integer:
        return QString::number(cell.value.toLongLong());
    case spreadsheet::CellType::Boolean:
        return cell.value.toBool() ? QStringLiteral("да") : QStringLiteral("нет");
    case spreadsheet::CellType::Text:
        break;
    }
    return cell.value.toString();
}

} // namespace accountbook
