// Printing to a real print queue: a CUPS server of the test's own with a cups-pdf queue, whose
// jobs come out as PDF files. Printed whole, the job has every page; "Отмена" after the first
// pages keeps the job from the queue altogether.
#include "platform/report/page_painter.h"
#include "platform/report/page_source.h"
#include "platform/report/ui/preview_dialog.h"
#include "platform/report/ui/print_queue.h"
#include "tests/platform/report/held_pages.h"
#include "tests/platform/report/pdf_tools.h"

#include <QDialog>
#include <QDir>
#include <QPrintEngine>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

using namespace report;

namespace {

QString run(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ended = p.waitForFinished(30000);
    const QString said = QString::fromLocal8Bit(p.readAll()).trimmed();
    if (output)
        *output = said;
    if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + QStringLiteral(": ") + said + p.errorString();
    return QString();
}

// Every job the queue was ever given, done or not.
QStringList queueJobs() {
    QString said;
    const QString why =
        run(QStringLiteral("lpstat"),
            {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), QStringLiteral("korvel_pdf")},
            &said);
    if (!why.isEmpty())
        return {why};
    return said.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestPrintQueue : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_skip;   // a limit of the machine: the test cannot run here
    QString m_broken; // what is missing or failed: the test fails
    QString m_out;    // where cups-pdf writes the jobs

