// Which rows of a result hold a value, as a data set's search and key lookups compare them.
#pragma once

#include "platform/db/result.h"

#include <QByteArray>
#include <QVariant>

namespace db {

// Compares one field of the rows with a value the way DataSet::locate() does (NULL only with an
// invalid value, numbers as numbers, amounts to the kopeck, texts as they are). Where the
// server's text gives the same answer (a text or a whole number against a text, a whole number
// against a whole number) it is compared as it is, with nothing converted per row: looking up a
// key among the 100 000 rows of a register takes a few milliseconds instead of a conversion of
// each value. Reads nothing but the rows, so any thread may use it over a copy of them.
class RowMatch {
public:
    RowMatch(const Result& rows, int field, const QVariant& value);
    bool matches(int row) const;
    // The first shown row from `from` on (order: shown row -> row of the result) that matches,
    // -1 when none.
    int firstIn(const QVector<int>& order, int from) const;

private:
    enum class Way { Null, Text, Integer, Values };
    const Result& m_rows;
    int m_field;
    QVariant m_value;
    Way m_way = Way::Values;
    QByteArray m_text;
    qint64 m_integer = 0;
};

// Whether two values are the same for a search (see RowMatch).
bool sameValue(const QVariant& a, const QVariant& b);

} // namespace db
