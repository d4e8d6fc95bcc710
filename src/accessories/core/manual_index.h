// The manual's pages read for its window: titles and headings for the contents, text for search.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace accessories {

// One page of the manual.
struct ManualPage {
    QString file;         // "payments.html"
    QString title;        // its first heading ("Приём платежей")
    QStringList sections; // its second-level headings, in order
    QString text;         // everything it says, tags taken out, for search
};

// The pages of the manual in one folder, in the order its first page's navigation lists them (the
// first page first), then any other page by name.
class ManualIndex {
public:
    static ManualIndex load(const QString& folder);

    const QList<ManualPage>& pages() const { return m_pages; }
    // The page of that file name, or -1.
    int indexOf(const QString& file) const;
    // The pages that hold every word of `query` (case is ignored; a word may be a part of a
    // longer one), those holding them most often first. Empty for a query without words.
    QList<int> search(const QString& query) const;

    // The text of an HTML page without its tags, comments, styles and scripts, entities decoded,
    // runs of blanks made one.
    static QString plainText(const QString& html);

private:
    QList<ManualPage> m_pages;
};

} // namespace accessories
