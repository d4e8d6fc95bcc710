// Common part of the subscriber lists DisconnectedWindow and SubscriberListWindow: grid, count, layout,
// printing, editing.
#pragma once

#include "platform/db/params.h"
#include "shell/base/grid_columns.h"
#include "shell/base/workstation_window.h"

#include <memory>

class QLabel;

namespace report {
class GridPrintLayout;
}

namespace db {
class DataSet;
}
namespace ui {
class DbGrid;
}

namespace lists {

// A list of subscribers of the whole register in a grid whose columns the settings dialog shows
// or hides, with the number of listed rows beside it. The window's size is kept under
// "Form<n>height"/"Form<n>widtht", the grid's layout in its own section. Each filter gets a data
// set of its own, so that a refused statement leaves the list that was shown. Editing a
// subscriber switches the main window's subscriber list to the whole register, positioned on
// the subscriber, and runs the subscriber window's edit command; the main list is put back to
// the current entrance when this window closes. Whenever the subscribers change while the
// window is open, the list is read again.
class ListWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    db::DataSet& list() { return *m_list; }
    ui::DbGrid* grid() const { return m_grid; }
    // The pages of the last printout shown in the preview.
    std::shared_ptr<const report::GridPrintLayout> lastPrintout() const { return m_lastPrintout; }

protected:
    struct Layout {
        QString objectName, caption;
        int formNumber;
        QString gridName;
        QVector<shell::SettingsColumn> columns;
        QString countLabelName;
    };
    ListWindow(const shell::ShellContext& context, const Layout& layout);
    ~ListWindow() override;

    QLabel* countLabel() const { return m_count; }
    // The statement the list starts with each time the window is shown.
    virtual QString firstStatement() const = 0;
    // Shows the rows of the statement instead of the list's; throws db::Error and keeps the
    // list as it was then. The count follows.
    void switchList(const QString& sql, const db::Params& params = {});
    void updateCount();
    // Keeps the count up to date while the list's pages are read.
    void followCount();
    // Edits the current row's subscriber in the subscriber window.
    void editCurrentSubscriber();
    // Prints the grid as shown (visible columns in their order, listed rows), landscape.
    void printGrid(const QString& heading, const QFont& headingFont, const QFont& bodyFont, double marginMm);
    // The filter value is no number: "Ошибка", and the list stays.
    void refuseFilterValue();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyColumnSettings();
    void rereadAfterChange(const QList<qint64>& accounts);

    Layout m_layout;
    std::unique_ptr<db::DataSet> m_list;
    ui::DbGrid* m_grid = nullptr;
    QLabel* m_count = nullptr;
    std::shared_ptr<const report::GridPrintLayout> m_lastPrintout;
};

} // namespace lists
