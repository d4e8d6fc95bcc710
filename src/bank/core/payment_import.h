// The payment file import: register check, parsing, staging and the one-transaction transfer.
#pragma once

#include "bank/parsers/custom_layout.h"
#include "bank/parsers/layouts.h"
#include "platform/money/money.h"

#include <QString>
#include <functional>
#include <optional>

namespace db {
class Session;
}

namespace bank {

struct ImportOutcome {
    enum class Status {
        Imported,
        AlreadyImported, // the file's name is in the register (also when another workstation won the race)
        Unreadable,      // the file cannot be read, no layout fits, or a line is wrong
        TransferFailed,  // the database refused the payments (an unknown account among them, or a
                         // conflict with another workstation that persisted when run again)
    };
    Status status = Status::Unreadable;
    QString caption; // "Успех" or "Ошибка"
    QString message; // the operator's message
    QString detail;  // what exactly was refused, when known (an unknown account)
    int count = 0;   // payments recorded
    money::Money total;

    bool ok() const { return status == Status::Imported; }
};

// Stages of a long import, for a progress bar: the percentage done.
using ImportProgress = std::function<void(int percent)>;

class PaymentImport {
public:
    explicit PaymentImport(db::Session& session);

    void setProgress(ImportProgress progress) { m_progress = std::move(progress); }

    // Imports the file at `path` with the given layout, or with the layouts its extension names.
    ImportOutcome importFile(const QString& path, std::optional<Layout> layout);
    // Imports the file at `path` through the operator's own layout.
    ImportOutcome importCustom(const QString& path, const CustomLayout& layout);

    // Whether a file of that name (without directory, compared exactly) was imported already.
    bool alreadyImported(const QString& fileName);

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
