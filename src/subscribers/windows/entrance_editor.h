// The entrance editor "Редактор подьездов": new entrances one after another, or the current entrance.
#pragma once

#include "shell/base/workstation_window.h"

#include <memory>

class QPushButton;
class QShowEvent;
class QHideEvent;

namespace db {
class DataSet;
class Error;
} // namespace db
namespace shell {
class AddressPicker;
}
namespace ui {
class DbLookupCombo;
class DbText;
} // namespace ui

namespace subscribers {

// For a new entrance the operator chooses a city (which narrows the streets), a street and
// perhaps a maker, fills in the house, entrance number and dates, and presses "+": the entrance is
// stored and the editor stays open on a new empty entrance. For the current entrance the city
// and street are shown, not offered, and "+" stores the change and closes the editor.
class EntranceEditor : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit EntranceEditor(const shell::ShellContext& context);
    ~EntranceEditor() override;

    // Shows the editor on a new empty entrance, or on the main window's current entrance.
    void openForNew();
    void openForCurrent();

    // BitBtn1 "+" and BitBtn2 "-".
    void store();
    void startNewEntrance();

    db::DataSet& record() { return *m_record; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    // A lookup box for a new entrance with, in its place, the text shown for the current one.
    QWidget* lookupCell(ui::DbLookupCombo* box, ui::DbText*& text, const QString& hint,
                        const QString& textName, const QString& textField);
    void followCurrentEntrance();
    void rereadLists();
    void onCityChosen();
    void openDirectory(shell::CommandId command);
    // A stored change refused: a duplicate entrance, a change made meanwhile on another
    // workstation (the entrance is read again), or the server's own text.
    void refuseChange(const db::Error& e);
    // Puts the house letter and the building in the form they are stored in.
    void storeAddressParts();

    shell::AddressPicker* m_address = nullptr;
    std::unique_ptr<db::DataSet> m_firms, m_record;
    ui::DbLookupCombo* m_cityBox = nullptr;
    ui::DbLookupCombo* m_streetBox = nullptr;
    ui::DbLookupCombo* m_firmBox = nullptr;
    ui::DbText* m_cityText = nullptr;
    ui::DbText* m_streetText = nullptr;
    QPushButton* m_addCity = nullptr;
    QPushButton* m_addStreet = nullptr;
    bool m_existing = false;
};

} // namespace subscribers
