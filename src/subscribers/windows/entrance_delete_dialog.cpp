// Deletion of the current entrance, refused while it has subscribers.
#include "subscribers/windows/entrance_delete_dialog.h"

#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/server_text.h"
#include "shell/core/workstation.h"
#include "subscribers/core/entrance_statements.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace subscribers {

// The record knows only a delete statement: this dialog reads one entrance and can remove it,
// nothing else.
EntranceDeleteDialog::EntranceDeleteDialog(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm9"), QStringLiteral("Удаление подъезда")),
      m_record(std::make_unique<db::DataSet>(context.workstation.session(), sql::kEntrance)) {
    m_record->setKeyField(QStringLiteral("id_podezd"));
    m_record->setDeleteSql(sql::kEntranceDelete);
    m_record->setWriteTopic(db::Topic::Entrances, QStringLiteral("id_podezd"));

    auto* label = new QLabel(QStringLiteral("Вы действительно хотите удалить выделенный подъезд?"), this);
    label->setObjectName(QStringLiteral("Label1"));
    auto* yes = new QPushButton(QStringLiteral("Да"), this);
    yes->setObjectName(QStringLiteral("Button1"));
    auto* no = new QPushButton(QStringLiteral("Нет"), this);
    no->setObjectName(QStringLiteral("Button2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    auto* top = new QVBoxLayout(this);
    top->addWidget(label);
    top->addLayout(buttons);
    // Enter answers "Нет": deleting takes a deliberate click (or Enter on "Да" itself).
    setDefaultButton(no);
    connect(yes, &QPushButton::clicked, this, &EntranceDeleteDialog::deleteEntrance);
    // "Нет" rejects without touching the record.
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
}

EntranceDeleteDialog::~EntranceDeleteDialog() = default;

void EntranceDeleteDialog::deleteEntrance() {
    // m_deleted is set only when remove returns without throwing. Only db::Error is caught here.
    try {
        m_record->remove();
        m_deleted = true;
    } catch (const db::Error& e) {
        // The subscribers of the entrance hold it; any other failure is said as it is.
        if (e.isForeignKeyViolation())
            dialogs().message(
                ui::kFailureCaption,
                ui::withServerText(
                    QStringLiteral(
                        " В этом подъезде имеются зарегестрированные абоненты!\n Для удаления "
                        "выбраного подьезда необходимо удалить \n информацию из таблицы абоненты! "),
                    e.message()));
        else
            showError(e);
    }
    // The dialog accepts only after a successful deletion; a shown failure rejects it just as
    // "Нет" does.
    if (m_deleted)
        accept();
    else
        reject();
}

void EntranceDeleteDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        // The flag is reset on every showing, so an earlier success cannot make this one accept.
        m_deleted = false;
        db::DataSet& main = workstation().entrances();
        const int row = main.isOpen() ? main.currentRow() : -1;
        // The record is closed before the parameter changes, so the open below reads the entrance
        // that is current now.
        m_record->close();
        m_record->setParam(QStringLiteral("id_podezd"),
                           row >= 0 ? main.value(row, QStringLiteral("id_podezd")) : QVariant());
        // A failed open is handled by guarded, and the dialog is still shown.
        ui::guarded(dialogs(), [&] { m_record->open(); });
        // Focus goes to "Нет" on every showing, found by its object name.
        if (auto* no = findChild<QPushButton*>(QStringLiteral("Button2")))
            no->setFocus();
    }
    ui::BaseWindow::showEvent(event);
}

void EntranceDeleteDialog::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        // A hide made by the program closes the record, so the next showing reopens it for
        // whatever entrance is current then.
        m_record->close();
    }
    ui::BaseWindow::hideEvent(event);
}

} // namespace subscribers
