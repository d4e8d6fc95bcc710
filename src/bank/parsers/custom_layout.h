// The operator's own layout: a start line, a separator, the account and amount field numbers,
// one payment date and one place of payment for the whole file.
#pragma once

#include "bank/parsers/payment_file.h"

#include <QStringList>

namespace bank {

struct CustomLayout {
    int startLine = 0;    // first line read, from 1; 0 and 1 read from the first
    QString separator;    // between fields
    int accountField = 0; // field numbers from 1
    int amountField = 0;
    QDate date;
    QString place;
};

// The preview of the layout: for every line that is not blank, "account;amount;YYYY-MM-DD;place"
// with the fields as the file has them (trimmed of blanks). `error` names the first line that
// lacks a field, or an incomplete layout; the lines before it are kept.
struct CustomPreview {
    QStringList lines;
    QString error;
};
CustomPreview previewCustomLayout(const QByteArray& bytes, const CustomLayout& layout);

// The same lines as payment rows, each value checked as the built-in layouts check theirs.
ParseResult parseCustomLayout(const PaymentFile& file, const CustomLayout& layout);

} // namespace bank
