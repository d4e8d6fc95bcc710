// Small controls that many windows make the same way.
#pragma once

#include "platform/ui/db_grid.h"

#include <QLabel>
#include <QPushButton>

namespace ui {

// A named push button with its hint; never the window's automatic default (the window names its
// default button itself).
inline QPushButton* pushButton(QWidget* parent, const QString& name, const QString& caption,
                               const QString& hint = QString()) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// A named label.
inline QLabel* namedLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// A named grid over the data set with the given columns, shared out over its width (the city,
// street and entrance lists beside a window's main grid).
inline DbGrid* listGrid(QWidget* parent, const QString& name, db::DataSet* data,
                        const QVector<GridColumn>& columns) {
    auto* grid = new DbGrid(parent);
    grid->setObjectName(name);
    grid->setColumns(columns);
    grid->setDataSet(data);
    grid->setFitToWidth(true);
    return grid;
}

} // namespace ui
