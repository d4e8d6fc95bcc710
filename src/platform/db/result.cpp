#include "platform/db/result.h"

#include <atomic>

#include <QDateTime>
#include <charconv>
#include <cstring>
#include <libpq-fe.h>
#include <limits>
#include <stdexcept>
#include <string_view>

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

namespace {
constexpr size_t kChunkSize = 1 << 20;
}

char* RowStore::reserve(size_t n) {
    if (m_chunks.empty() || m_chunkUsed + n > m_chunkSize) {
        m_chunkSize = std::max(kChunkSize, n);
        // Left uninitialised: every byte is written before it is read, and clearing a whole chunk
        // for a result of one row (an INSERT ... RETURNING) cost more than the statement.
        m_chunks.push_back(std::shared_ptr<char[]>(new char[m_chunkSize]));
        m_chunkUsed = 0;
    }
    char* p = m_chunks.back().get() + m_chunkUsed;
    m_chunkUsed += n;
    return p;
}

template <typename Value> void RowStore::appendValues(Value value) {
    size_t n = 0;
    for (int c = 0; c < m_columns; ++c) {
        int len = 0;
        n += value(c, &len) ? size_t(len) + 6 : 1;
    }
    char* out = reserve(n);
    m_rows.push_back(out);
    for (int c = 0; c < m_columns; ++c) {
        int len = 0;
        const char* text = value(c, &len);
        if (!text) {
            *out++ = 0;
            continue;
        }
        unsigned prefix = unsigned(len) + 1;
        do {
            unsigned char byte = prefix & 0x7f;
            prefix >>= 7;
            *out++ = char(prefix ? byte | 0x80 : byte);
        } while (prefix);
        memcpy(out, text, size_t(len));
        out += len;
        *out++ = 0;
    }
    // Give back what the length prefixes did not use.
    m_chunkUsed -= size_t((m_rows.back() + n) - out);
}

namespace {

// Where the values of the row read last start, so that reading a row column by column stays
// linear. One per thread: a report written on a thread of its own reads the rows a grid on the
// GUI thread reads at the same time. Keyed by the store's serial, never reused, not its address.
struct LocatedRow {
    quint64 store = 0;
    int row = -1;
    std::vector<const char*> values;
    std::vector<int> lengths;
};
thread_local LocatedRow t_located;

std::atomic<quint64> g_nextSerial{1};

} // namespace

RowStore::RowStore(int columns) : m_columns(columns), m_serial(g_nextSerial++) {}

// The chunks are shared; the end of the last one stays the other store's to write into, so this
// one starts a chunk of its own when it appends.
RowStore::RowStore(const RowStore& other)
    : m_columns(other.m_columns), m_chunks(other.m_chunks), m_rows(other.m_rows), m_serial(g_nextSerial++) {}

void RowStore::appendRow(pg_result* r) {
    appendValues([r](int c, int* len) -> const char* {
        if (PQgetisnull(r, 0, c))
            return nullptr;
        *len = PQgetlength(r, 0, c);
        return PQgetvalue(r, 0, c);
    });
}

void RowStore::appendRow(const RowStore& other, int row) {
    // The other store's row is located once and read column by column.
    appendValues([&other, row](int c, int* len) { return other.value(row, c, len); });
}

void RowStore::replaceRow(int row, const RowStore& other, int otherRow) {
    // The new text goes to the end of the store and the row points there; the old text stays
    // unused until the store goes (a few rows changed while a list is shown).
    appendRow(other, otherRow);
    m_rows[size_t(row)] = m_rows.back();
    m_rows.pop_back();
    // A new serial: whatever row any thread located in this store is located again.
    m_serial = g_nextSerial++;
}

const char* RowStore::value(int row, int column, int* length) const {
    LocatedRow& located = t_located;
    if (located.store != m_serial || located.row != row) {
        located.values.resize(size_t(m_columns));
        located.lengths.resize(size_t(m_columns));
        const char* p = m_rows[size_t(row)];
        for (int c = 0; c < m_columns; ++c) {
            unsigned prefix = 0;
            int shift = 0;
            unsigned char byte;
            do {
                byte = static_cast<unsigned char>(*p++);
                prefix |= unsigned(byte & 0x7f) << shift;
                shift += 7;
            } while (byte & 0x80);
            if (prefix == 0) {
                located.values[size_t(c)] = nullptr;
                located.lengths[size_t(c)] = 0;
            } else {
                located.values[size_t(c)] = p;
                located.lengths[size_t(c)] = int(prefix - 1);
                p += prefix; // the text and its terminating zero
            }
        }
        located.store = m_serial;
        located.row = row;
    }
    if (length)
        *length = located.lengths[size_t(column)];
    return located.values[size_t(column)];
}

