// The archives window ArchivesWindow.
#include "payments/windows/archives_window.h"

#include "payments/core/payment_statements.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/guarded.h"
#include "shell/core/workstation.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace payments {

// The window owns the archives list. It is built here on the workstation's session from
// sql::kArchives but is not opened: reread opens it on the first showing and refreshes it after
// that.
ArchivesWindow::ArchivesWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm31"), QStringLiteral("Архивы платежей")),
      m_archives(std::make_unique<db::DataSet>(context.workstation.session(), sql::kArchives)) {
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    // The combo shows column "imy" and keys rows by "id". Both popupClosed and keyChosen lead to
    // takeChoice, which copies the shown text into the hidden m_name that "OK" reads.
    m_list = new ui::DbLookupCombo(this);
    m_list->setObjectName(QStringLiteral("DBLookupComboboxEh1"));
    m_list->setLookup(m_archives.get(), QStringLiteral("id"), QStringLiteral("imy"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Edit1"));
    m_name->setVisible(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setAutoDefault(false);
    // With autoDefault off and default on, Enter anywhere in the window presses "OK", so it opens
    // the journal on the current choice.
    ok->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Выберите дату создания архива"), this));
    layout->addWidget(m_list);
    layout->addWidget(m_name);
    layout->addWidget(ok);

    connect(m_list, &ui::DbLookupCombo::popupClosed, this, &ArchivesWindow::takeChoice);
    connect(m_list, &ui::DbLookupCombo::keyChosen, this, &ArchivesWindow::takeChoice);
    connect(ok, &QPushButton::clicked, this, &ArchivesWindow::openJournal);
}

ArchivesWindow::~ArchivesWindow() {
    deleteWidgets();
}

// An invalid key means nothing is chosen, for example right after showEvent reset the list. That
// gives an empty name, which the opener takes as the current register.
void ArchivesWindow::takeChoice() {
    m_name->setText(m_list->currentKey().isValid() ? m_list->currentText() : QString());
}

void ArchivesWindow::reread() {
    ui::guarded(dialogs(), [&] {
        if (m_archives->isOpen())
            m_archives->refresh();
        else
            m_archives->open();
    });
}

void ArchivesWindow::showEvent(QShowEvent* event) {
    // Only a show made by the program resets the choice. A window-system restore keeps it.
    if (!event->spontaneous()) {
        setWindowOpacity(1.0);
        // Each opening starts unchosen: the list shows no archive and the hidden name is empty,
        // so "OK" opens the register the window shows.
        m_list->setCurrentKey(QVariant());
        reread();
        takeChoice();
    }
    shell::WorkstationWindow::showEvent(event);
}

void ArchivesWindow::changeEvent(QEvent* event) {
    // Each activation makes the window opaque again and re-reads the list.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && windowOpacity() < 1.0) {
        setWindowOpacity(1.0);
        reread();
    }
    shell::WorkstationWindow::changeEvent(event);
}

void ArchivesWindow::openJournal() {
    // Almost transparent, so the journal is seen over it.
    setWindowOpacity(10.0 / 255.0);
    // The name is read before the opener runs and cleared after it returns, so a later "OK" with
    // no new choice opens the current register.
    const QString archive = m_name->text();
    if (m_openJournal)
        m_openJournal(archive);
    m_name->clear();
    accept();
}

} // namespace payments