    // A CUPS server listening on a socket of its own, with the queue "korvel_pdf". Empty when
    // it runs, else why not.
    QString startServer() {
        const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"});
        const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
        if (cupsd.isEmpty() || !QFileInfo::exists(ppd) ||
            !QFileInfo::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")))
            return QStringLiteral("CUPS and cups-pdf are missing (packages cups, cups-pdf)");
        const QDir d(m_dir.path());
        for (const char* sub : {"etc", "spool", "cache", "state", "log", "tmp"})
            d.mkpath(QLatin1String(sub));
        // The filters run as the user lp: they must reach the folders.
        for (const char* sub : {"", "/spool", "/tmp", "/cache", "/state"})
            ::chmod(QFile::encodeName(m_dir.path() + QLatin1String(sub)).constData(), 01777);
        const QString socket = d.filePath(QStringLiteral("cups.sock"));
        QFile conf(d.filePath(QStringLiteral("etc/cupsd.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return conf.errorString();
        conf.write(
            "Listen " + QFile::encodeName(socket) +
            "\nLogLevel warn\nWebInterface No\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        conf.close();
        QFile files(d.filePath(QStringLiteral("etc/cups-files.conf")));
        if (!files.open(QIODevice::WriteOnly))
            return files.errorString();
        const QByteArray root = QFile::encodeName(m_dir.path());
        files.write("ServerRoot " + root + "/etc\nStateDir " + root + "/state\nCacheDir " + root +
                    "/cache\nRequestRoot " + root + "/spool\nTempDir " + root + "/tmp\nErrorLog " + root +
                    "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " + root +
                    "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSandboxing relaxed\n");
        files.close();
        m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), conf.fileName(),
                              QStringLiteral("-s"), files.fileName()});
        if (!m_cupsd.waitForStarted())
            return QStringLiteral("cupsd: ") + m_cupsd.errorString();
        qputenv("CUPS_SERVER", QFile::encodeName(socket));
        if (!QTest::qWaitFor([&socket] { return QFileInfo::exists(socket); }))
            return QStringLiteral("cupsd made no socket at ") + socket;
        if (const QString why =
                run(QStringLiteral("lpadmin"),
                    {QStringLiteral("-p"), QStringLiteral("korvel_pdf"), QStringLiteral("-E"),
                     QStringLiteral("-v"), QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), ppd});
            !why.isEmpty())
            return why;
        // cups-pdf writes to the PDF folder of the user who printed (its own configuration).
        m_out = QDir::homePath() + QStringLiteral("/PDF");
        return QString();
    }

    // The PDF the queue made of the job titled `title`, once the queue has finished every job;
    // empty when it made none.
    QString jobFile(const QString& title) {
        const QStringList pending = {QStringLiteral("-W"), QStringLiteral("not-completed"),
                                     QStringLiteral("-o"), QStringLiteral("korvel_pdf")};
        const bool finished = QTest::qWaitFor(
            [&] {
                QString said;
                return !run(QStringLiteral("lpstat"), pending, &said).isEmpty() || said.isEmpty();
            },
            60000);
        if (!finished)
            return QString();
        const QStringList found = QDir(m_out).entryList({title + QStringLiteral("*.pdf")}, QDir::Files);
        return found.isEmpty() ? QString() : QDir(m_out).filePath(found.first());
    }

private slots:
    void initTestCase() {
        // cups-pdf writes its files only when the server runs its backend as root.
        if (::geteuid() != 0)
            m_skip = QStringLiteral("not run as root: a CUPS server of the test's own runs cups-pdf as root");
        else
            m_broken = startServer();
    }
    void cleanupTestCase() {
        if (m_cupsd.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_cupsd.processId()), SIGTERM);
            m_cupsd.waitForFinished();
        }
    }

    void printedWholeOrCancelled_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("printed whole") << false;
        QTest::newRow("cancelled after two pages") << true;
    }
    void printedWholeOrCancelled() {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QVERIFY2(m_broken.isEmpty(), qPrintable(m_broken));
        QFETCH(bool, cancel);
        auto pages = std::make_shared<HeldPages>(20, 2);
        ui::PreviewDialog dialog(pages);
        QStringList errors, notices;
        dialog.setErrorReporter([&](QWidget*, const QString& text) { errors << text; });
        dialog.setNoticeReporter([&](QWidget*, const QString& text) { notices << text; });
        const QString title = QStringLiteral("korvel-%1-%2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(cancel ? QStringLiteral("cancelled") : QStringLiteral("whole"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(QStringLiteral("korvel_pdf"));
        QVERIFY2(printer.isValid() && printer.outputFormat() == QPrinter::NativeFormat,
                 "the queue is not seen by the print support");
        printer.setDocName(title);

        const QStringList jobsBefore = queueJobs();
        HeldPageWatch watch(*pages, cancel);
        const bool whole = dialog.printOn(printer);
        watch.stop();
        QVERIFY(watch.reachedWhileShown());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        if (!cancel) {
            QVERIFY(whole);
            QVERIFY(notices.isEmpty());
            const QString pdf = jobFile(title);
            QVERIFY2(!pdf.isEmpty(), "the queue made no PDF");
            QCOMPARE(pdftools::pageCount(pdf), 20);
            QFile::remove(pdf);
            return;
        }
        // Nothing reached the queue: no job, not even one dropped at once.
        QVERIFY(!whole);
        QCOMPARE(notices, QStringList{QStringLiteral("Печать отменена. На принтер ничего не отправлено.")});
        QCOMPARE(queueJobs(), jobsBefore);
        QVERIFY(QDir(m_out).entryList({title + QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
    }

    // What the print dialog chose reaches the queue: the copies, and the queue's own options of
    // its "Свойства" page, but not its page selection where the pages drawn are a range already.
    void orderFollowsTheDialog() {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QVERIFY2(m_broken.isEmpty(), qPrintable(m_broken));
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(QStringLiteral("korvel_pdf"));
        printer.setDocName(QStringLiteral("Извещения"));
        printer.setCopyCount(2);
        printer.setCollateCopies(true);
        // Where the dialog's CUPS page keeps them.
        printer.printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00),
                                           QStringList{QStringLiteral("job-priority"), QStringLiteral("40"),
                                                       QStringLiteral("page-ranges"), QStringLiteral("2-3")});
        const ui::PrintOrder all = ui::printOrderFor(printer, false);
        QCOMPARE(all.queue, QStringLiteral("korvel_pdf"));
        QCOMPARE(all.copies, 2);
        QCOMPARE(all.sides, QStringLiteral("one-sided")); // the queue prints on one side only
        QCOMPARE(all.options,
                 (QStringList{QStringLiteral("job-priority=40"), QStringLiteral("page-ranges=2-3")}));
        const ui::PrintOrder range = ui::printOrderFor(printer, true);
        QCOMPARE(range.options, QStringList{QStringLiteral("job-priority=40")});
        const QStringList args = ui::lpArguments(range, QStringLiteral("/tmp/spool.pdf"));
        QCOMPARE(args.mid(0, 6), (QStringList{"-d", "korvel_pdf", "-t", "Извещения", "-n", "2"}));
        QVERIFY(args.contains(QStringLiteral("collate=true")));
        QCOMPARE(args.last(), QStringLiteral("/tmp/spool.pdf"));
    }

    // A job handed over is dropped when asked while the queue has not printed it; one printed
    // already cannot be, and that is said.
    void jobHandedOverIsAskedBack() {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QVERIFY2(m_broken.isEmpty(), qPrintable(m_broken));
        auto pages = std::make_shared<HeldPages>(2, -1);
        QTemporaryFile spool(m_dir.filePath(QStringLiteral("spool-XXXXXX.pdf")));
        QVERIFY(spool.open());
        QString error;
        QVERIFY2(PagePainter::spoolPdf(*pages, spool, &error), qPrintable(error));
        QVERIFY(spool.flush());
        ui::PrintOrder order;
        order.queue = QStringLiteral("korvel_pdf");
        order.title = QStringLiteral("korvel-%1-held").arg(QCoreApplication::applicationPid());
        // The queue holds its jobs: the one handed over waits there.
        QCOMPARE(run(QStringLiteral("cupsdisable"), {QStringLiteral("korvel_pdf")}), QString());
        auto enable = qScopeGuard([] { run(QStringLiteral("cupsenable"), {QStringLiteral("korvel_pdf")}); });
        QString job;
        QVERIFY2(ui::submitPrintJob(order, spool.fileName(), &job, &error), qPrintable(error));
        QVERIFY(job.startsWith(QStringLiteral("korvel_pdf-")));
        QVERIFY2(ui::cancelPrintJob(job, &error), qPrintable(error));
        QString said;
        QCOMPARE(run(QStringLiteral("lpstat"),
                     {QStringLiteral("-W"), QStringLiteral("not-completed"), QStringLiteral("-o"),
                      QStringLiteral("korvel_pdf")},
                     &said),
                 QString());
        QVERIFY2(!said.contains(job + QLatin1Char(' ')), qPrintable(said));
        // Dropped, it printed nothing; asked again, the queue says it cannot.
        QVERIFY(!ui::cancelPrintJob(job, &error));
        QVERIFY(!error.isEmpty());
        enable.dismiss();
        QCOMPARE(run(QStringLiteral("cupsenable"), {QStringLiteral("korvel_pdf")}), QString());
        QVERIFY(jobFile(order.title).isEmpty());
    }
};

QTEST_MAIN(TestPrintQueue)
#include "test_print_queue.moc"
