// Column titles that wrap onto two lines or elide in the middle.
#include "platform/ui/grid_header.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionHeader>

namespace ui {

namespace {

// The blank to break a title at: the one whose longer line is the shortest. -1: no blank.
int bestBreak(const QString& title, const QFontMetrics& metrics, int* longest) {
    int best = -1;
    for (int i = title.indexOf(QLatin1Char(' ')); i >= 0; i = title.indexOf(QLatin1Char(' '), i + 1)) {
        const QString first = title.left(i).trimmed();
        const QString second = title.mid(i + 1).trimmed();
        if (first.isEmpty() || second.isEmpty())
            continue;
        const int width = qMax(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        if (best < 0 || width < *longest) {
            best = i;
            *longest = width;
        }
    }
    return best;
}

QString elided(const QString& line, const QFontMetrics& metrics, int width) {
    return metrics.horizontalAdvance(line) <= width
               ? line
               : metrics.elidedText(line, Qt::ElideMiddle, qMax(width, 0));
}

} // namespace

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // A wider or narrower section, a moved sort marker or other titles may change the lines.
    connect(this, &QHeaderView::sectionResized, this, &GridHeader::checkLines);
    connect(this, &QHeaderView::sortIndicatorChanged, this, &GridHeader::checkLines);
    connect(this, &QHeaderView::sectionCountChanged, this, &GridHeader::checkLines);
}

void GridHeader::checkLines() {
    const int lines = lineCount();
    if (lines == m_lines)
        return;
    m_lines = lines;
    updateGeometry();
    emit geometriesChanged(); // the view takes the header's new height
}

QStringList GridHeader::fitTitle(const QString& title, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(title) <= width)
        return {title};
    int longest = 0;
    const int at = bestBreak(title, metrics, &longest);
    if (at < 0)
        return {elided(title, metrics, width)};
    return {elided(title.left(at).trimmed(), metrics, width),
            elided(title.mid(at + 1).trimmed(), metrics, width)};
}

int GridHeader::titleWidth(const QString& title, const QFontMetrics& metrics) {
    const int whole = metrics.horizontalAdvance(title);
    int longest = 0;
    return bestBreak(title, metrics, &longest) < 0 ? whole : qMin(whole, longest);
}

QString GridHeader::title(int logical) const {
    return model() ? model()->headerData(logical, orientation(), Qt::DisplayRole).toString() : QString();
}

int GridHeader::overhead(int logical, int height, bool withSortMarker) const {
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = logical;
    option.rect = QRect(0, 0, 1000, height);
    option.sortIndicator = withSortMarker ? QStyleOptionHeader::SortDown : QStyleOptionHeader::None;
    return option.rect.width() - style()->subElementRect(QStyle::SE_HeaderLabel, &option, this).width();
}

int GridHeader::heightFor(int lines) const {
    return QHeaderView::sizeHint().height() + (lines - 1) * fontMetrics().lineSpacing();
}

int GridHeader::textWidth(int logical) const {
    const bool marker = isSortIndicatorShown() && sortIndicatorSection() == logical;
    return sectionSize(logical) - overhead(logical, height(), marker);
}

QStringList GridHeader::shownLines(int logical) const {
    return fitTitle(title(logical), fontMetrics(), textWidth(logical));
}

int GridHeader::fittingWidth(int logical) const {
    // Room for the sort marker whether or not the column is sorted now, so a click on the title
    // does not shorten it.
    return titleWidth(title(logical), fontMetrics()) + overhead(logical, heightFor(kMaxLines), true);
}

int GridHeader::lineCount() const {
    int lines = 1;
    for (int i = 0; i < count() && lines < kMaxLines; ++i)
        if (!isSectionHidden(i))
            lines = qMax(lines, int(shownLines(i).size()));
    return lines;
}

QSize GridHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    size.setHeight(heightFor(lineCount()));
    return size;
}

void GridHeader::reset() {
    QHeaderView::reset();
    checkLines();
}

void GridHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logical) const {
    QHeaderView::initStyleOptionForIndex(option, logical);
    const bool marker = option->sortIndicator != QStyleOptionHeader::None;
    option->text =
        fitTitle(title(logical), fontMetrics(), sectionSize(logical) - overhead(logical, height(), marker))
            .join(QLatin1Char('\n'));
    // The text is already fitted: the style must not shorten it again.
    if (option->version >= QStyleOptionHeaderV2::Version)
        static_cast<QStyleOptionHeaderV2*>(option)->textElideMode = Qt::ElideNone;
}

} // namespace ui
