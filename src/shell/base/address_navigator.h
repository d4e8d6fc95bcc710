// The address navigator of a window: the city, street and entrance lists as grids (the cities as
// a drop-down box in the main window) and the apartment box under them.
#pragma once

#include "platform/ui/grid_column.h"
#include "shell/core/address_lists.h"

#include <QObject>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QVariant;

namespace db {
class Session;
}
namespace ui {
class DbGrid;
class DbLookupCombo;
} // namespace ui

namespace shell {

// How a window shows its address lists and what a click in them does.
struct AddressControls {
    // The cities in the drop-down box "DBLookupComboboxEh1" that moves the city list, instead of
    // the grid "DBGridEh3" with the column "Название города". The streets are the grid "DBGridEh4".
    bool cityBox = false;
    QString entranceGrid = QStringLiteral("DBGridEh1");
    // The entrance grid's columns; empty: "№ дома", "Корпус" and "№ подъезда", shared out over the
    // grid's width.
    QVector<ui::GridColumn> entranceColumns;
    // A city chosen makes the entrance list follow the city; a street clicked makes it follow the
    // street through the link. Without them the entrance list keeps its statement.
    bool entrancesFollowCity = false;
    std::optional<EntranceLink> entrancesFollowStreet;
    // The apartment box "DBLookupComboboxEh2" over the apartment list, showing this field; a
    // choice in it moves the list when it follows the list.
    QString apartmentShown = QStringLiteral("n_kvartiri");
    bool apartmentFollowsList = false;
};

// Builds the controls over the lists and relays the operator's choices. A choice whose entrance
// statement fails leaves the lists as they were and is not relayed: the failure is shown in an
// error box ("Ошибка") through the dialogs of the window around the controls, and told by
// followFailed().
class AddressNavigator : public QObject {
    Q_OBJECT
public:
    // Over lists of its own, read as the shape says.
    AddressNavigator(db::Session& session, const AddressListShape& shape, const AddressControls& controls,
                     QWidget* parent);
    // Over lists that live elsewhere (the workstation's, which outlive the window).
    AddressNavigator(AddressLists& lists, const AddressControls& controls, QWidget* parent);
    ~AddressNavigator() override;

    AddressLists& lists() const { return *m_lists; }
    // The city grid, or the city box; the other is null.
    ui::DbGrid* cityGrid() const { return m_cityGrid; }
    ui::DbLookupCombo* cityBox() const { return m_cityBox; }
    ui::DbGrid* streetGrid() const { return m_streetGrid; }
    ui::DbGrid* entranceGrid() const { return m_entranceGrid; }
    // Null when the lists have no apartments.
    ui::DbLookupCombo* apartmentBox() const { return m_apartmentBox; }

signals:
    void cityChosen();
    void streetChosen();
    void entranceChosen();
    void apartmentChosen(const QVariant& account);
    // A city or street chosen whose entrance list could not follow; the text shown.
    void followFailed(const QString& text);

private:
    void build(const AddressControls& controls, QWidget* parent);
    void onCity();
    void onStreet();
    // Runs the entrance list's following; false when it failed (and was reported).
    bool follow(const std::function<void()>& work);

    std::unique_ptr<AddressLists> m_ownLists;
    AddressLists* m_lists = nullptr;
    bool m_followCity = false;
    std::optional<EntranceLink> m_followStreet;
    ui::DbGrid* m_cityGrid = nullptr;
    ui::DbLookupCombo* m_cityBox = nullptr;
    ui::DbGrid* m_streetGrid = nullptr;
    ui::DbGrid* m_entranceGrid = nullptr;
    ui::DbLookupCombo* m_apartmentBox = nullptr;
    QVector<QPointer<QWidget>> m_controls;
    QPointer<QWidget> m_host;
};

} // namespace shell
