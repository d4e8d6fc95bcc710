#include "shell/windows/password_list.h"

#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/key_filter.h"
#include "shell/core/login_check.h"
#include "shell/core/workstation.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

namespace {

// Only the database's administrator (the role that owns the register, as the superuser) changes
// the password list; an operator's role may not, even in administrator mode.
const QString kNotAdministratorText =
    QStringLiteral("Менять список паролей может только администратор базы данных: войдите в программу "
                   "под ролью владельца базы (например postgres).");

} // namespace

PasswordList::PasswordList(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm20"), QStringLiteral("Пароль")),
      m_list(std::make_unique<db::DataSet>(context.workstation.session(), LoginCheck::kListSql)) {
    setWindowFlags(Qt::Tool);
    m_list->setDeleteSql(LoginCheck::kDeleteSql);
    m_list->setWriteTopic(db::Topic::None); // the logins are shown in this list only
    m_list->setKeyField(QStringLiteral("id_parol"));

    m_grid = new ui::DbGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    // The list shows which passwords there are, never a password or its hash.
    m_grid->setColumns({ui::GridColumn(QStringLiteral("id_parol"), QStringLiteral("Номер")),
                        ui::GridColumn(QStringLiteral("data_vvoda"), QStringLiteral("Дата"))});
    m_grid->setDataSet(m_list.get());
    m_grid->setFitToWidth(true);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    // A pasted line break becomes a blank. Blanks are part of a password: not trimmed.
    ui::KeyFilter::install(m_edit, ui::KeyFilter::Keys::Any);
    auto* add = new QPushButton(QStringLiteral("Добавить"), this);
    add->setObjectName(QStringLiteral("BitBtn1"));
    auto* remove = new QPushButton(QStringLiteral("Удалить"), this);
    remove->setObjectName(QStringLiteral("BitBtn3"));

    auto* row = new QHBoxLayout;
    row->addWidget(m_edit);
    row->addWidget(add);
    row->addWidget(remove);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(row);
    resize(320, 300);

    // Enter in the field adds the password.
    setDefaultButton(add);
    connect(add, &QPushButton::clicked, this, &PasswordList::add);
    connect(remove, &QPushButton::clicked, this, &PasswordList::removeSelected);
}

PasswordList::~PasswordList() = default;

void PasswordList::showEvent(QShowEvent* event) {
    ui::BaseWindow::showEvent(event);
    ui::guarded(dialogs(), [&] { m_list->refresh(); });
}

void PasswordList::hideEvent(QHideEvent* event) {
    m_list->cancel();
    m_list->close();
    ui::BaseWindow::hideEvent(event);
}

void PasswordList::add() {
    if (m_edit->text().isEmpty()) {
        dialogs().message(ui::kFailureCaption, QStringLiteral("Введите пароль."));
        return;
    }
    try {
        const qint64 added = workstation()
                                 .session()
                                 .exec(LoginCheck::kInsertSql, {{QStringLiteral("parol"), m_edit->text()}})
                                 .scalar()
                                 .toLongLong();
        m_list->refresh();
        m_list->locate(QStringLiteral("id_parol"), added);
    } catch (const db::Error& e) {
        // A password that exists already; the role of an operator, who may not change the list;
        // any other refusal (one that does not fit the column, a lost connection) is said as it is.
        if (e.isUniqueViolation())
            dialogs().message(ui::kFailureCaption, QStringLiteral("Такая запись в базе уже имеется"));
        else if (e.sqlState() == QLatin1String("42501"))
            dialogs().message(ui::kFailureCaption, kNotAdministratorText);
        else
            showError(e);
    }
    m_edit->clear();
}

void PasswordList::removeSelected() {
    try {
        m_list->remove();
    } catch (const db::Error& e) {
        if (e.sqlState() == QLatin1String("42501"))
            dialogs().message(ui::kFailureCaption, kNotAdministratorText);
        else
            showError(e);
    }
}

} // namespace shell
