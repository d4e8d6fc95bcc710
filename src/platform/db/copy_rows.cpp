// Rows in the text format of COPY: separators, escaping and NULLs.
#include "platform/db/copy_rows.h"

namespace db {

// Runs before every field's bytes are written. It puts a tab before each field except the first of
// a row, so a row of three fields gets exactly two tabs.
void CopyRows::separate() {
    if (m_rowStarted)
        m_data += '\t';
    m_rowStarted = true;
}

CopyRows& CopyRows::add(qint64 value) {
    separate();
    m_data += QByteArray::number(value);
    return *this;
}

CopyRows& CopyRows::add(const QString& text) {
    // A null QString is written as \N (SQL NULL). An empty QString is written as an empty field.
    if (text.isNull())
        return null();
    separate();
    const QByteArray utf8 = text.toUtf8();
    // Escaping works byte by byte on the UTF-8 text. Bytes inside a multi-byte sequence are all
    // 0x80 or above, so they never match these four characters.
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            m_data += "\\\\";
            break;
        case '\t':
            m_data += "\\t";
            break;
        case '\n':
            m_data += "\\n";
            break;
        case '\r':
            m_data += "\\r";
            break;
        default:
            m_data += c;
        }
    }
    return *this;
}

CopyRows& CopyRows::add(const QDate& date) {
    if (!date.isValid())
        return null();
    separate();
    m_data += date.toString(Qt::ISODate).toLatin1();
    return *this;
}

CopyRows& CopyRows::add(money::Money amount) {
    separate();
    m_data += amount.toFileString().toLatin1();
    return *this;
}

CopyRows& CopyRows::add(bool value) {
    separate();
    m_data += value ? 't' : 'f';
    return *this;
}

CopyRows& CopyRows::null() {
    separate();
    m_data += "\\N";
    return *this;
}

// A row with no fields still counts, as an empty line.
void CopyRows::endRow() {
    m_data += '\n';
    m_rowStarted = false;
    ++m_rows;
}

void CopyRows::clear() {
    m_data.clear();
    m_rowStarted = false;
    m_rows = 0;
}

} // namespace db
