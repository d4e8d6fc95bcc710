// Cell painter of a DbGrid: draws check marks centred in their cell.
#pragma once

#include <QStyledItemDelegate>

namespace ui {

// A cell with a check state and centred alignment gets its check mark in the middle of the cell
// (the standard painter puts it at the left edge); other cells are painted as usual.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace ui
