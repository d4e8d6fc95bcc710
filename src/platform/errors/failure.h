// The one base of every failure the workstation reports: what the operator reads and what lies behind it.
#pragma once

#include <QString>
#include <stdexcept>

namespace errors {

// Every error the program throws on purpose derives from Failure: the data layer's db::Error and the
// refusals of the cores (a payment, an import, an export, a template, a tariff change, a client
// program, a notice print, the calculator). A window catches Failure once, through ui::guarded, and
// shows message() under the caption "Ошибка"; a core or a tool that wants to tell the kinds apart
// catches the derived class.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& message, const QString& detail = QString())
        : std::runtime_error(message.toStdString()), m_message(message), m_detail(detail) {}

    // What the operator reads, exactly as it is to be shown. A db::Error's message is the
    // server's own text; db::failureText() puts what happened in front of it.
    const QString& message() const { return m_message; }
    // The server's or the system's text behind the failure (a refused statement, a file that
    // could not be written); empty when there is nothing more to say.
    const QString& detail() const { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};

} // namespace errors
