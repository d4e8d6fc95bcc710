// The payment file import: register check, parsing, staging and the one-transaction transfer.
#include "bank/core/payment_import.h"

#include "platform/db/failure_text.h"

#include "bank/core/import_statements.h"
#include "payments/core/payment_recorder.h"
#include "payments/core/staged_payments.h"
#include "platform/db/copy_rows.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/db/transaction_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <stdexcept>

namespace bank {

namespace {

ImportError alreadyImportedError() {
    return ImportError(ImportError::Kind::AlreadyImported,
                       QStringLiteral("Файл реестра с данным номером уже был загружен в базу!"));
}

} // namespace

QString ImportOutcome::caption() {
    return QStringLiteral("Успех");
}

QString ImportOutcome::message() {
    return QStringLiteral("Импорт успешно завершен.");
}

QString ImportOutcome::inDoubtText(const QString& fileName) {
    return QStringLiteral("Связь с сервером прервалась, когда импорт файла «%1» завершался: платежи файла "
                          "МОГЛИ БЫТЬ ЗАПИСАНЫ. Записан ли файл, показывает список файлов с платежами, "
                          "принятых из банка: если файл в нём есть, его платежи записаны и повторный импорт "
                          "будет отклонен; если нет, ничего не записано и файл можно импортировать еще раз.")
        .arg(fileName);
}

PaymentImport::PaymentImport(db::Session& session) : m_session(session) {}

void PaymentImport::report(int percent) {
    if (m_progress)
        m_progress(percent);
}

bool PaymentImport::alreadyImported(const QString& fileName) {
    return m_session.exec(sql::findFile(), {{QStringLiteral("n_reestra"), fileName}}).rowCount() > 0;
}

std::optional<ImportOutcome> PaymentImport::recorded(qint64 fileRecord) {
    const auto summary = payments::StagedPayments(m_session).recorded(fileRecord);
    if (!summary)
        return std::nullopt;
    ImportOutcome done;
    done.count = summary->count;
    done.total = summary->total;
    done.accounts = summary->accounts;
    return done;
}

ImportOutcome PaymentImport::importFile(const QString& path, std::optional<Layout> layout) {
    return run(path, [&](const PaymentFile& file) {
        return layout ? parseLayout(*layout, file)
                      : parseWithLayouts(layoutsByExtension(file.fileName, false), file);
    });
}

ImportOutcome PaymentImport::importCustom(const QString& path, const CustomLayout& layout) {
    return run(path, [&](const PaymentFile& file) { return parseCustomLayout(file, layout); });
}

ImportOutcome PaymentImport::run(const QString& path,
                                 const std::function<ParseResult(const PaymentFile&)>& parse) {
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    report(0);
    if (alreadyImported(fileName))
        throw alreadyImportedError();

    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ImportError(ImportError::Kind::Unreadable,
                          QStringLiteral("Ошибка чтения файла.\n") + f.errorString());
    // Linux keeps no creation time that copying can preserve; the modification time is the
    // file's date that copies with dates kept and archive extraction carry along.
    const PaymentFile file{f.readAll(), fileName, info.lastModified()};
    f.close();
    report(10);

    const ParseResult parsed = parse(file);
    if (!parsed.ok())
        throw ImportError(ImportError::Kind::Unreadable, parsed.error->message());
    report(30);
    return transfer(fileName, parsed.rows);
}

ImportOutcome PaymentImport::transfer(const QString& fileName, const QList<PaymentRow>& rows) {
    ImportOutcome done;
    // Thrown inside the unit of work when another workstation has recorded the file meanwhile:
    // the unit is rolled back and not run again.
    struct RecordedElsewhere {};
    // The file's record of the last run of the unit: its lines' keys name it.
    qint64 fileRecord = 0;
    try {
        // The whole transfer is one transaction, run once more from the start when it loses a
        // deadlock or a serialization conflict: the staging table is created inside it and goes
        // with it, so a second run starts from nothing.
        const payments::StagedPayments::Summary summary = db::runTransaction(m_session, [&] {
            // Recording the file first makes a second workstation importing the same file wait
            // here and then be refused by the unique key, before it has written anything.
            try {
                fileRecord = m_session.exec(sql::recordFile(), {{QStringLiteral("n_reestra"), fileName}})
                                 .scalar()
                                 .toLongLong();
            } catch (const db::Error& e) {
                if (e.isUniqueViolation())
                    throw RecordedElsewhere{};
                throw;
            }
            payments::StagedPayments staged(m_session);
            staged.createStaging();
            db::CopyRows copy;
            for (int i = 0; i < rows.size(); ++i) {
                const PaymentRow& row = rows[i];
                copy.add(row.account).add(row.amount).add(row.date).add(row.place).add(row.line);
                copy.endRow();
                if (copy.rows() == kCopyChunk || i + 1 == rows.size()) {
                    staged.stage(copy.data());
                    copy.clear();
                    report(30 + 40 * (i + 1) / int(rows.size()));
                }
            }
            const payments::StagedPayments::Summary s = staged.transfer(fileRecord);
            report(90);
            return s;
        });
        done.count = summary.count;
        done.total = summary.total;
        done.accounts = summary.accounts;
    } catch (const RecordedElsewhere&) {
        throw alreadyImportedError();
    } catch (const db::Error& e) {
        // The file is recorded in the same transaction as its payments, so the list of accepted
        // files holds it exactly when its payments are in: a second import cannot double them.
        if (e.isCommitInDoubt()) {
            ImportError doubt(ImportError::Kind::InDoubt, ImportOutcome::inDoubtText(fileName), e.message());
            doubt.setFileRecord(fileRecord);
            throw doubt;
        }
        const db::FailureKind kind = db::failureKind(e);
        if (kind == db::FailureKind::ConnectionLost || kind == db::FailureKind::CannotConnect)
            throw ImportError(
                ImportError::Kind::ConnectionLost, QStringLiteral("Ошибка импорта информации!"),
                QStringLiteral("Связь с сервером прервалась до записи: ничего не записано, файл "
                               "можно импортировать снова.\n") +
                    e.message());
        QString detail = e.message();
        if (e.isForeignKeyViolation()) {
            QSet<qint64> accounts;
            for (const PaymentRow& row : rows)
                accounts.insert(row.account);
            QStringList list;
            for (qint64 a : accounts)
                list << QString::number(a);
            const QVariant unknown =
                m_session
                    .exec(sql::firstUnknownAccount(),
                          {{QStringLiteral("accounts"), QLatin1Char('{') + list.join(',') + '}'}})
                    .scalar();
            if (unknown.isValid())
                detail = payments::PaymentRecorder::unknownAccountText(unknown.toLongLong());
        }
        throw ImportError(ImportError::Kind::TransferFailed, QStringLiteral("Ошибка импорта информации!"),
                          detail);
    }
    report(100);
    return done;
}

} // namespace bank
