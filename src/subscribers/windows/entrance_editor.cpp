// The entrance editor: building it, its two modes, the checks of a new entrance and its closing.
#include "subscribers/windows/entrance_editor.h"

#include "directories/core/directory_statements.h"
#include "platform/db/changed_elsewhere.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_line_edit.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/db_text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/server_text.h"
#include "shell/base/address_picker.h"
#include "shell/core/workstation.h"
#include "subscribers/core/entrance_checks.h"
#include "subscribers/core/entrance_statements.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace subscribers {

EntranceEditor::EntranceEditor(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm8"), QStringLiteral("Редактор подьездов")) {
    db::Session& session = workstation().session();
    m_firms = std::make_unique<db::DataSet>(session, directories::sql::kFirms);
    m_firms->setKeyField(QStringLiteral("id_firmi"));
    m_record = std::make_unique<db::DataSet>(session, sql::kEntrance);
    m_record->setKeyField(QStringLiteral("id_podezd"));
    m_record->setInsertSql(sql::kEntranceInsert);
    m_record->setModifySql(sql::kEntranceModify);
    m_record->setDeleteSql(sql::kEntranceDelete);
    m_record->setWriteTopic(db::Topic::Entrances, QStringLiteral("id_podezd"));
    // What a new entrance may leave empty; the rest is checked before it is stored.
    m_record->setOptionalFields({QStringLiteral("id_firmi"), QStringLiteral("koll_abon"),
                                 QStringLiteral("parol"), QStringLiteral("data_nachis"),
                                 QStringLiteral("litera_doma")});
    build();
    // Cities, streets or makers added or renamed in their windows can be chosen at once.
    connect(&workstation(), &shell::Workstation::directoriesChanged, this, [this] {
        if (isVisible())
            rereadLists();
    });
}

EntranceEditor::~EntranceEditor() {
    deleteWidgets();
}

QWidget* EntranceEditor::lookupCell(ui::DbLookupCombo* box, ui::DbText*& text, const QString& hint,
                                    const QString& textName, const QString& textField) {
    box->setToolTip(hint);
    text = new ui::DbText(this);
    text->setObjectName(textName);
    text->bind(&workstation().entrances(), textField);
    auto* cell = new QWidget(this);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box, 1);
    layout->addWidget(text, 1);
    return cell;
}

