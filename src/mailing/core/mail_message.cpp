// Header encoding of the notices' messages.
#include "mailing/core/mail_message.h"

#include <QLocale>
#include <QRandomGenerator>

namespace mailing {

namespace {

QString withoutControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += (c.unicode() < 0x20 || c.unicode() == 0x7f) ? QLatin1Char(' ') : c;
    return out;
}

bool plainAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return !text.contains(QStringLiteral("=?"));
}

// "Name: value", folded where the value has blanks so that each line holds as many words as fit
// in 78 characters (the first word always beside the name: a reader would keep a blank before a
// value folded at once), and a reader unfolds it to the same text: a long subject goes as short
// lines instead of one of hundreds of characters.
QByteArray folded(const QByteArray& name, const QByteArray& value) {
    QByteArray out = name + ':';
    qsizetype width = out.size();
    for (const QByteArray& word : value.split(' ')) {
        if (width + 1 + word.size() > 78 && width > name.size() + 1) {
            out += "\r\n";
            width = 0;
        }
        out += ' ' + word;
        width += 1 + word.size();
    }
    return out;
}

} // namespace

QByteArray encodeHeaderText(const QString& raw) {
    const QString text = withoutControls(raw);
    if (plainAscii(text))
        return text.toLatin1();
    // "=?UTF-8?B?" and "?=" leave 63 characters of a 75-character word: 45 bytes in base64.
    constexpr qsizetype kChunk = 45;
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray bytes = text.mid(i, n).toUtf8();
        if (chunk.size() + bytes.size() > kChunk) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
        i += n;
    }
    if (!chunk.isEmpty())
        words << chunk;
    QByteArray out;
    for (const QByteArray& w : words) {
        if (!out.isEmpty())
            out += ' ';
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

QByteArray mailbox(const QString& name, const QString& address) {
    const QByteArray angle = '<' + address.trimmed().toLatin1() + '>';
    const QString n = withoutControls(name).trimmed();
    if (n.isEmpty())
        return angle;
    if (plainAscii(n)) {
        QByteArray quoted = n.toLatin1();
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        return '"' + quoted + "\" " + angle;
    }
    return encodeHeaderText(n) + ' ' + angle;
}

QList<QByteArray> headerLines(const MailMessage& m) {
    const QDateTime date = (m.date.isValid() ? m.date : QDateTime::currentDateTime()).toUTC();
    const QByteArray domain = m.fromAddress.section(QLatin1Char('@'), 1).trimmed().toLatin1();
    const QByteArray id = QByteArray::number(date.toMSecsSinceEpoch()) + '.' +
                          QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    return {
        folded("From", mailbox(m.fromName, m.fromAddress)),
        "To: " + mailbox(QString(), m.toAddress),
        folded("Subject", encodeHeaderText(m.subject)),
        "Date: " + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() +
            " +0000",
        "Message-ID: <" + id + '@' + (domain.isEmpty() ? QByteArray("localhost") : domain) + '>',
    };
}

} // namespace mailing
