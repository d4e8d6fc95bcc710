// A pg_dump custom-format file opened up for the tests: its table of contents read into entries
// whose texts a test may change (a definition, a COPY statement), and written back with the data
// blocks moved to their new places. Only what pg_dump 15 writes (archive version 1.14) is read.
#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

namespace backuptest {

class DumpArchive {
public:
    // One field of an entry as the file has it: a number or a text (a text may be NULL).
    struct Field {
        bool isText = false;
        qint64 number = 0;
        std::optional<QByteArray> text;
    };
    struct Entry {
        QList<Field> fields; // in the file's order; the named ones below are indexes into it
        int offsetFlag = 0;
        qint64 offset = 0;
        QByteArray& tag() { return *fields[4].text; }
        QByteArray& desc() { return *fields[5].text; }
        std::optional<QByteArray>& defn() { return fields[7].text; }
        std::optional<QByteArray>& copyStmt() { return fields[9].text; }
    };

    // Reads the file's bytes; false when they are not an archive this reader knows.
    bool read(const QByteArray& bytes) {
        m_bytes = bytes;
        m_ok = true;
        m_entries.clear();
        if (!bytes.startsWith("PGDMP") || bytes.size() < 11)
            return false;
        const int major = quint8(bytes[5]), minor = quint8(bytes[6]);
        m_intSize = quint8(bytes[8]);
        m_offSize = quint8(bytes[9]);
        if (major != 1 || minor != 14 || m_intSize < 1 || m_intSize > 8 || m_offSize < 1 || m_offSize > 8)
            return false;
        m_at = 11;
        readInt(); // compression
        for (int i = 0; i < 7; ++i)
            readInt(); // the time the dump was made
        for (int i = 0; i < 3; ++i)
            readText(); // database name, server and pg_dump versions
        m_countAt = m_at;
        const qint64 count = readInt();
        // dumpId, hadDumper, tableoid, oid, tag, desc, section, defn, dropStmt, copyStmt,
        // namespace, tablespace, tableam, owner, "false" (no OIDs)
        static const bool kText[] = {false, false, true, true, true, true, false, true,
                                     true,  true,  true, true, true, true, true};
        for (qint64 n = 0; n < count && m_ok; ++n) {
            Entry e;
            for (bool text : kText)
                e.fields << (text ? Field{true, 0, readText()} : Field{false, readInt(), std::nullopt});
            // The ids it depends on, ending with a NULL.
            for (;;) {
                Field f{true, 0, readText()};
                e.fields << f;
                if (!f.text || !m_ok)
                    break;
            }
            if (m_at + 1 + m_offSize > m_bytes.size()) {
                m_ok = false;
                break;
            }
            e.offsetFlag = quint8(m_bytes[m_at++]);
            for (int i = 0; i < m_offSize; ++i)
                e.offset |= qint64(quint8(m_bytes[m_at++])) << (8 * i);
            if (!e.fields[4].text)
                e.fields[4].text = QByteArray();
            if (!e.fields[5].text)
                e.fields[5].text = QByteArray();
            m_entries << e;
        }
        m_tocEnd = m_at;
        return m_ok;
    }

    QList<Entry>& entries() { return m_entries; }

    // The file with the entries as they are now: the data blocks follow the table of contents,
    // so every place they are found at moves by the change in its size.
    QByteArray write() const {
        QByteArray count;
        writeInt(count, m_entries.size());
        QList<QByteArray> parts;
        qint64 size = count.size();
        for (const Entry& e : m_entries) {
            QByteArray fields;
            for (const Field& f : e.fields) {
                if (f.isText)
                    writeText(fields, f.text);
                else
                    writeInt(fields, f.number);
            }
            size += fields.size() + 1 + m_offSize;
            parts << fields;
        }
        const qint64 shift = m_countAt + size - m_tocEnd;
        QByteArray toc = count;
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const Entry& e = m_entries[i];
            toc += parts[i];
            toc += char(e.offsetFlag);
            const qint64 offset = e.offsetFlag == kOffsetSet ? e.offset + shift : e.offset;
            for (int k = 0; k < m_offSize; ++k)
                toc += char((offset >> (8 * k)) & 0xff);
        }
        return m_bytes.left(m_countAt) + toc + m_bytes.mid(m_tocEnd);
    }

private:
    qint64 readInt() {
        if (m_at + 1 + m_intSize > m_bytes.size()) {
            m_ok = false;
            return 0;
        }
        const bool negative = m_bytes[m_at++] != 0;
        qint64 value = 0;
        for (int i = 0; i < m_intSize; ++i)
            value |= qint64(quint8(m_bytes[m_at++])) << (8 * i);
        return negative ? -value : value;
    }
    std::optional<QByteArray> readText() {
        const qint64 length = readInt();
        if (length < 0)
            return std::nullopt;
        if (m_at + length > m_bytes.size()) {
            m_ok = false;
            return std::nullopt;
        }
        const QByteArray text = m_bytes.mid(m_at, length);
        m_at += length;
        return text;
    }
    void writeInt(QByteArray& out, qint64 value) const {
        out += char(value < 0 ? 1 : 0);
        const quint64 magnitude = quint64(value < 0 ? -value : value);
        for (int i = 0; i < m_intSize; ++i)
            out += char((magnitude >> (8 * i)) & 0xff);
    }
    void writeText(QByteArray& out, const std::optional<QByteArray>& text) const {
        if (!text) {
            writeInt(out, -1);
            return;
        }
        writeInt(out, text->size());
        out += *text;
    }

    QByteArray m_bytes;
    qsizetype m_at = 0;
    int m_intSize = 4, m_offSize = 8;
    qsizetype m_tocEnd = 0, m_countAt = 0;
    static constexpr int kOffsetSet = 2;
    bool m_ok = true;
    QList<Entry> m_entries;
};

} // namespace backuptest
