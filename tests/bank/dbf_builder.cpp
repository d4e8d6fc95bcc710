// Small dBase tables written in memory, for the table layout's tests.
#include "dbf_builder.h"

#include <QStringEncoder>
#include <QtEndian>

namespace banktest {

// Lays out a dBase table: a 32-byte header, one 32-byte descriptor per field, a carriage-return
// terminator, the fixed-width records and an end-of-file byte. For sberbankFields the header is 32
// + 5×32 + 1 = 193 bytes and each record is 1 + 10+10+10+8+20 = 59 bytes.
QByteArray dbfTable(const QList<DbfField>& fields, const QList<QStringList>& records, quint8 ldid,
                    const char* codec) {
    // The one extra byte is each record's deletion flag.
    int recordLength = 1;
    for (const DbfField& f : fields)
        recordLength += f.width;
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    QByteArray out(32, '\0');
    out[0] = 0x03;
    qToLittleEndian<quint32>(quint32(records.size()), out.data() + 4);
    qToLittleEndian<quint16>(quint16(headerLength), out.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), out.data() + 10);
    out[29] = char(ldid);
    for (const DbfField& f : fields) {
        QByteArray d(32, '\0');
        d.replace(0, f.name.size(), f.name);
        d[11] = f.type;
        d[16] = char(f.width);
        d[17] = char(f.decimals);
        out += d;
    }
    out += '\r';
    QStringEncoder encode(codec);
    for (QStringList values : records) {
        const bool deleted = !values.isEmpty() && values.first() == QLatin1String("*");
        if (deleted)
            values.removeFirst();
        out += deleted ? '*' : ' ';
        for (int i = 0; i < fields.size(); ++i) {
            // A record with fewer values than fields yields empty text here, written as all
            // spaces; longer text is cut to the field width.
            QByteArray raw = encode(values.value(i));
            raw.truncate(fields[i].width);
            const QByteArray pad(fields[i].width - raw.size(), ' ');
            // Text fields are left-aligned and all others right-aligned, so "50.00" in an N field
            // of width 10 becomes five spaces and then the value.
            out += fields[i].type == 'C' ? raw + pad : pad + raw;
        }
    }
    return out + '\x1a';
}

QList<DbfField> sberbankFields() {
    return {{"IDENT", 'N', 10, 0},
            {"SUMPL", 'N', 10, 2},
            {"SUMKOM", 'N', 10, 2},
            {"DATADOC", 'D', 8, 0},
            {"FILIAL", 'C', 20, 0}};
}

} // namespace banktest
