// Parsing and evaluation of template expressions.
#include "platform/report/expression.h"

#include "platform/report/report_data.h"

#include <QDate>

namespace report {

// A recursive-descent parser that moves a single position through the text: parsePrimary reads one
// operand (a literal, a field, a variable or a call) and recurses for call arguments, then
// parseExpression takes the optional '#' format tail and rejects anything left over.
// Expression::parse fills the root Node and the format through it, and evaluate later walks the
// Node tree, resolving fields, variables and functions through the ReportData in the EvalContext,
// or yielding an invalid QVariant when the context has no data.
class Expression::Parser {
public:
    explicit Parser(const QString& text) : s(text) {}

    bool parseExpression(Node& node, ValueFormat& format, QString* error) {
        if (!parsePrimary(node, error))
            return false;
        skipBlanks();
        if (pos < s.size() && s[pos] == QLatin1Char('#')) {
            // The pattern is all of the remaining text, blanks included, so the position then
            // jumps to the end; a pattern that parses empty is an error.
            format = ValueFormat::parse(s.mid(pos + 1));
            if (format.isEmpty())
                return fail(error, QStringLiteral("пустой формат"));
            pos = int(s.size());
        }
        skipBlanks();
        if (pos < s.size())
            return fail(error, QStringLiteral("лишний текст \"%1\"").arg(s.mid(pos)));
        return true;
    }

private:
    static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
    void skipBlanks() {
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
    }
    bool fail(QString* error, const QString& message) {
        if (error)
            *error = message;
        return false;
    }
    bool parseQuoted(QChar quote, QString& out, QString* error) {
        ++pos; // opening quote
        while (pos < s.size()) {
            if (s[pos] == quote) {
                // Only single quotes double up: 'it''s' reads as it's, while inside double quotes
                // the next " always closes the text.
                if (quote == QLatin1Char('\'') && pos + 1 < s.size() && s[pos + 1] == quote) {
                    out += quote;
                    pos += 2;
                    continue;
                }
                ++pos;
                return true;
            }
            out += s[pos++];
        }
        return fail(error, QStringLiteral("незакрытая кавычка"));
    }

    bool parsePrimary(Node& node, QString* error) {
        skipBlanks();
        if (pos >= s.size())
            return fail(error, QStringLiteral("пустое выражение"));
        const QChar c = s[pos];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            if (!parseQuoted(c, text, error))
                return false;
            node.kind = Node::Kind::Literal;
            node.literal = text;
            return true;
        }
        if (c.isDigit() || c == QLatin1Char('-')) {
            const int start = pos++;
            while (pos < s.size() && (s[pos].isDigit() || s[pos] == QLatin1Char('.')))
                ++pos;
            bool ok = false;
            const QString digits = s.mid(start, pos - start);
            const double d = digits.toDouble(&ok);
            if (!ok)
                return fail(error, QStringLiteral("неверное число \"%1\"").arg(digits));
            node.kind = Node::Kind::Literal;
            // A dot makes a double, so 12.0 gives the double 12 while 12 gives the qint64 12.
            node.literal = digits.contains(QLatin1Char('.')) ? QVariant(d) : QVariant(digits.toLongLong());
            return true;
        }
        if (!isNameChar(c))
            return fail(error, QStringLiteral("неожиданный символ '%1'").arg(c));
        const int start = pos;
        while (pos < s.size() && isNameChar(s[pos]))
            ++pos;
        // A '#' right after a name stays in it, so Page# is one name; written as x#0,00 the format
        // is swallowed and "0,00" becomes extra text, while x #0,00 reads as a name and a format.
        if (pos < s.size() && s[pos] == QLatin1Char('#'))
            ++pos; // Page#, TotalPages#
        node.name = s.mid(start, pos - start);
        skipBlanks();
        // Blanks are allowed around the dot, as in frxDBDataset1 . "fio".
        if (pos < s.size() && s[pos] == QLatin1Char('.')) {
            ++pos;
            skipBlanks();
            if (pos >= s.size() || s[pos] != QLatin1Char('"'))
                return fail(error,
                            QStringLiteral("после \"%1.\" ожидается имя поля в кавычках").arg(node.name));
            QString field;
            if (!parseQuoted(QLatin1Char('"'), field, error))
                return false;
            node.kind = Node::Kind::Field;
            // The name before the dot becomes the data set, and the quoted text becomes the field.
            node.dataSet = node.name;
            node.name = field;
            return true;
        }
        if (pos < s.size() && s[pos] == QLatin1Char('(')) {
            ++pos;
            node.kind = Node::Kind::Function;
            skipBlanks();
            if (pos < s.size() && s[pos] == QLatin1Char(')')) {
                ++pos;
                return true;
            }
            // Each argument is a primary, so calls may nest but an argument cannot carry its own
            // '#' format.
            for (;;) {
                Node arg;
                if (!parsePrimary(arg, error))
                    return false;
                node.args.append(arg);
                skipBlanks();
                if (pos < s.size() && s[pos] == QLatin1Char(',')) {
                    ++pos;
                    continue;
                }
                if (pos < s.size() && s[pos] == QLatin1Char(')')) {
                    ++pos;
                    return true;
                }
                return fail(error, QStringLiteral("в вызове %1 ожидается ',' или ')'").arg(node.name));
            }
        }
        node.kind = Node::Kind::Variable;
        return true;
    }

    // Only a reference is kept, so the text must outlive the parser, as it does within
    // Expression::parse.
    const QString& s;
    int pos = 0;
};

std::optional<Expression> Expression::parse(const QString& text, QString* error) {
    Expression e;
    Parser parser(text);
    // On failure the partly filled Expression is discarded and only the error is left.
    if (!parser.parseExpression(e.m_root, e.m_format, error))
        return std::nullopt;
    return e;
}

Expression Expression::literal(const QVariant& value) {
    Expression e;
    e.m_root.kind = Node::Kind::Literal;
    e.m_root.literal = value;
    return e;
}

QVariant Expression::evaluate(const EvalContext& context) const {
    return evaluate(m_root, context);
}

QString Expression::evaluateText(const EvalContext& context, const ValueFormat& fallback) const {
    const QVariant v = evaluate(context);
    // The expression's own format wins; `fallback` applies only when it has none.
    return m_format.isEmpty() ? fallback.apply(v) : m_format.apply(v);
}

QVariant Expression::evaluate(const Node& node, const EvalContext& context) {
    switch (node.kind) {
    case Node::Kind::Literal:
        return node.literal;
    case Node::Kind::Field:
        return context.data ? context.data->fieldValue(context, node.dataSet, node.name) : QVariant();
    case Node::Kind::Variable:
        // The built-in names match case-insensitively before the data is asked, so the data cannot
        // redefine Page#, TotalPages# or Date; Date is the current date at evaluation time.
        if (node.name.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0)
            return qint64(context.page);
        if (node.name.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0)
            return qint64(context.pageCount);
        if (node.name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
            return QDate::currentDate();
        return context.data ? context.data->variableValue(context, node.name) : QVariant();
    case Node::Kind::Function: {
        QVariantList args;
        args.reserve(node.args.size());
        // Arguments are evaluated left to right before the call, and the function receives only
        // their values.
        for (const Node& a : node.args)
            args.append(evaluate(a, context));
        return context.data ? context.data->callFunction(node.name, args) : QVariant();
    }
    }
    return QVariant();
}

} // namespace report
