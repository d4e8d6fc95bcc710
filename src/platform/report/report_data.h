// What a report reads: named data sets, variables and functions that templates call.
#pragma once

#include "platform/report/data_source.h"
#include "platform/report/expression.h"

#include <QHash>
#include <QVariantList>
#include <functional>
#include <memory>

namespace db {
class Result;
} // namespace db

namespace report {

using ReportFunction = std::function<QVariant(const QVariantList& args)>;

// Names are case-insensitive, as in the templates. A field of the data set that the current
// band runs over comes from the band's row; a field of any other data set from its first row.
class ReportData {
public:
    void setDataSource(const QString& name, std::shared_ptr<const DataSource> source);
    // The rows of an executed statement: a copy of the result, which keeps its rows whatever the
    // result it was copied from (a window's data set) reads later.
    void setDataSet(const QString& name, const db::Result& result);
    const DataSource* dataSource(const QString& name) const;

    // A variable's value is a report expression: "'Ноябрь 2016г. '" is a text, 12 a number,
    // frxDBDataset2."tel" a field. Returns false (and keeps the text as it is) when the
    // expression cannot be read.
    bool setVariable(const QString& name, const QString& expression);
    // A variable holding exactly this value.
    void setVariableValue(const QString& name, const QVariant& value);

    void setFunction(const QString& name, ReportFunction function);

    QVariant fieldValue(const EvalContext& context, const QString& dataSet, const QString& field) const;
    QVariant variableValue(const EvalContext& context, const QString& name) const;
    QVariant callFunction(const QString& name, const QVariantList& args) const;

private:
    struct Source {
        std::shared_ptr<const DataSource> source;
        mutable QHash<QString, int> fieldIndexes;
    };
    // Names are matched whatever their case. The lower-case key of each name as spelled, kept so
    // that a lookup made for every field of every row builds no string.
    const QString& key(const QString& name) const;
    mutable QHash<QString, QString> m_keys;
    QHash<QString, Source> m_sources;
    QHash<QString, std::shared_ptr<Expression>> m_variables;
    QHash<QString, ReportFunction> m_functions;
};

} // namespace report
