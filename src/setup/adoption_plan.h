// What taking over a register made by another set-up finds, converts, adds and refuses.
#pragma once

#include "platform/errors/failure.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace setup {

// A money column kept as floating point or with more decimals than the kopeck, and what rounding
// it to the kopeck does to its values.
struct MoneyConversion {
    QString column;        // "abonenti.summa", "oplata1_2025.summa_platega"
    QString from;          // the column's type in the register: "double precision"
    QString to;            // the type it gets: "numeric(12,2)"
    qint64 values = 0;     // values that are not empty
    qint64 changed = 0;    // values that rounding changed
    QString largestChange; // the largest change in roubles, as the server writes it ("0.00001")
};

// Data that breaks a rule the register must keep: what, the rows concerned and what to do.
struct AdoptionProblem {
    QString what;
    QStringList rows; // the first rows concerned, each as "key=value (column=value)"
    qint64 count = 0; // all rows concerned (0 where the problem is not one of rows)
    QString remedy;
};

struct AdoptionPlan {
    enum class State {
        NoRegister, // nothing to take over
        Ours,       // already this program's register
        Foreign,    // made by another set-up: the plan below applies
    };
    State state = State::NoRegister;
    QString database;
    QStringList schemas; // the schemas that hold another set-up's register
    QString schema;      // the one taken over (empty while that is not known)
    QString keptIn;      // where its tables stay, untouched, afterwards
    QStringList found;   // tables found, with their columns and rows
    QStringList added;   // columns, tables, keys, sequences, views, functions and triggers added
    QList<MoneyConversion> money;
    QStringList passwords;  // which passwords are hashed and which are kept
    QStringList archives;   // archives of spisarh found and missing
    QStringList zeroed;     // amounts that were empty and are taken as 0 (--null-money-as-zero)
    QStringList kept;       // what the register has beyond ours and is carried over
    QStringList leftOut;    // what stays in keptIn only: unknown tables, views, functions, scratch rows
    QStringList owners;     // objects of the register that a role other than the administrator owns
    QStringList dependents; // what outside the register depends on it (kept as it is)
    QList<AdoptionProblem> problems;

    bool adoptable() const { return state == State::Foreign && problems.isEmpty(); }
    // The plan as the command prints it, in Russian.
    QString text() const;
};

// The register was not taken over: message() is the plan with its problems.
class AdoptionRefused : public errors::Failure {
public:
    explicit AdoptionRefused(const AdoptionPlan& plan) : errors::Failure(plan.text()), m_plan(plan) {}
    const AdoptionPlan& plan() const { return m_plan; }

private:
    AdoptionPlan m_plan;
};

} // namespace setup
