// One page of the overview.
#include "accountbook/windows/chart_page.h"

#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QPainter>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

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

void ChartPage::show(QChart* chart, FigureTable table) {
    m_table = std::move(table);
    QChart* old = m_view->chart();
    m_view->setChart(chart);
    delete old;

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
    m_grid->resizeColumnsToContents();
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
    // The chart keeps its on-screen proportions, as large as the page allows.
    QSizeF size = m_view->size();
    if (size.isEmpty())
        size = QSizeF(800, 500);
    size.scale(QSizeF(page.width(), page.height() - headingHeight), Qt::KeepAspectRatio);
    const QRectF target(QPointF((page.width() - size.width()) / 2, headingHeight), size);
    m_view->render(&painter, target, m_view->rect());
}

} // namespace accountbook
