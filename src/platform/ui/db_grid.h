// Read-only data grid over a db::DataSet: defined columns, title sort, selection keys, footers, layouts.
#pragma once

#include "platform/db/params.h"
#include "platform/report/grid_print_description.h"
#include "platform/ui/grid_column.h"

#include <QPointer>
#include <QTableView>
#include <QVariantList>
#include <memory>

namespace db {
class DataSet;
class Session;
} // namespace db
namespace settings {
class IniFile;
}

class QMenu;

namespace ui {

class GridFooter;
class GridModel;

// The grid shows the rows of its data set through a GridModel. Its current row and the data
// set's current row follow each other both ways. A click on the title of a sortable column
// calls DataSet::toggleSort (ascending, then descending, ...); the header's sort marker always
// shows the data set's sort. Rows are of uniform height and nothing is created per row, so a
// data set of 100 000 rows shows at once.
class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);
    ~DbGrid() override;

    void setDataSet(db::DataSet* dataSet);
    db::DataSet* dataSet() const { return m_dataSet; }

    // Columns, in their designed order (model columns). Without columns every field is shown.
    void setColumns(const QVector<GridColumn>& columns);
    void addColumn(const GridColumn& column);
    // The definitions with the current widths and visibility.
    QVector<GridColumn> columns() const;
    // Visible columns in their on-screen order (for printing the grid).
    QVector<GridColumn> visibleColumns() const;
    // The columns as the grid shows them, in on-screen order: their model column, width and
    // footer text (what a printout of the grid as it stands needs).
    struct ShownColumns {
        QVector<int> columns;
        QVector<double> widths;
        QStringList footers;
    };
    ShownColumns shownColumns() const;
    // What a printout of the grid as it stands needs, taken here (on the GUI thread) as a
    // snapshot: every row of the data set (read whole first, see db::DataSet::snapshot()) in the
    // shown order, and the visible columns in their on-screen order with their titles, widths,
    // alignment and check marks. The description reads neither the grid, its model nor the data
    // set afterwards, so it can be laid out and printed on a worker thread. The caller adds the
    // heading, footers and page set-up. Throws db::Error when the rows cannot be read.
    report::GridPrintDescription printDescription();
    int columnOfField(const QString& field) const; // model column, -1 when there is none
    QString fieldAt(int column) const;

    void setColumnVisible(const QString& field, bool visible);
    bool isColumnVisible(const QString& field) const;
    void setFieldWidth(const QString& field, int width);
    int fieldWidth(const QString& field) const;

    // Selection: whole rows always; several rows (Ctrl/Shift clicks) when multi-select is on.
    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multiSelect; }
    // The key field whose values selectedKeys() returns; default the data set's key field.
    void setKeyField(const QString& field) { m_keyField = field; }
    QString keyField() const;
    QList<int> selectedRows() const;   // ascending row numbers
    QVariantList selectedKeys() const; // key values of the selected rows, in row order

    // Columns share the width of the grid in proportion to their widths.
    void setFitToWidth(bool on);
    bool fitToWidth() const { return m_fitToWidth; }
    void fitColumns();
    // The width the column's widest value takes, 0 without rows. Only the rows in view are
    // measured: once after the rows are reset (read, sorted), and then those that scroll into view,
    // for every column of whole values at once; so neither a long list nor a column made visible
    // costs a pass over the rows.
    int contentWidth(int column) const;

    void setFooter(const QString& field, FooterKind kind, const QString& text = QString());
    QString footerText(const QString& field) const;
    bool hasFooter() const;

    // "Экспорт в Excel": every grid's context menu ends with it (after the keys of the grid's
    // window: its actions that have a shortcut, each listed with its key), whatever menu its window gives
    // (no policy: a menu of its own; actions: the grid's actions, then this; a custom menu the
    // window pops up: added at its end). It writes the grid through exportGrid() with the dialogs
    // of the window around the grid (disabled without open rows or such a window).
    void exportToFile();

    // The sort the header shows: "field ASC", "field DESC" or empty.
    QString sortMarker() const;

    // Writes order, widths, visibility and the sort marker, replacing the section.
    void saveLayout(settings::IniFile& ini, const QString& section) const;
    // Applies order, widths and visibility of the columns the section names; the sort marker
    // (which sorts the data set) only when restoreSortMarker is set. A missing section changes nothing.
    // A sort the operator cancelled ("Отмена" while the rows were read and sorted) leaves the rows
    // in their order, and the marker stays saved for the next opening until another sort is made.
    void restoreLayout(const settings::IniFile& ini, const QString& section, bool restoreSortMarker = false);

signals:
    void enterPressed();
    // A sortable or non-sortable title was clicked (after any sorting).
    void titleClicked(const QString& field);
    // Moving the data set failed (posting its pending edit was refused). Without a receiver the
    // failure is shown through the dialogs of the window around the grid.
    void errorOccurred(const QString& message);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void onRowsReset();
    void onSectionClicked(int section);
    void syncCurrentFromDataSet();
    void syncSortIndicator();
    void updateFooter();
    void applyColumnDefinitions();
    int firstVisibleColumn() const;
    // Measures the values of the rows in view not measured since the rows were reset (at least the
    // first screen's); true when a column's widest value grew.
    bool measureRowsInView() const;
    bool measureRows(int first, int last) const;
    void forgetContentWidths();
    // Widens the columns to rows that came into view.
    void fitToRowsInView();
    // Shows the context menu for the policy; false when the base class is to handle the event.
    bool routeContextMenu(QEvent* event, bool fromViewport);
    void popupMenu(const QPoint& globalPos, const QList<QAction*>& windowActions);
    // Ends a context menu with the window's keys and "Экспорт в Excel".
    void appendMenuTail(QMenu* menu);

    QPointer<db::DataSet> m_dataSet;
    GridModel* m_model = nullptr;
    GridFooter* m_footer = nullptr;
    QAction* m_exportAction = nullptr;
    QList<QAction*> m_menuTail; // the separators and key items appendMenuTail() added last
    QMenu* m_menu = nullptr;
    QVector<GridColumn> m_columns;
    QString m_keyField;
    bool m_multiSelect = false;
    bool m_fitToWidth = false;
    bool m_syncing = false;
    bool m_fitting = false;
    QString m_unappliedSortMarker;        // restored but cancelled: saved again by saveLayout()
    mutable QVector<int> m_contentWidths; // per model column: the widest value of the rows measured
    mutable int m_measuredFirst = 0;      // the rows measured: first..last, none when last < first
    mutable int m_measuredLast = -1;
};

// Shows a new data set of `sql` in the grid, its columns kept, and returns it for the caller to
// own: a list of its own for each statement, so that no value bound for an earlier choice stays
// bound. The parameters are bound and the master link set before it opens. Throws db::Error when
// the statement fails; the grid then keeps the list it showed.
std::unique_ptr<db::DataSet> showNewList(DbGrid& grid, db::Session& session, const QString& sql,
                                         const QString& keyField, const db::Params& params,
                                         db::DataSet* master, const QStringList& link);

} // namespace ui
