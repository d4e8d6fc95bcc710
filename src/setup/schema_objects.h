// What the schema steps of this program make, by kind and name, for telling a backup's objects
// from anything else.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace setup {

// Built from the steps compiled into the program and from the schema they make today (its
// dump, compiled in beside them). A name is known when the schema has it today or a step ever
// created it, so a backup of an older register is known too.
class SchemaObjects {
public:
    // The program's own, read once.
    static const SchemaObjects& shipped();

    // Whether a function, view or trigger of the schema korvel is one a step makes (functions by
    // name, without their arguments).
    bool isFunction(const QString& name) const { return m_functions.contains(name); }
    bool isView(const QString& name) const { return m_views.contains(name); }
    bool isTrigger(const QString& name) const { return m_triggers.contains(name); }
    // Whether the function runs as its owner.
    bool isDefiner(const QString& name) const { return m_definers.contains(name); }
    // The statement that makes a function or view today, as pg_dump writes it, keyed by its
    // "Name: ...; Type: ..." header text ("charge(...)" for a function); empty when none.
    QString definition(const QString& type, const QString& header) const;

    // The names of the month's payment archives: oplata11_2016, d_oplata11_2016, the archive's
    // sequence and its primary key. The names another set-up's archives were adopted under
    // (letters, digits and _) count as well.
    static bool isArchiveTable(const QString& name);
    static bool isArchiveView(const QString& name);

    // A statement's text with runs of blanks and line breaks made one blank, for comparison.
    static QString normalized(const QString& statement);

private:
    SchemaObjects();
    void readDump(const QString& text);
    void readSteps(const QString& text);

    QSet<QString> m_functions, m_views, m_triggers, m_definers;
    QHash<QString, QString> m_definitions;
};

} // namespace setup
