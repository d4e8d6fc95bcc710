// The rows a backup holds, read from the text pg_restore writes for its data alone.
#pragma once

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

namespace backup {

// The rows of one table: the data block of "COPY name (columns) FROM stdin;" up to its "\.".
// Nothing of the text around the rows is ever run: the names only say which of the program's
// own tables the rows go to and in which of its columns, and the rows go to the server as data.
struct RowBlock {
    QString schema;      // "korvel" for the register's tables; empty when the line was not read
    QString table;       // the table's name as the server knows it
    QStringList columns; // the columns' names as the server knows them; empty when not read
    QString heading;     // the COPY line as the file has it, for messages
    qint64 from = 0;     // the first byte of the first row in the text
    qint64 to = 0;       // the byte after the last row
    qint64 rows = 0;
};

// A sequence's value as the backup sets it.
struct SequenceValue {
    QString name; // of the schema korvel
    qint64 value = 0;
    bool called = true;
};

struct ArchiveRows {
    QList<RowBlock> blocks;
    QList<SequenceValue> sequences;
    // Lines that are neither rows of a block nor what pg_restore writes around them (the first
    // few, for a message): a file whose rows cannot be told apart from anything else.
    QStringList strayLines;
};

// Reads the text of "pg_restore --data-only --file=..." from the start of the device: every data
// block (its rows are left in the device, by their place) and every value set for a sequence of
// the schema korvel. A block must follow the heading pg_restore writes for its table; between
// the blocks only such headings, comments, settings and sequence values may stand, else the line
// is stray.
ArchiveRows readArchiveRows(QIODevice& text);

// The rows of a block, `batch` at a time, each ending with a line break, as COPY text. Returns
// false at the end. The device must be the one the block was read from.
class BlockReader {
public:
    BlockReader(QIODevice& text, const RowBlock& block);
    // The next rows (at most `batch`), and the number of the first of them (1 for the block's
    // first row); false when none are left.
    bool next(int batch, QByteArray& rows, qint64& first);

private:
    QIODevice& m_text;
    qint64 m_at, m_to, m_row = 0;
};

// The values of one column of a block's rows, as COPY text gives them (\N: an empty optional).
QStringList columnValues(QIODevice& text, const RowBlock& block, const QString& column);

// Names in a COPY line's list as the server knows them ("a, \"B c\"" gives a and B c); nothing
// when the list is not one of names.
std::optional<QStringList> namesOfList(const QString& list);

} // namespace backup
