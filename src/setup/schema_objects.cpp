/*
 * Builds, once, a catalog of the korvel functions, views and triggers this program ships, read
 * from the built-in dump current.sql and from every numbered step script. Dump sections give
 * names, the functions marked SECURITY DEFINER and whitespace-normalized definitions keyed by
 * "TYPE|header". Steps only add lowercased names from their create statements. Archive tables and
 * views are recognised by the shape of their names alone.
 */
#include "setup/schema_objects.h"

#include "setup/schema_installer.h"

#include <QFile>
#include <QRegularExpression>

namespace setup {

namespace {

QString readResource(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read built-in file " + path.toStdString());
    return QString::fromUtf8(f.readAll());
}

// "-- Name: charge(s korvel.d_abonenta, ...); Type: FUNCTION; Schema: korvel; Owner: -"
const QRegularExpression
    kHeader(QStringLiteral("^-- Name: (.*); Type: ([A-Z ]+); Schema: ([^;]+); Owner: .*$"),
            QRegularExpression::MultilineOption);

// What the steps create, in any of their forms ("create or replace function korvel.x(",
// "create trigger x before ...", "create view korvel.x as").
const QRegularExpression kCreated(
    QStringLiteral(
        "\\bcreate\\s+(?:or\\s+replace\\s+)?(function|view|trigger)\\s+(?:korvel\\.)?([a-z_][a-z0-9_]*)"),
    QRegularExpression::CaseInsensitiveOption);

} // namespace

// A function-local static, so the resources are read at the first call only and initialization is
// thread-safe.
const SchemaObjects& SchemaObjects::shipped() {
    static const SchemaObjects objects;
    return objects;
}

SchemaObjects::SchemaObjects() {
    readDump(readResource(QStringLiteral(":/schema_current/current.sql")));
    for (const QString& name : SchemaInstaller::scripts())
        readSteps(readResource(QStringLiteral(":/schema/") + name));
}

void SchemaObjects::readDump(const QString& text) {
    QRegularExpressionMatchIterator it = kHeader.globalMatch(text);
    QList<QRegularExpressionMatch> headers;
    while (it.hasNext())
        headers << it.next();
    // A section runs from the end of its header to the next header of any schema, or to the end of
    // the text.
    for (int i = 0; i < headers.size(); ++i) {
        const QRegularExpressionMatch& h = headers[i];
        const QString name = h.captured(1), type = h.captured(2);
        if (h.captured(3) != QLatin1String("korvel"))
            continue;
        const qsizetype from = h.capturedEnd(0);
        const qsizetype to = i + 1 < headers.size() ? headers[i + 1].capturedStart(0) : text.size();
        // The section's statement: what follows the header's closing "--" line.
        QString body = text.mid(from, to - from);
        // The header match ends before its newline, so part 0 is empty and part 1 is the closing
        // "--"; the statement starts at part 2.
        body = body.section(QLatin1Char('\n'), 2).trimmed();
        // The trailing "--" opens the next section's header block.
        if (body.endsWith(QLatin1String("--")))
            body.chop(2);
        body = body.trimmed();
        if (type == QLatin1String("FUNCTION")) {
            // "charge(s korvel.d_abonenta, ...)" gives "charge"; the definition keeps the full
            // header, so overloads stay apart.
            const QString bare = name.section(QLatin1Char('('), 0, 0);
            m_functions << bare;
            if (body.contains(QLatin1String("SECURITY DEFINER")))
                m_definers << bare;
            m_definitions.insert(type + QLatin1Char('|') + name, normalized(body));
        } else if (type == QLatin1String("VIEW")) {
            m_views << name;
            m_definitions.insert(type + QLatin1Char('|') + name, normalized(body));
        } else if (type == QLatin1String("TRIGGER")) {
            // Keeps what follows the first space of the dump's trigger name.
            m_triggers << name.section(QLatin1Char(' '), 1);
        }
    }
}

void SchemaObjects::readSteps(const QString& text) {
    QRegularExpressionMatchIterator it = kCreated.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Lowercased so that names match however a step writes them.
        const QString kind = m.captured(1).toLower(), name = m.captured(2).toLower();
        if (kind == QLatin1String("function"))
            m_functions << name;
        else if (kind == QLatin1String("view"))
            m_views << name;
        else
            m_triggers << name;
    }
}

// Gives an empty string when nothing was read under that type and header.
QString SchemaObjects::definition(const QString& type, const QString& header) const {
    return m_definitions.value(type + QLatin1Char('|') + header);
}

bool SchemaObjects::isArchiveTable(const QString& name) {
    // "oplata_a1" and "oplata_a1_oplata_id_seq" match; plain "oplata" does not, since the suffix
    // needs 1 to 10 characters.
    static const QRegularExpression pattern(QStringLiteral("^oplata[a-z0-9_]{1,10}(?:_oplata_id_seq)?$"));
    return pattern.match(name).hasMatch();
}

bool SchemaObjects::isArchiveView(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^d_oplata[a-z0-9_]{1,10}$"));
    return pattern.match(name).hasMatch();
}

// Collapses runs of whitespace, so layout alone never makes two definitions differ.
QString SchemaObjects::normalized(const QString& statement) {
    return statement.simplified();
}

} // namespace setup