Result::Result(pg_result* res) : m_res(res, PQclear) {}

Result::Result(pg_result* description, std::shared_ptr<RowStore> rows)
    : m_res(description, PQclear), m_rows(std::move(rows)) {
    hold();
}

Result::Result(const Result& other) : m_res(other.m_res), m_rows(other.m_rows) {
    hold();
}

Result::Result(Result&& other) noexcept : m_res(std::move(other.m_res)), m_rows(std::move(other.m_rows)) {}

Result& Result::operator=(const Result& other) {
    if (this != &other) {
        release();
        m_res = other.m_res;
        m_rows = other.m_rows;
        hold();
    }
    return *this;
}

Result& Result::operator=(Result&& other) noexcept {
    if (this != &other) {
        release();
        m_res = std::move(other.m_res);
        m_rows = std::move(other.m_rows);
    }
    return *this;
}

Result::~Result() {
    release();
}

// The store's holders are counted apart from the shared pointer's own count: a result that lets
// go of a store on another thread publishes what it read there (release), and the result that
// then finds itself alone sees that (acquire) before it changes the store in place.
void Result::hold() {
    if (m_rows)
        m_rows->m_holders.fetch_add(1, std::memory_order_relaxed);
}

void Result::release() {
    if (m_rows)
        m_rows->m_holders.fetch_sub(1, std::memory_order_acq_rel);
    m_rows.reset();
}

RowStore& Result::ownRows() {
    if (m_rows->m_holders.load(std::memory_order_acquire) != 1) {
        auto copy = std::make_shared<RowStore>(*m_rows);
        release();
        m_rows = std::move(copy);
        hold();
    }
    return *m_rows;
}

void Result::appendRows(const Result& more) {
    if (!m_rows || !more.m_rows || more.columnCount() != columnCount())
        throw std::logic_error("rows appended to a result of other columns");
    if (more.rowCount() == 0)
        return;
    RowStore& rows = ownRows();
    for (int r = 0; r < more.rowCount(); ++r)
        rows.appendRow(*more.m_rows, r);
}

void Result::replaceRow(int row, const Result& other, int otherRow) {
    if (!m_rows || !other.m_rows || other.columnCount() != columnCount() || row < 0 || row >= rowCount() ||
        otherRow < 0 || otherRow >= other.rowCount())
        throw std::logic_error("a row replaced by one of other columns or out of range");
    ownRows().replaceRow(row, *other.m_rows, otherRow);
}

int Result::rowCount() const {
    if (m_rows)
        return m_rows->rowCount();
    return m_res ? PQntuples(m_res.get()) : 0;
}
int Result::columnCount() const {
    return m_res ? PQnfields(m_res.get()) : 0;
}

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
    if (!m_res || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return true;
    if (m_rows)
        return m_rows->value(row, column, nullptr) == nullptr;
    return PQgetisnull(m_res.get(), row, column);
}

const char* Result::cell(int row, int column, int* length) const {
    if (!m_res || row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        *length = 0;
        return nullptr;
    }
    if (m_rows)
        return m_rows->value(row, column, length);
    if (PQgetisnull(m_res.get(), row, column)) {
        *length = 0;
        return nullptr;
    }
    *length = PQgetlength(m_res.get(), row, column);
    return PQgetvalue(m_res.get(), row, column);
}

