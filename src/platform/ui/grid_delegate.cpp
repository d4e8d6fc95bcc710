// Centred check marks in grid cells.
#include "platform/ui/grid_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace ui {

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const QVariant check = index.data(Qt::CheckStateRole);
    const QVariant align = index.data(Qt::TextAlignmentRole);
    // Only a cell with a check state and a horizontally centred alignment is painted here; any
    // other cell, including one lacking either role, gets the standard painter.
    if (!check.isValid() || !align.isValid() || !(Qt::Alignment(align.toInt()) & Qt::AlignHCenter)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    // Background and selection without the indicator.
    QStyleOptionViewItem background = opt;
    // Without the indicator flag and text, CE_ItemViewItem draws only the background and
    // selection, so the style's left-edge check mark is not drawn as well.
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    background.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    QStyleOptionViewItem indicator = opt;
    const QRect standard = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    QRect r(QPoint(0, 0), standard.size());
    // The style's indicator size, centred on the cell: a 16x16 mark in a 100x20 cell at the origin
    // gets its top-left at (42,2).
    r.moveCenter(opt.rect.center());
    indicator.rect = r;
    indicator.state &= ~QStyle::State_HasFocus;
    // A partially checked state draws as Off.
    indicator.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &indicator, painter, widget);
}

} // namespace ui
