// Archiving the payment register into a table of the month, and the list of archives.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace db {
class Session;
}

namespace payments {

// Has the schema's owner make korvel.oplata<S> with its view korvel.d_oplata<S>, moves every row
// of korvel.oplata into it, empties the register and lists S in korvel.spisarh — all in one
// transaction that locks the register against new payments meanwhile, so a payment recorded by
// another workstation is either archived or stays in the register, never lost or counted twice.
// Paid sums are not touched. S is the month without a leading zero, "_" and the year: 11_2016, 3_2017.
class PaymentArchiver {
public:
    explicit PaymentArchiver(db::Session& session) : m_session(session) {}

    static QString archiveName(const QDate& day);
    // Whether the text has the form of an archive name (it is then safe to put into a name).
    static bool isArchiveName(const QString& name);

    // Archives the register under the name of the day's month (the server's date when none is
    // given) and returns the name. Throws PaymentError ArchiveExists ("Ошибка создания таблицы
    // архива") when the month has an archive already, ArchiveFailed ("Ошибка копирования
    // информации в архивную таблицу") when a later step fails; nothing is changed in either case.
    QString archive(const QDate& day = QDate());

    // Number of payments the last archive() moved.
    qint64 movedPayments() const { return m_moved; }

    static QString successText() { return QStringLiteral("Архивирование завершено успешно"); }
    static QString createFailedText() { return QStringLiteral("Ошибка создания таблицы архива"); }
    static QString copyFailedText() {
        return QStringLiteral("Ошибка копирования информации в архивную таблицу");
    }

private:
    db::Session& m_session;
    qint64 m_moved = 0;
};

} // namespace payments
