// The footer row under a DbGrid: sums, counts and fixed texts aligned with the grid's columns.
#pragma once

#include "platform/money/money.h"
#include "platform/ui/grid_column.h"

#include <QStringList>
#include <QVector>
#include <QWidget>

class QTableView;

namespace db {
class DataSet;
}

namespace ui {

class GridFooter : public QWidget {
    Q_OBJECT
public:
    // What a count or a sum shows for a list whose reading broke before its last row.
    static inline const QString kIncompleteText = QStringLiteral("список неполный");

    explicit GridFooter(QTableView* view);

    // Texts per model column; alignments per model column.
    void setTexts(const QStringList& texts, const QVector<Qt::Alignment>& alignments);
    const QStringList& texts() const { return m_texts; }

    // The footer text of one column over every row of the data set (the footer's value does not
    // depend on sorting or the current row). Sums of money columns are added in whole kopecks.
    static QString compute(const db::DataSet& dataSet, const GridColumn& column);
    // The sum of a money column over every row of the open data set, in whole kopecks.
    static money::Money moneySum(const db::DataSet& dataSet, int field);
    // Exact conversion of a decimal text ("-12.345", "1e3") to kopecks, rounding half away from
    // zero; 0 for a text that is no number.
    static qint64 textToKopecks(const QByteArray& text);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView* m_view;
    QStringList m_texts;
    QVector<Qt::Alignment> m_alignments;
};

} // namespace ui
