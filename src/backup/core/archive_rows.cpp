/*
 * Scans a plain-text dump of the kind pg_restore writes in one pass and notes, for each COPY block
 * of rows, its heading, names, column list, byte range and row count, along with each sequence's
 * setval value and the lines that fit no known form ("stray"). No rows are kept in memory.
 * BlockReader later seeks back to a block's recorded range and hands its rows out in batches, and
 * columnValues uses it to collect one column. Names in headings go through nameOf and namesOfList,
 * which accept only plain lower-case or double-quoted names.
 */
#include "backup/core/archive_rows.h"

#include <QRegularExpression>

#include <optional>

namespace backup {

namespace {

// One name of a list: plain (lower case, as the server folds it) or double-quoted.
const QRegularExpression kName(QStringLiteral("^(?:([a-z_][a-z0-9_$]*)|\"((?:[^\"]|\"\")+)\")$"));
// Captures the schema, the table and the column list; the lazy groups split at the first dot.
const QRegularExpression kCopyHeading(QStringLiteral("^COPY (.+?)\\.(.+?) \\((.*)\\) FROM stdin;$"));
// Up to 19 digits can still overflow qint64 (9999999999999999999 does), and then toLongLong fails
// and the line counts as stray.
const QRegularExpression kSetval(
    QStringLiteral("^SELECT pg_catalog\\.setval\\('korvel\\.(.+)', (-?\\d{1,19}), (true|false)\\);$"));

// The plain form comes back as written and the quoted form with doubled quotes undone, so "a""b"
// gives a"b; an unquoted mixed-case name such as Gorod matches neither form and gives nullopt.
std::optional<QString> nameOf(const QString& text) {
    const QRegularExpressionMatch m = kName.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.hasCaptured(1) && !m.captured(1).isEmpty()
               ? m.captured(1)
               : m.captured(2).replace(QLatin1String("\"\""), QLatin1String("\""));
}

// What pg_restore writes between the blocks of rows: comments, settings and the line that
// keeps psql from running meta-commands.
const QRegularExpression
    kAround(QStringLiteral("^(?:--.*|SET [a-z_]+ = [^;]*;|"
                           "SELECT pg_catalog\\.set_config\\('[a-z_]+', '[^']*', false\\);|"
                           "\\\\(?:un)?restrict [A-Za-z0-9]+)$"));
// The heading of a table's rows: "-- Data for Name: gorod; Type: TABLE DATA; Schema: korvel; ...".
const QRegularExpression
    kDataHeading(QStringLiteral("^-- Data for Name: (.*); Type: TABLE DATA; Schema: ([^;]*); Owner: .*$"));
// Five stray lines are kept, cut to 200 characters each, then a single "…" marks that more came;
// later ones are dropped.
constexpr int kMaxStrayLines = 5;

// The end-of-data line is accepted with a \n ending, a \r\n ending or none.
bool isEndOfData(const QByteArray& line) {
    return line == "\\.\n" || line == "\\." || line == "\\.\r\n";
}

} // namespace

// Splits a COPY column list into names: a, "b, c", d gives a, then b, c as one name, then d. The
// separator must be exactly ", ", so a,b, a trailing ", " or an empty list gives nullopt.
std::optional<QStringList> namesOfList(const QString& list) {
    QStringList names;
    // Quoted names may hold ", ": the list is split where a name ends.
    qsizetype i = 0;
    while (i < list.size()) {
        qsizetype end = i;
        if (list[i] == QLatin1Char('"')) {
            end = i + 1;
            for (;;) {
                end = list.indexOf(QLatin1Char('"'), end);
                if (end < 0)
                    return std::nullopt;
                // A doubled quote is part of the name, so the search goes on past it.
                if (end + 1 < list.size() && list[end + 1] == QLatin1Char('"'))
                    end += 2;
                else
                    break;
            }
            // end now stands just past the closing quote, where ", " or the end of the list must
            // follow.
            ++end;
        } else {
            end = list.indexOf(QLatin1Char(','), i);
            if (end < 0)
                end = list.size();
        }
        const std::optional<QString> name = nameOf(list.mid(i, end - i));
        if (!name)
            return std::nullopt;
        names << *name;
        i = end;
        if (i < list.size()) {
            if (!list.mid(i).startsWith(QLatin1String(", ")))
                return std::nullopt;
            i += 2;
            if (i == list.size())
                return std::nullopt;
        }
    }
    if (names.isEmpty())
        return std::nullopt;
    return names;
}

// Rewinds the device first. While a block is open each line counts as one row until the
// terminator; from is the offset just after the COPY line, and to is the offset where the
// terminator line starts.
ArchiveRows readArchiveRows(QIODevice& text) {
    ArchiveRows found;
    text.seek(0);
    RowBlock* open = nullptr;
    QString headingTable, headingSchema; // of the last data heading, until its block comes
    const auto stray = [&found](const QString& line) {
        if (found.strayLines.size() < kMaxStrayLines)
            found.strayLines << line.left(200);
        else if (found.strayLines.size() == kMaxStrayLines)
            found.strayLines << QStringLiteral("…");
    };
    while (!text.atEnd()) {
        const qint64 at = text.pos();
        const QByteArray line = text.readLine();
        if (open) {
            if (isEndOfData(line)) {
                open->to = at;
                open = nullptr;
            } else {
                ++open->rows;
            }
            continue;
        }
        const QString heading = QString::fromUtf8(line).chopped(line.endsWith('\n') ? 1 : 0);
        if (heading.isEmpty())
            continue;
        if (const QRegularExpressionMatch data = kDataHeading.match(heading); data.hasMatch()) {
            // A second data heading before any COPY line is reported, and it replaces the first.
            if (!headingTable.isEmpty())
                stray(heading);
            headingTable = data.captured(1);
            headingSchema = data.captured(2);
        } else if (const QRegularExpressionMatch copy = kCopyHeading.match(heading); copy.hasMatch()) {
            RowBlock block;
            block.heading = heading;
            const std::optional<QString> schema = nameOf(copy.captured(1));
            const std::optional<QString> table = nameOf(copy.captured(2));
            const std::optional<QStringList> columns = namesOfList(copy.captured(3));
            if (schema && table && columns) {
                block.schema = *schema;
                block.table = *table;
                block.columns = *columns;
            }
            // The rows belong to the table the heading before them names, and to no other.
            if (headingTable.isEmpty() || block.table != headingTable || block.schema != headingSchema)
                stray(heading);
            headingTable.clear();
            block.from = block.to = text.pos();
            found.blocks << block;
            // This pointer into found.blocks holds only because nothing is appended while a block
            // is open: the open branch above always continues.
            open = &found.blocks.last();
        } else if (const QRegularExpressionMatch setval = kSetval.match(heading); setval.hasMatch()) {
            bool ok = false;
            const qint64 value = setval.captured(2).toLongLong(&ok);
            const std::optional<QString> name = nameOf(setval.captured(1));
            if (ok && name)
                found.sequences << SequenceValue{*name, value, setval.captured(3) == QLatin1String("true")};
            else
                stray(heading);
        } else if (!kAround.match(heading).hasMatch()) {
            stray(heading);
        }
    }
    // A block with no terminator runs to the end of the text and is reported.
    if (open) { // a block the text ends in
        open->to = text.pos();
        stray(QStringLiteral("(строки таблицы %1 не закончены)").arg(open->table));
    }
    if (!headingTable.isEmpty())
        stray(QStringLiteral("(нет строк таблицы %1)").arg(headingTable));
    return found;
}

BlockReader::BlockReader(QIODevice& text, const RowBlock& block)
    : m_text(text), m_at(block.from), m_to(block.to) {}

// Hands out up to batch whole lines, never past the block's end, each ending in a newline; first
// is one past the count of rows handed out before. Gives false once the block is used up or the
// seek fails.
bool BlockReader::next(int batch, QByteArray& rows, qint64& first) {
    rows.clear();
    first = m_row + 1;
    if (m_at >= m_to || !m_text.seek(m_at))
        return false;
    for (int n = 0; n < batch && m_at < m_to; ++n) {
        QByteArray line = m_text.readLine(m_to - m_at + 1);
        if (line.isEmpty())
            break;
        m_at += line.size();
        if (!line.endsWith('\n'))
            line += '\n';
        rows += line;
        ++m_row;
    }
    return !rows.isEmpty();
}

// Collects a column's text as written, with no COPY unescaping, so a null stays as \N. A column
// not in the block's list gives an empty list.
QStringList columnValues(QIODevice& text, const RowBlock& block, const QString& column) {
    QStringList values;
    const qsizetype index = block.columns.indexOf(column);
    if (index < 0)
        return values;
    BlockReader reader(text, block);
    QByteArray rows;
    qint64 first = 0;
    // Rows are read 10000 at a time; a row with fewer fields than the column's index is skipped.
    while (reader.next(10000, rows, first))
        for (const QByteArray& row : rows.split('\n')) {
            if (row.isEmpty())
                continue;
            const QList<QByteArray> fields = row.split('\t');
            if (index < fields.size())
                values << QString::fromUtf8(fields[index]);
        }
    return values;
}

} // namespace backup
