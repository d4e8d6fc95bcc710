// Small dBase tables written in memory, for the table layout's tests.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace banktest {

struct DbfField {
    QByteArray name;
    char type; // 'C', 'N', 'D'
    int width;
    int decimals;
};

// A table of the given fields and records (values as text, in field order); a record whose
// first value is "*" followed by the others is marked deleted. Texts are encoded with `codec`
// and the language driver byte is `ldid`.
QByteArray dbfTable(const QList<DbfField>& fields, const QList<QStringList>& records, quint8 ldid = 201,
                    const char* codec = "windows-1251");

// The fields of the Sberbank table.
QList<DbfField> sberbankFields();

} // namespace banktest
