// MailSettingsDialog "Настройки почты".
#include "mailing/windows/mail_settings_dialog.h"

#include "mailing/core/mail_address.h"
#include "mailing/core/mail_settings.h"
#include "platform/ui/guarded.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace mailing {

// The fields stay empty here. load() fills them on each show the program asks for, so the dialog
// always starts from what is stored.
MailSettingsDialog::MailSettingsDialog(const shell::ShellContext& context, QString passwordFile)
    : shell::WorkstationWindow(context, QStringLiteral("MailSettingsDialog"),
                               QStringLiteral("Настройки почты")),
      m_passwordFile(std::move(passwordFile)) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // This makes a line edit, names it, and adds it as a form row under the caption; the '&' in a
    // caption marks its shortcut letter.
    const auto line = [&](const char* name, const QString& caption) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        form->addRow(caption, edit);
        return edit;
    };
    m_host = line("Edit1", QStringLiteral("&Сервер"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("SpinEdit1"));
    // The range is the whole TCP port range, so 0 cannot be entered.
    m_port->setRange(1, 65535);
    form->addRow(QStringLiteral("П&орт"), m_port);
    m_security = new QComboBox(this);
    m_security->setObjectName(QStringLiteral("ComboBox1"));
    // Each item carries its Security value as data. load() finds the item by that value and save()
    // casts it back, so the order of the items does not matter.
    m_security->addItem(QStringLiteral("Нет"), int(Security::None));
    m_security->addItem(QStringLiteral("STARTTLS"), int(Security::StartTls));
    m_security->addItem(QStringLiteral("TLS"), int(Security::Tls));
    form->addRow(QStringLiteral("&Защита"), m_security);
    m_user = line("Edit2", QStringLiteral("&Пользователь"));
    m_password = line("Edit3", QStringLiteral("Паро&ль"));
    m_password->setEchoMode(QLineEdit::Password);
    m_fromAddress = line("Edit4", QStringLiteral("&Адрес отправителя"));
    m_fromName = line("Edit5", QStringLiteral("&Имя отправителя"));
    m_subject = line("Edit6", QStringLiteral("&Тема"));
    m_body = new QPlainTextEdit(this);
    m_body->setObjectName(QStringLiteral("Memo1"));
    // With this, Tab moves to the next field instead of typing a tab character into the message
    // text.
    m_body->setTabChangesFocus(true);
    form->addRow(QStringLiteral("Т&екст"), m_body);
    m_caFile = line("Edit7", QStringLiteral("Се&ртификаты (файл)"));
    // The hint shows the path of the password file in use, which is the same path that load() and
    // save() use.
    auto* hint =
        new QLabel(QStringLiteral("В теме и тексте: [mesy] — период, [id_abonenta] — лицевой счёт, "
                                  "[kopl] — сумма к оплате.\nПароль хранится не в dat.ini, а в файле "
                                  "%1, доступном только вам.")
                       .arg(m_passwordFile),
                   this);
    hint->setObjectName(QStringLiteral("Label1"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("ОК"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // save() calls accept() only once everything has been stored. On any failed check the dialog
    // stays open with what was typed.
    connect(ok, &QPushButton::clicked, this, ui::guardedSlot(dialogs(), [this] { save(); }));
    // Отмена rejects without writing anything, and the next show reloads the stored values.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setDefaultButton(ok);
}

// A spontaneous show, such as a restore by the window system, keeps what is being edited. Only a
// show asked for by the program reloads.
void MailSettingsDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        load();
    shell::WorkstationWindow::showEvent(event);
}

// The settings come from the workstation's settings file and the password from the password file.
// A failure to read the password is shown after every field is filled, and the password field then
// holds whatever readPassword gave back.
void MailSettingsDialog::load() {
    const MailSettings m = readMailSettings(workstation().settings().file());
    m_host->setText(m.host);
    m_port->setValue(m.port);
    // A stored value that matches no item makes findData return -1, which leaves no item chosen.
    m_security->setCurrentIndex(m_security->findData(int(m.security)));
    m_user->setText(m.user);
    QString error;
    m_password->setText(readPassword(m_passwordFile, &error));
    m_fromAddress->setText(m.fromAddress);
    m_fromName->setText(m.fromName);
    m_subject->setText(m.subject);
    m_body->setPlainText(m.body);
    m_caFile->setText(m.caFile);
    m_host->setFocus();
    if (!error.isEmpty())
        ui::showFailure(dialogs(), error);
}

// Host, user, sender address and certificate file are trimmed; the sender name, subject and text
// are kept exactly as typed. The password is never put into m, so it never reaches
// writeMailSettings.
void MailSettingsDialog::save() {
    MailSettings m;
    m.host = m_host->text().trimmed();
    m.port = m_port->value();
    m.security = Security(m_security->currentData().toInt());
    m.user = m_user->text().trimmed();
    m.fromAddress = m_fromAddress->text().trimmed();
    m.fromName = m_fromName->text();
    m.subject = m_subject->text();
    m.body = m_body->toPlainText();
    m.caFile = m_caFile->text().trimmed();
    // The checks run before anything is written, so a rejected form changes neither file.
    if (const QString problem = m.problem(); !problem.isEmpty()) {
        ui::showFailure(dialogs(), problem);
        return;
    }
    if (!isValidAddress(m.fromAddress)) {
        ui::showFailure(dialogs(), QStringLiteral("Неверный адрес отправителя"));
        return;
    }
    QString error;
    // The password is written before the settings. If it cannot be stored, dat.ini keeps its old
    // values as well.
    if (!writePassword(m_passwordFile, m_password->text(), &error)) {
        ui::showFailure(dialogs(), QStringLiteral("Пароль не сохранён: ") + error);
        return;
    }
    writeMailSettings(workstation().settings().file(), m);
    accept();
}

} // namespace mailing
