// Mailing 2 000 notices to an SMTP server on this machine (Debian's aiosmtpd, accepting without
// keeping) against the floor of making the same 2 000 PDFs alone: what the mail adds to the
// notices' own layout.
#include "bench/support/bench_support.h"
#include "mailing/core/notice_mailing.h"
#include "platform/db/session.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <ctime>

namespace {

constexpr int kSubscribers = 2000;

// Processor time of this process (all its threads): on a machine shared with other work, and with
// the server's Python on the same processors, the wall-clock times depend on the load.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const QString database =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("korvel_bench_mailing");
    try {
        bench::ensureRegisterDatabase(database, kSubscribers, out);
        db::Session s{database};
        s.open();
        // Everybody has an address and was never mailed.
        s.exec(
            QStringLiteral("update korvel.abonenti set e_mail = 'abonent' || id_abonenta || '@example.org', "
                           "data_rassilki = null"));
        notices::NoticeRequest r;
        r.kind = notices::NoticeKind::Register;
        r.months = 1;
        r.templatePath = QCoreApplication::applicationDirPath() + QStringLiteral("/report/Квитанция.fr3");
        mailing::MailingPlan plan = mailing::planMailing(s, r, true, QDate::currentDate());
        const int count = plan.count(mailing::LetterPlan::Send);

        // The floor: every PDF made, nothing sent.
        QElapsedTimer t;
        t.start();
        double cpu = cpuSeconds();
        qint64 bytes = 0;
        for (int i = 0; i < plan.letters.size(); ++i)
            bytes += mailing::noticePdf(plan, i).size();
        const qint64 pdfMs = t.elapsed();
        const double pdfCpu = cpuSeconds() - cpu;

        QTemporaryDir dir;
        QProcess server;
        server.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(KORVEL_SMTP_SERVER), QStringLiteral("--dir"), dir.path(),
                      QStringLiteral("--discard")});
        QByteArray line;
        while (!line.contains('\n') && server.waitForReadyRead(30000))
            line += server.readAllStandardOutput();
        if (!line.startsWith("ready ")) {
            out << "the SMTP server did not start: " << line << server.readAllStandardError() << Qt::endl;
            return 1;
        }
        mailing::MailSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = line.mid(6).trimmed().toInt();
        settings.security = mailing::Security::None;
        settings.fromAddress = QStringLiteral("kassa@example.org");
        settings.fromName = QStringLiteral("ООО «Домофон»");
        settings.subject = mailing::MailSettings::defaultSubject();
        settings.body = mailing::MailSettings::defaultBody();

        t.restart();
        cpu = cpuSeconds();
        mailing::MailingTotals totals;
        mailing::sendLetters(plan, settings, [&](const mailing::LetterResult& res) { totals.add(res); });
        const qint64 mailMs = t.elapsed();
        const double mailCpu = cpuSeconds() - cpu;
        server.closeWriteChannel();
        server.waitForFinished(10000);

        out << "notices: " << count << " PDFs alone in " << pdfMs << " ms (" << bytes / qMax(1, count)
            << " bytes each)\n";
        out << "mailed: " << totals.sent << " sent, " << totals.failed << " failed in " << mailMs << " ms\n";
        out << "ratio (mailing / PDFs alone): " << bench::ratio(mailMs, pdfMs) << " wall clock, "
            << mailCpu / qMax(0.001, pdfCpu) << " processor time of this process (" << mailCpu
            << " s against " << pdfCpu << " s); target 1.3\n";
        return totals.failed == 0 && totals.sent == count ? 0 : 1;
    } catch (const std::exception& e) {
        out << e.what() << Qt::endl;
        return 1;
    }
}
