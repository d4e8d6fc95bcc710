// Access keys (the underlined letters of menu items) chosen so that they differ within a menu.
#pragma once

#include <QChar>
#include <QSet>
#include <QString>

class QMenu;

namespace ui {

// The caption with its access key marked ("&Удалить"): the first letter of one of its words that
// is not yet taken, else any letter not yet taken, else none; the chosen key is added to `taken`
// (upper case). A literal '&' of the caption is doubled.
QString withAccessKey(const QString& caption, QSet<QChar>& taken);
// The text as shown, without the access key mark ("&&" is a literal "&").
QString withoutAccessKey(const QString& text);
// Marks an access key in each item of the menu that has none, keeping the keys items already have.
void markAccessKeys(QMenu* menu);

} // namespace ui
