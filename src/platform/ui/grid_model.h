// The table model of a DbGrid: a DataSetModel that adds the columns' colours, alignment and check marks.
#pragma once

#include "platform/db/dataset_model.h"
#include "platform/ui/grid_column.h"

#include <QVector>

namespace ui {

class GridModel : public db::DataSetModel {
    Q_OBJECT
public:
    GridModel(db::DataSet* dataSet, QObject* parent = nullptr);

    void setColumns(const QVector<GridColumn>& columns);
    const QVector<GridColumn>& columns() const { return m_columns; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVector<GridColumn> m_columns;
};

} // namespace ui
