// korvelctl overview: the overview window's figures of the months, without a window.
#include "accountbook/core/overview_figures.h"
#include "platform/db/session.h"
#include "tools/korvelctl/commands.h"

#include <QTextStream>

namespace korvelctl {

namespace {

// A CSV field: quoted when it holds the separator, a quote or a line break.
QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// "-1250.05"
QString pointDecimal(const money::Money& m) {
    const qint64 k = m.kopecks() < 0 ? -m.kopecks() : m.kopecks();
    return QStringLiteral("%1%2.%3")
        .arg(m.isNegative() ? QStringLiteral("-") : QString())
        .arg(k / 100)
        .arg(k % 100, 2, 10, QLatin1Char('0'));
}

// A cell for CSV: amounts and rates as plain decimals with a point, the rest as shown.
QString csvCell(const spreadsheet::Cell& cell) {
    if (cell.type == spreadsheet::CellType::Money)
        return cell.value.canConvert<money::Money>() ? pointDecimal(cell.value.value<money::Money>())
                                                     : QString::number(cell.value.toDouble(), 'f', 1);
    return csvField(accountbook::FigureTable::displayText(cell));
}

} // namespace

int runOverview(const QStringList& args) {
    const QString csv = QStringLiteral("--csv");
    const ArgumentReader a(args, {}, {csv});
    if (!a.ok())
        return usageError(a.error());
    db::Session session(a.value(QStringLiteral("--database"), CommonOptions().database));
    session.open();
    // As the window reads them: the whole register, 24 months, the debts as last taken today.
    const accountbook::OverviewFigures figures =
        accountbook::readOverview(session, std::nullopt, 24, accountbook::DebtsTaken::Kept);
    const accountbook::FigureTable table = accountbook::collectionTable(figures);
    QTextStream out(stdout);
    const QString separator = a.flag(csv) ? QStringLiteral(",") : QStringLiteral("\t");
    QStringList titles;
    for (int c = 0; c < table.columnCount(); ++c)
        titles << (a.flag(csv) ? csvField(table.title(c)) : table.title(c));
    out << titles.join(separator) << '\n';
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table.columnCount(); ++c)
            cells << (a.flag(csv) ? csvCell(table.cell(r, c)) : table.displayText(r, c));
        out << cells.join(separator) << '\n';
    }
    return 0;
}

} // namespace korvelctl
