// Printing to a real print queue: a CUPS server of the test's own with a cups-pdf queue, whose
// jobs come out as PDF files. Printed whole, the job has every page; "Отмена" after the first
// pages either keeps the job from the queue or says exactly how many pages went to it.
#include "platform/report/page_source.h"
#include "platform/report/ui/preview_dialog.h"
#include "tests/platform/report/held_pages.h"
#include "tests/platform/report/pdf_tools.h"

#include <QDialog>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

using namespace report;

namespace {

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()).trimmed() +
               p.errorString();
    return QString();
}

} // namespace

class TestPrintQueue : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_skip;
    QString m_out; // where cups-pdf writes the jobs

    // A CUPS server listening on a socket of its own, with the queue "korvel_pdf". Empty when
    // it runs, else why not.
    QString startServer() {
        if (::geteuid() != 0)
            return QStringLiteral("a CUPS server of the test's own runs its backends as root");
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
        for (int i = 0; i < 100 && !QFileInfo::exists(socket); ++i)
            QTest::qWait(50);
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

    // The PDF the queue made of the job titled `title`, once it is there; empty after a while.
    QString jobFile(const QString& title) {
        for (int i = 0; i < 300; ++i) {
            const QStringList found = QDir(m_out).entryList({title + QStringLiteral("*.pdf")}, QDir::Files);
            if (!found.isEmpty()) {
                QTest::qWait(500); // written whole
                return QDir(m_out).filePath(found.first());
            }
            QTest::qWait(100);
        }
        return QString();
    }

private slots:
    void initTestCase() { m_skip = startServer(); }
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
        QVERIFY(!whole);
        QCOMPARE(notices.size(), 1);
        const QRegularExpressionMatch sent =
            QRegularExpression(
                QStringLiteral("^Печать отменена\\. На принтер уже отправлено страниц: (\\d+) из 20\\.$"))
                .match(notices.first());
        if (!sent.hasMatch()) {
            QCOMPARE(notices.first(), QStringLiteral("Печать отменена. На принтер ничего не отправлено."));
            QVERIFY(jobFile(title).isEmpty());
            return;
        }
        // The printer kept what it was sent: exactly the pages the message names.
        QCOMPARE(sent.captured(1).toInt(), 3);
        const QString pdf = jobFile(title);
        QVERIFY2(!pdf.isEmpty(), "the queue made no PDF of what it was sent");
        QCOMPARE(pdftools::pageCount(pdf), 3);
        QFile::remove(pdf);
    }
};

QTEST_MAIN(TestPrintQueue)
#include "test_print_queue.moc"
