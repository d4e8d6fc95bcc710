/*
 * Screens a pg_dump archive before a restore, from the two texts pg_restore gives of it.
 * readList() takes the "--list" table of contents: it counts entries by kind and checks each
 * entry's kind, schema and name. readScript() cuts the script into sections at pg_restore's "--
 * Name:" headers, counts them by type, reads the schema version from the schema_version COPY rows,
 * and refuses any command outside a section. refusals() needs both reads. It collects the roles
 * the backup grants the korvel schema to, checks every section's statements, and compares the two
 * counts. Refusals are kept as distinct texts.
 */
#include "backup/core/dump_screening.h"

#include "setup/schema_installer.h"
#include "setup/schema_objects.h"

#include <QRegularExpression>

namespace backup {

namespace {

using setup::SchemaObjects;

// refuse() keeps at most this many distinct texts; any beyond it are dropped without a word.
constexpr int kMaxRefusals = 30;

// Entry kinds of the table of contents, the longer first where one begins another.
const QStringList kKinds = {QStringLiteral("SEQUENCE OWNED BY"),
                            QStringLiteral("SEQUENCE SET"),
                            QStringLiteral("SEQUENCE"),
                            QStringLiteral("TABLE DATA"),
                            QStringLiteral("TABLE"),
                            QStringLiteral("FK CONSTRAINT"),
                            QStringLiteral("CHECK CONSTRAINT"),
                            QStringLiteral("CONSTRAINT"),
                            QStringLiteral("DEFAULT ACL"),
                            QStringLiteral("DEFAULT"),
                            QStringLiteral("ACL"),
                            QStringLiteral("VIEW"),
                            QStringLiteral("FUNCTION"),
                            QStringLiteral("INDEX"),
                            QStringLiteral("TRIGGER"),
                            QStringLiteral("SCHEMA"),
                            QStringLiteral("EXTENSION"),
                            QStringLiteral("COMMENT"),
                            QStringLiteral("ENCODING"),
                            QStringLiteral("STDSTRINGS"),
                            QStringLiteral("SEARCHPATH"),
                            QStringLiteral("DATABASE PROPERTIES"),
                            QStringLiteral("DATABASE")};

// Kinds pg_restore writes without a section of their own, or not at all without --create.
const QSet<QString> kUnwritten = {QStringLiteral("ENCODING"), QStringLiteral("STDSTRINGS"),
                                  QStringLiteral("SEARCHPATH"), QStringLiteral("DATABASE"),
                                  QStringLiteral("DATABASE PROPERTIES")};

// Kinds that hold or shape the register's data.
const QSet<QString> kDataKinds = {
    QStringLiteral("TABLE"),        QStringLiteral("TABLE DATA"),        QStringLiteral("SEQUENCE"),
    QStringLiteral("SEQUENCE SET"), QStringLiteral("SEQUENCE OWNED BY"), QStringLiteral("INDEX"),
    QStringLiteral("CONSTRAINT"),   QStringLiteral("FK CONSTRAINT"),     QStringLiteral("CHECK CONSTRAINT"),
    QStringLiteral("DEFAULT")};

// A table-of-contents line is "<dump id>; <catalog oid> <object oid> <kind schema name owner>";
// only the part after the three numbers is captured.
const QRegularExpression kEntry(QStringLiteral("^\\d+; \\d+ \\d+ (.*)$"));
// Matches the comment pg_restore writes before each entry ("Data for Name" before table data);
// captures name, type and schema, and the owner is ignored.
const QRegularExpression
    kHeader(QStringLiteral("^-- (?:Data for )?Name: (.*); Type: ([A-Z ]+); Schema: ([^;]+); Owner: .*$"));
// The \1 backreference makes the quote after the table name match the one before it; group 2 is
// the table, group 3 the column list.
const QRegularExpression
    kCopy(QStringLiteral("^COPY korvel\\.(\"?)([a-z_][a-z0-9_]*)\\1 \\(([a-z0-9_\", ]*)\\) FROM stdin;$"));
// The settings pg_restore sends of its own, between and before the entries.
const QRegularExpression kSetting(QStringLiteral(
    "^(?:SET (?:statement_timeout|lock_timeout|idle_in_transaction_session_timeout|client_encoding|"
    "standard_conforming_strings|check_function_bodies|xmloption|client_min_messages|row_security|"
    "default_tablespace|default_table_access_method|default_with_oids) = [A-Za-z0-9_']*;|"
    "SELECT pg_catalog\\.set_config\\('search_path', '', false\\);|\\\\(?:un)?restrict [A-Za-z0-9]+)$"));
// Only setval of a korvel sequence to an integer literal, with true or false, passes.
const QRegularExpression kSequenceSet(
    QStringLiteral("^SELECT pg_catalog\\.setval\\('korvel\\.[a-z0-9_\"]+', -?\\d+, (?:true|false)\\);$"));
// Any word followed by "(" counts as a call, so keywords such as CHECK ( or IN ( and type names
// such as numeric( match too; the allowed lists therefore carry them.
const QRegularExpression kCall(QStringLiteral("([A-Za-z_][A-Za-z0-9_.]*)\\s*\\("));
// Read from the bare text, so a LANGUAGE word inside a string or body is not seen.
const QRegularExpression kLanguage(QStringLiteral("\\bLANGUAGE\\s+([A-Za-z0-9_]+)"));
// Group 1 is GRANT or REVOKE, group 3 the role list; the lazy role group leaves a trailing WITH
// GRANT OPTION out of it.
const QRegularExpression
    kGrant(QStringLiteral("^(?:ALTER DEFAULT PRIVILEGES FOR ROLE \\S+ (?:IN SCHEMA \\S+ )?)?"
                          "(GRANT|REVOKE) (.+) (?:TO|FROM) (.+?)(?: WITH GRANT OPTION)?$"));

// The text with quoted strings, quoted names, dollar-quoted bodies and comments left out: what
// is left is the statement's structure.
QString bare(const QString& sql) {
    QString out;
    out.reserve(sql.size());
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        // A doubled quote inside a quoted text is the escaped quote and does not end it; an
        // unterminated text runs to the end, and i = size + 1 ends the loop.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == c) {
                    if (j + 1 < sql.size() && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // A marker stays in place of the literal, so structure checks still see that a name or
            // string was there: 'it''s' becomes ''.
            out += c == QLatin1Char('"') ? QStringLiteral("\"q\"") : QStringLiteral("''");
            i = j + 1;
        } else if (c == QLatin1Char('$')) {
            // \G anchors the tag at i; "$1" or a lone "$" does not match and is copied as it is.
            static const QRegularExpression tag(QStringLiteral("\\G\\$[A-Za-z_]*\\$"));
            const QRegularExpressionMatch m = tag.match(sql, i);
            if (!m.hasMatch()) {
                out += c;
                ++i;
                continue;
            }
            // The body ends at the same tag repeated; with no closing tag the rest of the text is
            // dropped.
            const qsizetype end = sql.indexOf(m.captured(0), m.capturedEnd(0));
            out += QStringLiteral("$$");
            i = end < 0 ? sql.size() : end + m.capturedLength(0);
        } else if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            // The newline is kept so the comment's line still separates the words around it.
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? sql.size() : end;
        } else {
            out += c;
            ++i;
        }
    }
    // simplified() leaves single spaces, which lets checkSection compare exact statements such as
    // "CREATE SCHEMA korvel;" whatever the file's layout.
    return out.simplified();
}

