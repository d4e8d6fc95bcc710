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

signals:
    // The shown date changed (by the operator or by the program); invalid for empty.
    void nullableDateChanged(const QDate& date);
    void errorOccurred(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void load();
    void onDateChanged();

    FieldLink* m_link;
    bool m_loading = false;
    bool m_locked = false;
    bool m_keepWithoutRow = false;
};

} // namespace ui
