// The column layout of a grid (order, widths, visibility, sort marker) and its dat.ini section.
#pragma once

#include <QString>
#include <QVector>

namespace settings {
class IniFile;
}

namespace ui {

// One key per column, named after its field, holding "position,width,visible" (for example
// "otkl=0,64,1"), and the key "SortMarker" holding "field ASC", "field DESC" or nothing.
struct GridLayout {
    struct Column {
        QString field;
        int position = 0; // visual position among the grid's columns
        int width = 0;
        bool visible = true;
    };
    QVector<Column> columns;
    QString sortMarker;

    const Column* find(const QString& field) const;

    // Replaces the whole section.
    void save(settings::IniFile& ini, const QString& section) const;
    // Columns of the section in the order of their positions; values that do not read as
    // numbers leave that column out.
    static GridLayout load(const settings::IniFile& ini, const QString& section);

    static const QString kSortMarkerKey;
};

} // namespace ui
