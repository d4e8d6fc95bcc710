// The payment file import: register check, parsing, staging and the one-transaction transfer.
#pragma once

#include "bank/parsers/custom_layout.h"
#include "bank/parsers/layouts.h"
#include "platform/errors/failure.h"
#include "platform/money/money.h"

#include <QString>
#include <functional>
#include <optional>

namespace db {
class Session;
}

namespace bank {

// A file the import refused; nothing of it was recorded (but with Kind::InDoubt, where nobody can
// tell yet).
class ImportError : public errors::Failure {
public:
    enum class Kind {
        AlreadyImported, // the file's name is in the register (also when another workstation won the race)
        Unreadable,      // the file cannot be read, no layout fits, or a line is wrong
        TransferFailed,  // the database refused the payments (an unknown account among them, or a
                         // conflict with another workstation that persisted when run again)
        InDoubt,         // the connection broke as the transfer was committed: the file's payments
                         // may be recorded, and PaymentImport::recorded(fileRecord()) says whether
                         // they are (as the accepted-files list does)
        ConnectionLost,  // the server went away before the transfer was committed: nothing recorded
    };

    // The message is the operator's ("Ошибка импорта информации!"...); the detail what exactly
    // was refused, when known (an unknown account, the server's text).
    ImportError(Kind kind, const QString& message, const QString& detail = QString())
        : errors::Failure(message, detail), m_kind(kind) {}

    Kind kind() const { return m_kind; }
    // The number of the file's record the transfer wrote before its COMMIT lost its answer
    // (Kind::InDoubt); 0 otherwise.
    qint64 fileRecord() const { return m_fileRecord; }
    void setFileRecord(qint64 record) { m_fileRecord = record; }

private:
    Kind m_kind;
    qint64 m_fileRecord = 0;
};

// The payments of an imported file.
struct ImportOutcome {
    int count = 0; // payments recorded
    money::Money total;
    QList<qint64> accounts; // the payers whose paid sums were raised

    // What the operator is told when the file went in: "Успех", "Импорт успешно завершен.".
    static QString caption();
    static QString message();
    // The connection broke as the file's payments were committed.
    static QString inDoubtText(const QString& fileName);
};

// Stages of a long import, for a progress bar: the percentage done.
using ImportProgress = std::function<void(int percent)>;

class PaymentImport {
public:
    explicit PaymentImport(db::Session& session);

    void setProgress(ImportProgress progress) { m_progress = std::move(progress); }

    // Imports the file at `path` with the given layout, or with the layouts its extension names.
    // Throws ImportError when the file is refused, db::Error when the server fails otherwise.
    ImportOutcome importFile(const QString& path, std::optional<Layout> layout);
    // Imports the file at `path` through the operator's own layout.
    ImportOutcome importCustom(const QString& path, const CustomLayout& layout);

    // Whether a file of that name (without directory, compared exactly) was imported already.
    bool alreadyImported(const QString& fileName);

    // Settles an import whose COMMIT lost its answer (ImportError::Kind::InDoubt) by the keys of
    // its lines: what was recorded under the file's record `fileRecord`, or nullopt when nothing
    // of the transfer is in the register (it may be imported again).
    std::optional<ImportOutcome> recorded(qint64 fileRecord);

    // Number of payment rows staged per COPY; the progress moves between them.
    static constexpr int kCopyChunk = 20000;

private:
    ImportOutcome run(const QString& path, const std::function<ParseResult(const PaymentFile&)>& parse);
    ImportOutcome transfer(const QString& fileName, const QList<PaymentRow>& rows);
    void report(int percent);

    db::Session& m_session;
    ImportProgress m_progress;
};

} // namespace bank
