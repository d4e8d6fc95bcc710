// Single-line entry values: line breaks become blanks and blanks around the value are dropped.
#pragma once

#include <QString>

class QLineEdit;

namespace ui {

// CR LF, CR, LF, vertical tab, form feed, tab and the Unicode line and paragraph separators each
// become one blank. Entry fields apply it as text is typed or pasted, so a pasted "ТВЕРЬ\nПСКОВ"
// shows and is stored as "ТВЕРЬ ПСКОВ".
QString withoutLineBreaks(const QString& text);

// The value of a single-line entry as it is stored: without line breaks and trimmed, so that
// "  НОВГОРОД  " and "НОВГОРОД" are one name.
QString singleLine(const QString& text);

// The stored value of the text of an entry field.
QString enteredText(const QLineEdit* edit);

} // namespace ui
