// Sberbank table layout (format 1): a dBase table read through shapelib straight from memory.
#include "bank/parsers/parsers.h"
#include "bank/parsers/text_reading.h"

#include <QStringDecoder>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <shapefil.h>

namespace bank {

namespace {

// shapelib reads through file hooks that carry no context of their own; the table being read
// is lent to them for the duration of one parse on this thread.
thread_local const QByteArray* tTable = nullptr;

// A read cursor over the lent bytes; the bytes are not owned. A seek may move pos past the end,
// and reads then return 0.
struct MemoryFile {
    const QByteArray* bytes;
    qint64 pos;
};

MemoryFile* memoryFile(SAFile f) {
    return reinterpret_cast<MemoryFile*>(f);
}

// Whatever the name, a handle always reads the lent table. The name only has to end in ".dbf", and
// the mode must have no write, append or update letter.
SAFile memoryOpen(const char* name, const char* access) {
    const QByteArray n = QByteArray(name).toLower();
    if (!tTable || !n.endsWith(".dbf") || std::strpbrk(access, "wa+"))
        return nullptr; // the code-page side file and any writing
    return reinterpret_cast<SAFile>(new MemoryFile{tTable, 0});
}

// Works like fread and returns whole items. For example, size 32 and count 3 with 70 bytes left
// gives 2 items: 64 bytes are copied and pos advances by 64.
SAOffset memoryRead(void* p, SAOffset size, SAOffset count, SAFile f) {
    MemoryFile* m = memoryFile(f);
    if (size == 0 || m->pos < 0 || m->pos >= m->bytes->size())
        return 0;
    const SAOffset available = SAOffset(m->bytes->size() - m->pos);
    const SAOffset items = std::min(count, available / size);
    std::memcpy(p, m->bytes->constData() + m->pos, items * size);
    m->pos += qint64(items * size);
    return items;
}

SAOffset memoryWrite(void*, SAOffset, SAOffset, SAFile) {
    return 0;
}

// Only a negative target is refused, with -1. SEEK_END counts from the table's size.
SAOffset memorySeek(SAFile f, SAOffset offset, int whence) {
    MemoryFile* m = memoryFile(f);
    const qint64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->bytes->size();
    const qint64 to = base + qint64(offset);
    if (to < 0)
        return SAOffset(-1);
    m->pos = to;
    return 0;
}

SAOffset memoryTell(SAFile f) {
    return SAOffset(memoryFile(f)->pos);
}
int memoryFlush(SAFile) {
    return 0;
}
// Frees the cursor made by memoryOpen; the table itself stays with its owner.
int memoryClose(SAFile f) {
    delete memoryFile(f);
    return 0;
}
int memoryRemove(const char*) {
    return -1;
}
// shapelib's messages are dropped; failures are reported through return values instead.
void quietError(const char*) {}
double plainAtof(const char* text) {
    return QByteArray(text).toDouble();
} // independent of the locale

// The table's code page from its language driver byte; Windows-1251 when it names none.
QByteArray codecName(const char* codePage) {
    // A null code page counts as empty. A driver not in the list, such as "LDID/201", also falls
    // back to windows-1251.
    const QByteArray cp(codePage ? codePage : "");
    if (!cp.startsWith("LDID/"))
        return "windows-1251";
    switch (cp.mid(5).toInt()) {
    case 1:
        return "IBM437";
    case 2:
        return "IBM850";
    case 3:
        return "windows-1252";
    case 38:
    case 101:
        return "IBM866";
    case 100:
        return "IBM852";
    case 200:
        return "windows-1250";
    default:
        return "windows-1251";
    }
}

// Little-endian 32-bit read; bytes 0x10 0x27 0x00 0x00 give 10000. The caller must ensure at + 3
// is inside b.
quint32 le32(const QByteArray& b, int at) {
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}
quint16 le16(const QByteArray& b, int at) {
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// Checks the header against the file's size before shapelib reads it. Empty when sound.
QString headerProblem(const QByteArray& b) {
    // 33 bytes is the 32-byte dBase header plus at least the field list's terminator.
    if (b.size() < 33)
        return QStringLiteral("файл короче заголовка таблицы dBase");
    // dBase header offsets: record count at 4, header length at 8 and record length at 10.
    const quint32 records = le32(b, 4);
    const int headerLength = le16(b, 8);
    const int recordLength = le16(b, 10);
    if (headerLength < 33 || headerLength > b.size() || recordLength < 1)
        return QStringLiteral("заголовок таблицы dBase поврежден");
    int fields = 0;
    int width = 0;
    // Each 32-byte field descriptor after the header up to the 0x0D terminator or the header's
    // end; byte 16 of a descriptor is the field's width. A record needs the widths plus one byte
    // for its deletion flag.
    for (int at = 32; at + 32 <= headerLength && b[at] != '\r'; at += 32) {
        width += quint8(b[at + 16]);
        ++fields;
    }
    if (fields == 0 || width + 1 > recordLength)
        return QStringLiteral("описание полей таблицы dBase повреждено");
    // The product is computed in 64 bits because a count near 2^32 times a length up to 65535
    // would overflow int. For example, header 97, record length 21 and 10 records need at least
    // 307 bytes.
    if (qint64(records) * recordLength + headerLength > b.size())
        return QStringLiteral("таблица dBase обрезана: записей меньше, чем в заголовке");
    return {};
}

ParseError tableError(ParseError::Kind kind, QString reason) {
    ParseError e;
    e.kind = kind;
    e.reason = std::move(reason);
    return e;
}

// The account may be a number field with decimals ("100203.00").
std::optional<qint64> readTableAccount(const QString& text) {
    // "100203.00" becomes 100203, "100203.50" is refused, and "100203." passes because its empty
    // fraction has no non-zero digit.
    QStringView t(text);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        for (QChar c : t.mid(dot + 1))
            if (c != QLatin1Char('0'))
                return std::nullopt;
        t = t.left(dot);
    }
    return readAccount(t);
}

// Lends the table to the hooks while it is read.
struct LentTable {
    // tTable is set only while this object lives. It is declared before the DBF handle, so the
    // handle is closed first and every hook call sees the table.
    explicit LentTable(const QByteArray& bytes) { tTable = &bytes; }
    ~LentTable() { tTable = nullptr; }
    LentTable(const LentTable&) = delete;
    LentTable& operator=(const LentTable&) = delete;
};

struct DbfCloser {
    void operator()(DBFHandle h) const { DBFClose(h); }
};

} // namespace

ParseResult parseSberbankTable(const PaymentFile& file) {
    // The header is checked first, so a short or truncated file gets its own reason and shapelib
    // only sees sizes that fit the bytes.
    const QString problem = headerProblem(file.bytes);
    if (!problem.isEmpty())
        return ParseResult::failure(tableError(ParseError::Kind::WrongLayout, problem));

    SAHooks hooks;
    // The defaults are filled first, so any hook not replaced below keeps shapelib's own value.
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = memoryOpen;
    hooks.FRead = memoryRead;
    hooks.FWrite = memoryWrite;
    hooks.FSeek = memorySeek;
    hooks.FTell = memoryTell;
    hooks.FFlush = memoryFlush;
    hooks.FClose = memoryClose;
    hooks.Remove = memoryRemove;
    hooks.Error = quietError;
    hooks.Atof = plainAtof;
    const LentTable lent(file.bytes);
    // The name only has to end in ".dbf" to pass memoryOpen, which serves the lent bytes.
    std::unique_ptr<DBFInfo, DbfCloser> dbf(DBFOpenLL("payments.dbf", "rb", &hooks));
    if (!dbf) {
        return ParseResult::failure(
            tableError(ParseError::Kind::WrongLayout, QStringLiteral("файл не читается как таблица dBase")));
    }

    const int identField = DBFGetFieldIndex(dbf.get(), "IDENT");
    const int amountField = DBFGetFieldIndex(dbf.get(), "SUMPL");
    const int dateField = DBFGetFieldIndex(dbf.get(), "DATADOC");
    // A table without any one of the three fields is another layout, not a bad line.
    if (identField < 0 || amountField < 0 || dateField < 0) {
        return ParseResult::failure(tableError(ParseError::Kind::WrongLayout,
                                               QStringLiteral("в таблице нет полей IDENT, SUMPL и DATADOC")));
    }

    QStringDecoder decoder(codecName(DBFGetCodePage(dbf.get())).constData());
    auto fieldText = [&](int record, int field) -> std::optional<QString> {
        const char* raw = DBFReadStringAttribute(dbf.get(), record, field);
        if (!raw)
            return std::nullopt;
        // dBase pads field values with blanks, so each value is trimmed after decoding.
        return decoder.decode(QByteArrayView(raw)).operator QString().trimmed();
    };

    ParseResult result;
    const int records = DBFGetRecordCount(dbf.get());
    for (int r = 0; r < records; ++r) {
        // Deleted records are skipped, but numbering still follows the record index, so reported
        // numbers match the table.
        if (DBFIsRecordDeleted(dbf.get(), r))
            continue;
        const auto ident = fieldText(r, identField);
        const auto amountText = fieldText(r, amountField);
        const auto dateText = fieldText(r, dateField);
        // Unlike readPaymentLines, the first bad record ends the parse at once. Checks run in the
        // order account, amount, zero amount, date.
        ParseError e = tableError(ParseError::Kind::BadLine, QString());
        e.line = r + 1;
        e.record = true;
        if (!ident || !amountText || !dateText) {
            e.reason = QStringLiteral("запись не читается");
        } else {
            e.lineText = QStringLiteral("IDENT=%1 SUMPL=%2 DATADOC=%3").arg(*ident, *amountText, *dateText);
            const auto account = readTableAccount(*ident);
            const auto amount = readAmount(*amountText, Point::Optional);
            auto date = readCompactDate(*dateText);
            // The compact "20150520" form is tried first. A ten-character text such as
            // "20.05.2015" is then read as day, month and year.
            if (!date && dateText->size() == 10)
                date = readDayMonthYear(*dateText); // a date kept in a text field
            if (!account)
                e.reason = accountReason(*ident);
            else if (!amount)
                e.reason = amountReason(*amountText);
            else if (amount->isZero())
                e.reason = zeroAmountReason();
            else if (!date)
                e.reason = dateReason(*dateText);
            else {
                result.rows.append({*account, *amount, *date, placeBankLower(), r + 1});
                continue;
            }
        }
        return ParseResult::failure(e);
    }
    // A table whose records are all deleted, or that has no records, has no payments.
    if (result.rows.isEmpty())
        return ParseResult::failure(
            tableError(ParseError::Kind::NoPayments, QStringLiteral("в файле нет ни одного платежа")));
    return result;
}

} // namespace bank
