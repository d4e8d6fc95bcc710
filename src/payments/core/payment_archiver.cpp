// Archiving the payment register as one unit under a lock of the register.
#include "payments/core/payment_archiver.h"

#include "billing/clock.h"
#include "payments/core/payment_error.h"
#include "payments/core/payment_statements.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/db/transaction_runner.h"

#include <QRegularExpression>

namespace payments {

QString PaymentArchiver::archiveName(const QDate& day) {
    return QString::number(day.month()) + QLatin1Char('_') +
           QString::number(day.year()).rightJustified(4, QLatin1Char('0'));
}

bool PaymentArchiver::isArchiveName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^(?:[1-9]|1[0-2])_[0-9]{4}$"));
    return pattern.match(name).hasMatch();
}

QString PaymentArchiver::archive(const QDate& day) {
    m_moved = 0;
    // A conflict with another workstation is left to the runner, which runs the whole unit once
    // more; any other refusal is the operator's message of the step that failed.
    auto step = [](PaymentError::Kind kind, const QString& text, const auto& work) {
        try {
            work();
        } catch (const db::Error& e) {
            if (db::isConflict(e))
                throw;
            throw PaymentError(kind, text, e.message());
        }
    };
    try {
        return db::runTransaction(m_session, [&] {
            m_moved = 0;
            // Waits for payments being recorded to finish and keeps new ones out until the end.
            // Archiving locks nothing before the register; the import, too, takes the register
            // before the subscribers' rows.
            m_session.exec(sql::kLockRegister);
            const QDate today = day.isValid() ? day : billing::Clock::serverToday(m_session);
            const QString s = archiveName(today);
            const db::Params name{{QStringLiteral("imy"), s}};
            if (m_session.exec(sql::kArchiveListed, name).scalar().toBool())
                throw PaymentError(PaymentError::Kind::ArchiveExists, createFailedText(),
                                   QStringLiteral("archive %1 is listed already").arg(s));
            step(PaymentError::Kind::ArchiveExists, createFailedText(),
                 [&] { m_session.exec(sql::kCreateArchive, name); });
            step(PaymentError::Kind::ArchiveFailed, copyFailedText(), [&] {
                m_moved = m_session.exec(sql::copyIntoArchive(s)).affectedRows();
                m_session.exec(sql::kArchivedTotals, name);
                const qint64 emptied = m_session.exec(sql::kEmptyRegister).affectedRows();
                if (emptied != m_moved)
                    throw db::Error(
                        QStringLiteral("%1 payments copied but %2 deleted").arg(m_moved).arg(emptied));
                m_session.exec(sql::kListArchive, name);
            });
            return s;
        });
    } catch (const PaymentError&) {
        m_moved = 0;
        throw;
    } catch (const db::Error& e) {
        // The commit refused, or a conflict that persisted when run again.
        m_moved = 0;
        throw PaymentError(PaymentError::Kind::ArchiveFailed, copyFailedText(), e.message());
    }
}

} // namespace payments
