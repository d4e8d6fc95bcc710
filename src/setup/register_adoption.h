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
};

// A register made by another set-up (the schema korvel with the register's tables, without
// korvel.schema_version) is taken over in one transaction: the schema is renamed aside, the
// installer makes this program's schema, every row of every table is copied into it (money
// rounded to the kopeck, plain passwords hashed, the archives of spisarh with their views), the
// sequences continue after the highest key, what the register has beyond ours is carried over,
// and the renamed schema is dropped. Data that breaks a rule of this program's schema stops the
// adoption before anything is copied, with the rows concerned. survey() does all of it but the
// copying and undoes it; nothing is ever changed unless the whole adoption commits.
class RegisterAdoption {
public:
    RegisterAdoption(db::Session& session, ArchiveStatements archives);
    ~RegisterAdoption();

    // Empty amounts (NULL in a money column, a tariff's value or a benefit's percent) are taken
    // as 0 and said so in the plan; without it they stop the adoption, listed.
    void setNullMoneyAsZero(bool zero) { m_nullMoneyAsZero = zero; }
    // Told after each step of adopt() ("перенесена таблица abonenti: 300 строк").
    void setStepListener(std::function<void(const QString&)> listener) { m_step = std::move(listener); }

    // What adopt() would do; changes nothing. Throws db::Error.
    AdoptionPlan survey();
    // Takes the register over. Throws AdoptionRefused when it is not adoptable (the plan's
    // problems; nothing changed) and db::Error when the server refuses (nothing changed).
    AdoptionPlan adopt();

    // The schema the other set-up's register is renamed to while it is copied.
    static const QString kPreviousSchema;

private:
    struct Table {
        QString name;
        bool archive = false;
        bool present = false; // in the other set-up's register
        QString label;        // a row's label, over the alias x
        QStringList targets, sources;
        QStringList extraColumns; // added to ours: "name type"
        QList<CatalogColumn> theirs;
        qint64 rows = 0;
    };
    struct Sequence {
        QString name;
        qint64 value = 0;
        bool called = false;
    };
    AdoptionPlan run(bool apply);
    void compareTable(Table& t, AdoptionPlan& plan);
    void checkRules(const Table& t, AdoptionPlan& plan);
    void checkMoney(Table& t, const CatalogColumn& ours, const CatalogColumn& theirs, AdoptionPlan& plan);
    void checkPasswords(AdoptionPlan& plan);
    void addRowsProblem(AdoptionPlan& plan, const QString& from, const QString& label, const QString& what,
                        const QString& remedy, bool mayFail = false);
    void copyTable(const Table& t);
    void step(const QString& text) const;

    db::Session& m_session;
    ArchiveStatements m_archives;
    std::unique_ptr<AdoptionCatalog> m_catalog;
    std::function<void(const QString&)> m_step;
    QList<Table> m_tables;
    QStringList m_archiveSuffixes;
    QStringList m_extraTables;
    QList<Sequence> m_sequences;
    bool m_nullMoneyAsZero = false;
};

} // namespace setup
