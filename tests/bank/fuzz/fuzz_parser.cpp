// libFuzzer entry for one payment file parser, chosen when compiled. Any bytes must give either
// sound payment rows or an error with a message; a crash, a sanitizer report or a broken
// promise below is a finding.
#include "bank/parsers/custom_layout.h"
#include "bank/parsers/parsers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

void checkResult(const bank::ParseResult& r) {
    if (!r.ok()) {
        check(r.rows.isEmpty());
        check(!r.error->message().isEmpty());
        return;
    }
    check(!r.rows.isEmpty());
    int previousLine = 0;
    for (const bank::PaymentRow& row : r.rows) {
        check(row.account >= 0);
        check(row.amount.kopecks() > 0);
        check(row.date.isValid());
        check(!row.place.isEmpty());
        check(row.line > previousLine); // rows come in the file's order
        previousLine = row.line;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    bank::PaymentFile file{bytes, QStringLiteral("p.txt"), QDateTime(QDate(2015, 5, 20), QTime(12, 0))};
#if defined(KORVEL_FUZZ_PARSER_sberbank_table)
    checkResult(bank::parseSberbankTable(file));
#elif defined(KORVEL_FUZZ_PARSER_sberbank_text)
    checkResult(bank::parseSberbankText(file));
#elif defined(KORVEL_FUZZ_PARSER_ncc)
    checkResult(bank::parseNcc(file));
#elif defined(KORVEL_FUZZ_PARSER_erip)
    checkResult(bank::parseErip(file));
#elif defined(KORVEL_FUZZ_PARSER_belarus_post)
    checkResult(bank::parseBelarusPost(file));
#elif defined(KORVEL_FUZZ_PARSER_csv)
    checkResult(bank::parseCsv(file));
#elif defined(KORVEL_FUZZ_PARSER_erp)
    checkResult(bank::parseErp(file));
#elif defined(KORVEL_FUZZ_PARSER_kaluga)
    // The name carries the date: once with a good name, once with the first line as the name.
    file.fileName = QStringLiteral("123456789012_40702810000000000001_40_001_y20052015.txt");
    checkResult(bank::parseKaluga(file));
    file.fileName = QString::fromLatin1(bytes.left(bytes.indexOf('\n')));
    checkResult(bank::parseKaluga(file));
#elif defined(KORVEL_FUZZ_PARSER_bashkortostan)
    checkResult(bank::parseBashkortostan(file));
#elif defined(KORVEL_FUZZ_PARSER_custom)
    // The first bytes choose the layout: start line, separator, field numbers.
    if (size < 4)
        return 0;
    const bank::CustomLayout layout{data[0] % 8,        QString(QLatin1Char(char(data[1] ? data[1] : ';'))),
                                    data[2] % 12,       data[3] % 12,
                                    QDate(2015, 5, 20), QStringLiteral("касса")};
    file.bytes = bytes.mid(4);
    const bank::CustomPreview preview = bank::previewCustomLayout(file.bytes, layout);
    const bank::ParseResult rows = bank::parseCustomLayout(file, layout);
    checkResult(rows);
    if (rows.ok()) // what is imported is what the preview showed
        check(preview.error.isEmpty() && preview.lines.size() == rows.rows.size());
#else
#error "no parser chosen"
#endif
    return 0;
}
