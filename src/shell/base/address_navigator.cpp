/*
 * Builds a window's city, street and entrance controls, plus the apartment box when there are
 * apartments, over AddressLists that it either owns or borrows, and turns their clicks into
 * signals. A city or street click first runs the lists' following when the controls ask for it.
 * follow() catches errors::Failure, shows it through the host window's dialogs and emits
 * followFailed() instead of the choice signal. Entrance and apartment choices are relayed
 * straight, with no following.
 */
#include "shell/base/address_navigator.h"

#include "platform/db/dataset.h"
#include "platform/errors/failure.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/dialogs_owner.h"
#include "platform/ui/guarded.h"
#include "platform/ui/window_parts.h"

namespace shell {

// m_ownLists is declared before m_lists, so it is built first and m_lists can take its pointer in
// the same initializer list.
AddressNavigator::AddressNavigator(db::Session& session, const AddressListShape& shape,
                                   const AddressControls& controls, QWidget* parent)
    : QObject(parent), m_ownLists(std::make_unique<AddressLists>(session, shape)), m_lists(m_ownLists.get()) {
    build(controls, parent);
}

// Borrowed lists leave m_ownLists null, so the destructor deletes nothing and the controls go with
// their parent widget.
AddressNavigator::AddressNavigator(AddressLists& lists, const AddressControls& controls, QWidget* parent)
    : QObject(parent), m_lists(&lists) {
    build(controls, parent);
}

// Entries of m_controls are null for the city control that was never built and for any control
// already destroyed, and deleting a null pointer does nothing.
AddressNavigator::~AddressNavigator() {
    // Controls still standing are deleted before the navigator's own lists they show.
    if (m_ownLists)
        for (const QPointer<QWidget>& w : std::as_const(m_controls))
            delete w.data();
}

void AddressNavigator::build(const AddressControls& controls, QWidget* parent) {
    m_host = parent;
    m_followCity = controls.entrancesFollowCity;
    m_followStreet = controls.entrancesFollowStreet;
    // Exactly one of m_cityBox and m_cityGrid is built; the other stays null.
    if (controls.cityBox) {
        m_cityBox = new ui::DbLookupCombo(parent);
        m_cityBox->setObjectName(QStringLiteral("DBLookupComboboxEh1"));
        m_cityBox->setLookup(&m_lists->cities(), QStringLiteral("id_gorod"), QStringLiteral("city"));
        m_cityBox->setFollowList(true);
        connect(m_cityBox, &ui::DbLookupCombo::keyChosen, this, &AddressNavigator::onCity);
    } else {
        m_cityGrid =
            ui::listGrid(parent, QStringLiteral("DBGridEh3"), &m_lists->cities(),
                         {ui::GridColumn(QStringLiteral("city"), QStringLiteral("Название города"))});
        connect(m_cityGrid, &QAbstractItemView::clicked, this, &AddressNavigator::onCity);
    }
    m_streetGrid = ui::listGrid(parent, QStringLiteral("DBGridEh4"), &m_lists->streets(),
                                {ui::GridColumn(QStringLiteral("street"), QStringLiteral("Улица"))});
    connect(m_streetGrid, &QAbstractItemView::clicked, this, &AddressNavigator::onStreet);
    // Columns given by the window go on a plain DbGrid, while the default three columns go through
    // listGrid.
    if (controls.entranceColumns.isEmpty()) {
        m_entranceGrid =
            ui::listGrid(parent, controls.entranceGrid, &m_lists->entrances(),
                         {ui::GridColumn(QStringLiteral("n_dom_s_literoy"), QStringLiteral("№ дома")),
                          ui::GridColumn(QStringLiteral("korpus"), QStringLiteral("Корпус")),
                          ui::GridColumn(QStringLiteral("n_podezda"), QStringLiteral("№ подъезда"))});
    } else {
        m_entranceGrid = new ui::DbGrid(parent);
        m_entranceGrid->setObjectName(controls.entranceGrid);
        m_entranceGrid->setColumns(controls.entranceColumns);
        m_entranceGrid->setDataSet(&m_lists->entrances());
    }
    connect(m_entranceGrid, &QAbstractItemView::clicked, this, &AddressNavigator::entranceChosen);
    // Both city pointers go in, one of them null, so m_controls always lists the city control that
    // was built.
    m_controls << m_cityGrid << m_cityBox << m_streetGrid << m_entranceGrid;
    // The box is made only when the lists carry apartments; otherwise m_apartmentBox stays null.
    if (db::DataSet* apartments = m_lists->apartments()) {
        m_apartmentBox = new ui::DbLookupCombo(parent);
        m_apartmentBox->setObjectName(QStringLiteral("DBLookupComboboxEh2"));
        m_apartmentBox->setLookup(apartments, QStringLiteral("id_abonenta"), controls.apartmentShown);
        m_apartmentBox->setFollowList(controls.apartmentFollowsList);
        connect(m_apartmentBox, &ui::DbLookupCombo::keyChosen, this, &AddressNavigator::apartmentChosen);
        m_controls << m_apartmentBox;
    }
}

bool AddressNavigator::follow(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const errors::Failure& e) {
        // The lists keep what they showed; the operator learns why the click changed nothing.
        const QString text = ui::failureMessage(e);
        // The error box appears only when dialogs are found for the host (m_host may be null by
        // now), but followFailed() is emitted either way.
        if (ui::Dialogs* dialogs = ui::dialogsFor(m_host))
            ui::showFailure(*dialogs, text);
        emit followFailed(text);
        return false;
    }
}

void AddressNavigator::onCity() {
    // Without following the city, cityChosen() goes out at once; with following, it goes out only
    // when follow() succeeds.
    if (m_followCity && !follow([this] { m_lists->followCity(); }))
        return;
    emit cityChosen();
}

void AddressNavigator::onStreet() {
    // By the && short-circuit, *m_followStreet is reached only when the optional holds a link.
    if (m_followStreet && !follow([this] { m_lists->followStreet(*m_followStreet); }))
        return;
    emit streetChosen();
}

} // namespace shell
