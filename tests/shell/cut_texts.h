// What a window cuts of the texts it shows: labels, fields, list boxes and grid cells wider than
// their room.
#pragma once

#include "platform/ui/db_grid.h"
#include "platform/ui/grid_header.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QWidget>
#include <algorithm>

// What the grid's shown columns need to show their titles and their values (of the first rows)
// whole.
inline qint64 wholeGridWidth(ui::DbGrid* grid) {
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    const QFontMetrics fm = grid->fontMetrics();
    const QVector<ui::GridColumn> columns = grid->columns();
    const auto* titles = qobject_cast<const ui::GridHeader*>(grid->horizontalHeader());
    qint64 wholeWidth = 0;
    for (int c = 0; c < columns.size(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        int needed =
            std::max(titles ? titles->fittingWidth(c) : 0, grid->horizontalHeader()->minimumSectionSize());
        for (int r = 0; r < std::min(grid->model()->rowCount(), 300) && !columns[c].checkMark; ++r) {
            const QModelIndex index = grid->model()->index(r, c);
            auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForIndex(index));
            needed =
                std::max(needed, fm.horizontalAdvance(delegate->displayText(index.data(), grid->locale())) +
                                     margin + 1);
        }
        wholeWidth += needed;
    }
    return wholeWidth;
}

// What the window cuts of its texts as it stands: every shown label, field, list box and grid
// cell (the first rows of each grid, its footer too) whose text is wider than the room it has.
// The grid columns named in freeText hold sentences a person typed and may be cut, but only in a
// grid without room to spare: one whose columns could not all show their values whole in its
// width, nor in the width its window could take on its screen. Empty when nothing is cut.
inline QStringList cutTexts(QWidget* window, const QStringList& freeText) {
    QStringList cut;
    auto note = [&cut](QWidget* w, const QString& text, int needed, int room) {
        if (needed > room)
            cut << QStringLiteral("%1 \"%2\" needs %3, has %4")
                       .arg(w->objectName(), text)
                       .arg(needed)
                       .arg(room);
    };
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(window) || l->wordWrap() || l->text().isEmpty() || l->window() != window)
            continue;
        const QString text = QString(l->text()).remove(QLatin1Char('&'));
        note(l, text, l->fontMetrics().horizontalAdvance(text), l->contentsRect().width() - 2 * l->margin());
    }
    for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
        if (!e->isVisibleTo(window) || e->text().isEmpty() || e->window() != window)
            continue;
        QStyleOptionFrame option;
        option.initFrom(e);
        option.lineWidth =
            e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
        const QRect r = e->style()
                            ->subElementRect(QStyle::SE_LineEditContents, &option, e)
                            .marginsRemoved(e->textMargins());
        const QString shown = e->displayText();
        note(e, shown, e->fontMetrics().horizontalAdvance(shown), r.width() - 4); // QLineEdit's own margins
    }
    for (QComboBox* b : window->findChildren<QComboBox*>()) {
        if (!b->isVisibleTo(window) || b->isEditable() || b->currentText().isEmpty())
            continue;
        QStyleOptionComboBox option;
        option.initFrom(b);
        const QRect r =
            b->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, b);
        note(b, b->currentText(), b->fontMetrics().horizontalAdvance(b->currentText()), r.width());
    }
    for (ui::DbGrid* grid : window->findChildren<ui::DbGrid*>()) {
        if (!grid->isVisibleTo(window))
            continue;
        const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        const QFontMetrics fm = grid->fontMetrics();
        const QVector<ui::GridColumn> columns = grid->columns();
        auto shownText = [&](int r, int c) {
            const QModelIndex index = grid->model()->index(r, c);
            auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForIndex(index));
            return delegate->displayText(index.data(), grid->locale());
        };
        const int rows = std::min(grid->model()->rowCount(), 300);
        const qint64 wholeWidth = wholeGridWidth(grid);
        // Room to spare: the grid holds every value whole, or its window could grow by what is
        // missing within its screen.
        const qint64 missing = wholeWidth - grid->viewport()->width();
        const bool roomToSpare =
            missing <= 0 || (window->screen() && window->frameGeometry().width() + missing <=
                                                     window->screen()->availableGeometry().width());
        for (int c = 0; c < columns.size(); ++c) {
            if (grid->isColumnHidden(c) || columns[c].checkMark ||
                (freeText.contains(columns[c].field) && !roomToSpare))
                continue;
            const QString where = grid->objectName() + '.' + columns[c].field;
            auto check = [&](const QString& text) {
                const int needed = fm.horizontalAdvance(text) + margin;
                if (needed > grid->columnWidth(c))
                    cut << QStringLiteral("%1 \"%2\" needs %3, has %4")
                               .arg(where, text)
                               .arg(needed)
                               .arg(grid->columnWidth(c));
            };
            for (int r = 0; r < rows; ++r)
                check(shownText(r, c));
            if (!grid->footerText(columns[c].field).isEmpty())
                check(grid->footerText(columns[c].field));
        }
    }
    return cut;
}
