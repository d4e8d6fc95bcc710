// A template text: literal parts and bracketed expressions, e.g. "Лицевой счет:
// [frxDBDataset1."id_abonenta"]".
#pragma once

#include "platform/report/expression.h"

#include <QString>
#include <QVector>
#include <optional>

namespace report {

// "[[" writes a literal '['. Brackets inside quotes of an expression do not end it.
class TextTemplate {
public:
    static std::optional<TextTemplate> parse(const QString& text, QString* error);
    QString evaluate(const EvalContext& context, const ValueFormat& fallback = {}) const;
    bool isEmpty() const { return m_parts.isEmpty(); }

private:
    struct Part {
        QString literal;
        std::optional<Expression> expression;
    };
    QVector<Part> m_parts;
};

} // namespace report
