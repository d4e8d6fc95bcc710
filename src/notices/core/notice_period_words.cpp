// The period of a notice print for the name of its file.
#include "notices/core/notice_period_words.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace notices {

namespace {

// The standalone form gives the nominative "ноябрь" rather than the genitive used inside a date,
// and it is lowercased for the file name.
QString monthWord(int month) {
    return QLocale(QLocale::Russian).standaloneMonthName(month).toLower();
}

} // namespace

QString noticePeriodWords(const NoticeRequest& request, const QDate& today) {
    if (request.kind == NoticeKind::Year)
        return QStringLiteral("%1 год").arg(today.year());
    if (request.kind == NoticeKind::SelectedMonths) {
        // The ticks are sorted and deduplicated, so the words come once each in calendar order;
        // values outside 1..12 are dropped, and the year is always today's.
        QList<int> months = request.monthsTicked;
        std::sort(months.begin(), months.end());
        months.erase(std::unique(months.begin(), months.end()), months.end());
        QStringList words;
        for (int m : std::as_const(months))
            if (m >= 1 && m <= 12)
                words << monthWord(m);
        words << QString::number(today.year());
        return words.join(QLatin1Char(' '));
    }
    // A month count below one is taken as one, which makes first equal last.
    const int n = std::max(1, request.months);
    const QDate thisMonth(today.year(), today.month(), 1);
    // Example: today is 15 November 2026 and three months are charged in arrears, so thisMonth is
    // 1 November, first is 1 August and last is 1 October, giving "август – октябрь 2026"; in
    // advance, first would be 1 November.
    const QDate first =
        request.mode == billing::ChargingMode::InArrears ? thisMonth.addMonths(-n) : thisMonth;
    const QDate last = first.addMonths(n - 1);
    const auto word = [](const QDate& d) { return monthWord(d.month()); };
    if (first == last)
        return QStringLiteral("%1 %2").arg(word(first)).arg(first.year());
    if (first.year() == last.year())
        return QStringLiteral("%1 – %2 %3").arg(word(first), word(last)).arg(first.year());
    return QStringLiteral("%1 %2 – %3 %4")
        .arg(word(first))
        .arg(first.year())
        .arg(word(last))
        .arg(last.year());
}

} // namespace notices
