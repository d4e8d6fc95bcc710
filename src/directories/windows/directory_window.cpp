// The shared directory window: building it from its description and its add, change, delete and close steps.
#include "directories/windows/directory_window.h"

#include "directories/core/directory_changes.h"
#include "platform/db/changed_elsewhere.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_line_edit.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/money_line_edit.h"
#include "platform/ui/single_line.h"
#include "shell/core/workstation.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace directories {

namespace {

// Whole numbers accept digits only, and money accepts digits and separators. Text, and any kind
// not handled by a case, accepts any key.
ui::KeyFilter::Keys keysOf(EntryKind kind) {
    switch (kind) {
    case EntryKind::WholeNumber:
        return ui::KeyFilter::Keys::Digits;
    case EntryKind::Money:
        return ui::KeyFilter::Keys::DigitsSeparators;
    case EntryKind::Text:
        break;
    }
    return ui::KeyFilter::Keys::Any;
}

// Sorting is switched off on every column, so the grid keeps rows in the order the data set
// delivers them.
ui::DbGrid* makeGrid(QWidget* parent, const QString& name, db::DataSet* data,
                     const QVector<DirectoryColumn>& cols) {
    auto* grid = new ui::DbGrid(parent);
    grid->setObjectName(name);
    QVector<ui::GridColumn> columns;
    for (const DirectoryColumn& c : cols) {
        ui::GridColumn column(c.field, c.title);
        column.sortable = false;
        columns << column;
    }
    grid->setColumns(columns);
    grid->setDataSet(data);
    grid->setFitToWidth(true);
    return grid;
}

} // namespace

// A master data set is made only when the description has a master select. Through linkField the
// list is tied to the master's current row. build() runs last because the grids and bound edits
// attach to both data sets.
DirectoryWindow::DirectoryWindow(const shell::ShellContext& context, DirectoryDescription description)
    : WorkstationWindow(context, description.className, description.caption),
      m_description(std::move(description)) {
    db::Session& session = workstation().session();
    if (!m_description.master.select.isEmpty()) {
        m_master = std::make_unique<db::DataSet>(session, m_description.master.select);
        m_master->setKeyField(m_description.master.keyField);
    }
    m_list = std::make_unique<db::DataSet>(session, m_description.select);
    m_list->setKeyField(m_description.keyField);
    m_list->setInsertSql(m_description.insert);
    m_list->setModifySql(m_description.modify);
    m_list->setDeleteSql(m_description.remove);
    m_list->setWriteTopic(db::Topic::Directories, m_description.keyField);
    if (m_master)
        m_list->setMaster(m_master.get(), {m_description.linkField});
    // Whichever way a change is stored ("+", or moving off the edited row), it is announced once
    // it is committed.
    if (m_description.changeTouchesSubscribers)
        connect(m_list.get(), &db::DataSet::posted, this, &DirectoryWindow::announceTouchedSubscribers);
    build();
}

// The grids and bound edits watch the data sets: they go first.
DirectoryWindow::~DirectoryWindow() {
    // Members are destroyed after this body but before the QWidget base deletes its children.
    // Without this call, the child widgets would outlive the data sets they point at.
    deleteWidgets();
}

