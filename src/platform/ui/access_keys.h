// Access keys (the underlined letters of menu items) chosen so that they differ within a menu.
#pragma once

#include <QChar>
#include <QSet>
#include <QString>

class QMenu;
class QObject;

namespace ui {

// The caption with its access key marked ("&Удалить"): the first letter of one of its words that
// is not yet taken, else any letter not yet taken, else none; the chosen key is added to `taken`
// (upper case). A literal '&' of the caption is doubled.
QString withAccessKey(const QString& caption, QSet<QChar>& taken);
// The text as shown, without the access key mark ("&&" is a literal "&").
QString withoutAccessKey(const QString& text);
// Marks an access key in each item of the menu that has none, keeping the keys items already have.
void markAccessKeys(QMenu* menu);

// The Cyrillic letter (upper case) on the key of the Russian layout where the Latin layout has
// the Qt key given (Qt::Key_F gives "А"); null for keys that carry no letter there.
QChar cyrillicAtLatinKey(int qtKey);
// While the object given lives, an access key typed with the Latin layout on the key of a Cyrillic
// access letter works as the letter itself: Alt+F opens the menu "Файл"-like menu marked "&А...",
// an open menu takes its items' letters, Alt+letter clicks a window's button or goes to a field
// by its label. Keys some item marks with the Latin letter itself keep that meaning.
void acceptLatinAccessKeys(QObject* lifetime);

} // namespace ui
