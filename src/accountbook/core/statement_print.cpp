// The account statement as a report.
#include "accountbook/core/statement_print.h"

#include "platform/report/report.h"
#include "platform/report/table_data_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <cstdio>

namespace accountbook {

namespace {

// Amounts as the workstation shows them, whatever the locale of the program printing them.
QString amount(const money::Money& m) {
    return m.toLocaleString(QLocale(QLocale::Russian, QLocale::Russia));
}

QString amount(const std::optional<money::Money>& m) {
    return m ? amount(*m) : QString();
}

QString day(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace

void bindStatement(report::Report& report, const AccountStatement& s) {
    auto rows = std::make_shared<report::TableDataSource>(
        QStringList{QStringLiteral("data"), QStringLiteral("operaciya"), QStringLiteral("nachisleno"),
                    QStringLiteral("oplacheno"), QStringLiteral("ostatok")});
    for (const StatementLine& line : s.lines)
        rows->appendRow(
            {day(line.date), line.text, amount(line.charged), amount(line.paid), amount(line.balance)});
    if (!s.earlier.isEmpty()) {
        rows->appendRow({QString(), QString(), QString(), QString(), QString()});
        rows->appendRow(
            {QString(), QStringLiteral("Платежи прошлых периодов"), QString(), QString(), QString()});
        for (const EarlierPayment& p : s.earlier) {
            QString text = QStringLiteral("Оплата");
            if (!p.place.trimmed().isEmpty())
                text += QStringLiteral(" (") + p.place.trimmed() + QLatin1Char(')');
            if (!p.archive.isEmpty())
                text += QStringLiteral(", архив ") + p.archive;
            rows->appendRow({day(p.date), text, QString(), amount(p.amount), QString()});
        }
    }
    report.setDataSource(QStringLiteral("frxDBDataset1"), rows);
    report.setVariableValue(QStringLiteral("schet"), QString::number(s.account));
    report.setVariableValue(QStringLiteral("fio"), s.fio);
    report.setVariableValue(QStringLiteral("adres"), s.address);
    report.setVariableValue(QStringLiteral("nachalo"), day(s.periodStart));
    report.setVariableValue(QStringLiteral("na_datu"), day(s.today));
    report.setVariableValue(QStringLiteral("tarif"), amount(s.monthlyCharge));
    report.setVariableValue(QStringLiteral("dolg"), amount(s.status.debt));
    report.setVariableValue(QStringLiteral("oplacheno_po"), day(s.paidUpTo.date));
}

bool writeStatementPdf(const AccountStatement& statement, const QString& templatePath, const QString& pdfPath,
                       QString* error) {
    report::Report r;
    if (!r.load(templatePath)) {
        if (error)
            *error = r.errorText();
        return false;
    }
    bindStatement(r, statement);
    const QFileInfo target(pdfPath);
    // QTemporaryFile makes the file with mode 0600 under a name nobody else can take.
    QTemporaryFile staged(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!staged.open()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1: %2").arg(pdfPath, staged.errorString());
        return false;
    }
    staged.close();
    if (!r.exportPdf(staged.fileName())) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1").arg(pdfPath);
        return false;
    }
    QFile::setPermissions(staged.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    if (std::rename(QFile::encodeName(staged.fileName()).constData(),
                    QFile::encodeName(pdfPath).constData()) != 0) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1").arg(pdfPath);
        return false;
    }
    staged.setAutoRemove(false); // renamed: nothing left to remove
    return true;
}

} // namespace accountbook
