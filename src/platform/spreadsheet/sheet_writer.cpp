// XLSX through libxlsxwriter and CSV with a byte order mark, from one sheet source.
#include "platform/spreadsheet/sheet_writer.h"

#include "platform/files/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <xlsxwriter.h>

namespace spreadsheet {

namespace {

// Spreadsheets keep 15 significant digits; a longer whole number would be shown rounded.
bool fitsSpreadsheetNumber(qint64 v) {
    // This limit has 15 digits. From 10^15 upwards, writeCell writes an integer as text.
    constexpr qint64 limit = 999'999'999'999'999LL;
    return v >= -limit && v <= limit;
}

void setError(QString* error, const QString& text) {
    // The error pointer may be null, which is the writers' default, and then the text is dropped.
    if (error)
        *error = text;
}

QString writeFailure(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

// Turns one cell into the text of one CSV field. Blank gives an empty field, numbers use the
// locale's decimal point with no grouping, booleans give 1 or 0, and text is guarded against
// formulas and quoted when needed.
QString csvField(const Cell& cell, const QLocale& locale) {
    switch (cell.type) {
    case CellType::Blank:
        return QString();
    case CellType::Integer:
        return QString::number(cell.value.toLongLong());
    case CellType::Money: {
        // An amount kept as money::Money is written from its own text. Only its '.' is swapped for
        // the locale's decimal point.
        if (cell.value.metaType() == QMetaType::fromType<money::Money>())
            return cell.value.value<money::Money>().toFileString().replace(QLatin1Char('.'),
                                                                           locale.decimalPoint());
        const double v = cell.value.toDouble();
        // Infinity and NaN leave the field empty.
        if (!std::isfinite(v))
            return QString();
        // 1234.5 gives "1234.50", which becomes "1234,50" where the decimal point is a comma.
        QString s = QString::number(v, 'f', 2);
        // A tiny negative amount such as -0.004 rounds to "-0.00" and is written as plain zero.
        if (s == QLatin1String("-0.00"))
            s = QStringLiteral("0.00");
        return s.replace(QLatin1Char('.'), locale.decimalPoint());
    }
    case CellType::Date:
        return locale.toString(cell.value.toDate(), QLocale::ShortFormat);
    case CellType::DateTime:
        return locale.toString(cell.value.toDateTime(), QLocale::ShortFormat);
    case CellType::Boolean:
        return cell.value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case CellType::Text:
        break;
    }
    QString s = cell.value.toString();
    // A text a spreadsheet would take for a formula ("=HYPERLINK(...)", "+7", "-5", "@SUM") is
    // written after an apostrophe, so that it opens as the text it is and runs nothing. A sign
    // alone (the "-" of a building without a block) is no formula and stays as it is.
    static const QString formulaStarts = QStringLiteral("=+-@");
    // "-5" becomes "'-5" while a lone "-" stays as it is. A leading tab or carriage return gets
    // the apostrophe even when it stands alone.
    if ((s.size() > 1 && formulaStarts.contains(s.front())) ||
        (!s.isEmpty() && (s.front() == QLatin1Char('\t') || s.front() == QLatin1Char('\r'))))
        s.prepend(QLatin1Char('\''));
    // Quoting comes after the apostrophe, so the apostrophe sits inside the quotes. a"b;c becomes
    // "a""b;c".
    if (s.contains(QLatin1Char(';')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
        s.contains(QLatin1Char('\r'))) {
        s.replace(QLatin1String("\""), QLatin1String("\"\""));
        s = QLatin1Char('"') + s + QLatin1Char('"');
    }
    return s;
}

void appendCsvLine(QByteArray& out, const QStringList& fields) {
    // Fields are joined with ';' and each line ends with CR LF, all as UTF-8.
    out += fields.join(QLatin1Char(';')).toUtf8();
    out += "\r\n";
}

// The library prints numbers with printf, which follows LC_NUMERIC: in a Russian locale it would
// write "1234,56", which no spreadsheet reads as a number. Numbers are written in the C locale,
// for this thread only, while the guard lives.
class CNumericLocale {
public:
    CNumericLocale() {
        // uselocale with a null argument only reports the thread's current locale. A copy of it
        // with LC_NUMERIC set to "C" is made. If that fails, nothing is switched and numbers
        // follow the current locale.
        m_c = newlocale(LC_NUMERIC_MASK, "C", duplocale(uselocale(static_cast<locale_t>(nullptr))));
        if (m_c)
            m_previous = uselocale(m_c);
    }
    ~CNumericLocale() {
        if (!m_c)
            return;
        // The previous locale is restored before the C one is freed, since a locale still in use
        // by the thread must not be freed.
        uselocale(m_previous);
        freelocale(m_c);
    }
    // A copy would restore and free the same locale twice.
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t m_c = nullptr;
    locale_t m_previous = nullptr;
};

// The formats of one workbook.
struct Formats {
    lxw_format* title = nullptr;
    lxw_format* money = nullptr;
    lxw_format* date = nullptr;
    lxw_format* dateTime = nullptr;
    // These are the footer's bold counterparts of the plain, money and date formats.
    lxw_format* footer = nullptr;
    lxw_format* footerMoney = nullptr;
    lxw_format* footerDate = nullptr;

    explicit Formats(lxw_workbook* wb) {
        title = workbook_add_format(wb);
        format_set_bold(title);
        money = workbook_add_format(wb);
        format_set_num_format(money, "0.00");
        date = workbook_add_format(wb);
        format_set_num_format(date, "dd.mm.yyyy");
        dateTime = workbook_add_format(wb);
        format_set_num_format(dateTime, "dd.mm.yyyy hh:mm");
        footer = workbook_add_format(wb);
        format_set_bold(footer);
        footerMoney = workbook_add_format(wb);
        format_set_bold(footerMoney);
        format_set_num_format(footerMoney, "0.00");
        footerDate = workbook_add_format(wb);
        format_set_bold(footerDate);
        format_set_num_format(footerDate, "dd.mm.yyyy");
    }
};

// Milliseconds become a fraction of a second, so 12:30:05.250 gives 5.25 seconds.
lxw_datetime toLxw(const QDateTime& t) {
    const QDate d = t.date();
    const QTime time = t.time();
    return lxw_datetime{d.year(),    d.month(),     d.day(),
                        time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
}

lxw_error writeCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const Cell& cell, const Formats& f,
                    bool inFooter) {
    // Integers, booleans and text carry no format in the rows and the bold one in the footer.
    lxw_format* plain = inFooter ? f.footer : nullptr;
    switch (cell.type) {
    case CellType::Blank:
        return LXW_NO_ERROR;
    case CellType::Integer: {
        const qint64 v = cell.value.toLongLong();
        // A 16-digit number such as 1234567890123456 is written as its digits in a text cell.
        if (!fitsSpreadsheetNumber(v))
            return worksheet_write_string(ws, row, col, QByteArray::number(v).constData(), plain);
        return worksheet_write_number(ws, row, col, double(v), plain);
    }
    case CellType::Money: {
        lxw_format* const format = inFooter ? f.footerMoney : f.money;
        if (cell.value.metaType() == QMetaType::fromType<money::Money>()) {
            // A spreadsheet number is a double; written with 15 significant digits and more, the
            // nearest double to a kopeck amount reads back as that amount.
            const qint64 kopecks = cell.value.value<money::Money>().kopecks();
            // 123456 kopecks are written as the number 1234.56.
            return worksheet_write_number(ws, row, col, double(kopecks) / 100.0, format);
        }
        const double v = cell.value.toDouble();
        if (!std::isfinite(v))
            return LXW_NO_ERROR;
        return worksheet_write_number(ws, row, col, v, format);
    }
    case CellType::Date:
    case CellType::DateTime: {
        // A date becomes midnight of its day, so dates and date-times share one path.
        const QDateTime t = cell.type == CellType::Date ? QDateTime(cell.value.toDate(), QTime(0, 0))
                                                        : cell.value.toDateTime();
        if (!t.isValid())
            return LXW_NO_ERROR;
        // Dates before 1900 are written as text in the day.month.year form, for example
        // "05.03.1899".
        if (t.date().year() < 1900) {
            const QString text = cell.type == CellType::Date ? t.date().toString(QStringLiteral("dd.MM.yyyy"))
                                                             : t.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
            return worksheet_write_string(ws, row, col, text.toUtf8().constData(), plain);
        }
        lxw_datetime dt = toLxw(t);
        lxw_format* format = cell.type == CellType::Date ? (inFooter ? f.footerDate : f.date) : f.dateTime;
        return worksheet_write_datetime(ws, row, col, &dt, format);
    }
    case CellType::Boolean:
        return worksheet_write_boolean(ws, row, col, cell.value.toBool() ? 1 : 0, plain);
    case CellType::Text:
        break;
    }
    const QByteArray text = cell.value.toString().toUtf8();
    // An empty text leaves the cell empty, as a blank does.
    if (text.isEmpty())
        return LXW_NO_ERROR;
    return worksheet_write_string(ws, row, col, text.constData(), plain);
}

} // namespace

std::optional<SheetFormat> formatOfFile(const QString& path) {
    // Only the part after the last dot counts. "Report.XLSX" gives Xlsx, while "a.xlsx.bak" gives
    // none.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return SheetFormat::Xlsx;
    if (suffix == QLatin1String("csv"))
        return SheetFormat::Csv;
    return std::nullopt;
}

QString suffixOf(SheetFormat format) {
    // Every format other than Xlsx gets ".csv".
    return format == SheetFormat::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
}

QByteArray csvBytes(const SheetSource& sheet, const QLocale& locale) {
    // The UTF-8 byte order mark comes first.
    QByteArray out("\xEF\xBB\xBF");
    const int columns = sheet.columnCount();
    QStringList fields;
    for (int c = 0; c < columns; ++c)
        fields << csvField(Cell::text(sheet.title(c)), locale);
    appendCsvLine(out, fields);
    // stopped() is asked before each row. A stop ends the rows, but the footer line is still
    // appended.
    for (int r = 0; r < sheet.rowCount() && !sheet.stopped(); ++r) {
        fields.clear();
        for (int c = 0; c < columns; ++c)
            fields << csvField(sheet.cell(r, c), locale);
        appendCsvLine(out, fields);
    }
    if (sheet.hasFooter()) {
        fields.clear();
        for (int c = 0; c < columns; ++c)
            fields << csvField(sheet.footer(c), locale);
        appendCsvLine(out, fields);
    }
    return out;
}

bool writeCsv(const SheetSource& sheet, const QString& path, const QLocale& locale, QString* error) {
    QString why;
    const QByteArray bytes = csvBytes(sheet, locale);
    // The whole file is built in memory first. stopped() is asked once more, and when it answers
    // true nothing is written.
    if (sheet.stopped()) {
        setError(error, kStoppedText);
        return false;
    }
    // The writer's own reason goes to the caller unchanged.
    if (!files::writeFile(path, bytes, &why)) {
        setError(error, why);
        return false;
    }
    return true;
}

bool writeXlsx(const SheetSource& sheet, const QString& path, QString* error) {
    const int columns = sheet.columnCount();
    const int rows = sheet.rowCount();
    const bool footer = sheet.hasFooter();
    // Row indexes run from 0 for the titles to rows + 1 for the footer, so rows + 2 must fit. The
    // check is done in 64 bits so that a count near the int limit cannot overflow.
    if (qint64(rows) + 2 > qint64(LXW_ROW_MAX) || columns > int(LXW_COL_MAX)) {
        setError(error, writeFailure(path, QStringLiteral("строк или столбцов больше, чем вмещает лист")));
        return false;
    }
    // The guard lives until the function returns, so it covers every write and workbook_close.
    const CNumericLocale numbers;
    // The workbook writes by file name: it is given the safe file's temporary.
    files::SafeFile file(path);
    if (!file.open()) {
        setError(error, file.errorText());
        return false;
    }
    // The library takes a byte path, so the temporary path is encoded the way the file system
    // expects.
    const QByteArray partName = QFile::encodeName(file.temporaryPath());
    // Rows go to the file as they are written, so memory stays flat for a whole register.
    lxw_workbook_options options{};
    // In constant memory mode rows must be written in increasing order. The loops below keep that
    // order: titles, then rows, then footer.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(partName.constData(), &options);
    if (!wb) {
        setError(error, writeFailure(path, QStringLiteral("не удалось создать книгу")));
        return false;
    }
    const Formats f(wb);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Лист1");
    lxw_error failure = LXW_NO_ERROR;
    // Only the first error is kept; later ones do not overwrite it.
    auto keep = [&failure](lxw_error e) {
        if (failure == LXW_NO_ERROR && e != LXW_NO_ERROR)
            failure = e;
    };
    for (int c = 0; c < columns; ++c) {
        const double w = sheet.width(c);
        if (w > 0)
            keep(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), w, nullptr));
    }
    for (int c = 0; c < columns; ++c) {
        const QByteArray title = sheet.title(c).toUtf8();
        keep(worksheet_write_string(ws, 0, lxw_col_t(c), title.constData(), f.title));
    }
    bool stopped = false;
    // The stop is checked before each row, and `stopped` is assigned inside the condition. The
    // check runs only while rows remain and no write has failed, so after the last row `stopped`
    // keeps the last answer.
    for (int r = 0; r < rows && failure == LXW_NO_ERROR && !(stopped = sheet.stopped()); ++r)
        for (int c = 0; c < columns; ++c)
            keep(writeCell(ws, lxw_row_t(r + 1), lxw_col_t(c), sheet.cell(r, c), f, false));
    if (footer)
        for (int c = 0; c < columns; ++c)
            keep(writeCell(ws, lxw_row_t(rows + 1), lxw_col_t(c), sheet.footer(c), f, true));
    worksheet_freeze_panes(ws, 1, 0);
    // The workbook is closed in every case, even after a stop or a failure. Only then is the
    // temporary discarded.
    const lxw_error closed = workbook_close(wb);
    if (stopped) {
        file.discard();
        setError(error, kStoppedText);
        return false;
    }
    // An error from writing takes precedence over one from closing.
    if (failure == LXW_NO_ERROR)
        failure = closed;
    if (failure != LXW_NO_ERROR) {
        file.discard();
        setError(error, writeFailure(path, QString::fromUtf8(lxw_strerror(failure))));
        return false;
    }
    // Only here does the complete temporary take the place of the file.
    if (!file.commit()) {
        setError(error, file.errorText());
        return false;
    }
    return true;
}

bool writeSheet(const SheetSource& sheet, const QString& path, SheetFormat format, QString* error) {
    // CSV uses the default locale for decimal points and dates.
    return format == SheetFormat::Xlsx ? writeXlsx(sheet, path, error)
                                       : writeCsv(sheet, path, QLocale(), error);
}

} // namespace spreadsheet
