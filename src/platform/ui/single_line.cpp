// Normalising the text of single-line entry fields.
#include "platform/ui/single_line.h"

#include <QLineEdit>

namespace ui {

namespace {

bool breaksLine(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\t':
    case u'\v':
    case u'\f':
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

} // namespace

QString withoutLineBreaks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!breaksLine(c)) {
            out += c;
            continue;
        }
        out += QLatin1Char(' ');
        // The blank is already added for the CR; skipping a following LF makes CR LF one blank, so
        // "a\r\nb" becomes "a b", not "a  b".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
    }
    return out;
}

QString singleLine(const QString& text) {
    // Line breaks become blanks before trimming, so trailing ones are dropped with the other outer
    // blanks: "ПСКОВ\r\n" gives "ПСКОВ".
    return withoutLineBreaks(text).trimmed();
}

QString enteredText(const QLineEdit* edit) {
    // A null field yields an empty string.
    return edit ? singleLine(edit->text()) : QString();
}

} // namespace ui
