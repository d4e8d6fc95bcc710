// Writing and reading a grid's column layout section.
#include "platform/ui/grid_layout.h"

#include "platform/settings/ini_file.h"

#include <QStringList>
#include <algorithm>

namespace ui {

const QString GridLayout::kSortMarkerKey = QStringLiteral("SortMarker");

// Field names are compared ignoring letter case. When a field appears twice, its first column is
// returned.
const GridLayout::Column* GridLayout::find(const QString& field) const {
    for (const Column& c : columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

void GridLayout::save(settings::IniFile& ini, const QString& section) const {
    QVector<QPair<QString, QString>> values;
    // Each column is written as "position,width,visible", e.g. position 0, width 64, shown gives
    // "0,64,1".
    for (const Column& c : columns)
        values.push_back(
            {c.field, QStringLiteral("%1,%2,%3").arg(c.position).arg(c.width).arg(c.visible ? 1 : 0)});
    // The sort marker key is always written, even when empty, after all the column keys.
    values.push_back({kSortMarkerKey, sortMarker});
    ini.writeSection(section, values);
}

GridLayout GridLayout::load(const settings::IniFile& ini, const QString& section) {
    GridLayout layout;
    for (const auto& [key, value] : ini.readSectionValues(section)) {
        if (key.compare(kSortMarkerKey, Qt::CaseInsensitive) == 0) {
            // simplified() trims the marker and collapses runs of blanks, so "name  DESC " reads
            // as "name DESC".
            layout.sortMarker = value.simplified();
            continue;
        }
        const QStringList parts = value.split(QLatin1Char(','));
        // A value with other than three comma-separated parts, such as "0,64", is skipped.
        if (parts.size() != 3)
            continue;
        bool okPosition = false, okWidth = false, okVisible = false;
        Column c;
        c.field = key;
        c.position = parts[0].trimmed().toInt(&okPosition);
        c.width = parts[1].trimmed().toInt(&okWidth);
        // Any nonzero number counts as visible.
        c.visible = parts[2].trimmed().toInt(&okVisible) != 0;
        if (okPosition && okWidth && okVisible)
            layout.columns.push_back(c);
    }
    // A stable sort keeps columns with equal positions in the order the section listed them.
    std::stable_sort(layout.columns.begin(), layout.columns.end(),
                     [](const Column& a, const Column& b) { return a.position < b.position; });
    return layout;
}

} // namespace ui
