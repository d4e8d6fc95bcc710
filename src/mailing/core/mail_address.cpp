// Checking a card's e-mail address.
#include "mailing/core/mail_address.h"

#include <QStringList>
#include <QUrl>

namespace mailing {

namespace {

// Characters allowed in an unquoted local part; the code-point check comes first because
// isLetterOrNumber also accepts Cyrillic and other non-ASCII letters.
bool isAtext(QChar c) {
    if (c.unicode() > 126)
        return false;
    if (c.isLetterOrNumber())
        return true;
    return QStringLiteral("!#$%&'*+-/=?^_`{|}~").contains(c);
}

// A domain label: 1 to 63 ASCII letters, digits or hyphens, with no hyphen at either end.
bool isLabel(const QString& label) {
    if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
        label.endsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : label)
        if (c.unicode() > 126 || !(c.isLetterOrNumber() || c == QLatin1Char('-')))
            return false;
    return true;
}

} // namespace

// Splits at the last @ and turns a non-ASCII domain into its ACE (xn--) form; with no @, or @
// first, the text comes back only trimmed, and a failed conversion leaves it unchanged for the
// label check to reject.
QString asciiAddress(const QString& text) {
    const QString address = text.trimmed();
    const int at = int(address.lastIndexOf(QLatin1Char('@')));
    if (at <= 0)
        return address;
    const QString domain = address.mid(at + 1);
    bool ascii = true;
    for (const QChar c : domain)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        return address;
    const QByteArray ace = QUrl::toAce(domain);
    return ace.isEmpty() ? address : address.left(at + 1) + QString::fromLatin1(ace);
}

// Length is checked on the converted form, so a converted domain must also fit within 254
// characters.
bool isValidAddress(const QString& text) {
    const QString address = asciiAddress(text);
    if (address.size() > 254)
        return false;
    const int at = int(address.indexOf(QLatin1Char('@')));
    if (at <= 0 || at != address.lastIndexOf(QLatin1Char('@')))
        return false;
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    if (local.size() > 64 || local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.')) ||
        local.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : local)
        if (c != QLatin1Char('.') && !isAtext(c))
            return false;
    const QStringList labels = domain.split(QLatin1Char('.'));
    // "user@localhost" fails here: a domain needs at least one dot.
    if (labels.size() < 2)
        return false;
    for (const QString& label : labels)
        if (!isLabel(label))
            return false;
    // The top-level domain is never all digits.
    bool digits = true;
    for (const QChar c : labels.last())
        digits = digits && c.isDigit();
    return !digits;
}

QString cardAddressProblem(const QString& text) {
    // Blank text gives an empty message, so a field left empty is accepted as no address.
    if (text.trimmed().isEmpty() || isValidAddress(text))
        return QString();
    return QStringLiteral("Адрес электронной почты \"%1\" не подходит: введите один адрес вида "
                          "ivanov@example.ru")
        .arg(text.trimmed());
}

} // namespace mailing
