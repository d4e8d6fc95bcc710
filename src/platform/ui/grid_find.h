// Ctrl+F in a grid: a find bar over its lower edge that moves the current row to the next row
// whose value in the current column begins with the text typed.
#pragma once

#include <QFrame>
#include <QList>
#include <QModelIndex>

class QLabel;
class QLineEdit;

namespace ui {

class DbGrid;

// The bar (objectName "GridFind") with its text ("FindText") and what the last search found
// ("FindStatus"). Enter finds the next row after the current one with a shown value that begins
// with the text, letter case aside (the grid's current column looked at first, then the others
// from left to right), going on from the top after the last row; Escape closes the bar and gives the focus
// back to the grid. The rows of the list not read yet are read whole first when the rows read hold no match
// after the current one, as every search over a list does (behind the progress window, on a worker); "Отмена"
// there ends the search where it was. The rows are looked at on a worker too (behind the same progress
// window), over a snapshot of them, unless there are only a few.
class GridFind : public QFrame {
    Q_OBJECT
public:
    // Shows the grid's bar (made the first time) with its text selected, the focus in it.
    static GridFind* open(DbGrid* grid);

    // Searches as Enter does; false (the current row unmoved) when no row matches.
    bool findNext();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit GridFind(DbGrid* grid);
    void place();
    // The first cell of the rows [from, to) whose shown value matches, the columns looked at in
    // the order given; invalid when none, or when "Отмена" ended the search (*cancelled set).
    QModelIndex match(const QList<int>& columns, int from, int to, bool* cancelled) const;

    DbGrid* m_grid;
    QLineEdit* m_text;
    QLabel* m_status;
};

} // namespace ui
