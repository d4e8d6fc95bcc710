// The account statement as a report.
#include "accountbook/core/statement_print.h"

#include "platform/report/page_painter.h"
#include "platform/report/report.h"
#include "platform/report/table_data_source.h"

#include <QLocale>

namespace accountbook {

namespace {

// Amounts as the workstation shows them, whatever the locale of the program printing them.
QString amount(const money::Money& m) {
    return m.toLocaleString(QLocale(QLocale::Russian, QLocale::Russia));
}

// An absent amount prints as an empty cell, not as zero.
QString amount(const std::optional<money::Money>& m) {
    return m ? amount(*m) : QString();
}

// An invalid date, such as a closed period without a known start, prints empty.
QString day(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace

void bindStatement(report::Report& report, const AccountStatement& s) {
    // Every value goes in as already formatted text, five per row in the order of these column
    // names.
    auto rows = std::make_shared<report::TableDataSource>(
        QStringList{QStringLiteral("data"), QStringLiteral("operaciya"), QStringLiteral("nachisleno"),
                    QStringLiteral("oplacheno"), QStringLiteral("ostatok")});
    const auto appendLines = [&](const QVector<StatementLine>& lines) {
        for (const StatementLine& line : lines)
            rows->appendRow(
                {day(line.date), line.text, amount(line.charged), amount(line.paid), balanceText(line)});
    };
    // A section heading is a blank row, then a row with the text in the operation column only.
    const auto heading = [&](const QString& text) {
        rows->appendRow({QString(), QString(), QString(), QString(), QString()});
        rows->appendRow({QString(), text, QString(), QString(), QString()});
    };
    // The rows come in a fixed order: the current lines, then each closed period under its title,
    // then earlier payments.
    appendLines(s.lines);
    for (const ClosedPeriod& p : s.closed) {
        heading(closedPeriodTitle(p));
        appendLines(p.lines);
    }
    // The earlier section also appears when there are no earlier payments but a history start is
    // known, so the heading can still say from when charges are kept.
    if (!s.earlier.isEmpty() || s.historySince.isValid()) {
        heading(earlierTitle(s));
        for (const EarlierPayment& p : s.earlier) {
            // A place " Банк " with archive "11_2016" gives "Оплата (Банк), архив 11_2016". A
            // blank place or an empty archive drops its part.
            QString text = QStringLiteral("Оплата");
            if (!p.place.trimmed().isEmpty())
                text += QStringLiteral(" (") + p.place.trimmed() + QLatin1Char(')');
            if (!p.archive.isEmpty())
                text += QStringLiteral(", архив ") + p.archive;
            rows->appendRow({day(p.date), text, QString(), amount(p.amount), QString()});
        }
    }
    // The name must match the dataset the loaded template refers to.
    report.setDataSource(QStringLiteral("frxDBDataset1"), rows);
    report.setVariableValue(QStringLiteral("schet"), QString::number(s.account));
    report.setVariableValue(QStringLiteral("fio"), s.fio);
    report.setVariableValue(QStringLiteral("adres"), s.address);
    report.setVariableValue(QStringLiteral("nachalo"), day(s.periodStart));
    report.setVariableValue(QStringLiteral("na_datu"), day(s.today));
    // When the tariff or the debt is absent, the text in s.missing is printed instead of an
    // amount.
    report.setVariableValue(QStringLiteral("tarif"), s.monthlyCharge ? amount(s.monthlyCharge) : s.missing);
    report.setVariableValue(QStringLiteral("dolg"), s.debt ? amount(s.debt) : s.missing);
    report.setVariableValue(QStringLiteral("oplacheno_po"), day(s.paidUpTo.date));
    // Exactly kFigureLines variables are set, pokazatel1 upward: figures beyond that count are not
    // printed, and the slots without a figure are blanked.
    for (int i = 0; i < kFigureLines; ++i)
        report.setVariableValue(QStringLiteral("pokazatel%1").arg(i + 1),
                                i < s.figures.size() ? figureText(s.figures[i]) : QString());
}

QString figureText(const StatementFigure& f) {
    return f.label + QStringLiteral(": ") + f.text;
}

QString closedPeriodTitle(const ClosedPeriod& p) {
    QString text = QStringLiteral("Закрытый период ");
    // A start of 01.01.2020 and an end of 31.12.2020 give "Закрытый период с 01.01.2020 по
    // 31.12.2020". Without a valid start, the "с" part is left out.
    if (p.start.isValid())
        text += QStringLiteral("с ") + day(p.start) + QLatin1Char(' ');
    text += QStringLiteral("по ") + day(p.end);
    if (p.monthlyCharge)
        text += QStringLiteral(", начислялось в месяц ") + amount(p.monthlyCharge);
    return text;
}

QString earlierTitle(const AccountStatement& s) {
    if (!s.historySince.isValid())
        return QStringLiteral("Платежи прошлых периодов");
    return QStringLiteral("Платежи прошлых периодов (начисления до %1 не хранятся)").arg(day(s.historySince));
}

bool writeStatementPdf(const AccountStatement& statement, const QString& templatePath, const QString& pdfPath,
                       QString* error, const report::PageProgress& progress) {
    report::Report r;
    // When the template fails to load, nothing is bound. The report's error text goes to error
    // only if a pointer was given.
    if (!r.load(templatePath)) {
        if (error)
            *error = r.errorText();
        return false;
    }
    // The values must be bound before prepare builds the pages from them.
    bindStatement(r, statement);
    // Through the one writer of output files: the target is replaced whole, readable by its owner.
    return report::PagePainter::writePdf(*r.prepare(), pdfPath, error, 600, progress);
}

} // namespace accountbook
