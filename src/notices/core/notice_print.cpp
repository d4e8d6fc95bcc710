// One notice print without a window.
#include "notices/core/notice_print.h"

#include "billing/clock.h"
#include "billing/period_text.h"
#include "notices/codes/notice_codes.h"
#include "notices/core/notice_functions.h"
#include "notices/core/notice_statements.h"
#include "platform/db/dataset.h"
#include "platform/db/session.h"
#include "platform/report/data_source.h"

#include <QFileInfo>
#include <algorithm>

namespace notices {

namespace {

// Builds a PostgreSQL array literal that the statements cast to bigint[]: accounts 5 and 9 give
// "{5,9}", and an empty list gives "{}".
QString accountsArray(const QList<qint64>& accounts) {
    QStringList parts;
    for (const qint64 a : accounts)
        parts << QString::number(a);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Loads the template file into the report, or says which file could not be loaded and why.
void loadTemplate(report::Report& report, const QString& path) {
    // The existence check comes first, so a missing file gets the same message as one the report
    // cannot parse; the engine's error text is appended only when it has one.
    if (QFileInfo::exists(path) && report.load(path))
        return;
    QString message = QStringLiteral("Не удалось загрузить шаблон %1").arg(path);
    if (!report.errorText().isEmpty())
        message += QStringLiteral(": ") + report.errorText();
    throw NoticeError(message);
}

} // namespace

// Example: reportDir "/r", double notices and the Year kind give "/r/двойные/Квитанция_год.fr3".
// The blank flag only matters for the kinds that reach the last line.
QString noticeTemplatePath(const QString& reportDir, NoticeKind kind, bool doubleNotices, bool blank) {
    QString dir = reportDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    if (doubleNotices)
        dir += QStringLiteral("двойные/");
    if (kind == NoticeKind::SelectedMonths)
        return dir + QStringLiteral("Квитанциявыбор.fr3");
    if (kind == NoticeKind::Year)
        return dir + QStringLiteral("Квитанция_год.fr3");
    return dir + (blank ? QStringLiteral("Квитанция_пустая.fr3") : QStringLiteral("Квитанция.fr3"));
}

QString tickedMonthsText(const QList<int>& months) {
    QString text;
    // Walking 1..12 instead of the list keeps calendar order and prints a month ticked twice only
    // once; each name is followed by a blank, so the text ends with one.
    for (int m = 1; m <= 12; ++m)
        if (months.contains(m))
            text += billing::PeriodText::monthName(m) + QLatin1Char(' ');
    return text;
}

QString nobodyChosenMessage() {
    return QStringLiteral("Не выбрано ни одного абонента.");
}

QString noMonthTickedMessage() {
    return QStringLiteral("Не выбран ни один месяц");
}

NoticeQuery noticeQuery(const NoticeRequest& r) {
    NoticeQuery q;
    q.templatePath = r.templatePath;
    QString& sql = q.sql;
    db::Params& params = q.params;
    try {
        PrintFilter filter;
        // Only the filtered kinds parse the threshold and bind :t, so a malformed threshold does
        // not stop any other print.
        if (r.kind == NoticeKind::FilteredEntrance || r.kind == NoticeKind::FilteredRegister) {
            const auto t = parseThreshold(r.threshold);
            if (!t)
                throw NoticeError(thresholdMessage(r.threshold));
            filter = {*t, r.chargingStartsLater, r.zeroTariff};
            params.insert(QStringLiteral("t"), QVariant::fromValue(*t));
        }
        switch (r.kind) {
        case NoticeKind::Entrance:
            sql = NoticeStatements::entrance(r.mode, r.months);
            params.insert(QStringLiteral("id_podezd"), r.id);
            break;
        case NoticeKind::FilteredEntrance:
            sql = NoticeStatements::filteredEntrance(r.mode, r.months, filter);
            params.insert(QStringLiteral("id_podezd"), r.id);
            break;
        case NoticeKind::Register:
            sql = NoticeStatements::wholeRegister(r.mode, r.months);
            break;
        case NoticeKind::FilteredRegister:
            sql = NoticeStatements::filteredRegister(r.mode, r.months, filter);
            break;
        case NoticeKind::City:
            sql = NoticeStatements::city(r.mode, r.months);
            params.insert(QStringLiteral("id_gorod"), r.id);
            break;
        case NoticeKind::Selected:
        case NoticeKind::SelectedMonths:
            // An empty account list is checked before the ticked months, so a request lacking both
            // reports nobody chosen.
            if (r.accounts.isEmpty())
                throw NoticeError(nobodyChosenMessage());
            if (r.kind == NoticeKind::SelectedMonths && r.monthsTicked.isEmpty())
                throw NoticeError(noMonthTickedMessage());
            // Only the number of ticked months reaches the months statement; mode and months are
            // not passed to it.
            sql = r.kind == NoticeKind::Selected
                      ? NoticeStatements::selected(r.mode, r.months)
                      : NoticeStatements::selectedMonths(int(r.monthsTicked.size()));
            params.insert(QStringLiteral("ids"), accountsArray(r.accounts));
            break;
        case NoticeKind::Year:
            sql = NoticeStatements::year(r.mode, r.months);
            break;
        }
    } catch (const std::invalid_argument& e) {
        throw NoticeError(QString::fromUtf8(e.what()));
    }
    return q;
}

QString unknownChoice(db::Session& session, const NoticeRequest& r) {
    switch (r.kind) {
    case NoticeKind::Entrance:
    case NoticeKind::FilteredEntrance:
        if (session.read(QStringLiteral("select 1 from korvel.podezd where id_podezd = :id"), {{"id", r.id}})
                .rowCount() == 0)
            return QStringLiteral("Подъезд с кодом %1 не найден").arg(r.id);
        return QString();
    case NoticeKind::City:
        if (session.read(QStringLiteral("select 1 from korvel.gorod where id_gorod = :id"), {{"id", r.id}})
                .rowCount() == 0)
            return QStringLiteral("Город с кодом %1 не найден").arg(r.id);
        return QString();
    case NoticeKind::Selected:
    case NoticeKind::SelectedMonths: {
        // Unnesting with ordinality keeps the order the accounts were given. Example: accounts 3,
        // 5 and 9, with 5 and 9 absent, give "Лицевые счета не найдены: 5, 9"; an absent account
        // given twice is listed twice.
        const db::Result missing = session.read(
            QStringLiteral("select a from unnest(cast(:ids as bigint[])) with ordinality as u(a, n) "
                           "where not exists (select 1 from korvel.abonenti b where b.id_abonenta = u.a) "
                           "order by n"),
            {{"ids", accountsArray(r.accounts)}});
        QStringList accounts;
        for (int i = 0; i < missing.rowCount(); ++i)
            accounts << missing.value(i, 0).toString();
        return accounts.isEmpty()
                   ? QString()
                   : QStringLiteral("Лицевые счета не найдены: ") + accounts.join(QStringLiteral(", "));
    }
    case NoticeKind::Register:
    case NoticeKind::FilteredRegister:
    case NoticeKind::Year:
        return QString();
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

NoticePrint prepareNotices(db::Session& session, const NoticeRequest& r) {
    NoticePrint out;
    // Both the period text and the year variable use this date, so a request with a valid date
    // prints the same on any day.
    const QDate today = r.today.isValid() ? r.today : billing::Clock::today();
    // The statement is built first, so a bad threshold or an empty choice is refused before the
    // template is loaded or the server is asked.
    const NoticeQuery query = noticeQuery(r);
    auto report = std::make_unique<report::Report>();
    loadTemplate(*report, query.templatePath);
    const db::Result rows = session.read(query.sql, query.params);
    // The first row by id supplies the payee's taxpayer number, and the same result is bound as
    // both dataset 2 and dataset 4.
    const db::Result requisites = session.read(QStringLiteral("select * from korvel.dann order by id ASC"));
    const db::Result banner = session.read(QStringLiteral("select * from korvel.baner"));
    // The year print totals koplsh, and the others total kopl; a NULL amount counts as zero.
    const QString amountColumn =
        r.kind == NoticeKind::Year ? QStringLiteral("koplsh") : QStringLiteral("kopl");
    out.count = rows.rowCount();
    const int amountField = rows.columnIndex(amountColumn);
    for (int i = 0; i < rows.rowCount(); ++i)
        out.total += rows.money(i, amountField).value_or(money::Money());
    const QString inn =
        requisites.rowCount() > 0 ? requisites.value(0, QStringLiteral("inn")).toString() : QString();
    // The warning is raised only when there is something to print; missing requisites leave the
    // number empty and raise it.
    if (out.count > 0 && !isPayeeInn(inn))
        out.warnings << invalidInnMessage();
    report->setDataSet(QStringLiteral("frxDBDataset1"), rows);
    out.rows = rows;
    report->setDataSet(QStringLiteral("frxDBDataset2"), requisites);
    report->setDataSet(QStringLiteral("frxDBDataset3"), banner);
    report->setDataSet(QStringLiteral("frxDBDataset4"), requisites);
    const QString period =
        r.kind == NoticeKind::SelectedMonths
            ? tickedMonthsText(r.monthsTicked)
            : billing::PeriodText::build(today,
                                         {r.months, r.mode == billing::ChargingMode::InArrears, r.interval});
    report->setVariableValue(QStringLiteral("mesy"), period);
    out.period = period;
    if (r.kind == NoticeKind::Year)
        report->setVariableValue(QStringLiteral("god"), today.toString(QStringLiteral("01.01.yyyy.")) +
                                                            QStringLiteral(" - ") +
                                                            today.toString(QStringLiteral("31.12.yyyy.")));
    // This is installed after the data sets, so template expressions such as PaymentQr resolve
    // against this report's data.
    installNoticeFunctions(report->data());
    out.report = std::move(report);
    return out;
}

namespace {

// Prepares notices with `prepare` on a connection of its own, named to `running` so that its
// statement can be cancelled; nothing (rather than the server's error) once `cancelled` says so.
std::optional<NoticePrint> onReaderApart(const db::Session& session,
                                         const std::function<NoticePrint(db::Session&)>& prepare,
                                         const std::function<void(int pid)>& running,
                                         const std::function<bool()>& cancelled) {
    // Cancellation is checked before opening the connection, after the pid is reported and after
    // preparing. A db::Error that comes after a cancel is taken as that cancel, while a
    // NoticeError always propagates.
    if (cancelled())
        return std::nullopt;
    const std::unique_ptr<db::Session> reader = session.openReader();
    // The pid is handed over before any statement is sent, so a cancel can already reach the first
    // statement.
    running(reader->backendPid());
    if (cancelled())
        return std::nullopt;
    try {
        NoticePrint print = prepare(*reader);
        if (cancelled())
            return std::nullopt;
        return print;
    } catch (const db::Error&) {
        if (cancelled())
            return std::nullopt;
        throw;
    }
}

} // namespace

std::optional<NoticePrint> prepareNoticesApart(const db::Session& session, const NoticeRequest& request,
                                               const std::function<void(int pid)>& running,
                                               const std::function<bool()>& cancelled) {
    // The request is captured by reference; onReaderApart calls the lambda before it returns.
    return onReaderApart(
        session, [&request](db::Session& reader) { return prepareNotices(reader, request); }, running,
        cancelled);
}

void cancelNoticeStatements(db::Session& session, int pid) {
    // pg_cancel_backend breaks off the current statement of that server process; the prepare side
    // then sees a db::Error and returns nothing.
    session.execIgnoringErrors(QStringLiteral("select pg_cancel_backend(:pid)"), {{"pid", pid}});
}

namespace {

// The rows of a list in the order it shows them, kept after the list has moved on.
class ShownRows : public report::DataSource {
public:
    // Keeps copies of the result and the order; shown row r reads source row order[r], a row out
    // of range gives an invalid value, and field names resolve against the full result.
    ShownRows(const db::Result& rows, const QVector<int>& order) : m_rows(rows), m_order(order) {}
    int rowCount() const override { return int(m_order.size()); }
    int fieldIndex(const QString& name) const override { return m_rows.columnIndex(name); }
    QVariant value(int row, int field) const override {
        return row >= 0 && row < m_order.size() ? m_rows.value(m_order[row], field) : QVariant();
    }

private:
    db::Result m_rows;
    QVector<int> m_order;
};

} // namespace

QString debtNoticeTemplatePath(const QString& reportDir) {
    QString dir = reportDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // Example: reportDir "/r" gives "/r/Квитанция_долг.fr3".
    return dir + QStringLiteral("Квитанция_долг.fr3");
}

namespace {

// A report of the debt notice template (NoticeError when it cannot be read).
std::unique_ptr<report::Report> debtTemplate(const QString& templatePath) {
    auto report = std::make_unique<report::Report>();
    loadTemplate(*report, templatePath);
    return report;
}

// The debt notices over the debtors' rows in their shown order.
NoticePrint debtNotices(db::Session& session, const db::Result& rows, const QVector<int>& order,
                        std::unique_ptr<report::Report> report) {
    NoticePrint out;
    const db::Result requisites = session.read(QStringLiteral("select * from korvel.dann order by id ASC"));
    const db::Result banner = session.read(QStringLiteral("select * from korvel.baner"));
    out.count = int(order.size());
    // When the list has no xxx column, the total stays zero; NULL debts count as zero.
    const int debt = rows.columnIndex(QStringLiteral("xxx"));
    for (int i = 0; debt >= 0 && i < out.count; ++i)
        out.total += rows.money(order[i], debt).value_or(money::Money());
    const QString inn =
        requisites.rowCount() > 0 ? requisites.value(0, QStringLiteral("inn")).toString() : QString();
    if (out.count > 0 && !isPayeeInn(inn))
        out.warnings << invalidInnMessage();
    // A data source instead of a data set lets the report follow the shown order rather than the
    // order the server returned.
    report->setDataSource(QStringLiteral("frxDBDataset1"), std::make_shared<ShownRows>(rows, order));
    out.rows = rows;
    report->setDataSet(QStringLiteral("frxDBDataset2"), requisites);
    report->setDataSet(QStringLiteral("frxDBDataset3"), banner);
    report->setDataSet(QStringLiteral("frxDBDataset4"), requisites);
    out.period = QStringLiteral(" ");
    report->setVariableValue(QStringLiteral("mesy"), out.period);
    installNoticeFunctions(report->data());
    out.report = std::move(report);
    return out;
}

} // namespace

NoticePrint prepareDebtNotices(db::Session& session, const db::DataSet& debtors,
                               const QString& templatePath) {
    std::unique_ptr<report::Report> report = debtTemplate(templatePath);
    // The template is loaded before this check, so a missing template is reported even when the
    // list is not open.
    if (!debtors.isOpen())
        throw NoticeError(QStringLiteral("Список должников не прочитан"));
    QVector<int> order;
    order.reserve(debtors.rowCount());
    // sourceRow maps each row as the list shows it, sorted or filtered, back to its row in the
    // result.
    for (int r = 0; r < debtors.rowCount(); ++r)
        order << debtors.sourceRow(r);
    return debtNotices(session, debtors.result(), order, std::move(report));
}

std::optional<NoticePrint> prepareDebtNoticesApart(const db::Session& session,
                                                   const db::DataSet::Snapshot& debtors,
                                                   const QString& templatePath,
                                                   const std::function<void(int pid)>& running,
                                                   const std::function<bool()>& cancelled) {
    // The template is loaded on the calling thread before any connection is opened, so a missing
    // one is refused at once.
    std::unique_ptr<report::Report> report = debtTemplate(templatePath);
    return onReaderApart(
        session,
        [&](db::Session& reader) {
            // onReaderApart calls this lambda at most once, so the captured report is moved out
            // only once.
            return debtNotices(reader, debtors.rows, debtors.order, std::move(report));
        },
        running, cancelled);
}

} // namespace notices