void EntranceEditor::build() {
    auto* form = new QFormLayout;
    auto addRow = [&](const QString& label, QWidget* field, QWidget* extra = nullptr) {
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        if (extra)
            row->addWidget(extra);
        form->addRow(label, row);
    };
    auto plus = [this](const QString& name, const QString& hint) {
        auto* b = new QPushButton(QStringLiteral("+"), this);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setAutoDefault(false);
        return b;
    };

    // The city narrows the streets; the street is the entrance's.
    shell::AddressPickerShape shape;
    shape.deepest = shell::AddressPart::Street;
    shape.names = {QStringLiteral("DBLookupComboboxEh1"), QStringLiteral("DBLookupComboboxEh2")};
    m_address = new shell::AddressPicker(workstation().session(), shape, this);
    m_cityBox = m_address->box(shell::AddressPart::City);
    m_streetBox = m_address->box(shell::AddressPart::Street);
    QWidget* cityCell = lookupCell(m_cityBox, m_cityText, QStringLiteral("Выберите город"),
                                   QStringLiteral("DBText1"), QStringLiteral("city"));
    m_addCity = plus(QStringLiteral("AddCityButton"), QStringLiteral("Добавить город"));
    addRow(QStringLiteral("Город"), cityCell, m_addCity);

    QWidget* streetCell = lookupCell(m_streetBox, m_streetText, QStringLiteral("Выберите улицу"),
                                     QStringLiteral("DBText2"), QStringLiteral("street"));
    m_streetBox->bind(m_record.get(), QStringLiteral("id_street"));
    m_addStreet = plus(QStringLiteral("AddStreetButton"), QStringLiteral("Добавить улицу"));
    addRow(QStringLiteral("Улица"), streetCell, m_addStreet);
    // Each box is followed by its "+", as the rows read.
    setTabOrder(m_cityBox, m_addCity);
    setTabOrder(m_addCity, m_streetBox);
    setTabOrder(m_streetBox, m_addStreet);

    m_firmBox = new ui::DbLookupCombo(this);
    m_firmBox->setObjectName(QStringLiteral("DBLookupComboboxEh3"));
    m_firmBox->setToolTip(QStringLiteral("Выберите производителя"));
    m_firmBox->setLookup(m_firms.get(), QStringLiteral("id_firmi"), QStringLiteral("name"));
    m_firmBox->bind(m_record.get(), QStringLiteral("id_firmi"));
    auto* addFirm = plus(QStringLiteral("AddFirmButton"), QStringLiteral("Добавить производителя"));
    addRow(QStringLiteral("Производитель оборудования"), m_firmBox, addFirm);

    auto lineEdit = [this](const QString& name, const QString& field, bool digits, int maxLength) {
        auto* e = new ui::DbLineEdit(this);
        e->setObjectName(name);
        if (digits)
            e->setKeys(ui::KeyFilter::Keys::Digits);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        e->bind(m_record.get(), field);
        connect(e, &ui::DbLineEdit::errorOccurred, this, &EntranceEditor::showFailure);
        return e;
    };
    auto dateEdit = [this](const QString& name, const QString& field) {
        auto* e = new ui::DbDateEdit(this);
        e->setObjectName(name);
        e->bind(m_record.get(), field);
        return e;
    };
    addRow(QStringLiteral("пароль к системе"),
           lineEdit(QStringLiteral("DBEditEh5"), QStringLiteral("parol"), true, 0));
    auto* installed = dateEdit(QStringLiteral("DBDateTimeEditEh1"), QStringLiteral("data_montaga"));
    installed->setToolTip(QStringLiteral("Выберите дату монтажа"));
    addRow(QStringLiteral("Дата монтажа"), installed);
    addRow(QStringLiteral("Окончание гарантии"),
           dateEdit(QStringLiteral("DBDateTimeEditEh2"), QStringLiteral("data_nachisl")));
    addRow(QStringLiteral("№ дома"), lineEdit(QStringLiteral("DBEditEh1"), QStringLiteral("n_dom"), true, 0));
    addRow(QStringLiteral("Литера дома"),
           lineEdit(QStringLiteral("DBEditEh4"), QStringLiteral("litera_doma"), false, 100));
    addRow(QStringLiteral("Корпус"),
           lineEdit(QStringLiteral("DBEditEh7"), QStringLiteral("korpus"), false, 50));
    addRow(QStringLiteral("№ подъезда"),
           lineEdit(QStringLiteral("DBEditEh2"), QStringLiteral("n_podezda"), true, 0));
    addRow(QStringLiteral("Количество абонентов"),
           lineEdit(QStringLiteral("DBEditEh3"), QStringLiteral("koll_abon"), true, 0));

    auto* storeButton = plus(QStringLiteral("BitBtn1"), QStringLiteral("Добавить новую запись"));
    auto* clearButton = new QPushButton(QStringLiteral("-"), this);
    clearButton->setObjectName(QStringLiteral("BitBtn2"));
    clearButton->setToolTip(QStringLiteral("Очистить поля ввода записей"));
    clearButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(storeButton);
    buttons->addWidget(clearButton);
    buttons->addStretch();

    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);

    // Enter in a field stores the entrance, once.
    setDefaultButton(storeButton);
    connect(storeButton, &QPushButton::clicked, this, &EntranceEditor::store);
    connect(clearButton, &QPushButton::clicked, this, &EntranceEditor::startNewEntrance);
    ui::showFailuresOf(dialogs(), m_address, &shell::AddressPicker::failed, this);
    connect(m_address, &shell::AddressPicker::chosen, this, [this](shell::AddressPart part) {
        if (part == shell::AddressPart::City)
            onCityChosen();
    });
    // The city is chosen first: opening its list starts the entrance afresh.
    connect(m_cityBox, &ui::DbLookupCombo::popupAboutToShow, this, &EntranceEditor::startNewEntrance);
    connect(m_addCity, &QPushButton::clicked, this, [this] {
        openDirectory(shell::CommandId::Cities);
        // The city list was re-read: the editor shows a new empty entrance afterwards.
        if (!m_existing)
            startNewEntrance();
    });
    connect(m_addStreet, &QPushButton::clicked, this, [this] { openDirectory(shell::CommandId::Streets); });
    connect(addFirm, &QPushButton::clicked, this, [this] { openDirectory(shell::CommandId::Firms); });
}

void EntranceEditor::openDirectory(shell::CommandId command) {
    // The directory windows are the ones the main window opens; they re-read this editor's
    // lists through the workstation when they close. Through the command's action, whose
    // trigger shows a failure instead of letting it into the button's signal.
    commands().action(command)->trigger();
}

void EntranceEditor::followCurrentEntrance() {
    db::DataSet& main = workstation().entrances();
    const int row = main.isOpen() ? main.currentRow() : -1;
    m_record->cancel();
    m_record->setParam(QStringLiteral("id_podezd"),
                       row >= 0 ? main.value(row, QStringLiteral("id_podezd")) : QVariant());
    m_record->refresh(); // opens it the first time
}

void EntranceEditor::rereadLists() {
    for (db::DataSet* list : {&m_address->list(shell::AddressPart::City), m_firms.get()})
        list->refresh();
    m_address->follow(shell::AddressPart::City);
}

