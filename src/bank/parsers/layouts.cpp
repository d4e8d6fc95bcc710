// The payment file layouts, which of them a file meets, and reading a file with them.
#include "bank/parsers/layouts.h"

#include "bank/parsers/parsers.h"

namespace bank {

ParseResult parseLayout(Layout layout, const PaymentFile& file) {
    switch (layout) {
    case Layout::SberbankTable:
        return parseSberbankTable(file);
    case Layout::SberbankText:
        return parseSberbankText(file);
    case Layout::Ncc:
        return parseNcc(file);
    case Layout::Erip:
        return parseErip(file);
    case Layout::BelarusPost:
        return parseBelarusPost(file);
    case Layout::Kaluga:
        return parseKaluga(file);
    case Layout::Bashkortostan:
        return parseBashkortostan(file);
    case Layout::Csv:
        return parseCsv(file);
    case Layout::Erp:
        return parseErp(file);
    }
    // Reached only by a value outside the enumerators. The empty result carries no error, so ok()
    // reports success with no rows.
    return {};
}

QList<Layout> layoutsByExtension(const QString& fileName, bool belarusPost) {
    // The Belarus post flag overrides the extension.
    if (belarusPost)
        return {Layout::BelarusPost};
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The extension includes the dot and is lower-cased, so "PAY.TXT" gives ".txt" and "a.txt.bak"
    // gives ".bak". A name with no dot gives an empty string and no layouts. Kaluga and
    // Bashkortostan never come from here, only from layoutForFormat.
    const QString ext = dot < 0 ? QString() : fileName.mid(dot).toLower();
    if (ext == QLatin1String(".dbf"))
        return {Layout::SberbankTable};
    if (ext == QLatin1String(".txt"))
        return {Layout::SberbankText, Layout::Ncc};
    if (ext == QLatin1String(".csv"))
        return {Layout::Csv};
    if (ext == QLatin1String(".210"))
        return {Layout::Erip};
    if (ext == QLatin1String(".erp"))
        return {Layout::Erp};
    return {};
}

ParseResult parseWithLayouts(const QList<Layout>& layouts, const PaymentFile& file) {
    std::optional<ParseError> fitting;
    for (Layout layout : layouts) {
        ParseResult r = parseLayout(layout, file);
        if (r.ok())
            return r;
        // The first error of a fitting layout is kept and later ones are ignored. For a ".txt"
        // file where Sberbank text fails with BadLine and NCC then gives WrongLayout, the BadLine
        // error is returned.
        if (!fitting && r.error->kind != ParseError::Kind::WrongLayout)
            fitting = r.error;
    }
    if (fitting)
        return ParseResult::failure(*fitting);
    // Reached also by an empty list, when no layout was tried.
    ParseError e;
    e.kind = ParseError::Kind::WrongLayout;
    return ParseResult::failure(e);
}

std::optional<Layout> layoutForFormat(const QString& format) {
    // "2" and "3" both name the Sberbank text layout. The comparison ignores case, so "CSV" and
    // "Erp" are found too.
    static const QList<std::pair<QString, Layout>> formats = {
        {QStringLiteral("1"), Layout::SberbankTable}, {QStringLiteral("2"), Layout::SberbankText},
        {QStringLiteral("3"), Layout::SberbankText},  {QStringLiteral("4"), Layout::Ncc},
        {QStringLiteral("5"), Layout::Erip},          {QStringLiteral("6"), Layout::BelarusPost},
        {QStringLiteral("7"), Layout::Kaluga},        {QStringLiteral("8"), Layout::Bashkortostan},
        {QStringLiteral("csv"), Layout::Csv},         {QStringLiteral("erp"), Layout::Erp},
    };
    for (const auto& [name, layout] : formats)
        if (format.compare(name, Qt::CaseInsensitive) == 0)
            return layout;
    return std::nullopt;
}

} // namespace bank