// The statements of a bare text, without their semicolons; a text that does not end with one
// gives an empty last statement.
QStringList statements(const QString& bareText) {
    // Semicolons inside literals are already gone, so each split is a real statement end. "A; B;"
    // gives A and B; "A; B" gives A, B and an empty string, so a statement without its semicolon
    // never counts as single.
    QStringList parts = bareText.split(QLatin1Char(';'));
    for (QString& p : parts)
        p = p.trimmed();
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    else
        parts << QString();
    return parts;
}

// The hash function reaches pgcrypto in the schema it was found in (korvel, or public where it was
// installed before): either is the program's own.
QString pgcryptoSchemaAside(QString definition) {
    static const QRegularExpression path(
        QStringLiteral("SET search_path TO '(?:korvel|public)', 'pg_catalog'"));
    // Both spellings become the same placeholder, so the comparison ignores which of the two
    // schemas pgcrypto lives in.
    return definition.replace(path, QStringLiteral("SET search_path TO 'pgcrypto', 'pg_catalog'"));
}

QString unquoted(QString name) {
    name = name.trimmed();
    // The size check keeps a lone quote from being cut to a negative length; a doubled quote
    // inside is turned back into one, so "a""b" gives a"b.
    if (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')) && name.size() >= 2)
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name;
}

} // namespace

