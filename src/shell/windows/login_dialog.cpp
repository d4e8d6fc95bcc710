#include "shell/windows/login_dialog.h"

#include "platform/db/error.h"
#include "platform/db/failure_text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "shell/core/workstation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

LoginDialog::LoginDialog(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm1"), QStringLiteral("Пароль")),
      m_workstation(context.workstation) {
    // A small window in the middle of the screen with a close box only (closing it is "Отмена").
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setCentredOnScreen(true);

    auto* label = new QLabel(QStringLiteral("Введите пароль"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    m_edit->setEchoMode(QLineEdit::Password);
    auto* ok = new QPushButton(QStringLiteral("ОК"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("BitBtn2"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);

    // Enter in the field presses "ОК": the one path of the check.
    setDefaultButton(ok);
    connect(ok, &QPushButton::clicked, this, &LoginDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void LoginDialog::confirm() {
    // A server that cannot be asked admits only the master code; a refused password then says why.
    QString failure;
    try {
        m_result = LoginCheck::check(m_workstation.session(), m_edit->text());
    } catch (const db::Error& e) {
        m_result = LoginResult::Refused;
        failure = db::failureText(e);
    }
    if (m_result == LoginResult::Refused) {
        dialogs().message(ui::kFailureCaption,
                          failure.isEmpty()
                              ? QStringLiteral("Пароль неверен")
                              : QStringLiteral("Пароль неверен.\nСписок паролей не прочитан: ") + failure);
        m_edit->clear();
        m_edit->setFocus();
        return;
    }
    m_edit->clear();
    accept();
}

void LoginDialog::done(int r) {
    QDialog::done(r);
    // Closing the dialog in any way but a valid password ("Отмена", the close box, Esc) ends
    // the program, so no invisible workstation is left running.
    if (m_result == LoginResult::Refused)
        emit cancelled();
    else
        emit loggedIn(m_result);
}

} // namespace shell