void EntranceEditor::openForNew() {
    m_existing = false;
    m_cityBox->setCurrentKey(QVariant());
    dialogs().showModal(this);
}

void EntranceEditor::openForCurrent() {
    m_existing = true;
    dialogs().showModal(this);
}

void EntranceEditor::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        for (QWidget* w : {static_cast<QWidget*>(m_cityBox), static_cast<QWidget*>(m_streetBox),
                           static_cast<QWidget*>(m_addCity), static_cast<QWidget*>(m_addStreet)})
            w->setVisible(!m_existing);
        m_cityText->setVisible(m_existing);
        m_streetText->setVisible(m_existing);
        ui::guarded(dialogs(), [&] {
            rereadLists();
            followCurrentEntrance();
            if (!m_existing)
                m_record->append();
        });
    }
    ui::BaseWindow::showEvent(event);
    // Each opening starts in the first field shown (the city of a new entrance, the maker of the
    // current one), never in the field used last time: a number typed at once would otherwise
    // land in the house or the entrance of an earlier visit.
    if (!event->spontaneous())
        (m_existing ? m_firmBox : m_cityBox)->setFocus(Qt::OtherFocusReason);
}

void EntranceEditor::onCityChosen() {
    ui::guarded(dialogs(), [&] {
        // A street of another city is not a choice any more.
        if (m_record->state() == db::DataSetState::Insert)
            m_record->setValue(QStringLiteral("id_street"), QVariant());
    });
}

void EntranceEditor::startNewEntrance() {
    if (m_existing)
        return;
    ui::guarded(dialogs(), [&] {
        m_record->cancel();
        m_record->append();
    });
}

void EntranceEditor::store() {
    db::DataSet& r = *m_record;
    if (r.state() == db::DataSetState::Edit) {
        // A changed entrance: only the house letter and the building are completed.
        try {
            storeAddressParts();
            r.post();
        } catch (const db::Error& e) {
            refuseChange(e);
            return;
        }
        accept();
        return;
    }
    if (m_existing) {
        // Nothing was changed: there is nothing to store.
        accept();
        return;
    }
    if (r.state() != db::DataSetState::Insert)
        startNewEntrance();
    NewEntrance e;
    e.cityChosen = m_cityBox->currentKey().isValid();
    e.streetChosen = m_streetBox->currentKey().isValid();
    e.houseNumber = r.fieldValue(QStringLiteral("n_dom"));
    e.entranceNumber = r.fieldValue(QStringLiteral("n_podezda"));
    e.warrantyEnd = r.fieldValue(QStringLiteral("data_nachisl"));
    e.installedOn = r.fieldValue(QStringLiteral("data_montaga"));
    const QString missing = EntranceChecks::firstMissing(e);
    if (!missing.isEmpty()) {
        dialogs().message(ui::kFailureCaption, missing);
        return;
    }
    try {
        storeAddressParts();
        r.post();
    } catch (const db::Error& e) {
        // The entered values stay in insert state to be corrected.
        // The operator is told what is wrong, not the index's words.
        if (e.isUniqueViolation())
            dialogs().message(ui::kFailureCaption, QStringLiteral("Такая запись в базе уже имеется"));
        else
            showError(e);
        return;
    }
    // Ready for the next entrance.
    startNewEntrance();
}

void EntranceEditor::storeAddressParts() {
    // The house letter and the building as one staircase's key compares them: "5б" is stored as
    // "5Б", a blank building as "-".
    db::DataSet& r = *m_record;
    const QVariant letter = r.fieldValue(QStringLiteral("litera_doma"));
    const QVariant storedLetter = EntranceChecks::letterToStore(letter);
    if (storedLetter.isNull() != letter.isNull() || storedLetter.toString() != letter.toString())
        r.setValue(QStringLiteral("litera_doma"), storedLetter);
    r.setValue(QStringLiteral("korpus"),
               EntranceChecks::korpusToStore(r.fieldValue(QStringLiteral("korpus"))));
}

void EntranceEditor::refuseChange(const db::Error& e) {
    if (e.isUniqueViolation()) {
        // The change stays on screen to be corrected.
        dialogs().message(ui::kFailureCaption, QStringLiteral("Такая запись в базе уже имеется"));
    } else if (db::isChangedElsewhere(e)) {
        // Another workstation changed the entrance meanwhile: what it stored is shown, nothing of
        // it is undone.
        dialogs().message(ui::kFailureCaption, db::kChangedElsewhereText);
        ui::guarded(dialogs(), [&] { followCurrentEntrance(); });
    } else {
        showError(e);
    }
}

void EntranceEditor::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        m_record->cancel();
    }
    ui::BaseWindow::hideEvent(event);
}

} // namespace subscribers