void DumpScreening::refuse(const QString& text) {
    // A text already refused is not added twice, so repeated lines cost nothing against the cap.
    if (m_refusals.size() < kMaxRefusals && !m_refusals.contains(text))
        m_refusals << text;
}

void DumpScreening::readList(const QString& list) {
    // refusals() refuses to answer until this and m_scriptRead are both set.
    m_listRead = true;
    for (const QString& raw : list.split(QLatin1Char('\n'))) {
        // The owner is the last word, empty for an extension: only the line's end is cut.
        QString line = raw;
        // A list written with CRLF endings would otherwise leave the CR in the owner word.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Lines starting with ';' are the list's own comments.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const QRegularExpressionMatch m = kEntry.match(line);
        if (!m.hasMatch()) {
            refuse(QStringLiteral("непонятная строка оглавления: %1").arg(line));
            continue;
        }
        const QString rest = m.captured(1);
        QString kind;
        // The first kind in kKinds order wins, and a space must follow it, so "SEQUENCE SET x" is
        // not taken as SEQUENCE nor "TABLE DATA x" as TABLE.
        for (const QString& k : kKinds)
            if (rest == k || rest.startsWith(k + QLatin1Char(' '))) {
                kind = k;
                break;
            }
        if (kind.isEmpty()) {
            refuse(QStringLiteral("объект, которого программа не создаёт: %1").arg(rest));
            continue;
        }
        // Example: "FUNCTION korvel f(integer, text) owner" gives words korvel, "f(integer,",
        // "text)", owner; the schema is korvel, the owner is cut and the tag is "f(integer,
        // text)". An extension's trailing space gives an empty last word, which is the one cut.
        QStringList words = rest.mid(kind.size() + 1).split(QLatin1Char(' '));
        const QString schema = words.value(0);
        if (words.size() >= 3)
            words.removeLast(); // the owner
        const QString tag = words.mid(1).join(QLatin1Char(' '));
        // Unwritten kinds have no header in the script, so counting them would make m_listed
        // differ from m_written.
        if (!kUnwritten.contains(kind))
            ++m_listed[kind];
        checkEntry(kind, schema, tag);
    }
}

