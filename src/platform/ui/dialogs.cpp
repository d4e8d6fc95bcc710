// Shared part of the dialogs seam: filter conversion and matching.
#include "platform/ui/dialogs.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace ui {

bool Dialogs::cautiousQuestion(const QString& caption, const QString& text) {
    // This default shows the ordinary question; a subclass must override it to make "Отмена" the
    // default button.
    return question(caption, text);
}

Dialogs::~Dialogs() = default;

QString Dialogs::qtFilter(const QString& filter) {
    // Without '|' the filter is already in Qt's form and is returned unchanged.
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken two at a time, and a trailing description without patterns is dropped. For
    // example, "Text|*.txt;*.csv" becomes "Text (*.txt *.csv)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "JPEG Image File (*.jpg)" already names its pattern: Qt reads the pattern in brackets.
        if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
            out << description;
        else
            out << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

int Dialogs::filterMatching(const QString& filter, const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const QStringList pairs = qtFilter(filter).split(QStringLiteral(";;"));
    for (int i = 0; i < pairs.size(); ++i) {
        // The last bracketed group holds the patterns, even when the description has brackets of
        // its own earlier.
        const int open = pairs[i].lastIndexOf(QLatin1Char('('));
        const int close = pairs[i].lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open)
            continue;
        const QStringList patterns =
            pairs[i].mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& pattern : patterns) {
            // Patterns are matched case-insensitively against the file name alone, so
            // "report.XLSX" matches "*.xlsx"; the first matching pair wins.
            const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                        QRegularExpression::CaseInsensitiveOption);
            if (re.match(name).hasMatch())
                return i;
        }
    }
    return -1;
}

QString Dialogs::saveFileAs(const QString& caption, const QString& filter, const QString& dir,
                            int* chosenFilter) {
    const QString path = saveFile(caption, filter, dir);
    if (chosenFilter)
        *chosenFilter = qMax(0, filterMatching(filter, path));
    return path;
}

} // namespace ui
