// Reading the manual's pages: their headings for the contents and their text for search.
#include "accessories/core/manual_index.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace accessories {

namespace {

// An unreadable or missing page reads as empty, which load takes as a page to skip.
QString readPage(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The lazy match stops each heading at its own closing tag; "<h2 id=x>Pay <b>cash</b></h2>" gives
// "Pay cash" after plainText.
QStringList headings(const QString& html, int level) {
    const QRegularExpression pattern(QStringLiteral("<h%1[^>]*>(.*?)</h%1>").arg(level),
                                     QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption);
    QStringList found;
    for (auto m = pattern.globalMatch(html); m.hasNext();)
        found << ManualIndex::plainText(m.next().captured(1));
    return found;
}

QString decodeEntities(QString text) {
    // Numeric references are decoded first: "&#65;" and "&#x41;" both give "A".
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    QString out;
    qsizetype at = 0;
    for (auto m = numeric.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        out += text.mid(at, match.capturedStart() - at);
        bool ok = false;
        // A number that does not fit an unsigned int fails toUInt, and then the reference is kept
        // as written.
        const uint code = match.captured(2).toUInt(&ok, match.captured(1).isEmpty() ? 10 : 16);
        out += ok ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1) : match.captured(0);
        at = match.capturedEnd();
    }
    out += text.mid(at);
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&laquo;"), QStringLiteral("«"))
        .replace(QStringLiteral("&raquo;"), QStringLiteral("»"))
        .replace(QStringLiteral("&mdash;"), QStringLiteral("—"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return out;
}

} // namespace

QString ManualIndex::plainText(const QString& html) {
    // The back-reference \1 requires the same name in the closing tag. Hidden parts are removed
    // before the tags, so no script or style text survives as words.
    static const QRegularExpression hidden(QStringLiteral("<!--.*?-->|<(style|script|head)\\b.*?</\\1>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString text = html;
    // Tags become spaces, not nothing, so "a<br>b" reads "a b" and not "ab"; the runs of blanks
    // this leaves are joined afterwards.
    text.replace(hidden, QStringLiteral(" ")).replace(tags, QStringLiteral(" "));
    return decodeEntities(text).replace(blanks, QStringLiteral(" ")).trimmed();
}

ManualIndex ManualIndex::load(const QString& folder) {
    const QDir dir(folder);
    QStringList order{QStringLiteral("index.html")};
    // The first page's navigation gives the order of the others.
    static const QRegularExpression link(QStringLiteral("href=\"([^\"#:/]+\\.html)[\"#]"));
    const QString first = readPage(dir.filePath(QStringLiteral("index.html")));
    for (auto m = link.globalMatch(first); m.hasNext();) {
        const QString file = m.next().captured(1);
        if (!order.contains(file))
            order << file;
    }
    // Pages the navigation does not link follow by file name; names already ordered are skipped,
    // so none appears twice.
    for (const QString& file : dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name))
        if (!order.contains(file))
            order << file;
    ManualIndex index;
    for (const QString& file : std::as_const(order)) {
        const QString html = readPage(dir.filePath(file));
        // Missing or unreadable pages are dropped, so pages() may hold fewer entries than order.
        if (html.isEmpty())
            continue;
        ManualPage page;
        page.file = file;
        const QStringList titles = headings(html, 1);
        page.title = titles.isEmpty() ? file : titles.first();
        page.sections = headings(html, 2);
        static const QRegularExpression body(QStringLiteral("<body[^>]*>(.*)</body>"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression nav(QStringLiteral("<nav\\b.*?</nav>"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
        // The greedy match runs to the last </body>; a page without a body is taken whole.
        const QRegularExpressionMatch m = body.match(html);
        // The navigation bar names every page: it would make every page a hit.
        page.text = plainText(QString(m.hasMatch() ? m.captured(1) : html).remove(nav));
        index.m_pages << page;
    }
    return index;
}

// Linear search by exact file name; -1 when no loaded page has it.
int ManualIndex::indexOf(const QString& file) const {
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].file == file)
            return i;
    return -1;
}

QList<int> ManualIndex::search(const QString& query) const {
    const QStringList words = query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QList<QPair<int, int>> hits; // (how often, page)
    if (words.isEmpty())
        return {};
    // A page counts only if it holds every word. For "tariff debt", a page with 3 and 2 hits
    // scores 5, and a page with 4 and 0 is left out.
    for (int i = 0; i < m_pages.size(); ++i) {
        int count = 0;
        for (const QString& word : words) {
            const int n = int(m_pages[i].text.count(word, Qt::CaseInsensitive));
            if (n == 0) {
                count = 0;
                break;
            }
            count += n;
        }
        if (count > 0)
            hits << qMakePair(count, i);
    }
    // The stable sort keeps pages with equal counts in the index's own order.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<int> found;
    for (const auto& h : std::as_const(hits))
        found << h.second;
    return found;
}

} // namespace accessories
