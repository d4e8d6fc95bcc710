// Sizes that show values whole, taken from the font.
#include "platform/ui/whole_values.h"

#include "platform/db/dataset.h"
#include "platform/settings/ini_file.h"
#include "platform/settings/workstation_settings.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/grid_header.h"

#include <QDate>
#include <QFontMetrics>
#include <QLayout>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

namespace ui {

QString widestDateText(const QLocale& locale, const QFontMetrics& metrics) {
    QChar widest = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d)
        if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(d);
    // A date whose day and month have two digits each in any form.
    QString text = locale.toString(QDate(2088, 12, 28), QLocale::ShortFormat);
    for (QChar& c : text)
        if (c.isDigit())
            c = widest;
    return text;
}

int capitalsWidth(const QFontMetrics& metrics, int characters) {
    // "О", a capital of average width in Cyrillic names.
    return metrics.horizontalAdvance(QString(characters, QChar(0x041E)));
}

int cellWidth(const DbGrid& grid, const QString& text) {
    // The margins the cell painter keeps on both sides of the text.
    const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    return grid.fontMetrics().horizontalAdvance(text) + margins + (grid.showGrid() ? 1 : 0);
}

int wholeColumnsWidth(const DbGrid& grid) {
    const QVector<GridColumn> columns = grid.columns();
    const auto* titles = qobject_cast<const GridHeader*>(grid.horizontalHeader());
    int total = 0;
    for (int c = 0; c < grid.horizontalHeader()->count(); ++c) {
        if (grid.isColumnHidden(c))
            continue;
        // A grid that does not share its width out keeps its columns as wide as they are.
        if (!grid.fitToWidth()) {
            total += grid.columnWidth(c);
            continue;
        }
        int width = qMax(titles ? titles->fittingWidth(c) : 0, grid.horizontalHeader()->minimumSectionSize());
        if (c < columns.size() && columns[c].wholeValues != GridColumn::Whole::Never)
            width = qMax(width, grid.contentWidth(c));
        total += width;
    }
    return total;
}

void showWhole(DbGrid& grid, const QStringList& fields, GridColumn::Whole whole,
               const QStringList& dateFields) {
    QVector<GridColumn> columns = grid.columns();
    const int dateWidth = cellWidth(grid, widestDateText(grid.locale(), grid.fontMetrics()));
    for (GridColumn& c : columns) {
        if (fields.contains(c.field))
            c.wholeValues = whole;
        if (dateFields.contains(c.field)) {
            c.wholeValues = GridColumn::Whole::Always;
            c.width = qMax(c.width, dateWidth);
        }
    }
    grid.setColumns(columns);
}

bool sizeKept(const settings::WorkstationSettings& settings, int form) {
    // The keys WorkstationSettings::setWindowSize() writes.
    const QString section = QStringLiteral("Form%1").arg(form);
    return settings.file().valueExists(section, section + QStringLiteral("widtht"));
}

void sizeToColumns(QWidget& window, DbGrid& grid) {
    const QRect area = window.screen() ? window.screen()->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
    // The frame of the window around the client area.
    const QSize frame = (window.frameGeometry().size() - window.size()).expandedTo(QSize(0, 0));
    const int widest = area.width() - frame.width();
    const int least = qMin(window.minimumSizeHint().width(), widest);
    // The grid gets a share of what the window grows or shrinks by (beside other panels): a few
    // steps, each bringing the grid nearer the width it needs.
    for (int step = 0; step < 4; ++step) {
        const int rowTitles = grid.verticalHeader()->isVisible() ? grid.verticalHeader()->width() : 0;
        int wanted = wholeColumnsWidth(grid) + rowTitles + 2 * grid.frameWidth();
        if (grid.verticalScrollBar()->isVisible() || grid.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
            wanted += grid.verticalScrollBar()->sizeHint().width();
        const int width = qBound(least, window.width() + wanted - grid.width(), widest);
        if (width == window.width() || (step > 0 && width < window.width()))
            break;
        // Resized about its centre, within the screen.
        const int before = window.width();
        window.resize(width, window.height());
        const int left = window.x() - (window.width() - before) / 2;
        window.move(qMax(area.left(), qMin(left, area.right() + 1 - window.width() - frame.width())),
                    window.y());
        if (window.layout())
            window.layout()->activate();
    }
    // Never taller than the screen either.
    if (window.height() + frame.height() > area.height()) {
        window.resize(window.width(),
                      qMax(window.minimumSizeHint().height(), area.height() - frame.height()));
        window.move(window.x(), area.top());
    }
}

} // namespace ui