void DumpScreening::checkEntry(const QString& kind, const QString& schema, const QString& tag) {
    const SchemaObjects& ours = SchemaObjects::shipped();
    const QString what = QStringLiteral("%1 %2 %3").arg(kind, schema, tag);
    // Entries kinds checked below against korvel; "-" stands for an entry without a schema.
    const bool inKorvel = schema == QLatin1String("korvel");
    if (kUnwritten.contains(kind))
        return;
    if (kind == QLatin1String("SCHEMA")) {
        if (tag != QLatin1String("korvel"))
            refuse(QStringLiteral("схема, которой программа не создаёт: %1").arg(tag));
    } else if (kind == QLatin1String("EXTENSION")) {
        if (tag != QLatin1String("pgcrypto"))
            refuse(QStringLiteral("расширение, которого программа не ставит: %1").arg(tag));
    } else if (kind == QLatin1String("COMMENT")) {
        // Comments are allowed on korvel objects and on the pgcrypto extension and korvel schema
        // only.
        if (!inKorvel && tag != QLatin1String("EXTENSION pgcrypto") && tag != QLatin1String("SCHEMA korvel"))
            refuse(QStringLiteral("комментарий к чужому объекту: %1").arg(tag));
    } else if (kind == QLatin1String("ACL") || kind == QLatin1String("DEFAULT ACL")) {
        if (!inKorvel && schema != QLatin1String("-"))
            refuse(QStringLiteral("права в другой схеме: %1").arg(what));
    } else if (!inKorvel) {
        refuse(QStringLiteral("объект вне схемы korvel: %1").arg(what));
    } else if (kind == QLatin1String("FUNCTION")) {
        // A function tag carries its argument list; only the name before "(" is looked up.
        if (!ours.isFunction(tag.section(QLatin1Char('('), 0, 0)))
            refuse(QStringLiteral("функция, которой программа не создаёт: korvel.%1").arg(tag));
    } else if (kind == QLatin1String("VIEW")) {
        if (!ours.isView(tag) && !SchemaObjects::isArchiveView(tag))
            refuse(QStringLiteral("представление, которого программа не создаёт: korvel.%1").arg(tag));
    } else if (kind == QLatin1String("TRIGGER")) {
        // A trigger's tag is "<table> <trigger>"; the lookup uses everything after the first word.
        if (!ours.isTrigger(tag.section(QLatin1Char(' '), 1)))
            refuse(QStringLiteral("триггер, которого программа не создаёт: %1").arg(tag));
    } else if (!kDataKinds.contains(kind)) {
        refuse(QStringLiteral("объект, которого программа не создаёт: %1").arg(what));
    }
}

void DumpScreening::readScript(const QByteArray& script) {
    m_scriptRead = true;
    const QList<QByteArray> lines = script.split('\n');
    Section* current = nullptr;
    // inCopy covers COPY data up to "\."; versionTable marks rows of schema_version; skipDashes
    // drops the "--" line that closes each header.
    bool inCopy = false, versionTable = false, skipDashes = false;
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw);
        // COPY rows are never added to a section's text, so a TABLE DATA section holds only what
        // surrounds them.
        if (inCopy) {
            if (line == QLatin1String("\\."))
                inCopy = false;
            else if (versionTable)
                m_schemaVersion = qMax(m_schemaVersion, line.section(QLatin1Char('\t'), 0, 0).toInt());
            continue;
        }
        if (skipDashes) {
            skipDashes = false;
            if (line == QLatin1String("--"))
                continue;
        }
        const QRegularExpressionMatch header = kHeader.match(line);
        if (header.hasMatch()) {
            // The "--" line that opens a header block was appended to the previous section; it is
            // cut so only that section's statements remain.
            if (current && current->text.endsWith(QLatin1String("--\n")))
                current->text.chop(3);
            m_sections.append({header.captured(2), header.captured(1), header.captured(3), QString()});
            current = &m_sections.last();
            // m_written is compared with m_listed in refusals(), so every header is counted by its
            // type.
            ++m_written[current->type];
            skipDashes = true;
            continue;
        }
        // pg_restore's own settings are skipped wherever they stand, so they never reach a
        // section's text.
        if (kSetting.match(line).hasMatch())
            continue;
        // COPY is honoured only inside a TABLE DATA section; anywhere else it stays in the text
        // and fails checkSection.
        if (current && current->type == QLatin1String("TABLE DATA") &&
            line.startsWith(QLatin1String("COPY "))) {
            const QRegularExpressionMatch copy = kCopy.match(line);
            // On a wrong COPY the data lines are still skipped, so they are not read as commands
            // and the refusal appears only once.
            if (!copy.hasMatch() || copy.captured(2) != current->name)
                refuse(QStringLiteral("загрузка данных не в свою таблицу: %1").arg(line.left(200)));
            inCopy = true;
            // A COPY that did not match gives an empty table name, so it never counts as
            // schema_version.
            versionTable = copy.captured(2) == QLatin1String("schema_version");
            continue;
        }
        // Before the first header only blank lines and comments may appear.
        if (!current) {
            const QString t = line.trimmed();
            if (!t.isEmpty() && !t.startsWith(QLatin1String("--")))
                refuse(QStringLiteral("команда вне объектов копии: %1").arg(t.left(200)));
            continue;
        }
        current->text += line + QLatin1Char('\n');
    }
    if (current && current->text.endsWith(QLatin1String("--\n")))
        current->text.chop(3);
    // Data that never reached "\." means the script was cut short.
    if (inCopy)
        refuse(QStringLiteral("данные таблицы не закончены"));
}

