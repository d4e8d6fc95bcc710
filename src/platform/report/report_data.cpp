// Named data sets, variables and functions of a report.
#include "platform/report/report_data.h"

#include "platform/db/stored_building.h"
#include "platform/report/result_data_source.h"

namespace report {

// Names are matched case-insensitively through their lower-case form, which is remembered per
// spelling. "frxDBDataset1" and "FRXDBDATASET1" reach the same data set.
const QString& ReportData::key(const QString& name) const {
    if (const auto it = m_keys.constFind(name); it != m_keys.constEnd())
        return *it;
    return *m_keys.insert(name, name.toLower());
}

void ReportData::setDataSource(const QString& name, std::shared_ptr<const DataSource> source) {
    // Replacing a source also replaces its cached field indexes, which belonged to the old one.
    m_sources.insert(key(name), Source{std::move(source), {}});
}

void ReportData::setDataSet(const QString& name, const db::Result& result) {
    setDataSource(name, std::make_shared<ResultDataSource>(result));
}

const DataSource* ReportData::dataSource(const QString& name) const {
    auto it = m_sources.constFind(key(name));
    return it == m_sources.constEnd() ? nullptr : it->source.get();
}

// An expression that does not parse is still stored, as literal text, so the template prints it as
// given. The false return tells the caller it did not parse.
bool ReportData::setVariable(const QString& name, const QString& expression) {
    QString error;
    auto parsed = Expression::parse(expression, &error);
    m_variables.insert(key(name),
                       std::make_shared<Expression>(parsed ? *parsed : Expression::literal(expression)));
    return parsed.has_value();
}

void ReportData::setVariableValue(const QString& name, const QVariant& value) {
    m_variables.insert(key(name), std::make_shared<Expression>(Expression::literal(value)));
}

void ReportData::setFunction(const QString& name, ReportFunction function) {
    m_functions.insert(key(name), std::move(function));
}

// Field indexes are cached per source, including the negative result for a missing field, so each
// field name is looked up in the source once.
QVariant ReportData::fieldValue(const EvalContext& context, const QString& dataSet,
                                const QString& field) const {
    auto it = m_sources.constFind(key(dataSet));
    if (it == m_sources.constEnd() || !it->source)
        return QVariant();
    const QString& fieldKey = key(field);
    auto cached = it->fieldIndexes.constFind(fieldKey);
    const int index = cached != it->fieldIndexes.constEnd()
                          ? *cached
                          : *it->fieldIndexes.insert(fieldKey, it->source->fieldIndex(field));
    if (index < 0)
        return QVariant();
    // Only the data set currently driving the band is read at its current row. Any other data set
    // is read at its first row.
    const int row = dataSet.compare(context.masterName, Qt::CaseInsensitive) == 0 ? context.masterRow : 0;
    return it->source->value(row, index);
}

QVariant ReportData::variableValue(const EvalContext& context, const QString& name) const {
    auto it = m_variables.constFind(key(name));
    // Each nested variable lookup raises the depth. A variable defined through itself ends in a
    // null value after a few levels instead of recursing without end.
    if (it == m_variables.constEnd() || context.depth > 8)
        return QVariant();
    EvalContext inner = context;
    ++inner.depth;
    return (*it)->evaluate(inner);
}

QVariant ReportData::callFunction(const QString& name, const QVariantList& args) const {
    auto it = m_functions.constFind(key(name));
    // A function the report registered wins over the built-in one of the same name.
    if (it != m_functions.constEnd())
        return (*it)(args);
    // The functions every template has, unless the report gives its own of the name:
    // [Building(frxDBDataset1."korpus", ', корп. ')] prints the label and the building, or
    // nothing for an entrance without one.
    if (key(name) == QLatin1String("building"))
        return db::buildingText(args.value(0), args.value(1).toString());
    return QVariant();
}

} // namespace report
