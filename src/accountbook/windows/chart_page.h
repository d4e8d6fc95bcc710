// One page of the overview: a chart above the table of its numbers.
#pragma once

#include "accountbook/core/figure_table.h"

#include <QString>
#include <QWidget>

class QChart;
class QChartView;
class QPaintDevice;
class QTableWidget;

namespace accountbook {

class ChartPage : public QWidget {
    Q_OBJECT
public:
    // name gives the page's controls their object names: Chart<name>, Table<name>.
    ChartPage(const QString& name, const QString& title, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    // Shows a new chart (the page takes it) in place of the one shown.
    void setChart(QChart* chart);
    // Shows the numbers of a chart.
    void showTable(FigureTable table);
    const FigureTable& table() const { return m_table; }
    QChartView* chartView() const { return m_view; }

    // Draws the chart with a heading into the rectangle of a painter's device (a printer, a PDF
    // or a picture).
    void render(QPaintDevice& device, const QString& heading) const;

signals:
    // A new chart is in the page's view.
    void chartShown();

private:
    void fitColumns();

    QString m_title;
    QChartView* m_view = nullptr;
    QTableWidget* m_grid = nullptr;
    FigureTable m_table;
};

} // namespace accountbook