void DumpScreening::checkCalls(const Section& s, const QStringList& allowed) {
    QString text = bare(s.text);
    // The table a statement names is not a call: "CREATE TABLE korvel.x (", "REFERENCES korvel.x(".
    static const QRegularExpression named(QStringLiteral(
        "\\b(?:CREATE TABLE|REFERENCES|ON|INDEX \\S+ ON) (?:ONLY )?korvel\\.[A-Za-z0-9_\"]+\\s*\\("));
    // "CREATE TABLE korvel.x (" becomes "(", so the table name is not read as a function call.
    text.replace(named, QStringLiteral("("));
    QRegularExpressionMatchIterator it = kCall.globalMatch(text);
    while (it.hasNext()) {
        // Names are compared case-insensitively, so "check (" matches CHECK; a qualified call must
        // be allowed under its full name.
        const QString name = it.next().captured(1);
        if (!allowed.contains(name, Qt::CaseInsensitive))
            refuse(QStringLiteral("%1 %2 вызывает функцию %3").arg(s.type, s.name, name));
    }
}

void DumpScreening::checkSection(const Section& s) {
    const SchemaObjects& ours = SchemaObjects::shipped();
    const QString text = s.text.trimmed();
    const QString b = bare(text);
    const QStringList parts = statements(b);
    // Exactly one statement that ends with a semicolon; statements() turns a missing final
    // semicolon into a second, empty part.
    const bool single = parts.size() == 1 && !parts.first().isEmpty();
    const auto startsWith = [&](const QString& prefix) { return b.startsWith(prefix); };
    const auto wrong = [&] {
        refuse(QStringLiteral("%1 %2: не та команда, что создаёт такой объект: %3")
                   .arg(s.type, s.name, SchemaObjects::normalized(text).left(200)));
    };
    const QString& t = s.type;
    // At an older schema version function and view bodies are not compared with the shipped ones.
    const bool latest = m_schemaVersion == setup::SchemaInstaller::latestVersion();
    if (t == QLatin1String("ACL") || t == QLatin1String("DEFAULT ACL")) {
        checkGrants(s);
    } else if (t == QLatin1String("TABLE DATA")) {
        // The COPY and its rows are not kept in the text, so any other statement in a data section
        // is refused.
        if (!b.isEmpty())
            wrong();
    } else if (!single) {
        wrong();
    } else if (t == QLatin1String("SCHEMA")) {
        if (b != QLatin1String("CREATE SCHEMA korvel;"))
            wrong();
    } else if (t == QLatin1String("EXTENSION")) {
        // Where a register found pgcrypto installed already, it stayed in public.
        if (b != QLatin1String("CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA korvel;") &&
            b != QLatin1String("CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA public;"))
            wrong();
    } else if (t == QLatin1String("COMMENT")) {
        if (!startsWith(QStringLiteral("COMMENT ON ")))
            wrong();
    } else if (t == QLatin1String("FUNCTION")) {
        if (!startsWith(QStringLiteral("CREATE FUNCTION korvel.")))
            wrong();
        // A function with no LANGUAGE clause gives an empty language and is refused.
        const QString language = kLanguage.match(b).captured(1).toLower();
        if (language != QLatin1String("sql") && language != QLatin1String("plpgsql"))
            refuse(QStringLiteral("функция korvel.%1 на языке %2").arg(s.name, language));
        const QString shipped = ours.definition(t, s.name);
        const bool definer = b.contains(QLatin1String("SECURITY DEFINER"));
        // The else below means a body is compared only when this owner's-rights refusal did not
        // apply.
        if (definer && !ours.isDefiner(s.name.section(QLatin1Char('('), 0, 0)))
            refuse(QStringLiteral("функция korvel.%1 выполняется с правами владельца, а программа такой не "
                                  "создаёт")
                       .arg(s.name));
        // Bodies are compared where the file is of this program's own version: an older one's
        // functions were another step's, and the restore makes every function anew anyway.
        else if (latest &&
                 pgcryptoSchemaAside(SchemaObjects::normalized(text)) != pgcryptoSchemaAside(shipped))
            refuse(QStringLiteral("функция korvel.%1 не такая, какой её создаёт программа").arg(s.name));
    } else if (t == QLatin1String("VIEW")) {
        if (!startsWith(QStringLiteral("CREATE VIEW korvel.")))
            wrong();
        if (SchemaObjects::isArchiveView(s.name)) {
            // One SELECT of its archive joined to the subscriber's address, calling nothing but
            // COALESCE.
            checkCalls(s, {QStringLiteral("COALESCE"), QStringLiteral("varying"), QStringLiteral("FROM"),
                           QStringLiteral("USING")});
            static const QRegularExpression relation(QStringLiteral("\\bkorvel\\.([A-Za-z0-9_]+)"));
            // The view's own name without its first two characters is the one archive relation it
            // may read, besides the four address tables.
            const QSet<QString> allowed = {s.name.mid(2), QStringLiteral("abonenti"),
                                           QStringLiteral("podezd"), QStringLiteral("street"),
                                           QStringLiteral("gorod")};
            // Exactly one SELECT, so no subquery can reach another relation.
            bool foreign = b.count(QLatin1String("SELECT")) != 1;
            QRegularExpressionMatchIterator it =
                relation.globalMatch(b.mid(b.indexOf(QLatin1String(" AS "))));
            while (it.hasNext())
                foreign = foreign || !allowed.contains(it.next().captured(1));
            if (foreign)
                refuse(QStringLiteral("представление архива korvel.%1 не такое, каким его создаёт программа")
                           .arg(s.name));
        } else if (latest && SchemaObjects::normalized(text) != ours.definition(t, s.name)) {
            refuse(
                QStringLiteral("представление korvel.%1 не такое, каким его создаёт программа").arg(s.name));
        }
    } else if (t == QLatin1String("TABLE")) {
        if (!startsWith(QStringLiteral("CREATE TABLE korvel.")))
            wrong();
        // Type names appear here because "numeric(10,2)" or "timestamp(0)" match kCall like a
        // call.
        checkCalls(s, {QStringLiteral("numeric"), QStringLiteral("varying"), QStringLiteral("varchar"),
                       QStringLiteral("character"), QStringLiteral("timestamp"), QStringLiteral("time"),
                       QStringLiteral("bit"), QStringLiteral("now"), QStringLiteral("clock_timestamp"),
                       QStringLiteral("korvel.next_id_abonenta"), QStringLiteral("CHECK"),
                       QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT"),
                       QStringLiteral("KEY"), QStringLiteral("UNIQUE"), QStringLiteral("IN")});
    } else if (t == QLatin1String("INDEX")) {
        static const QRegularExpression index(QStringLiteral("^CREATE (?:UNIQUE )?INDEX \\S+ ON korvel\\."));
        if (!index.match(b).hasMatch())
            wrong();
        // The address key reads one form of "no building" out of NULL, '' and '-' (older
        // registers inline, later ones through the key's own functions of the schema).
        checkCalls(s, {QStringLiteral("btree"), QStringLiteral("COALESCE"), QStringLiteral("btrim"),
                       QStringLiteral("WHEN"), QStringLiteral("ANY"), QStringLiteral("korvel.address_part"),
                       QStringLiteral("korvel.building_key")});
    } else if (t == QLatin1String("CONSTRAINT") || t == QLatin1String("FK CONSTRAINT") ||
               t == QLatin1String("CHECK CONSTRAINT")) {
        if (!startsWith(QStringLiteral("ALTER TABLE ")))
            wrong();
        checkCalls(s, {QStringLiteral("KEY"), QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                       QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT"),
                       QStringLiteral("IN"), QStringLiteral("btree")});
    } else if (t == QLatin1String("DEFAULT")) {
        if (!startsWith(QStringLiteral("ALTER TABLE ")))
            wrong();
        checkCalls(
            s, {QStringLiteral("nextval"), QStringLiteral("now"), QStringLiteral("korvel.next_id_abonenta")});
    } else if (t == QLatin1String("SEQUENCE")) {
        if (!startsWith(QStringLiteral("CREATE SEQUENCE korvel.")))
            wrong();
        // An empty list refuses any call at all in the sequence's statement.
        checkCalls(s, {});
    } else if (t == QLatin1String("SEQUENCE OWNED BY")) {
        if (!startsWith(QStringLiteral("ALTER SEQUENCE korvel.")))
            wrong();
        checkCalls(s, {});
    } else if (t == QLatin1String("SEQUENCE SET")) {
        // Matched on the raw text: bare() would turn the quoted sequence name into ''.
        if (!kSequenceSet.match(text).hasMatch())
            wrong();
    } else if (t == QLatin1String("TRIGGER")) {
        static const QRegularExpression trigger(QStringLiteral(
            "^CREATE TRIGGER \\S+ .* ON korvel\\.\\S+ FOR EACH (?:ROW|STATEMENT) EXECUTE FUNCTION "
            "korvel\\.([a-z_][a-z0-9_]*)\\(\\);$"));
        // The trigger must run a function the program itself creates.
        const QRegularExpressionMatch m = trigger.match(b);
        if (!m.hasMatch() || !ours.isFunction(m.captured(1)))
            wrong();
    } else {
        refuse(QStringLiteral("объект, которого программа не создаёт: %1 %2").arg(t, s.name));
    }
}

