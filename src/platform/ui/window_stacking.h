// Windows opened from a window that stays on top of the others.
#pragma once

class QDialog;
class QWidget;

namespace ui {

// Makes `window`, about to be shown, stay on top while it is open when the window it is opened
// from (the active modal window, else the active window) stays on top, so that it comes up above
// its opener instead of under it; opened from any other window it takes its own stacking again.
// A window that stays on top of its own accord keeps doing so.
void stackAboveOpener(QDialog* window);
// The same with the opener given.
void stackAbove(QDialog* window, const QWidget* opener);

// Another program's window (the word processor's document) is about to come up from `window`:
// while `window` stays open it no longer stays on top and goes under the other programs' windows
// (with its parent), so that the document is not hidden under it, whether it came up before or
// after; it stays on top again from its next opening. Nothing for a window that does not stay on top.
void yieldToOtherProgram(QWidget* window);

} // namespace ui
