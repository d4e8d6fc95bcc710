// Footer row of the data grid: computing and painting the per-column totals.
#include "platform/ui/grid_footer.h"

#include "platform/db/dataset.h"

#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QTableView>
#include <cmath>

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

qint64 GridFooter::textToKopecks(const QByteArray& text) {
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return 0;
    if (t.contains('e') || t.contains('E') || t.contains('n') || t.contains('N'))
        return qRound64(db::Result::parseFloat(t.constData(), int(t.size())) * 100.0);
    int i = 0;
    bool negative = false;
    if (t[0] == '-' || t[0] == '+') {
        negative = t[0] == '-';
        ++i;
    }
    qint64 whole = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        whole = whole * 10 + (t[i] - '0');
    int fraction = 0, digits = 0;
    bool roundUp = false;
    if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) {
            if (digits < 2)
                fraction = fraction * 10 + (t[i] - '0');
            else if (digits == 2)
                roundUp = t[i] >= '5';
        }
    }
    if (digits == 1)
        fraction *= 10;
    const qint64 k = whole * 100 + fraction + (roundUp ? 1 : 0);
    return negative ? -k : k;
}

QString GridFooter::compute(const db::DataSet& dataSet, const GridColumn& column) {
    switch (column.footer) {
    case FooterKind::None:
        return QString();
    case FooterKind::Text:
        return column.footerText;
    case FooterKind::Count:
        return QString::number(dataSet.isOpen() ? dataSet.rowCount() : 0);
    case FooterKind::Sum:
        break;
    }
    const int field = dataSet.isOpen() ? dataSet.fieldIndex(column.field) : -1;
    if (field < 0)
        return QString();
    const int rows = dataSet.rowCount();
    const db::Result& result = dataSet.result();
    if (dataSet.fieldType(field) == db::FieldType::Integer) {
        qint64 sum = 0;
        for (int r = 0; r < rows; ++r)
            sum += std::strtoll(result.rawText(r, field), nullptr, 10);
        return QString::number(sum);
    }
    // The sum is independent of the shown order, so the result rows are read directly.
    qint64 kopecks = 0;
    for (int r = 0; r < rows; ++r)
        kopecks +=
            textToKopecks(QByteArray::fromRawData(result.rawText(r, field), result.rawLength(r, field)));
    return QLocale().toString(double(kopecks) / 100.0, 'f', 2);
}

void GridFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QHeaderView* header = m_view->horizontalHeader();
    const int offset = m_view->viewport()->x() - x();
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    for (int c = 0; c < m_texts.size() && c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const QRect cell(offset + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(cell.right(), 0, cell.right(), height());
        if (m_texts[c].isEmpty())
            continue;
        p.setPen(palette().color(QPalette::ButtonText));
        const Qt::Alignment a = m_alignments.value(c, Qt::AlignLeft) | Qt::AlignVCenter;
        p.drawText(cell.adjusted(3, 1, -3, 0), int(a), m_texts[c]);
    }
}

} // namespace ui
