// One notice print without a window: the statement of the chosen subscribers, the template, the
// period text and the requisites, laid out by the report engine.
#pragma once

#include "billing/charge_statements.h"
#include "platform/db/dataset.h"
#include "platform/db/params.h"
#include "platform/db/result.h"
#include "platform/errors/failure.h"
#include "platform/money/money.h"
#include "platform/report/report.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace db {
class DataSet;
class Session;
} // namespace db

namespace notices {

enum class NoticeKind {
    Entrance,         // all subscribers of one entrance
    FilteredEntrance, // the entrance narrowed by the print filter
    Register,         // every subscriber
    FilteredRegister, // every subscriber the print filter lets through
    City,             // the subscribers of one city
    Selected,         // chosen accounts, in the order given
    SelectedMonths,   // chosen accounts billed for the months ticked
    Year,             // every subscriber, with the year's amount
};

struct NoticeRequest {
    NoticeKind kind = NoticeKind::Entrance;
    billing::ChargingMode mode = billing::ChargingMode::InArrears;
    int months = 1;                          // N
    QString threshold = QStringLiteral("0"); // T as the setting holds it
    bool chargingStartsLater = false;        // CheckBox62
    bool zeroTariff = false;                 // CheckBox63
    bool interval = false;                   // CheckBox95: period as a date interval
    qint64 id = 0;                           // the entrance or the city
    QList<qint64> accounts;                  // Selected, SelectedMonths
    QList<int> monthsTicked;                 // SelectedMonths: 1..12
    QString templatePath;                    // the template file
    QDate today;                             // invalid: billing::Clock::today()
};

// A print refused before anything was laid out, with the message the operator is shown: a
// threshold that is not a number, nobody chosen, no month ticked, a template that cannot be read.
class NoticeError : public errors::Failure {
public:
    explicit NoticeError(const QString& message) : errors::Failure(message) {}
};

// The notices laid out.
struct NoticePrint {
    QStringList warnings; // said once per print (an unreadable taxpayer number)
    int count = 0;        // notices
    money::Money total;   // the amounts printed, summed
    db::Result rows;      // the rows of the notices, in print order
    QString period;       // what [mesy] shows
    std::unique_ptr<report::Report> report;
};

// The template file of a print under the directory of the templates: "двойные/" for double
// notices; the blank notice for the plain prints when asked for.
QString noticeTemplatePath(const QString& reportDir, NoticeKind kind, bool doubleNotices, bool blank);

// The period text as the notice shows it for the months ticked, in calendar order:
// "Февраль Май Июнь ".
QString tickedMonthsText(const QList<int>& months);

// The refusals of the prints of chosen subscribers, said before anything is printed.
QString nobodyChosenMessage();  // "Не выбрано ни одного абонента."
QString noMonthTickedMessage(); // "Не выбран ни один месяц"

// What a print reads: the statement of its rows with its parameters, and its template. Every print
// of chosen subscribers, of the workstation's windows and of korvelctl alike, comes from here.
struct NoticeQuery {
    QString sql;
    db::Params params;
    QString templatePath;
};
// Throws NoticeError for a threshold that is not a number, nobody chosen or no month ticked.
NoticeQuery noticeQuery(const NoticeRequest& request);

// Why the entrance, city or accounts a request names cannot be printed, or empty when they all
// exist: "Подъезд с кодом 7 не найден", "Город с кодом 7 не найден", "Лицевые счета не найдены:
// 5, 9". The windows choose from the register; a command line may name anything.
QString unknownChoice(db::Session& session, const NoticeRequest& request);

// Runs the statement of the request and binds the notice's data sets and variables. Throws
// NoticeError for a threshold that is not a number, nobody chosen, no month ticked or a missing
// template, and db::Error when the server fails the statement.
NoticePrint prepareNotices(db::Session& session, const NoticeRequest& request);

// The same print prepared on a connection of its own to the session's database
// (Session::openReader), for a thread other than the session's, which this function does not
// use: `running` is told the server process of that connection before its statements are sent, so
// that the session's thread can break them off (cancelNoticeStatements); no print (nullopt) when
// `cancelled` says so between the steps or a statement was broken off after it did. Throws as
// prepareNotices does, and db::Error when the connection is refused.
std::optional<NoticePrint> prepareNoticesApart(const db::Session& session, const NoticeRequest& request,
                                               const std::function<void(int pid)>& running,
                                               const std::function<bool()>& cancelled);
// Asks the server to break off the statement the connection of server process `pid` is running
// (for prepareNoticesApart); a failure to ask is ignored: the preparation then ends by itself.
void cancelNoticeStatements(db::Session& session, int pid);

// The debt notices of the debtors list: "Квитанция_долг.fr3" under the directory of the
// templates (neither double nor blank notices apply).
QString debtNoticeTemplatePath(const QString& reportDir);

// Lays out the debt notices over the debtors as the list holds them, in its shown order (a
// copy, so the notices stay as they were when the list changes later): every column of the
// list, the requisites and the banner, and a single blank for the period text. count and total
// are the notices and their debts xxx. Throws NoticeError for a missing template or a list not
// read, and db::Error when the server fails a statement.
NoticePrint prepareDebtNotices(db::Session& session, const db::DataSet& debtors, const QString& templatePath);
// The same over a snapshot of the debtors list (db::DataSet::snapshot(): its rows in its shown
// order), on a connection of its own to the session's database, for a thread other than the
// session's: `running` and `cancelled` as for prepareNoticesApart. No print when cancelled.
std::optional<NoticePrint> prepareDebtNoticesApart(const db::Session& session,
                                                   const db::DataSet::Snapshot& debtors,
                                                   const QString& templatePath,
                                                   const std::function<void(int pid)>& running,
                                                   const std::function<bool()>& cancelled);

} // namespace notices
