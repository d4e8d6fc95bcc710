#include "platform/db/result.h"

#include <QDateTime>
#include <libpq-fe.h>

namespace db {

namespace {

// Type OIDs of the built-in types the workstation reads.
enum : Oid {
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kNumeric = 1700,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kText = 25,
    kVarchar = 1043,
    kBpchar = 1042,
    kName = 19,
};

} // namespace

Result::Result(pg_result* res) : m_res(res, PQclear) {}

int Result::rowCount() const { return m_res ? PQntuples(m_res.get()) : 0; }
int Result::columnCount() const { return m_res ? PQnfields(m_res.get()) : 0; }

QString Result::columnName(int column) const {
    return m_res ? QString::fromUtf8(PQfname(m_res.get(), column)) : QString();
}

int Result::columnIndex(const QString& name) const {
    if (!m_res)
        return -1;
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        if (name.compare(QString::fromUtf8(PQfname(m_res.get(), i)), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

FieldType Result::columnType(int column) const {
    if (!m_res)
        return FieldType::Other;
    switch (PQftype(m_res.get(), column)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return FieldType::Integer;
    case kFloat4:
    case kFloat8:
        return FieldType::Float;
    case kNumeric:
        return FieldType::Numeric;
    case kDate:
        return FieldType::Date;
    case kTimestamp:
    case kTimestampTz:
        return FieldType::Timestamp;
    case kBool:
        return FieldType::Boolean;
    case kText:
    case kVarchar:
    case kBpchar:
    case kName:
        return FieldType::Text;
    default:
        return FieldType::Other;
    }
}

qint64 Result::affectedRows() const {
    return m_res ? QByteArray(PQcmdTuples(m_res.get())).toLongLong() : 0;
}

bool Result::isNull(int row, int column) const {
    return !m_res || row < 0 || row >= rowCount() || column < 0 || column >= columnCount() ||
           PQgetisnull(m_res.get(), row, column);
}

QVariant Result::value(int row, int column) const {
    if (isNull(row, column))
        return QVariant();
    const char* raw = PQgetvalue(m_res.get(), row, column);
    const int len = PQgetlength(m_res.get(), row, column);
    switch (columnType(column)) {
    case FieldType::Integer:
        return QVariant(qint64(strtoll(raw, nullptr, 10)));
    case FieldType::Float:
    case FieldType::Numeric:
        return QVariant(strtod(raw, nullptr));
    case FieldType::Boolean:
        return QVariant(raw[0] == 't');
    case FieldType::Date:
        return QVariant(QDate::fromString(QLatin1String(raw, len), Qt::ISODate));
    case FieldType::Timestamp:
        return QVariant(QDateTime::fromString(QLatin1String(raw, len), Qt::ISODateWithMs));
    default:
        return QVariant(QString::fromUtf8(raw, len));
    }
}

QVariant Result::value(int row, const QString& column) const { return value(row, columnIndex(column)); }

QString Result::text(int row, int column) const {
    if (isNull(row, column))
        return QString();
    return QString::fromUtf8(PQgetvalue(m_res.get(), row, column), PQgetlength(m_res.get(), row, column));
}

const char* Result::rawText(int row, int column) const {
    return isNull(row, column) ? "" : PQgetvalue(m_res.get(), row, column);
}

int Result::rawLength(int row, int column) const {
    return isNull(row, column) ? 0 : PQgetlength(m_res.get(), row, column);
}

QVariant Result::scalar() const { return value(0, 0); }

} // namespace db
