// The print queue through CUPS's command-line programs: no library of its own to link, and the
// same queue and server (CUPS_SERVER, the client configuration) as every other program here.
#include "platform/report/ui/print_queue.h"

#include <QPrintEngine>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

namespace report::ui {

namespace {

// Where Qt's CUPS print engine keeps the options of the queue chosen on the dialog's
// "Свойства" page: a list of names and values, one after the other.
constexpr auto kQueueOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// What the order carries already, or what the pages themselves decide (their size and turn).
bool setElsewhere(const QString& name, bool pagesChosen) {
    static const QSet<QString> ours = {QStringLiteral("copies"),    QStringLiteral("collate"),
                                       QStringLiteral("sides"),     QStringLiteral("media"),
                                       QStringLiteral("landscape"), QStringLiteral("orientation-requested")};
    return ours.contains(name.toLower()) ||
           (pagesChosen && name.compare(QLatin1String("page-ranges"), Qt::CaseInsensitive) == 0);
}

// Runs a CUPS program to its end; its output, or why it failed in *error.
bool runCups(const QString& program, const QStringList& args, QString* output, QString* error) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The programs' answers are read ("request id is ..."): in their own words, not translated.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(environment);
    p.start(program, args);
    if (!p.waitForStarted()) {
        if (error)
            *error =
                QStringLiteral("Не удалось запустить %1: система печати CUPS не установлена").arg(program);
        return false;
    }
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QString said = QString::fromLocal8Bit(p.readAll()).trimmed();
    if (output)
        *output = said;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("Система печати отказала: %1")
                         .arg(said.isEmpty() ? QStringLiteral("%1 завершился с ошибкой").arg(program) : said);
        return false;
    }
    return true;
}

} // namespace

PrintOrder printOrderFor(const QPrinter& printer, bool pagesChosen) {
    PrintOrder order;
    order.queue = printer.printerName();
    order.title = printer.docName();
    order.copies = std::max(1, printer.copyCount());
    order.collate = printer.collateCopies();
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        order.sides = QStringLiteral("one-sided");
        break;
    case QPrinter::DuplexAuto:
        order.sides = printer.pageLayout().orientation() == QPageLayout::Landscape
                          ? QStringLiteral("two-sided-short-edge")
                          : QStringLiteral("two-sided-long-edge");
        break;
    case QPrinter::DuplexLongSide:
        order.sides = QStringLiteral("two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        order.sides = QStringLiteral("two-sided-short-edge");
        break;
    }
    order.media = printer.pageLayout().pageSize().key();
    order.monochrome = printer.colorMode() == QPrinter::GrayScale;
    if (QPrintEngine* engine = printer.printEngine()) {
        const QStringList pairs = engine->property(kQueueOptions).toStringList();
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
            if (pairs[i].isEmpty() || setElsewhere(pairs[i], pagesChosen))
                continue;
            order.options << (pairs[i + 1].isEmpty() ? pairs[i] : pairs[i] + QLatin1Char('=') + pairs[i + 1]);
        }
    }
    return order;
}

QStringList lpArguments(const PrintOrder& order, const QString& file) {
    QStringList args;
    if (!order.queue.isEmpty())
        args << QStringLiteral("-d") << order.queue;
    if (!order.title.isEmpty())
        args << QStringLiteral("-t") << order.title;
    args << QStringLiteral("-n") << QString::number(std::max(1, order.copies));
    if (order.copies > 1)
        args << QStringLiteral("-o")
             << (order.collate ? QStringLiteral("collate=true") : QStringLiteral("collate=false"));
    if (!order.sides.isEmpty())
        args << QStringLiteral("-o") << QStringLiteral("sides=") + order.sides;
    if (!order.media.isEmpty())
        args << QStringLiteral("-o") << QStringLiteral("media=") + order.media;
    if (order.monochrome)
        args << QStringLiteral("-o") << QStringLiteral("print-color-mode=monochrome");
    for (const QString& option : order.options)
        args << QStringLiteral("-o") << option;
    args << file;
    return args;
}

bool submitPrintJob(const PrintOrder& order, const QString& file, QString* job, QString* error) {
    QString said;
    if (!runCups(QStringLiteral("lp"), lpArguments(order, file), &said, error))
        return false;
    const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("request id is (\\S+)")).match(said);
    if (!id.hasMatch()) {
        if (error)
            *error = QStringLiteral("Система печати не назвала задание: %1").arg(said);
        return false;
    }
    if (job)
        *job = id.captured(1);
    return true;
}

bool cancelPrintJob(const QString& job, QString* error) {
    return runCups(QStringLiteral("cancel"), {job}, nullptr, error);
}

} // namespace report::ui
