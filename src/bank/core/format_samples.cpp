// The import window's list of built-in formats and their samples.
#include "bank/core/format_samples.h"

namespace bank {

namespace {

// Builds one fixed-width NCC sample line. The account is padded with spaces to 20 characters, the
// roubles are zero-filled to 10, and the kopecks and date go in as given. The address is padded to
// 40, and the whole line to 143. With account "100203", roubles "27" (giving "0000000027"),
// kopecks "50" and an 8-character date, the parts total 11+20+16+10+2+8+4+40+12 = 123 characters,
// so 20 spaces end the line. leftJustified and rightJustified do not cut, so a longer value shifts
// every later field.
QString nccSampleLine(const QString& account, const QString& roubles, const QString& kopecks,
                      const QString& date, const QString& address) {
    return (QStringLiteral("77010000001") + account.leftJustified(20) + QStringLiteral("0000000000000001") +
            roubles.rightJustified(10, QLatin1Char('0')) + kopecks + date + QStringLiteral("1530") +
            address.leftJustified(40) + QStringLiteral("7701-0000001"))
        .leftJustified(143);
}

} // namespace

// Row i of this list is the index passed to formatSample() and layoutForListItem(). The numbers
// inside the texts count from 1, so "5 файл *.210 от ЕРИП Беларусь" is index 4.
QStringList formatListItems() {
    return {
        QStringLiteral("1 файл *.dbf от Сбербанка"),
        QStringLiteral("2 файл *.txt от Сбербанка c #"),
        QStringLiteral("3 файл *.txt от Сбербанка без #"),
        QStringLiteral("4 файл *.txt от платежной системы NCC"),
        QStringLiteral("5 файл *.210 от ЕРИП Беларусь"),
        QStringLiteral("6 файл *.210 от Почта Беларусь"),
        QStringLiteral("7 файл *.txt от Сбербанка Калужской области"),
        QStringLiteral("8 файл *.txt от Сбербанка р. Башкортостан"),
    };
}

// Returns the sample for one list row as lines joined by newlines, the first line being a title.
// An index outside 0..7 leaves the list empty and gives an empty string.
QString formatSample(int index) {
    // These lines are shared by rows 1 and 2. Row 1 puts its '#' header lines before them, and row
    // 2 puts only a title.
    const QStringList sberbankLines = {
        QStringLiteral("ИВАНОВ ИВАН ИВАНОВИЧ;КАЛУГА, ЛЕНИНА, 1, "
                       "5;103177;20.90;;01/08/2010;31/08/2010;5:;1234567;16/09/2010"),
        QStringLiteral("ПЕТРОВА АННА СЕРГЕЕВНА;КАЛУГА, МИРА, 12, "
                       "40;100245;350.00;;01/07/2010;30/09/2010;5:;1234568;16/09/2010"),
    };
    // The header and line are shared by rows 4 and 5, whose samples differ only in the title line.
    const QString eripHeader =
        QStringLiteral("112233^1^2^210^5^20140915091300^20140915000000^974^1^2^3^4^13000.00^0.00^13000.00");
    const QString eripLine =
        QStringLiteral("1^1^100203^ИВАНОВ И.И.^МИНСК!ЛЕНИНА!1!7^09.2014^13000.00^0.00^13000.00^"
                       "20140915091300^20140915091300^1^CASH^^");
    QStringList lines;
    switch (index) {
    case 0:
        lines = {
            QStringLiteral("файл *.dbf от сбербанка вида"),
            QStringLiteral("IDENT    SUMPL  SUMKOM  SUMPR  FILIAL  KASAP  NOMPL  DATADOC   NOMPR  DATAPR"),
            QStringLiteral(
                "100203    50.00     20.00     30.00      4         86         73        20140201   "
                "17272   20140203")};
        break;
    case 1:
        lines =
            QStringList{
                QStringLiteral("файл *.txt от Сбербанка c #"),
                QStringLiteral("#12 ;Номер реестра"),
                QStringLiteral("#371.00 ;Сумма реестра"),
                QStringLiteral("#0.00 ;Сумма пени"),
                QStringLiteral("#3.71 ;Сумма удержанная"),
                QStringLiteral("#367.29 ;Сумма к перечислению"),
                QStringLiteral("#7701 ;Код агента"),
                QStringLiteral("#3 ;Номер услуги"),
                QStringLiteral("#17/09/2010 08:15:00 ;Дата и время формирования реестра"),
                QStringLiteral("#16/09/2010 ;Первая дата документов"),
                QStringLiteral("#16/09/2010 ;Последняя дата документов"),
                QStringLiteral("#Платежи за домофон ;Примечание"),
            } +
            sberbankLines;
        break;
    case 2:
        lines = QStringList{QStringLiteral("файл *.txt от Сбербанка без #")} + sberbankLines;
        break;
    // The kopecks go in as two characters ("50", "00"), because nccSampleLine() does not pad them.
    case 3:
        lines = {QStringLiteral("файл *.txt от платежной системы NCC"),
                 nccSampleLine(QStringLiteral("100203"), QStringLiteral("27"), QStringLiteral("50"),
                               QStringLiteral("20141210"), QStringLiteral("КАЛУГА ЛЕНИНА 1 КВ 7")),
                 nccSampleLine(QStringLiteral("100245"), QStringLiteral("1400"), QStringLiteral("00"),
                               QStringLiteral("20141211"), QStringLiteral("КАЛУГА МИРА 12 КВ 40"))};
        break;
    case 4:
        lines = {QStringLiteral("файл *.210 от ЕРИП Беларусь"), eripHeader, eripLine};
        break;
    case 5:
        lines = {
            QStringLiteral("файл *.210 от Почта Беларусь Отличие от ЕРИП только в месте оплаты при внесении "
                           "платежей в базу"),
            eripHeader, eripLine};
        break;
    case 6:
        lines = {QStringLiteral("файл *.txt от Сбербанка Калужской области."),
                 QStringLiteral("Дата оплаты берется из имени файла: в имени "
                                "123456789012_40702810000000000001_40_001_y20052015.txt это 20052015."),
                 QStringLiteral("|100203|КАЛУГА,ЛЕНИНА,1,7|160.00|"),
                 QStringLiteral("|100245|КАЛУГА,МИРА,12,40|320.50|")};
        break;
    case 7:
        lines = {QStringLiteral(
                     "файл *.txt от Сбербанка р. Башкортостан. В данном файле дата оплаты берется из даты "
                     "создания файла."),
                 QStringLiteral("#2993.00;"),
                 QStringLiteral("#17;"),
                 QStringLiteral("#;"),
                 QStringLiteral(";УФА,ЛЕНИНА,1,7;100203;33.00;"),
                 QStringLiteral(";УФА,МИРА,12,40;100245;33.15;")};
        break;
    default:
        break;
    }
    return lines.join(QLatin1Char('\n'));
}

// Only the Belarus Post, Kaluga and Bashkortostan rows have a layout here; rows 0 to 4 give
// nullopt. belarusPostBox takes precedence over the row: index 0 with belarusPostBox true gives
// BelarusPost, and so does index 5 with it false.
std::optional<Layout> layoutForListItem(int index, bool belarusPostBox) {
    if (belarusPostBox || index == 5)
        return Layout::BelarusPost;
    if (index == 6)
        return Layout::Kaluga;
    if (index == 7)
        return Layout::Bashkortostan;
    return std::nullopt;
}

} // namespace bank
