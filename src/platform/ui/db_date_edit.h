// Date edit with a calendar drop-down that can be empty (NULL), optionally bound to a field.
#pragma once

#include <QDateEdit>

namespace db {
class DataSet;
}

namespace ui {

class FieldLink;

// Shows the short date format of the workstation, or nothing for NULL. Delete (or Backspace with
// the whole text selected) empties it; the calendar opens on today's month when it is empty.
// Bound to a field, a change puts the data set into Edit and stores the date, NULL when empty.
//
// Typing a date: a digit typed into the empty edit, over its whole text selected, or at the start
// of its first part starts a date typed from the first character: "01.03.2025" (or "01032025",
// "1.3.2025") gives 1 March 2025 once the year is complete. Until then nothing is stored and the
// shown date stays as it was underneath; Backspace takes back the last character, Escape drops
// what was typed. Leaving the edit (or Enter, or any other key) ends the typing: parts not typed
// are taken from the date shown before ("16" over 15.05.2024 gives 16.05.2024); a text that does
// not make a valid date (a half-typed year, "31.04.2025", anything into an empty edit but a whole
// date) is dropped, so it never becomes another date.
class DbDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget* parent = nullptr);

    void bind(db::DataSet* dataSet, const QString& field);
    FieldLink* fieldLink() const { return m_link; }

    // An invalid QDate when empty.
    QDate nullableDate() const;
    void setNullableDate(const QDate& date);
    bool isNull() const;
    void setNull() { setNullableDate(QDate()); }
    void setLocked(bool locked);
    // Bound, but with no row to write into (the data set closed or empty): on, the edit stays
    // editable and keeps the date it is given as its own value instead of falling back to the
    // empty field; a dialog whose date also serves without a row relies on this. Off by default.
    void setKeepDateWithoutRow(bool on);

    // Opens the drop-down calendar, as a click on the edit's arrow does.
    void openCalendar();

    // A date is being typed from the first character.
    bool isTyping() const { return m_typing; }
    // The text last typed that made no date ("31.02.2026"), given back for the date shown before;
    // empty once a date is set or typed again, or after clearRefused(). A window that saves on
    // Enter asks it first, so that a mistyped date is said and not silently replaced.
    const QString& refusedText() const { return m_refused; }
    void clearRefused() { m_refused.clear(); }
    // In a window that has dialogs (DialogsOwner) the edit says such a text itself, under
    // "Ошибка", with this message ("%1" the text typed), and an Enter that ended the typing goes no
    // further: the window does not act on the date shown before as if it were the one typed. The
    // text said is then no longer refusedText().
    void setRefusalMessage(const QString& message) { m_refusalMessage = message; }
    static const QString kDefaultRefusalMessage;

    QValidator::State validate(QString& input, int& pos) const override;

signals:
    // The shown date changed (by the operator or by the program); invalid for empty.
    void nullableDateChanged(const QDate& date);
    void errorOccurred(const QString& message);

protected:
    // Tab and Shift+Tab leave the edit for the next or previous field, as from any other field,
    // instead of stepping through the day, month and year (an empty edit would keep them).
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void load();
    void onDateChanged();
    // Typing a whole date: one key of it (true when taken), and the end of it.
    bool typeKey(QKeyEvent* event);
    void showTyped();
    QDate typedDate(bool finished) const;
    void finishTyping();
    // Says the refused text through the window's dialogs; false when the window has none.
    bool sayRefusal();

    FieldLink* m_link;
    bool m_loading = false;
    bool m_locked = false;
    bool m_keepWithoutRow = false;
    bool m_typing = false;
    QString m_typed; // digits and separators as typed, the separator made the format's own
    QString m_refused;
    QString m_refusalMessage = kDefaultRefusalMessage;
};

} // namespace ui
