// Taking over a register that another set-up made: survey, plan, convert in one transaction.
#pragma once

#include "setup/adoption_catalog.h"
#include "setup/adoption_plan.h"

#include <functional>
#include <memory>

namespace db {
class Session;
}

namespace setup {

// The statements of a payment archive (table and view), which the payment register owns.
struct ArchiveStatements {
    std::function<QString(const QString& suffix)> createTable;
    std::function<QString(const QString& suffix)> createView;
    QString list; // enters an archive in spisarh, its suffix bound as :imy
};

// A register made by another set-up (the register's tables without this program's record of its
// steps, in korvel, public or a schema of its own) is taken over in one transaction. Its rows are
// data: they are read, converted (money to the kopeck, plain passwords hashed) and written by this
// program's statements into a register the installer makes in korvel; nothing of the other
// set-up's functions, views, triggers or defaults is run or carried over. Its archives, listed in
// spisarh or not, are found by their shape. The other set-up's schema and everything depending on
// it stay as they were (a register in korvel is renamed aside for it). The converted rows must
// keep this program's keys and checks: what breaks them stops the adoption before anything is
// copied, with the rows concerned. survey() does all of it but the copying and undoes it; nothing
// is ever changed unless the whole adoption commits.
class RegisterAdoption {
public:
    RegisterAdoption(db::Session& session, ArchiveStatements archives);
    ~RegisterAdoption();

    // Empty amounts (NULL in a money column, a tariff's value or a benefit's percent) are taken
    // as 0 and said so in the plan; without it they stop the adoption, listed.
    void setNullMoneyAsZero(bool zero) { m_nullMoneyAsZero = zero; }
    // The register's rows are text, as a file gives them (columns of type text): each value is
    // read as its column's kind, and one that is none is listed.
    void setRowsAsText(bool text) { m_rowsAsText = text; }
    // The schema of the register to take over, where the database has several.
    void setSchema(const QString& schema) { m_schema = schema; }
    // Told after each step of adopt() ("перенесена таблица abonenti: 300 строк").
    void setStepListener(std::function<void(const QString&)> listener) { m_step = std::move(listener); }

    // What adopt() would do; changes nothing. Throws db::Error.
    AdoptionPlan survey();
    // Takes the register over. Throws AdoptionRefused when it is not adoptable (the plan's
    // problems, or other sessions still at work on the register once the session's lock time-out
    // has passed; nothing changed) and db::Error when the server refuses (nothing changed).
    AdoptionPlan adopt();

    // A register in korvel is renamed to this, followed by the server's date and time.
    static const QString kAsidePrefix;

private:
    struct Table {
        QString name;
        bool archive = false;
        bool present = false;    // in the other set-up's register
        QString key;             // a row's key as text, over the alias x; empty without one
        bool convertible = true; // every value can be converted: checks on the converted rows run
        QStringList targets, sources;
        QStringList extraColumns; // added to ours: "name type [not null] [default ...]"
        QStringList extraKeys;    // their unique keys on those: "unique (name, ...)"
        QList<CatalogColumn> theirs;
        qint64 rows = 0;
    };
    struct Sequence {
        QString name;
        qint64 value = 0;
        bool called = false;
    };
    AdoptionPlan run(bool apply);
    // Waits, up to the session's lock time-out, until no other session writes the register's
    // tables, then holds them; says who is at work when the time is out.
    void holdRegister(const QString& schema, AdoptionPlan& plan);
    QString rawLabel(const Table& t) const;
    QString convertedLabel(const Table& t) const;
    QString convertedRows(const Table& t) const;
    void findArchives(AdoptionPlan& plan);
    void compareTable(Table& t, AdoptionPlan& plan);
    void checkRules(const Table& t, AdoptionPlan& plan);
    // Lists the amounts that are not exact to the kopeck; false where some are no number at all.
    bool checkMoney(Table& t, const CatalogColumn& ours, const CatalogColumn& theirs, AdoptionPlan& plan);
    void checkPasswords(AdoptionPlan& plan);
    void addRowsProblem(AdoptionPlan& plan, const QString& from, const QString& label, const QString& what,
                        const QString& remedy, bool mayFail = false);
    void copyTable(const Table& t);
    // The last write of the adoption, where the rows are all in: the archives the other set-up
    // did not list are entered in spisarh.
    void finishRegister();
    void step(const QString& text) const;

    db::Session& m_session;
    ArchiveStatements m_archives;
    std::unique_ptr<AdoptionCatalog> m_catalog;
    std::function<void(const QString&)> m_step;
    QList<Table> m_tables;
    QStringList m_archiveSuffixes;
    QStringList m_unlistedArchives;
    QString m_schema;
    QString m_source; // where the other set-up's tables are read from during the run
    QList<Sequence> m_sequences;
    bool m_nullMoneyAsZero = false;
    bool m_rowsAsText = false;
};

} // namespace setup