QVariant Result::value(int row, int column) const {
    int len = 0;
    const char* raw = cell(row, column, &len);
    if (!raw)
        return QVariant();
    switch (columnType(column)) {
    case FieldType::Integer:
        return QVariant(parseInteger(raw, len));
    case FieldType::Float:
        return QVariant(parseFloat(raw, len));
    case FieldType::Numeric:
        return QVariant(QString::fromLatin1(raw, len));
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

QVariant Result::value(int row, const QString& column) const {
    return value(row, columnIndex(column));
}

std::optional<money::Money> Result::money(int row, int column) const {
    int len = 0;
    const char* raw = cell(row, column, &len);
    if (!raw)
        return std::nullopt;
    switch (columnType(column)) {
    case FieldType::Numeric:
    case FieldType::Float: // the server writes the shortest text that reads back as the same value
        return money::Money::fromDecimal(QByteArrayView(raw, len));
    case FieldType::Integer:
        return toMoney(QVariant(parseInteger(raw, len)));
    default:
        return std::nullopt;
    }
}

QString Result::text(int row, int column) const {
    int len = 0;
    const char* raw = cell(row, column, &len);
    return raw ? QString::fromUtf8(raw, len) : QString();
}

const char* Result::rawText(int row, int column) const {
    int len = 0;
    const char* raw = cell(row, column, &len);
    return raw ? raw : "";
}

int Result::rawLength(int row, int column) const {
    int len = 0;
    cell(row, column, &len);
    return len;
}

double Result::parseFloat(const char* text, int length) {
    double v = 0;
    const char* end = text + length;
    if (std::from_chars(text, end, v).ec == std::errc())
        return v;
    // The special values the server writes for double precision.
    const std::string_view t(text, size_t(length));
    if (t == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (t == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    return t == "NaN" ? std::numeric_limits<double>::quiet_NaN() : 0.0;
}

qint64 Result::parseInteger(const char* text, int length) {
    qint64 v = 0;
    std::from_chars(text, text + length, v);
    return v;
}

QVariant Result::scalar() const {
    return value(0, 0);
}

namespace {

// The digits of a decimal text without sign, leading zeros of the whole part and trailing zeros
// of the fraction.
struct DecimalParts {
    bool negative = false;
    QByteArrayView whole, fraction;
};

DecimalParts decimalParts(QByteArrayView t) {
    DecimalParts p;
    if (!t.isEmpty() && (t.front() == '-' || t.front() == '+')) {
        p.negative = t.front() == '-';
        t = t.sliced(1);
    }
    const qsizetype point = t.indexOf('.');
    p.whole = point < 0 ? t : t.first(point);
    p.fraction = point < 0 ? QByteArrayView() : t.sliced(point + 1);
    while (!p.whole.isEmpty() && p.whole.front() == '0')
        p.whole = p.whole.sliced(1);
    while (!p.fraction.isEmpty() && p.fraction.back() == '0')
        p.fraction.chop(1);
    if (p.whole.isEmpty() && p.fraction.isEmpty())
        p.negative = false; // -0.00 is zero
    return p;
}

int compareMagnitude(const DecimalParts& a, const DecimalParts& b) {
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (const int c = a.whole.compare(b.whole))
        return c < 0 ? -1 : 1;
    const int c = a.fraction.compare(b.fraction); // a longer fraction with equal start is larger
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

int Result::compareDecimal(QByteArrayView a, QByteArrayView b) {
    const DecimalParts x = decimalParts(a), y = decimalParts(b);
    if (x.negative != y.negative)
        return x.negative ? -1 : 1;
    const int c = compareMagnitude(x, y);
    return x.negative ? -c : c;
}

std::optional<money::Money> toMoney(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<money::Money>())
        return value.value<money::Money>();
    switch (value.typeId()) {
    case QMetaType::QString:
        return money::Money::fromDecimal(value.toString().toLatin1());
    case QMetaType::QByteArray:
        return money::Money::fromDecimal(value.toByteArray());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const qint64 roubles = value.toLongLong();
        constexpr qint64 kMax = std::numeric_limits<qint64>::max() / 100;
        if (roubles > kMax || roubles < -kMax)
            return std::nullopt;
        return money::Money::fromKopecks(roubles * 100);
    }
    default:
        return std::nullopt;
    }
}

std::optional<money::Money> exactMoney(const QVariant& value) {
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QByteArray text = value.toByteArray();
        const qsizetype point = text.indexOf('.');
        if (point >= 0 && text.size() - point - 1 > 2)
            return std::nullopt;
    }
    return toMoney(value);
}

} // namespace db
