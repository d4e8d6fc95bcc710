// The completion dialog and the request text editor of the journal.
#include "requests/windows/completion_dialog.h"

#include "billing/clock.h"
#include "platform/db/changed_elsewhere.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/db/failure_text.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/db_memo.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/window_parts.h"
#include "requests/core/request_statements.h"
#include "shell/core/workstation.h"

#include <QFormLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace requests {

namespace {

// Auto-default is off so that focus alone never makes this button the default. Each window then
// names it default itself with setDefaultButton.
QPushButton* saveButton(QWidget* parent, const QString& name) {
    auto* b = new QPushButton(QStringLiteral("Сохранить"), parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// The request as the window read it, before the operator's change: the row of the data set, not
// its edit buffer. All NULL when the request is gone.
RequestAsRead asRead(const db::DataSet& request) {
    RequestAsRead read;
    const int row = request.currentRow();
    // The row is checked against 0..rowCount-1; -1, meaning no current row, fails this check.
    if (row < 0 || row >= request.rowCount())
        return read;
    read.status = request.value(row, QStringLiteral("status"));
    read.done = request.value(row, QStringLiteral("data_vipolneniya"));
    read.whatWasDone = request.value(row, QStringLiteral("chto_sdelsno"));
    read.employee = request.value(row, QStringLiteral("id_sotrudnika"));
    // Completion uses only the first four fields, and the text editor uses only text.
    read.text = request.value(row, QStringLiteral("text_zayavki"));
    return read;
}

} // namespace

// Two data sets: the request, keyed by id_zayavki, and the working employees that feed the
// executor list. The widgets are bound to the request's fields, so what the operator types lands
// in that data set, and save() reads it back from there.
CompletionDialog::CompletionDialog(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm41"), QStringLiteral("Выполнение заявки")),
      m_book(context.workstation.session()) {
    db::Session& s = workstation().session();
    m_request = std::make_unique<db::DataSet>(s, sql::kCompletionRequest);
    m_request->setKeyField(QStringLiteral("id_zayavki"));
    m_employees = std::make_unique<db::DataSet>(s, sql::kEmployeesForCompletion);
    m_employees->setKeyField(QStringLiteral("id_sotrudnika"));

    m_date = new ui::DbDateEdit(this);
    m_date->setObjectName(QStringLiteral("DBDateTimeEditEh1"));
    m_date->bind(m_request.get(), QStringLiteral("data_vipolneniya"));
    m_employee = new ui::DbLookupCombo(this);
    m_employee->setObjectName(QStringLiteral("DBLookupComboboxEh1"));
    // The combo shows fio_sot from m_employees and writes the chosen id_sotrudnika into the
    // request's field of the same name.
    m_employee->setLookup(m_employees.get(), QStringLiteral("id_sotrudnika"), QStringLiteral("fio_sot"));
    m_employee->bind(m_request.get(), QStringLiteral("id_sotrudnika"));
    m_whatWasDone = new ui::DbMemo(this);
    m_whatWasDone->setObjectName(QStringLiteral("DBMemo1"));
    m_whatWasDone->setMaxLength(RequestBook::kMaxTextLength);
    m_whatWasDone->bind(m_request.get(), QStringLiteral("chto_sdelsno"));
    auto* save = saveButton(this, QStringLiteral("Button1"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        ui::namedLabel(this, QStringLiteral("Label17"), QStringLiteral("Дата выполнения заявки")));
    layout->addWidget(m_date);
    layout->addWidget(
        ui::namedLabel(this, QStringLiteral("Label1"), QStringLiteral("ФИО исполнителя заявки")));
    layout->addWidget(m_employee);
    layout->addWidget(ui::namedLabel(this, QStringLiteral("Label2"), QStringLiteral("Что сделано")));
    layout->addWidget(m_whatWasDone, 1);
    layout->addWidget(save, 0, Qt::AlignRight);
    resize(420, 360);
    setDefaultButton(save);
    connect(save, &QPushButton::clicked, this, &CompletionDialog::save);
}

CompletionDialog::~CompletionDialog() {
    deleteWidgets();
}

// The id must be stored before showModal, because showEvent reads m_requestId to open the request;
// in the other order the previous request would be loaded.
void CompletionDialog::openFor(int requestId) {
    m_requestId = requestId;
    dialogs().showModal(this);
}

void CompletionDialog::showEvent(QShowEvent* event) {
    // Only shows the program causes re-read the data; a spontaneous show from the window system
    // leaves the edit in progress alone.
    if (!event->spontaneous()) {
        ui::guarded(dialogs(), [&] {
            // The employees are re-read on each opening, so someone hired or dismissed since then
            // appears or disappears.
            m_employees->close();
            m_employees->open();
            m_request->close();
            m_request->setParam(QStringLiteral("id_zayavki"), m_requestId);
            m_request->open();
            // Today is offered as the date; the request is now being edited.
            if (!m_request->isEmpty()) {
                m_request->edit();
                m_request->setValue(QStringLiteral("data_vipolneniya"), billing::Clock::today());
            }
        });
    }
    ui::BaseWindow::showEvent(event);
}

void CompletionDialog::save() {
    // A cleared date stops the save before anything is built or written.
    if (m_date->isNull()) {
        dialogs().message(ui::kFailureCaption, QStringLiteral("Введите дату"));
        return;
    }
    Completion c;
    c.done = m_date->nullableDate();
    c.whatWasDone = m_whatWasDone->toPlainText();
    // The executor chosen, or the one the request had (who may have left since).
    if (const QVariant employee = m_request->fieldValue(QStringLiteral("id_sotrudnika")); employee.isValid())
        c.employee = employee.toLongLong();
    try {
        // Written only over the request as it was read: one completed, changed or deleted
        // meanwhile on another workstation is refused.
        m_book.complete(m_requestId, c, asRead(*m_request));
    } catch (const db::Error& e) {
        // The dialog stays open after the re-read, so the operator can enter the completion again
        // over the newly read row.
        if (db::isChangedElsewhere(e)) {
            // What the other workstation stored is shown, and nothing of it is undone.
            dialogs().message(ui::kFailureCaption, db::kChangedElsewhereText);
            ui::guarded(dialogs(), [&] {
                m_request->cancel();
                m_request->refresh();
            });
            return;
        }
        // For any other error the edit buffer is kept, so the operator can press the button again
        // without retyping.
        dialogs().message(ui::kFailureCaption,
                          RequestBook::saveFailedText() + QStringLiteral("\n") + db::failureText(e));
        return;
    }
    // accept() hides the dialog, and hideEvent then cancels and closes the data sets. The journal
    // is told afterwards, so it re-reads a row that is already written.
    dialogs().message(QStringLiteral("Успех"), QStringLiteral("Сохранено."));
    accept();
    emit requestChanged();
}

void CompletionDialog::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        // Input not stored is lost.
        m_request->cancel();
        // Both sets are closed so that the next showEvent opens them fresh with the new id.
        m_request->close();
        m_employees->close();
    }
    ui::BaseWindow::hideEvent(event);
}

RequestTextEditor::RequestTextEditor(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm44"), QStringLiteral("Редактор")),
      m_book(context.workstation.session()) {
    // A tool window; its data set is only cancelled on hide, never closed, and showEvent refreshes
    // it with the new id.
    setWindowFlags(windowFlags() | Qt::Tool);
    m_request = std::make_unique<db::DataSet>(workstation().session(), sql::kEditorRequest);
    m_request->setKeyField(QStringLiteral("id_zayavki"));
    m_text = new ui::DbMemo(this);
    m_text->setObjectName(QStringLiteral("DBMemo1"));
    m_text->setMaxLength(RequestBook::kMaxTextLength);
    m_text->bind(m_request.get(), QStringLiteral("text_zayavki"));
    auto* save = saveButton(this, QStringLiteral("BitBtn1"));
    save->setToolTip(QStringLiteral("Сохранить заявку"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ui::namedLabel(this, QStringLiteral("Label7"), QStringLiteral("Текст заявки")));
    layout->addWidget(m_text, 1);
    layout->addWidget(save, 0, Qt::AlignRight);
    resize(420, 300);
    setDefaultButton(save);
    connect(save, &QPushButton::clicked, this, &RequestTextEditor::save);
}

RequestTextEditor::~RequestTextEditor() {
    deleteWidgets();
}

void RequestTextEditor::openFor(int requestId) {
    m_requestId = requestId;
    dialogs().showModal(this);
}

void RequestTextEditor::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        ui::guarded(dialogs(), [&] {
            // Cancelling first keeps a leftover edit from the previous request from being carried
            // into the newly chosen one.
            m_request->cancel();
            m_request->setParam(QStringLiteral("id_zayavki"), m_requestId);
            m_request->refresh(); // opens it the first time
        });
    }
    ui::BaseWindow::showEvent(event);
}

void RequestTextEditor::save() {
    try {
        // Written only over the text as it was read: a text corrected or a request deleted
        // meanwhile on another workstation is refused.
        m_book.correctText(m_requestId, m_text->toPlainText(), asRead(*m_request));
    } catch (const db::Error& e) {
        // Same handling as the completion dialog: the buffer is dropped and the row re-read to
        // show the other workstation's text, and the editor stays open.
        if (db::isChangedElsewhere(e)) {
            dialogs().message(ui::kFailureCaption, db::kChangedElsewhereText);
            ui::guarded(dialogs(), [&] {
                m_request->cancel();
                m_request->refresh();
            });
            return;
        }
        dialogs().message(ui::kFailureCaption,
                          RequestBook::saveFailedText() + QStringLiteral("\n") + db::failureText(e));
        return;
    }
    // After a successful save the editor stays open and re-reads the row, so the next save is
    // compared against the text just stored and not against the one first read.
    dialogs().message(QStringLiteral("Успех"), RequestBook::registeredText());
    ui::guarded(dialogs(), [&] {
        m_request->cancel();
        m_request->refresh();
    });
}

void RequestTextEditor::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        m_request->cancel();
        // closed is emitted on every hide the program causes, so the journal re-reads its list
        // once per editing session, not once per save.
        emit closed();
    }
    ui::BaseWindow::hideEvent(event);
}

} // namespace requests
