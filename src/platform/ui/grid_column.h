// Definition of one column of a DbGrid: field, title, colours, alignment, display and footer.
#pragma once

#include <QColor>
#include <QString>

namespace ui {

// What the footer row shows under a column.
enum class FooterKind {
    None,
    Sum,   // the sum of the column over all rows (two decimals for money columns)
    Count, // the number of rows
    Text,  // a fixed text
};

struct GridColumn {
    QString field;
    QString title;                // empty: the field name
    QColor textColor;             // invalid: the grid's text colour
    QColor titleColor;            // invalid: the header's text colour
    Qt::Alignment alignment = {}; // empty: numbers right, the rest left
    bool checkMark = false;       // show the value as a centred check mark (true/non-zero checked)
    bool sortable = true;         // a click on the title sorts by the column
    bool visible = true;
    int width = 0; // 0: the header's default width
    // Whether the column widens to its widest value: never (the title's width is enough),
    // whenever the grid can give every such column that width (names), or always, the grid
    // scrolling rather than cut one (amounts).
    enum class Whole { Never, WhenRoom, Always };
    Whole wholeValues = Whole::Never;
    FooterKind footer = FooterKind::None;
    QString footerText; // for FooterKind::Text

    GridColumn() = default;
    GridColumn(QString f, QString t) : field(std::move(f)), title(std::move(t)) {}
};

} // namespace ui
