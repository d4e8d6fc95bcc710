// What the server's catalog says about the tables of a schema, for taking a register over.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace db {
class Session;
}

namespace setup {

// A column as the adoption compares it: by name, and by the kind of value it holds.
struct CatalogColumn {
    enum class Kind { Integer, Float, Numeric, Text, Date, Bool, Other };
    QString name;
    QString type;     // as the server writes it: "character varying(20)"
    QString typeName; // the base name: "varchar", "int4", "float8"
    Kind kind = Kind::Other;
    bool notNull = false;
    QString defaultExpression; // empty without a default
    bool defaultIsSafe = true; // the default calls nothing but the server's own functions
    int maxLength = -1;        // of varchar(n) and char(n); -1 without a limit
    int precision = -1;        // of numeric(p,s); -1 without
    int scale = -1;
    bool foreignType = false; // a type of any schema but the server's own (a domain, an enumeration)
};

// A unique key: its name and the expressions of its columns, as the server writes them.
struct CatalogUniqueKey {
    QString name;
    QStringList expressions;
    bool nullsNotDistinct = false;
};

struct CatalogReference {
    QString column, table, referenced;
};

struct CatalogCheck {
    QString name, condition; // the condition without "CHECK"
};

class AdoptionCatalog {
public:
    explicit AdoptionCatalog(db::Session& session) : m_session(session) {}

    static QString quoted(const QString& identifier);
    static QString relation(const QString& schema, const QString& table);

    // Tables ('r'), views ('v'), sequences ('S') and the like of a schema, by name.
    QList<QPair<QString, QChar>> relations(const QString& schema);
    // Functions of a schema that no extension brings.
    QStringList functions(const QString& schema);
    QStringList triggers(const QString& schema);
    bool hasTable(const QString& schema, const QString& table);
    QList<CatalogColumn> columns(const QString& schema, const QString& table);
    QStringList primaryKey(const QString& schema, const QString& table);
    QList<CatalogUniqueKey> uniqueKeys(const QString& schema, const QString& table);
    QList<CatalogReference> references(const QString& schema, const QString& table);
    QList<CatalogCheck> checks(const QString& schema, const QString& table);
    // The names of a table's keys, constraints and indexes.
    QStringList constraintsAndIndexes(const QString& schema, const QString& table);
    // The sequence that fills a column (owned by it, or named table_column_seq), if any.
    std::optional<QString> sequenceOf(const QString& schema, const QString& table, const QString& column);
    // What outside the schema depends on objects in it, as the server describes each.
    QStringList dependents(const QString& schema);
    // Objects of the schema (and the schema itself) owned by roles that are neither superusers nor
    // the role that asks: what and whose.
    QList<QPair<QString, QString>> ownedByOthers(const QString& schema);
    // The schema pgcrypto is installed in; empty when it is not installed.
    QString pgcryptoSchema();

private:
    db::Session& m_session;
};

} // namespace setup
