// Footer row of the data grid: computing and painting the per-column totals.
#include "platform/ui/grid_footer.h"

#include "platform/db/dataset.h"
#include "platform/money/money.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableView>

namespace ui {

GridFooter::GridFooter(QTableView* view) : QWidget(view), m_view(view) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void GridFooter::setTexts(const QStringList& texts, const QVector<Qt::Alignment>& alignments) {
    m_texts = texts;
    m_alignments = alignments;
    update();
}

QSize GridFooter::sizeHint() const {
    return QSize(100, fontMetrics().height() + 6);
}

// Plain decimal text is tried first. Exponent text has its point moved by hand and is then parsed
// again. For example "-2.5e-3" gives sign "-", mantissa "25" with one whole digit, and new point
// 1-3=-2, so the text becomes "0.0025" and then "-0.0025".
qint64 GridFooter::textToKopecks(const QByteArray& text) {
    const QByteArray t = text.trimmed();
    if (const std::optional<money::Money> m = money::Money::fromDecimal(t))
        return m->kopecks();
    // A double precision column in exponent form ("1.5e2"): the point is moved in the text, so
    // the digits stay exact.
    const qsizetype e = std::max(t.indexOf('e'), t.indexOf('E'));
    if (e < 0)
        return 0;
    bool ok = false;
    const int exponent = t.mid(e + 1).toInt(&ok);
    // The bound keeps the zeros padded in below to at most 40 plus the mantissa's digits.
    if (!ok || exponent < -40 || exponent > 40)
        return 0;
    QByteArray mantissa = t.left(e);
    QByteArray sign;
    if (mantissa.startsWith('-') || mantissa.startsWith('+')) {
        sign = mantissa.left(1);
        mantissa.remove(0, 1);
    }
    const qsizetype point = mantissa.indexOf('.');
    const qsizetype wholeDigits = point < 0 ? mantissa.size() : point;
    if (point >= 0)
        mantissa.remove(point, 1);
    // There are three cases. The point falls before every digit (zeros are padded after "0."),
    // after every digit (zeros are appended, e.g. "1.5e2" gives "150"), or between digits.
    const qsizetype newPoint = wholeDigits + exponent;
    QByteArray plain;
    if (newPoint <= 0)
        plain = "0." + QByteArray(-newPoint, '0') + mantissa;
    else if (newPoint >= mantissa.size())
        plain = mantissa + QByteArray(newPoint - mantissa.size(), '0');
    else
        plain = mantissa.left(newPoint) + '.' + mantissa.mid(newPoint);
    const std::optional<money::Money> m = money::Money::fromDecimal(sign + plain);
    return m ? m->kopecks() : 0;
}

// Every row of the result is read, whatever order or filter the list shows. A value that is no
// number adds 0.
money::Money GridFooter::moneySum(const db::DataSet& dataSet, int field) {
    // The sum is independent of the shown order, so the result rows are read directly.
    const db::Result& result = dataSet.result();
    money::Money sum;
    for (int r = 0; r < result.rowCount(); ++r)
        sum += money::Money::fromKopecks(
            textToKopecks(QByteArray::fromRawData(result.rawText(r, field), result.rawLength(r, field))));
    return sum;
}

QString GridFooter::compute(const db::DataSet& dataSet, const GridColumn& column) {
    switch (column.footer) {
    case FooterKind::None:
        return QString();
    case FooterKind::Text:
        return column.footerText;
    case FooterKind::Count:
    case FooterKind::Sum:
        // Never a count or sum of a part of the rows: nothing while pages are still being read,
        // and a word that the list is incomplete when its reading broke.
        if (dataSet.isBroken())
            return kIncompleteText;
        if (!dataSet.isComplete())
            return QString();
        // A count is the data set's row count, or 0 when it is closed. Only a Sum goes on past the
        // switch.
        if (column.footer == FooterKind::Count)
            return QString::number(dataSet.isOpen() ? dataSet.rowCount() : 0);
        break;
    }
    const int field = dataSet.isOpen() ? dataSet.fieldIndex(column.field) : -1;
    if (field < 0)
        return QString();
    const int rows = dataSet.rowCount();
    const db::Result& result = dataSet.result();
    // Integer fields are summed as qint64 with strtoll, which reads a text that is no number as 0.
    // Every other field type is summed as money, in kopecks.
    if (dataSet.fieldType(field) == db::FieldType::Integer) {
        qint64 sum = 0;
        for (int r = 0; r < rows; ++r)
            sum += std::strtoll(result.rawText(r, field), nullptr, 10);
        return QString::number(sum);
    }
    return moneySum(dataSet, field).toLocaleString();
}

void GridFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QHeaderView* header = m_view->horizontalHeader();
    // Header positions are in viewport coordinates. This moves them into the footer's own
    // coordinates so each cell lies under its column.
    const int offset = m_view->viewport()->x() - x();
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    // The index c is the logical section, so m_texts and m_alignments are indexed by model column,
    // whatever order the sections were moved into.
    for (int c = 0; c < m_texts.size() && c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const QRect cell(offset + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
        p.setPen(palette().color(QPalette::Mid));
        // Each shown cell gets its right divider even when its text is empty, so the footer's grid
        // lines match the columns.
        p.drawLine(cell.right(), 0, cell.right(), height());
        if (m_texts[c].isEmpty())
            continue;
        p.setPen(palette().color(QPalette::ButtonText));
        // A column without an alignment is drawn left-aligned. Vertical centring is always added.
        const Qt::Alignment a = m_alignments.value(c, Qt::AlignLeft) | Qt::AlignVCenter;
        p.drawText(cell.adjusted(3, 1, -3, 0), int(a), m_texts[c]);
    }
}

} // namespace ui
