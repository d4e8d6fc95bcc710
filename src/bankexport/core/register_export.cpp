// Reading the register rows, encoding the text in Windows-1251 and saving it whole or not at all.
#include "bankexport/core/register_export.h"

#include "bankexport/core/export_error.h"
#include "bankexport/core/register_statement.h"
#include "platform/db/result.h"
#include "platform/db/session.h"
#include "platform/files/safe_file.h"

#include <QFileInfo>

namespace bankexport {

namespace {

// An amount of the statement's row, to the kopeck (see db::Result::money).
std::optional<money::Money> money(const db::Result& r, int row, int column) {
    // A column index below zero gives no amount and reads no cell; the indexes come from
    // columnIndex in readSubscribers.
    return column < 0 ? std::nullopt : r.money(row, column);
}

// Unicode of the bytes 0x80..0xBF of Windows-1251 (0x98 is unassigned); 0xC0..0xFF are А..я.
// clang-format off
const char16_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};
// clang-format on

char encodeChar(char16_t c) {
    // Below 0x80 the code point is the byte itself.
    if (c < 0x80)
        return char(c);
    // The basic Cyrillic block maps by offset: U+0410 gives 0xC0 and U+044F gives 0xFF.
    if (c >= 0x0410 && c <= 0x044F)
        return char(0xC0 + (c - 0x0410));
    // The other 64 bytes are found by a linear search. The zero entry is never matched, because a
    // NUL has already returned as ASCII above.
    for (int i = 0; i < 64; ++i)
        if (kUpperHalf[i] == c)
            return char(0x80 + i);
    return '?';
}

} // namespace

std::vector<SubscriberRow> RegisterExport::readSubscribers(db::Session& session, billing::ChargingMode mode,
                                                           int months, std::optional<int> city) {
    // :id_gorod is bound only when a city is given. registerStatement adds its where clause only
    // for cityFilter true, so the parameter and the statement always agree.
    db::Params params;
    if (city)
        params.insert(QStringLiteral("id_gorod"), *city);
    const db::Result r = session.exec(registerStatement(mode, months, city.has_value()), params);
    // Columns are looked up once by name, so the loop does not depend on the order of the
    // statement's select list.
    const auto col = [&r](const char* name) { return r.columnIndex(QLatin1String(name)); };
    const int fio = col("fio"), cityName = col("city"), street = col("street"),
              house = col("n_dom_s_literoy"), block = col("korpus"), apartment = col("nlk"),
              account = col("id_abonenta"), kopl = col("kopl"), xxx = col("xxx"), tariff = col("znachenie");
    std::vector<SubscriberRow> rows;
    rows.reserve(size_t(r.rowCount()));
    for (int i = 0; i < r.rowCount(); ++i) {
        SubscriberRow s;
        s.fio = r.text(i, fio);
        s.city = r.text(i, cityName);
        s.street = r.text(i, street);
        s.house = r.text(i, house);
        s.block = r.text(i, block);
        s.apartment = r.text(i, apartment);
        // The account is parsed from the cell's raw bytes and length, not through text().
        s.account = db::Result::parseInteger(r.rawText(i, account), r.rawLength(i, account));
        s.amount = money(r, i, kopl);
        s.debt = money(r, i, xxx);
        s.tariff = money(r, i, tariff);
        rows.push_back(std::move(s));
    }
    return rows;
}

QString RegisterExport::companyInn(db::Session& session) {
    const db::Result r = session.exec(companyInnStatement());
    // With no requisites row the number is empty. RegisterLayout refuses it only when a line row
    // shows a barcode.
    return r.rowCount() > 0 ? r.text(0, 0) : QString();
}

QString RegisterExport::build(db::Session& session, ExportRequest request, const Progress& progress) {
    // The taxpayer number is fetched only for a template that was given none; the Sberbank layout
    // never uses it.
    if (request.layout.layout == Layout::Template && request.layout.inn.isEmpty())
        request.layout.inn = companyInn(session);
    const RegisterLayout layout(request.layout); // a bad template stops here, before any reading
    // readSubscribers runs only after the constructor returns, so a template error costs no query.
    return layout.build(readSubscribers(session, request.mode, request.months, request.city), progress);
}

QByteArray RegisterExport::encode(const QString& text) {
    // Windows-1251 has one byte per UTF-16 unit, so the array is sized to text.size() and every
    // byte is written below. A surrogate pair gives two "?".
    QByteArray out(text.size(), Qt::Uninitialized);
    char* p = out.data();
    for (const QChar c : text)
        *p++ = encodeChar(c.unicode());
    return out;
}

void RegisterExport::save(const QString& fileName, const QString& text) {
    QString why;
    // writeFile puts its reason in why, and the thrown error carries it together with the file
    // name.
    if (!files::writeFile(fileName, encode(text), &why))
        throw ExportError::notSaved(fileName, why);
}

} // namespace bankexport
