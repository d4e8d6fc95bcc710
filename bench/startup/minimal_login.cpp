// The floor of a start-up to a login window: a bare Qt Widgets program that connects with libpq
// (the korvel service, as the workstation does), asks the server one thing and shows a password
// dialog. With KORVEL_QUIT_AT_LOGIN=1 it closes the dialog as soon as it shows and ends, as the
// workstation does for its benchmark.
#include <libpq-fe.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PGconn* conn = PQconnectdb("service=korvel");
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "%s", PQerrorMessage(conn));
        PQfinish(conn);
        return 1;
    }
    PGresult* answer = PQexec(conn, "select count(*) from korvel.abonenti");
    const bool answered = PQresultStatus(answer) == PGRES_TUPLES_OK;
    PQclear(answer);
    if (!answered) {
        std::fprintf(stderr, "%s", PQerrorMessage(conn));
        PQfinish(conn);
        return 1;
    }

    QDialog login;
    login.setWindowTitle(QStringLiteral("Вход"));
    auto* password = new QLineEdit(&login);
    password->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &login);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &login, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &login, &QDialog::reject);
    auto* form = new QFormLayout(&login);
    form->addRow(QStringLiteral("Пароль"), password);
    form->addRow(buttons);
    if (qEnvironmentVariable("KORVEL_QUIT_AT_LOGIN") == QLatin1String("1"))
        QTimer::singleShot(0, &login, [&login] { login.close(); });
    login.exec();
    PQfinish(conn);
    return 0;
}
