// The grid columns that the settings dialog shows or hides, one table per grid.
#pragma once

#include <QString>
#include <QVector>

namespace settings {
class WorkstationSettings;
}
namespace ui {
class DbGrid;
}

namespace shell {

// A grid column whose visibility is a workstation setting: key "CheckBox<box>" of section
// "CheckBoxsnast", set by the settings dialog's box of that name. The box is captioned with the
// column's title unless it has a caption of its own.
struct SettingsColumn {
    int box;
    QString field;
    QString title;
    QString boxCaption = QString(); // empty: the title

    QString caption() const { return boxCaption.isEmpty() ? title : boxCaption; }
};

// Each table lists its grid's columns in the grid's order; the window builds its columns from it
// and the settings dialog lays out its boxes from it.
class GridColumns {
public:
    static const QVector<SettingsColumn>& mainSubscribers(); // TForm2, DBGridEh1
    static const QVector<SettingsColumn>& mainEntrances();   // TForm2, DBGridEh2
    static const QVector<SettingsColumn>& debtors();         // DebtorsWindow, DBGridEh1
    static const QVector<SettingsColumn>& payments();        // PaymentsJournalWindow, DBGridEh2
    static const QVector<SettingsColumn>& disconnected();    // DisconnectedWindow, DBGridEh1
    static const QVector<SettingsColumn>& requests();        // RequestJournalWindow, DBGridEh2
    static const QVector<SettingsColumn>& subscriberList();  // SubscriberListWindow, DBGridEh2

    // Shows or hides each column of the table in the grid by its key; a missing key gives the
    // column's default visibility (WorkstationSettings::columnShownByDefault).
    static void applyVisibility(ui::DbGrid& grid, const QVector<SettingsColumn>& columns,
                                const settings::WorkstationSettings& settings);
};

} // namespace shell
