// Rows in the text format of COPY ... FROM STDIN, built field by field.
#pragma once

#include "platform/money/money.h"

#include <QByteArray>
#include <QDate>
#include <QString>

namespace db {

// Fields are separated by tabs and rows end with a line break; texts are escaped, so any value
// a person could type survives; null() writes SQL NULL.
class CopyRows {
public:
    CopyRows& add(qint64 value);
    CopyRows& add(int value) { return add(qint64(value)); }
    CopyRows& add(const QString& text);
    CopyRows& add(const char* text) { return add(QString::fromUtf8(text)); }
    CopyRows& add(const QDate& date); // an invalid date is NULL
    CopyRows& add(money::Money amount);
    CopyRows& add(bool value);
    CopyRows& null();
    // Ends the current row.
    void endRow();

    const QByteArray& data() const { return m_data; }
    int rows() const { return m_rows; }
    void clear();

private:
    void separate();

    QByteArray m_data;
    bool m_rowStarted = false;
    int m_rows = 0;
};

} // namespace db