void DirectoryWindow::build() {
    auto* top = new QVBoxLayout(this);
    if (m_master) {
        m_masterGrid =
            makeGrid(this, m_description.master.gridName, m_master.get(), {m_description.master.column});
        top->addWidget(m_masterGrid);
    }
    m_grid = makeGrid(this, m_description.gridName, m_list.get(), m_description.columns);
    top->addWidget(m_grid);

    auto* form = new QGridLayout;
    for (int i = 0; i < m_description.fields.size(); ++i) {
        const EntryField& f = m_description.fields[i];
        auto* label = new QLabel(f.label, this);
        label->setObjectName(f.labelName);
        QLineEdit* entry = f.kind == EntryKind::Money ? new ui::MoneyLineEdit(this) : new QLineEdit(this);
        entry->setObjectName(f.entryName);
        if (f.kind != EntryKind::Money)
            ui::KeyFilter::install(entry, keysOf(f.kind), f.kind == EntryKind::Text);
        if (f.maxLength > 0)
            entry->setMaxLength(f.maxLength);
        auto* bound = new ui::DbLineEdit(this);
        bound->setObjectName(f.boundName);
        bound->setKeys(keysOf(f.kind));
        bound->setMoney(f.kind == EntryKind::Money);
        bound->setUpperCase(f.boundUpperCase);
        if (f.maxLength > 0)
            bound->setMaxLength(f.maxLength);
        bound->bind(m_list.get(), f.field);
        // The bound edit stays hidden until startChange. changing() reports the visibility of the
        // first bound edit.
        bound->hide();
        connect(bound, &ui::DbLineEdit::errorOccurred, this, &DirectoryWindow::showFailure);
        form->addWidget(label, i, 0);
        form->addWidget(entry, i, 1);
        form->addWidget(bound, i, 1); // lies exactly over the entry field
        label->setBuddy(entry);
        m_entries << entry;
        m_bound << bound;
    }
    top->addLayout(form);

    auto* buttons = new QHBoxLayout;
    auto* plus = new QPushButton(QStringLiteral("+"), this);
    plus->setObjectName(QStringLiteral("BitBtn1"));
    plus->setToolTip(m_description.addHint);
    auto* minus = new QPushButton(QStringLiteral("-"), this);
    minus->setObjectName(QStringLiteral("BitBtn2"));
    minus->setToolTip(m_description.deleteHint);
    auto* change = new QPushButton(this);
    change->setObjectName(QStringLiteral("BitBtn3"));
    change->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    for (QPushButton* b : {plus, minus, change}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    top->addLayout(buttons);
    // Enter in an entry field adds (or stores the change): "+" is the window's default.
    setDefaultButton(plus);
    connect(plus, &QPushButton::clicked, this, &DirectoryWindow::add);
    connect(minus, &QPushButton::clicked, this, &DirectoryWindow::removeSelected);
    connect(change, &QPushButton::clicked, this, &DirectoryWindow::startChange);

    // m_masterGrid is null when there is no master, and the check skips it.
    for (ui::DbGrid* grid : {m_masterGrid, m_grid})
        if (grid)
            connect(grid, &ui::DbGrid::errorOccurred, this, &DirectoryWindow::showFailure);
}

// A directory with no fields is never changing.
bool DirectoryWindow::changing() const {
    return !m_bound.isEmpty() && m_bound.first()->isVisible();
}

// raise() puts each bound edit above the entry that shares its grid cell, and focus goes to the
// first one.
void DirectoryWindow::setBoundEditsVisible(bool visible) {
    for (ui::DbLineEdit* b : m_bound) {
        b->setVisible(visible);
        if (visible)
            b->raise();
    }
    if (visible && !m_bound.isEmpty())
        m_bound.first()->setFocus();
}

void DirectoryWindow::clearEntries() {
    for (QLineEdit* e : m_entries)
        e->clear();
}

// Text is upper-cased, so "ул. ленина" is stored as "УЛ. ЛЕНИНА". An unreadable amount would be
// returned raw, but add() refuses it through unstorable() before this is called.
QVariant DirectoryWindow::entryValue(int field) const {
    const QString text = ui::enteredText(m_entries[field]);
    switch (m_description.fields[field].kind) {
    case EntryKind::Text:
        return text.toUpper();
    case EntryKind::WholeNumber:
        // The digits as typed; the server reads them as an integer (and refuses what does not fit).
        return text;
    case EntryKind::Money:
        // The amount as exact decimal text, so that the server stores exactly the kopecks typed.
        if (const std::optional<money::Money> amount = ui::MoneyLineEdit::read(text))
            return amount->toFileString();
        return text;
    }
    return text;
}

// Edits are indexed in step with fields, so the vector needs one edit per field; both m_entries
// and m_bound have that. The range check runs only when maximum >= minimum and the text is
// non-empty. For example, with range 0..100, "150" parses but exceeds 100, and "1,2" fails toInt;
// either returns rangeMessage, or emptyMessage when the field has none.
QString DirectoryWindow::unstorable(const QVector<QLineEdit*>& edits) const {
    for (int i = 0; i < m_description.fields.size(); ++i) {
        const EntryField& f = m_description.fields[i];
        const QString text = ui::enteredText(edits[i]);
        if (f.kind == EntryKind::Money && !ui::MoneyLineEdit::read(text))
            return m_description.emptyMessage;
        if (f.kind == EntryKind::WholeNumber && f.maximum >= f.minimum && !text.isEmpty()) {
            bool ok = false;
            const int v = text.toInt(&ok);
            if (!ok || v < f.minimum || v > f.maximum)
                return f.rangeMessage.isEmpty() ? m_description.emptyMessage : f.rangeMessage;
        }
    }
    return QString();
}

// The selected master row's key is copied into the list's linkField, so a new or changed row
// belongs to that row. With no current master row the link becomes an invalid value. Without a
// master, nothing happens.
void DirectoryWindow::setLinkValue() {
    if (!m_master)
        return;
    const int row = m_master->currentRow();
    m_list->setValue(m_description.linkField,
                     row >= 0 ? m_master->value(row, m_description.master.keyField) : QVariant());
}

// The path depends on the list state: Edit stores the pending change; any other state appends a
// new row from the entry fields.
void DirectoryWindow::add() {
    db::DataSet& list = *m_list;
    if (list.state() == db::DataSetState::Edit) {
        // A change is pending: store it. A value that cannot be stored, or a refusal (shown with
        // the server's text), leaves the change on screen to be corrected.
        if (const QString refusal = unstorable(QVector<QLineEdit*>(m_bound.cbegin(), m_bound.cend()));
            !refusal.isEmpty()) {
            dialogs().message(ui::kFailureCaption, refusal);
            return;
        }
        // setLinkValue() before post re-ties the changed row to the master row selected now.
        try {
            setLinkValue();
            list.post();
        } catch (const db::Error& e) {
            // For any other error the list stays in Edit and the bound edits stay visible, so the
            // change can be corrected.
            if (!db::isChangedElsewhere(e)) {
                showError(e);
                return;
            }
            // Another workstation changed or deleted the row meanwhile: what it stored is shown and
            // stays.
            dialogs().message(ui::kFailureCaption, db::kChangedElsewhereText);
            // cancel() drops the local change and refresh() re-reads the rows, so the operator's
            // change is lost.
            ui::guarded(dialogs(), [&] {
                list.cancel();
                list.refresh();
            });
        }
        // Reached after a successful post, or after a row changed elsewhere.
        setBoundEditsVisible(false);
        return;
    }
    // Only the first entry field must be non-empty. This branch also runs when the bound edits are
    // showing but the list is not in Edit; hiding them returns the window to the entry fields.
    if (ui::enteredText(m_entries.first()).isEmpty()) {
        dialogs().message(ui::kFailureCaption, m_description.emptyMessage);
        setBoundEditsVisible(false);
        return;
    }
    // A value that cannot be stored as typed ("1,2,3", "1,999", a benefit of 150 %): the field's
    // message, and the entries stay to be corrected.
    if (const QString refusal = unstorable(m_entries); !refusal.isEmpty()) {
        dialogs().message(ui::kFailureCaption, refusal);
        setBoundEditsVisible(false);
        return;
    }
    // Values are written in field order, then the link value, then the row is posted. The entries
    // are cleared only after a successful post.
    try {
        list.append();
        for (int i = 0; i < m_description.fields.size(); ++i)
            list.setValue(m_description.fields[i].field, entryValue(i));
        setLinkValue();
        list.post();
        clearEntries();
    } catch (const db::Error& e) {
        if (e.isUniqueViolation())
            dialogs().message(ui::kFailureCaption, m_description.duplicateMessage);
        else
            showError(e);
        // After any failure the appended row is discarded and the entries are cleared, so the
        // operator types the row again.
        list.cancel();
        clearEntries();
    }
}

// remove() acts on the current row. On failure the description's deleteMessage is shown when it
// has one; otherwise the server's text is shown.
void DirectoryWindow::removeSelected() {
    try {
        m_list->remove();
    } catch (const db::Error& e) {
        if (m_description.deleteMessage.isEmpty())
            showError(e);
        else
            dialogs().message(ui::kFailureCaption, m_description.deleteMessage);
    }
}

// The warning comes before the bound edits appear. Without changeEntersEdit the list is not put
// into Edit here.
void DirectoryWindow::startChange() {
    if (!m_description.changeWarning.isEmpty())
        dialogs().message(QStringLiteral("Внимание!!!"), m_description.changeWarning);
    setBoundEditsVisible(true);
    if (m_description.changeEntersEdit) {
        ui::guarded(dialogs(), [&] { m_list->edit(); });
    }
}

// cancel() comes first, so a pending change or an unposted appended row is discarded before the
// edits are hidden.
void DirectoryWindow::closingSteps() {
    m_list->cancel();
    setBoundEditsVisible(false);
}

// Connected only when changeTouchesSubscribers is set. Each posted result is passed on as
// returned.
void DirectoryWindow::announceTouchedSubscribers(const db::Result& returned) {
    noteTouchedSubscribers(workstation().session(), returned);
}

void DirectoryWindow::showEvent(QShowEvent* event) {
    // Only program-initiated shows, such as showModal, re-read the data; a show the window system
    // restores does not. The master is refreshed before the list. Bound edits are hidden so each
    // showing starts on the entry fields.
    if (!event->spontaneous()) {
        ui::guarded(dialogs(), [&] {
            if (m_master)
                m_master->refresh(); // opens it when closed
            m_list->refresh();
        });
        setBoundEditsVisible(false);
    }
    ui::BaseWindow::showEvent(event);
}

void DirectoryWindow::hideEvent(QHideEvent* event) {
    // Only non-spontaneous hides run the closing steps. Because closingSteps() is virtual, a
    // subclass's extra steps run here too.
    if (!event->spontaneous()) {
        ui::guarded(dialogs(), [&] { closingSteps(); });
    }
    ui::BaseWindow::hideEvent(event);
}

} // namespace directories
