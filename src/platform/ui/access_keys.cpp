// Choosing and marking access keys.
#include "platform/ui/access_keys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace ui {

namespace {

// The position of the access key of a caption: the first free letter that starts a word, else the
// first free letter at all; -1 when every letter is taken.
int accessKeyPosition(const QString& caption, const QSet<QChar>& taken) {
    // A position is free when it holds a letter or digit whose upper case is not yet taken, so the
    // comparison ignores case.
    auto free = [&](int i) { return caption[i].isLetterOrNumber() && !taken.contains(caption[i].toUpper()); };
    // Here a word starts at the first character or after any character that is not a letter or
    // digit. For "Новый файл" with "Н" taken, "ф" is chosen.
    for (int i = 0; i < caption.size(); ++i)
        if ((i == 0 || !caption[i - 1].isLetterOrNumber()) && free(i))
            return i;
    // This is the fallback to any free letter. For "Найти" with "Н" taken, "а" is chosen.
    for (int i = 0; i < caption.size(); ++i)
        if (free(i))
            return i;
    return -1;
}

} // namespace

QString withAccessKey(const QString& caption, QSet<QChar>& taken) {
    const int at = accessKeyPosition(caption, taken);
    // When no letter is free, nothing is added to `taken` and the caption gets no mark.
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
        // "&x" shows x, and a '&' at the very end is kept as it is.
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
        // The first pass collects the keys items already carry, so the second pass never gives
        // them out again.
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        if (!key.isEmpty())
            taken.insert(QChar(char16_t(key[0].key())));
    }
    for (QAction* a : actions)
        if (!a->isSeparator() && QKeySequence::mnemonic(a->text()).isEmpty())
            a->setText(withAccessKey(withoutAccessKey(a->text()), taken));
}

QChar cyrillicAtLatinKey(int qtKey) {
    // The keys of the Latin layout (Qt key codes, upper case ASCII) and the Russian letters on them.
    static const char kLatin[] = "QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`";
    static const char16_t kCyrillic[] = u"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ";
    // Only ASCII key codes can match. The two tables pair by position: 'F' sits where kCyrillic
    // has "А".
    if (qtKey <= 0 || qtKey > 0x7f)
        return QChar();
    for (int i = 0; kLatin[i]; ++i)
        if (kLatin[i] == qtKey)
            return QChar(kCyrillic[i]);
    return QChar();
}

namespace {

QChar mnemonicOf(const QString& text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    // Modifier bits are masked off and the letter is upper-cased, so it compares with
    // cyrillicAtLatinKey's result.
    return key.isEmpty() ? QChar() : QChar(char16_t(key[0].key() & ~Qt::KeyboardModifierMask)).toUpper();
}

// The action of the list marked with the letter, or null.
QAction* actionWith(const QList<QAction*>& actions, QChar letter) {
    for (QAction* a : actions)
        if (a->isVisible() && a->isEnabled() && !a->isSeparator() && mnemonicOf(a->text()) == letter)
            return a;
    return nullptr;
}

class LatinAccessKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        const QChar cyrillic = cyrillicAtLatinKey(key->key());
        const QChar latin = QChar(char16_t(key->key()));
        // When the key's text is already the Cyrillic letter, the Russian layout is active, and
        // the event passes untouched.
        const bool russianTyped = !key->text().isEmpty() && key->text().at(0).toUpper() == cyrillic;
        if (cyrillic.isNull() || russianTyped)
            return false; // typed in the Russian layout already
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // This applies only to keys sent to the open menu itself, with no modifier or Shift
            // alone.
            if (watched != menu || (mods != Qt::NoModifier && mods != Qt::ShiftModifier))
                return false;
            // An item marked with the Latin letter keeps that key.
            if (actionWith(menu->actions(), latin))
                return false;
            // The open menu reads its items' letters from the key's text.
            QKeyEvent typed(QEvent::KeyPress, cyrillic.unicode(), key->modifiers(),
                            QString(cyrillic.toLower()));
            QCoreApplication::sendEvent(menu, &typed);
            return true;
        }
        if (mods != Qt::AltModifier)
            return false;
        QWidget* window = QApplication::activeWindow();
        if (!window || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window)
            return false;
        // The window's menu bar, then its buttons and labelled fields.
        for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
            // A menu bar of another window, a hidden one, or one with an item marked by the Latin
            // letter is skipped.
            if (bar->window() != window || !bar->isVisible() || actionWith(bar->actions(), latin))
                continue;
            if (QAction* a = actionWith(bar->actions(), cyrillic)) {
                bar->setActiveAction(a);
                return true;
            }
        }
        // The first visible, enabled button of this window marked with the letter wins and is
        // clicked. Failing that, a label with a buddy moves focus to its buddy.
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->window() == window && b->isVisible() && b->isEnabled() &&
                mnemonicOf(b->text()) == cyrillic) {
                b->setFocus(Qt::ShortcutFocusReason);
                b->animateClick();
                return true;
            }
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->window() == window && l->isVisible() && l->buddy() && mnemonicOf(l->text()) == cyrillic) {
                l->buddy()->setFocus(Qt::ShortcutFocusReason);
                return true;
            }
        return false;
    }
};

} // namespace

void acceptLatinAccessKeys(QObject* lifetime) {
    // The filter is a child of `lifetime`. Destroying an event filter object removes it from the
    // application.
    qApp->installEventFilter(new LatinAccessKeys(lifetime));
}

} // namespace ui
