// The subscriber deletion dialog.
#include "subscribers/windows/subscriber_delete_dialog.h"

#include "platform/db/dataset.h"
#include "platform/ui/db_text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/statement_wait.h"
#include "shell/core/workstation.h"
#include "subscribers/core/subscriber_deletion.h"
#include "subscribers/core/subscriber_statements.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <memory>

namespace subscribers {

namespace {
// One column name serves as key field, parameter, shown text and the value read back for the
// deletion.
const QString kSubscriberIdColumn = QStringLiteral("id_abonenta");
}

SubscriberDeleteDialog::SubscriberDeleteDialog(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm13"), QStringLiteral("Удаление абонента")) {
    m_subscriber = std::make_unique<db::DataSet>(workstation().session(), sql::kDeletionSubscriber);
    m_subscriber->setKeyField(kSubscriberIdColumn);
    // The parameter starts null; the dataset is only read when the dialog is shown.
    m_subscriber->setParam(kSubscriberIdColumn, QVariant());

    auto* question = new QLabel(
        QStringLiteral("Вы действительно хотите удалить всю информацию по выбранному абоненту?"), this);
    question->setObjectName(QStringLiteral("Label1"));
    auto* accountLabel = new QLabel(QStringLiteral("Лицевой счет №"), this);
    accountLabel->setObjectName(QStringLiteral("Label2"));
    auto* account = new ui::DbText(this);
    account->setObjectName(QStringLiteral("DBText1"));
    account->bind(m_subscriber.get(), kSubscriberIdColumn);
    auto* yes = new QPushButton(QStringLiteral("ДА"), this);
    yes->setObjectName(QStringLiteral("Button1"));
    yes->setAutoDefault(false);
    auto* no = new QPushButton(QStringLiteral("НЕТ"), this);
    no->setObjectName(QStringLiteral("Button2"));
    no->setAutoDefault(false);
    // Enter answers "НЕТ": a deletion is never one stray key away.
    no->setDefault(true);
    // "НЕТ" becomes the focus proxy so showEvent can find it and focus it on each opening.
    setFocusProxy(no);

    auto* top = new QVBoxLayout(this);
    top->addWidget(question);
    auto* accountRow = new QHBoxLayout;
    accountRow->addWidget(accountLabel);
    accountRow->addWidget(account, 1);
    top->addLayout(accountRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    top->addLayout(buttons);

    connect(yes, &QPushButton::clicked, this, [this] { deleteSubscriber(); });
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
}

SubscriberDeleteDialog::~SubscriberDeleteDialog() {
    deleteWidgets();
}

void SubscriberDeleteDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        ui::guarded(dialogs(), [this] {
            db::DataSet& main = workstation().subscribers();
            // With the main dataset closed or no current row the parameter is null;
            // deleteSubscriber then closes without deleting if nothing was read.
            const int row = main.isOpen() ? main.currentRow() : -1;
            m_subscriber->setParam(kSubscriberIdColumn,
                                   row >= 0 ? main.value(row, kSubscriberIdColumn) : QVariant());
            // A failing read is reported by ui::guarded and the dialog still opens.
            m_subscriber->refresh();
        });
        // Each opening starts on "НЕТ", whatever had focus last time.
        if (QWidget* no = focusProxy())
            no->setFocus();
    }
    shell::WorkstationWindow::showEvent(event);
}

void SubscriberDeleteDialog::hideEvent(QHideEvent* event) {
    if (!event->spontaneous())
        m_subscriber->close();
    shell::WorkstationWindow::hideEvent(event);
}

void SubscriberDeleteDialog::deleteSubscriber() {
    // A closed or empty dataset means there is nothing to delete, and the dialog simply closes.
    if (!m_subscriber->isOpen() || m_subscriber->isEmpty()) {
        accept();
        return;
    }
    // Only the account number and the session reach the worker; the dataset is not touched during
    // the wait.
    const qint64 account = m_subscriber->value(0, kSubscriberIdColumn).toLongLong();
    db::Session& session = workstation().session();
    struct Outcome {
        bool removed = false;
        QString refusal;
    };
    // Both the work and the completion lambdas hold the outcome, so it lives until the last of
    // them is done, whatever becomes of this frame.
    const auto outcome = std::make_shared<Outcome>();
    // The deletion may wait for the rows another workstation holds (a payment being recorded for
    // the subscriber): the wait is a state of the window, with the waiting window's "Отмена", and
    // the window closes once it is over.
    ui::StatementWait::run(
        session, this,
        [&session, account, outcome] {
            // remove reports false with a refusal text when it does not delete.
            outcome->removed = SubscriberDeletion::remove(session, account, &outcome->refusal);
        },
        [this, outcome](std::exception_ptr failure) {
            ui::guarded(dialogs(), [&] {
                // The worker's exception is rethrown here so ui::guarded reports it through the
                // dialogs like any other failure.
                if (failure)
                    std::rethrow_exception(failure);
                if (!outcome->removed)
                    dialogs().message(ui::kFailureCaption, outcome->refusal);
            });
            // accept is outside the guard: the dialog closes after a deletion, a refusal or a
            // failure alike.
            accept();
        });
}

} // namespace subscribers
