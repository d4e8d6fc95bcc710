// The in-memory sort of a data set: fields with directions, written "street ASC, n_dom DESC".
#pragma once

#include <QString>
#include <QVector>

namespace db {

class SortOrder {
public:
    struct Key {
        QString field;
        bool descending = false;
        bool operator==(const Key&) const = default;
    };

    SortOrder() = default;
    // One field, ascending or descending.
    static SortOrder by(const QString& field, bool descending = false);
    // Reads a sort text: keys separated by commas, each a field name and "ASC" or "DESC" (any
    // case; a key without a direction is ascending); empty parts are skipped.
    static SortOrder parse(const QString& text);

    const QVector<Key>& keys() const { return m_keys; }
    bool isEmpty() const { return m_keys.isEmpty(); }
    // The first key; an empty field when there is none.
    Key first() const { return m_keys.value(0); }
    // "street ASC, n_dom DESC"; empty for no keys.
    QString text() const;

    // A click on a column title: the field descending when this order begins with that very
    // field ascending ("n_kvartiri_liter ASC" does not count for "n_kvartiri"), otherwise the
    // field ascending.
    SortOrder toggled(const QString& field) const;

    bool operator==(const SortOrder&) const = default;

private:
    QVector<Key> m_keys;
};

} // namespace db
