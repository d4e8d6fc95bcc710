// One page of the overview.
#include "accountbook/windows/chart_page.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace accountbook {

ChartPage::ChartPage(const QString& name, const QString& title, QWidget* parent)
    : QWidget(parent), m_title(title) {
    setObjectName(QStringLiteral("Page") + name);
    m_view = new QChartView(this);
    m_view->setObjectName(QStringLiteral("Chart") + name);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumHeight(300);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("Table") + name);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_view);
    split->addWidget(m_grid);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
}

void ChartPage::setChart(QChart* chart) {
    QChart* old = m_view->chart();
    m_view->setChart(chart);
    delete old;
    emit chartShown();
}

void ChartPage::showTable(FigureTable table) {
    m_table = std::move(table);

    const int rows = m_table.rowCount() + (m_table.hasFooter() ? 1 : 0);
    m_grid->clear();
    m_grid->setColumnCount(m_table.columnCount());
    m_grid->setRowCount(rows);
    QStringList titles;
    for (int c = 0; c < m_table.columnCount(); ++c)
        titles << m_table.title(c);
    m_grid->setHorizontalHeaderLabels(titles);
    const auto put = [&](int row, int column, const spreadsheet::Cell& cell, bool bold) {
        auto* item = new QTableWidgetItem(FigureTable::displayText(cell));
        if (cell.type == spreadsheet::CellType::Money || cell.type == spreadsheet::CellType::Integer)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (bold) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        }
        m_grid->setItem(row, column, item);
    };
    for (int r = 0; r < m_table.rowCount(); ++r)
        for (int c = 0; c < m_table.columnCount(); ++c)
            put(r, c, m_table.cell(r, c), false);
    if (m_table.hasFooter())
        for (int c = 0; c < m_table.columnCount(); ++c)
            put(rows - 1, c, m_table.footer(c), true);
    fitColumns();
}

void ChartPage::fitColumns() {
    // Each column as wide as its widest text, measured from the texts with the font's metrics:
    // the view's own measuring lays every cell out through the style (a table of every street of
    // a large register took a quarter of a second of the window's thread).
    const QFontMetrics plain(m_grid->font());
    QFont boldFont = m_grid->font();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    // The room the style leaves about a cell's text, on either side, and the grid line.
    const int margin = 2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1) +
                       (m_grid->showGrid() ? 1 : 0);
    for (int c = 0; c < m_table.columnCount(); ++c) {
        int width = m_grid->horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < m_table.rowCount(); ++r)
            width = std::max(width,
                             plain.horizontalAdvance(FigureTable::displayText(m_table.cell(r, c))) + margin);
        if (m_table.hasFooter())
            width =
                std::max(width, bold.horizontalAdvance(FigureTable::displayText(m_table.footer(c))) + margin);
        m_grid->setColumnWidth(c, width);
    }
}

void ChartPage::render(QPaintDevice& device, const QString& heading) const {
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect page(0, 0, device.width(), device.height());
    painter.fillRect(page, Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSizeF(12);
    painter.setFont(font);
    const int headingHeight = painter.fontMetrics().height() * 2;
    painter.drawText(QRect(0, 0, page.width(), headingHeight), Qt::AlignCenter, heading);
    // The chart is laid out anew in the proportions of the room the page leaves (on the screen it
    // shares its page with the table, far wider than high), at the width it has on the screen so
    // that its letters keep their size against it, and drawn to fill that room; then it gets its
    // place on the screen back.
    const QRectF room(0, headingHeight, page.width(), page.height() - headingHeight);
    QChart* chart = m_view->chart();
    if (!chart || room.isEmpty())
        return;
    const QRectF before = chart->geometry();
    const qreal width = std::max<qreal>(before.width(), 800);
    const QSizeF laidOut(width, width * room.height() / room.width());
    chart->resize(laidOut);
    QCoreApplication::sendPostedEvents();
    chart->scene()->render(&painter, room, QRectF(chart->pos(), laidOut));
    chart->setGeometry(before);
}

} // namespace accountbook
