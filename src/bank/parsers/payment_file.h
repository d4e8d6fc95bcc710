// A bank payment file as the parsers take it, the payment rows they give and their errors.
#pragma once

#include "platform/money/money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace bank {

// The file's whole contents, its name without a directory (some layouts carry the payment
// date in it) and its modification time (others take the date from the file).
struct PaymentFile {
    QByteArray bytes;
    QString fileName;
    QDateTime modified;
};

// One payment of a file, ready for the staging table.
struct PaymentRow {
    qint64 account = 0;
    money::Money amount;
    QDate date;
    QString place;
    int line = 0; // line (or record) of the file it came from, from 1
};

struct ParseError {
    enum class Kind {
        WrongLayout, // no line of the file has the layout's shape
        BadLine,     // the layout fits, but a line cannot be read
        NoPayments,  // nothing but headers and blank lines
        BadFileName, // the date the layout takes from the file's name or time is missing
        BadSettings, // the operator's own layout is not described completely
    };
    Kind kind = Kind::BadLine;
    int line = 0;        // from 1; 0 when the error is not about one line
    bool record = false; // the line is a record of a table file
    QString lineText;    // the line as the file has it
    QString reason;      // what is wrong with it

    // The operator's message: "Ошибка чтения файла." with the line and the reason, or
    // "Формат файла не распознан" when the layout does not fit.
    QString message() const;
};

struct ParseResult {
    QList<PaymentRow> rows;
    std::optional<ParseError> error;

    bool ok() const { return !error.has_value(); }
    static ParseResult failure(ParseError e) {
        ParseResult r;
        r.error = std::move(e);
        return r;
    }
};

// Places of payment the layouts write.
inline QString placeBankLower() {
    return QStringLiteral("банк");
}
inline QString placeBank() {
    return QStringLiteral("Банк");
}
inline QString placePost() {
    return QStringLiteral("Почта");
}

} // namespace bank
