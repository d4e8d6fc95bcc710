// Splitting template texts into literal parts and expressions.
#include "platform/report/text_template.h"

namespace report {

// The text is walked once, gathering literal characters until an unescaped '[', then the bracketed
// expression is parsed. Adjacent literals merge into one part, so "a[x]b" gives three parts: "a",
// the expression x, and "b".
std::optional<TextTemplate> TextTemplate::parse(const QString& text, QString* error) {
    TextTemplate t;
    QString literal;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // "[[" becomes one literal '[', while a ']' outside an expression is kept as an ordinary
        // character.
        if (i + 1 < n && text[i + 1] == QLatin1Char('[')) {
            literal += c;
            i += 2;
            continue;
        }
        // Find the closing bracket outside quotes.
        int j = i + 1;
        QChar quote;
        for (; j < n; ++j) {
            const QChar d = text[j];
            // An open quote closes only at the same character, so a ']' inside either kind of
            // quote does not end the expression.
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('"') || d == QLatin1Char('\'')) {
                quote = d;
            } else if (d == QLatin1Char(']')) {
                break;
            }
        }
        // Unbalanced brackets fail the whole template. The message quotes up to 40 characters
        // starting at the '['.
        if (j >= n) {
            if (error)
                *error = QStringLiteral("нет закрывающей скобки ']' после \"%1\"").arg(text.mid(i, 40));
            return std::nullopt;
        }
        QString exprError;
        auto e = Expression::parse(text.mid(i + 1, j - i - 1), &exprError);
        if (!e) {
            if (error)
                *error = QStringLiteral("выражение [%1]: %2").arg(text.mid(i + 1, j - i - 1), exprError);
            return std::nullopt;
        }
        // The pending literal is flushed before the expression so the parts stay in text order.
        if (!literal.isEmpty())
            t.m_parts.append(Part{literal, std::nullopt});
        literal.clear();
        t.m_parts.append(Part{QString(), std::move(e)});
        i = j + 1;
    }
    if (!literal.isEmpty())
        t.m_parts.append(Part{literal, std::nullopt});
    return t;
}

QString TextTemplate::evaluate(const EvalContext& context, const ValueFormat& fallback) const {
    // A text without expressions returns its single literal without building a new string. An
    // empty template gives an empty string.
    if (m_parts.size() == 1 && !m_parts.first().expression)
        return m_parts.first().literal;
    QString out;
    for (const Part& p : m_parts)
        out += p.expression ? p.expression->evaluateText(context, fallback) : p.literal;
    return out;
}

} // namespace report
