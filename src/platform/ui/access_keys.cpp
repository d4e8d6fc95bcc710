// Choosing and marking access keys.
#include "platform/ui/access_keys.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace ui {

namespace {

// The position of the access key of a caption: the first free letter that starts a word, else the
// first free letter at all; -1 when every letter is taken.
int accessKeyPosition(const QString& caption, const QSet<QChar>& taken) {
    auto free = [&](int i) { return caption[i].isLetterOrNumber() && !taken.contains(caption[i].toUpper()); };
    for (int i = 0; i < caption.size(); ++i)
        if ((i == 0 || !caption[i - 1].isLetterOrNumber()) && free(i))
            return i;
    for (int i = 0; i < caption.size(); ++i)
        if (free(i))
            return i;
    return -1;
}

} // namespace

QString withAccessKey(const QString& caption, QSet<QChar>& taken) {
    const int at = accessKeyPosition(caption, taken);
    if (at >= 0)
        taken.insert(caption[at].toUpper());
    QString text;
    for (int i = 0; i < caption.size(); ++i) {
        if (i == at)
            text += QLatin1Char('&');
        text += caption[i];
        if (caption[i] == QLatin1Char('&'))
            text += QLatin1Char('&'); // a literal '&' of the caption
    }
    return text;
}

QString withoutAccessKey(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i; // "&x" shows x, "&&" shows &
        out += text[i];
    }
    return out;
}

void markAccessKeys(QMenu* menu) {
    QSet<QChar> taken;
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions) {
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        if (!key.isEmpty())
            taken.insert(QChar(char16_t(key[0].key())));
    }
    for (QAction* a : actions)
        if (!a->isSeparator() && QKeySequence::mnemonic(a->text()).isEmpty())
            a->setText(withAccessKey(withoutAccessKey(a->text()), taken));
}

} // namespace ui
