// One bracketed expression of a template text: a data set field, a variable, a function call or a literal.
#pragma once

#include "platform/report/value_format.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

namespace report {

class ReportData;

// Where an expression is evaluated: the data, the data set the current band runs over and its
// row, and the page being laid out (for Page# and TotalPages#).
struct EvalContext {
    const ReportData* data = nullptr;
    QString masterName;
    int masterRow = 0;
    int page = 1;
    int pageCount = 1;
    int depth = 0; // variables referring to variables; stops runaway recursion
};

// Grammar (the text between '[' and ']'):
//   expr    := primary [ blanks '#' format ]
//   primary := NAME '.' '"' field '"'      data set field, e.g. frxDBDataset1."fio"
//            | NAME '(' [ primary { ',' primary } ] ')'   function registered with the data
//            | NAME                         variable (also Page#, TotalPages#, Date)
//            | '…' | "…" | number           literal ('' inside '…' is one quote)
// The format is a ValueFormat pattern, e.g. [frxDBDataset1."kopl" #0,00].
class Expression {
public:
    // Parses; on failure returns nothing and sets *error to a short description.
    static std::optional<Expression> parse(const QString& text, QString* error);
    static Expression literal(const QVariant& value);

    QVariant evaluate(const EvalContext& context) const;
    // Evaluates and formats with the expression's own format, else `fallback`.
    QString evaluateText(const EvalContext& context, const ValueFormat& fallback = {}) const;

private:
    struct Node {
        enum class Kind { Field, Variable, Function, Literal } kind = Kind::Literal;
        QString dataSet, name;
        QVariant literal;
        QVector<Node> args;
    };
    class Parser;
    static QVariant evaluate(const Node& node, const EvalContext& context);

    Node m_root;
    ValueFormat m_format;
};

} // namespace report