void DumpScreening::checkGrants(const Section& s) {
    // Every statement of the section must be a grant or revoke; anything else is refused by its
    // text.
    for (const QString& statement : statements(bare(s.text))) {
        const QRegularExpressionMatch m = kGrant.match(statement);
        if (!m.hasMatch()) {
            refuse(QStringLiteral("%1 %2: не та команда, что даёт права: %3")
                       .arg(s.type, s.name, statement.left(200)));
            continue;
        }
        for (const QString& role : m.captured(3).split(QLatin1Char(','))) {
            const QString name = unquoted(role);
            // A role passes if it is PUBLIC, is in m_roles, or is one the backup grants the korvel
            // schema to; m_schemaUsers must be filled first, which refusals() does.
            if (name == QLatin1String("PUBLIC") || m_roles.contains(name) || m_schemaUsers.contains(name))
                continue;
            refuse(
                QStringLiteral("права роли, которой нет на сервере и которой копия не даёт схему korvel: %1")
                    .arg(name));
        }
    }
}

QStringList DumpScreening::refusals() {
    // Without both reads the answer would hide what was never checked, so a refusal is added.
    if (!m_listRead || !m_scriptRead)
        return m_refusals + QStringList{QStringLiteral("копия не прочитана")};
    // The operators' groups as the backup names them.
    static const QRegularExpression usage(
        QStringLiteral("^GRANT (?:ALL|USAGE)(?:,\\S+)* ON SCHEMA korvel TO (.+)$"));
    // The schema's grantees are gathered before any section is checked, as checkGrants reads them.
    for (const Section& s : m_sections)
        if (s.type == QLatin1String("ACL"))
            for (const QString& statement : statements(bare(s.text))) {
                const QRegularExpressionMatch m = usage.match(statement);
                if (m.hasMatch())
                    for (const QString& role : m.captured(1).split(QLatin1Char(',')))
                        m_schemaUsers << unquoted(role);
            }
    // Section refusals are added only to the returned list and m_refusals is restored, so a second
    // call gives the same answer and leaves the cap for the reads' own refusals.
    const QStringList before = m_refusals;
    for (const Section& s : m_sections)
        checkSection(s);
    // Each kind must have as many script headers as list entries, so nothing is in one and missing
    // from the other.
    if (m_listed != m_written)
        refuse(QStringLiteral("оглавление копии не сходится с её командами"));
    QStringList all = m_refusals;
    m_refusals = before;
    return all;
}

} // namespace backup
