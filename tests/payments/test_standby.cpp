// An office with a primary server and its synchronous standby, made by the test: the standby lost
// during a payment at the desk and by korvelctl, the administrator's switch, and batch commands
// that ride out the primary's restart or its replacement by the standby.
#include "bank/windows/install_bank_windows.h"
#include "payments/core/payment_recorder.h"
#include "payments/windows/install_payment_windows.h"
#include "platform/db/session.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/statement_wait.h"
#include "shell/base/command_registry.h"
#include "shell/base/shell_context.h"
#include "shell/core/workstation.h"
#include "tests/support/cluster_pair.h"
#include "tests/support/controls.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"
#include "tests/support/test_files.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using testsupport::child;
using testsupport::ClusterPair;
using testsupport::korvelctl;
using testsupport::KorvelctlRun;
using namespace testsupport::literals;

namespace {

QString scalar(db::Session& s, const QString& sql) {
    return s.read(sql).scalar().toString();
}

// Waits for a condition of the servers; false when it has not come within a minute.
template <typename Condition> bool eventually(Condition condition) {
    return QTest::qWaitFor(condition, 60000);
}

// Where a batch command meets the server's loss.
enum class Loss { WhileWorking, AtCommit, AtStart };

} // namespace

class TestStandby : public QObject {
    Q_OBJECT

    testsupport::KorvelctlOptions through(const ClusterPair& pair) {
        testsupport::KorvelctlOptions o;
        o.environment.insert(QStringLiteral("PGSERVICEFILE"), pair.serviceFile());
        o.environment.insert(QStringLiteral("HOME"), m_home.path()); // no dat.ini of the user's
        o.workingDirectory = m_home.path();
        return o;
    }
    KorvelctlRun ctl(const ClusterPair& pair, const QStringList& args) {
        QStringList all = args;
        all << QStringLiteral("--database") << QStringLiteral("office");
        return korvelctl(all, through(pair));
    }
    // Subscribers of the office to pay to.
    QList<qint64> subscribers(ClusterPair& pair, int n) {
        auto s = pair.connect(ClusterPair::Primary);
        testsupport::Fixture f(*s);
        const auto place = f.place(300_rub);
        QList<qint64> accounts;
        for (int i = 0; i < n; ++i) {
            auto sub = testsupport::Fixture::subscriberIn(place);
            sub.account = 100201 + i; // the six digits of a notice's barcode
            sub.apartment = i + 1;
            accounts << f.subscriber(sub);
        }
        return accounts;
    }

    QTemporaryDir m_home;

private slots:
    // The synchronous standby goes away: korvelctl pay does not wait for ever (its statement
    // time-out lets the COMMIT go) and says the payment is recorded on the primary only; status
    // tells the administrator, whose "standby off" lets the next payment through at once, and
    // "standby on" brings the standby back, each journalled.
    void standbyLostDuringPay() {
        ClusterPair pair;
        QVERIFY2(pair.failure().isEmpty(), qPrintable(pair.failure()));
        QCOMPARE(pair.setSynchronous(QStringLiteral("*")), QString());
        const qint64 account = subscribers(pair, 1).first();
        KorvelctlRun r = ctl(pair, {"status"});
        QVERIFY2(r.status == 0, qPrintable(r.output()));
        QVERIFY2(r.out.contains(QStringLiteral("standby1 — streaming, синхронный")), qPrintable(r.out));
        // A service that names the standby alone reaches a server that only reads: said so, with
        // a status of its own for monitoring.
        {
            const QString standbyOnly = m_home.filePath(QStringLiteral("standby_only.conf"));
            QFile f(standbyOnly);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("[korvel]\nhost=%1\nport=5432\nuser=postgres\ndbname=office\n")
                        .arg(pair.settings(ClusterPair::Standby).host)
                        .toUtf8());
            f.close();
            testsupport::KorvelctlOptions o = through(pair);
            o.environment.insert(QStringLiteral("PGSERVICEFILE"), standbyOnly);
            const KorvelctlRun onStandby = korvelctl({"status", "--database", "office"}, o);
            QVERIFY2(onStandby.status == 8 &&
                         onStandby.out.contains(QStringLiteral("резервный (только чтение)")) &&
                         onStandby.out.contains(QStringLiteral("target_session_attrs=read-write")),
                     qPrintable(onStandby.output()));
        }

        QVERIFY(pair.stop(ClusterPair::Standby).isEmpty());
        r = ctl(pair, {"pay", "--account", QString::number(account), "--amount", "10", "--statement-timeout",
                       "1500"});
        QVERIFY2(r.status == 0, qPrintable(r.output()));
        const qint64 id = r.out.toLongLong();
        QVERIFY2(id > 0, qPrintable(r.out));
        // The server's warning is logged, and the operator is told what it means.
        QVERIFY2(r.err.endsWith(QLatin1Char('\n') + payments::PaymentRecorder::unconfirmedText(id)) &&
                     r.err.contains(QStringLiteral("WARNING 01000")),
                 qPrintable(r.err));
        auto primary = pair.connect(ClusterPair::Primary);
        QCOMPARE(scalar(*primary, "select count(*) || ' ' || sum(summa_platega) from korvel.oplata"),
                 QStringLiteral("1 10.00"));

        r = ctl(pair, {"status"});
        QCOMPARE(r.status, 6);
        QVERIFY2(r.out.contains(QStringLiteral("korvelctl standby off")), qPrintable(r.out));
        r = ctl(pair, {"standby", "off"});
        QVERIFY2(r.status == 0, qPrintable(r.output()));
        // No time-out of its own now: the commit no longer waits.
        r = ctl(pair, {"pay", "--account", QString::number(account), "--amount", "20"});
        QVERIFY2(r.status == 0 && r.err.isEmpty(), qPrintable(r.output()));
        QCOMPARE(ctl(pair, {"status"}).status, 7);

        QVERIFY(pair.start(ClusterPair::Standby).isEmpty());
        QVERIFY(eventually([&] { return pair.standbyStreams(); }));
        r = ctl(pair, {"standby", "on"});
        QVERIFY2(r.status == 0, qPrintable(r.output()));
        QVERIFY2(r.out.contains(QStringLiteral("'' -> '*'")), qPrintable(r.out));
        QVERIFY(eventually([&] { return ctl(pair, {"status"}).status == 0; }));
        QCOMPARE(scalar(*primary,
                        "select string_agg(coalesce(old_value, '-') || '>' || new_value, ' ' order by id) "
                        "from korvel.settings_journal where subject = 'standby'"),
                 QStringLiteral("*> >*"));
        QCOMPARE(scalar(*primary, "select count(*) || ' ' || sum(summa_platega) from korvel.oplata"),
                 QStringLiteral("2 30.00"));
    }

    // The primary dies while korvelctl pay's COMMIT waits for the lost standby, and stays away
    // past the command's wait: exit status 3, and the hint names the one safe next command, with
    // the key it used; run once the primary is back, it finds the payment and records nothing.
    void payHintAfterLostPrimary() {
        ClusterPair pair;
        QVERIFY2(pair.failure().isEmpty(), qPrintable(pair.failure()));
        QCOMPARE(pair.setSynchronous(QStringLiteral("*")), QString());
        const qint64 account = subscribers(pair, 1).first();
        QVERIFY(pair.stop(ClusterPair::Standby).isEmpty());
        QProcess run;
        run.setProcessEnvironment(through(pair).environment);
        run.setWorkingDirectory(m_home.path());
        run.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvelctl"),
                  {"pay", "--database", "office", "--account", QString::number(account), "--amount", "12,34",
                   "--statement-timeout", "0", "--reconnect-wait", "1"});
        QVERIFY(run.waitForStarted());
        auto observer = pair.connect(ClusterPair::Primary);
        QVERIFY(eventually([&] {
            return scalar(*observer, "select count(*) from pg_stat_activity where wait_event = 'SyncRep'") ==
                   "1";
        }));
        observer.reset();
        QVERIFY(pair.stop(ClusterPair::Primary).isEmpty());
        QVERIFY(run.waitForFinished(120000));
        const QString err = QString::fromUtf8(run.readAllStandardError());
        QCOMPARE(run.exitCode(), 3);
        const QString hint = err.trimmed().section(QLatin1Char('\n'), -1).trimmed();
        QVERIFY2(
            hint.startsWith(QStringLiteral("korvelctl pay --database 'office' --account %1 --amount 12.34 ")
                                .arg(account)) &&
                hint.contains(QStringLiteral(" --once 'pay:")),
            qPrintable(err));
        // The hint as a shell reads it: words, single quotes kept together.
        QStringList words;
        QString word;
        bool quoted = false, any = false;
        for (const QChar c : hint.mid(QStringLiteral("korvelctl ").size())) {
            if (c == QLatin1Char('\'')) {
                quoted = !quoted;
                any = true;
            } else if (c == QLatin1Char(' ') && !quoted) {
                if (any || !word.isEmpty())
                    words << word;
                word.clear();
                any = false;
            } else {
                word += c;
            }
        }
        words << word;
        QVERIFY(pair.start(ClusterPair::Primary).isEmpty());
        QVERIFY(pair.setSynchronous(QString()).isEmpty()); // the standby stays away
        const KorvelctlRun again = korvelctl(words, through(pair));
        QVERIFY2(again.status == 0 && again.out.contains(QStringLiteral("(уже записан с ключом pay:")),
                 qPrintable(again.output()));
        auto primary = pair.connect(ClusterPair::Primary);
        QCOMPARE(scalar(*primary, "select count(*) || ' ' || sum(summa_platega) from korvel.oplata"),
                 QStringLiteral("1 12.34"));
    }

    // F7 and F8 while the synchronous standby is gone: the waiting window says that the payment
    // is recorded on the primary and waits for the standby, offers to go on (no "Отмена", which
    // would undo nothing), and keys typed meanwhile do not press it; going on records the payment
    // once and says so.
    void standbyLostAtTheDesk_data() {
        QTest::addColumn<bool>("scanner"); // F8, a notice's barcode scanned; else F7, typed
        QTest::newRow("F7") << false;
        QTest::newRow("F8") << true;
    }
    void standbyLostAtTheDesk() {
        QFETCH(bool, scanner);
        ClusterPair pair;
        QVERIFY2(pair.failure().isEmpty(), qPrintable(pair.failure()));
        QCOMPARE(pair.setSynchronous(QStringLiteral("*")), QString());
        const qint64 account = subscribers(pair, 1).first();
        // The requisites' taxpayer number, which the notices' barcodes carry.
        pair.connect(ClusterPair::Primary)
            ->exec(QStringLiteral("insert into korvel.dann (inn) values ('5050505050')"));
        QVERIFY(pair.stop(ClusterPair::Standby).isEmpty());

        QTemporaryDir dir;
        ui::ScriptedDialogs dialogs;
        shell::CommandRegistry commands;
        QWidget mainWindow;
        shell::Workstation workstation(pair.connect(ClusterPair::Primary),
                                       dir.filePath(QStringLiteral("dat.ini")), dir.path());
        const shell::ShellContext context{workstation, dialogs, commands, &mainWindow};
        const auto windows = payments::installPaymentWindows(context);
        if (scanner)
            bank::installBankWindows(context);
        ui::StatementWait wait(workstation.session());
        QString said;
        bool cancelOffered = true, typed = false, wentOn = false;
        QTimer operatorAtTheDesk;
        connect(&operatorAtTheDesk, &QTimer::timeout, [&] {
            QDialog* w = wait.window();
            auto* goOn = w ? child<QPushButton>(w, "GoOnWithoutStandby") : nullptr;
            if (wentOn || !goOn || !goOn->isVisible())
                return;
            if (!typed && !scanner) {
                // The cashier's Enter and blank, typed ahead, press nothing.
                typed = true;
                QTest::keyClick(w, Qt::Key_Return);
                QTest::keyClick(w, Qt::Key_Space);
                return;
            }
            said = child<QLabel>(w, "WaitText")->text();
            cancelOffered = child<QPushButton>(w, "CancelStatement")->isVisible();
            wentOn = true;
            QTest::mouseClick(goOn, Qt::LeftButton);
        });
        operatorAtTheDesk.start(50);
        QVERIFY(commands.run(scanner ? shell::CommandId::ScannerPayment : shell::CommandId::ManualPayment));
        QDialog* entry = dialogs.modalWindows().last();
        // The cashier's window has the keyboard, as on the desk.
        entry->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), entry);
        if (scanner) {
            QTest::keyClicks(child<QLineEdit>(entry, "Edit1"),
                             "5050505050" + QString::number(account) + "1000000350");
            QTest::keyClick(child<QLineEdit>(entry, "Edit1"), Qt::Key_Return);
        } else {
            QTest::keyClicks(child<QLineEdit>(entry, "DBEditEh3"), QString::number(account));
            QTest::keyClicks(child<QLineEdit>(entry, "DBEditEh2"), "350");
            QTest::keyClick(child<QLineEdit>(entry, "DBEditEh2"), Qt::Key_Return);
        }
        // No waiting window: what the desk said instead.
        QTRY_VERIFY2(wentOn, qPrintable(dialogs.unasserted().join(QLatin1Char('\n'))));
        QTRY_VERIFY(!ui::StatementWait::busy(workstation.session()));
        QVERIFY2(said.startsWith(payments::PaymentRecorder::standbyWaitText() + '\n'), qPrintable(said));
        QVERIFY(!cancelOffered);
        auto primary = pair.connect(ClusterPair::Primary);
        const qint64 id = scalar(*primary, "select max(oplata_id) from korvel.oplata").toLongLong();
        // The window says it once its answer is taken (F8 shows it from its continuation); waited
        // for without taking it, then taken.
        const QString unconfirmed = payments::PaymentRecorder::unconfirmedText(id);
        QTRY_VERIFY(dialogs.unasserted().join(QLatin1Char('\n')).contains(unconfirmed));
        QVERIFY(dialogs.expectMessage(unconfirmed));
        if (scanner) {
            QCOMPARE(child<QLabel>(entry, "Label6")->text(), QStringLiteral("1")); // the day's count
        } else {
            // The keys typed while the window was up went to F7 afterwards: the Enter on the
            // emptied account asks for it, and nothing more is recorded.
            QTRY_COMPARE(dialogs.takeMessages().size(), 2);
            QCOMPARE(dialogs.takeMessages().last().text, QStringLiteral("Введите лицевой счет"));
        }
        QCOMPARE(scalar(*primary, "select count(*) || ' ' || sum(summa_platega) from korvel.oplata"),
                 QStringLiteral("1 350.00"));
        dialogs.verifyAllSeen();
    }

    // F7 on a workstation that names both servers: the primary is killed, a payment typed then is
    // refused at once as not written; once the standby is promoted the workstation reaches it by
    // itself, and the payment typed again is recorded there, once, beside the one acknowledged
    // before the loss.
    void deskFollowsPromotedStandby() {
        ClusterPair pair;
        QVERIFY2(pair.failure().isEmpty(), qPrintable(pair.failure()));
        QCOMPARE(pair.setSynchronous(QStringLiteral("*")), QString());
        const qint64 account = subscribers(pair, 1).first();
        const QByteArray oldService = qgetenv("PGSERVICEFILE");
        qputenv("PGSERVICEFILE", pair.serviceFile().toLocal8Bit());
        const auto restore = qScopeGuard([&] { qputenv("PGSERVICEFILE", oldService); });
        db::ConnectionSettings both;
        both.database = QStringLiteral("office");
        auto session = std::make_unique<db::Session>(both);
        session->open();

        QTemporaryDir dir;
        ui::ScriptedDialogs dialogs;
        shell::CommandRegistry commands;
        QWidget mainWindow;
        shell::Workstation workstation(std::move(session), dir.filePath(QStringLiteral("dat.ini")),
                                       dir.path());
        const shell::ShellContext context{workstation, dialogs, commands, &mainWindow};
        const auto windows = payments::installPaymentWindows(context);
        QVERIFY(commands.run(shell::CommandId::ManualPayment));
        QDialog* entry = dialogs.modalWindows().last();
        auto* accountField = child<QLineEdit>(entry, "DBEditEh3");
        auto* amountField = child<QLineEdit>(entry, "DBEditEh2");
        const auto pay = [&](const QString& amount) {
            QTest::keyClicks(accountField, QString::number(account));
            QTest::keyClicks(amountField, amount);
            QTest::keyClick(amountField, Qt::Key_Return);
        };
        pay(QStringLiteral("100"));
        QVERIFY(pair.stop(ClusterPair::Primary).isEmpty());
        accountField->clear();
        amountField->clear();
        pay(QStringLiteral("200"));
        const QString refused = dialogs.takeMessage().text;
        QVERIFY2(refused.startsWith(payments::PaymentRecorder::notWrittenText()), qPrintable(refused));
        QVERIFY(pair.promote().isEmpty());
        accountField->clear();
        amountField->clear();
        pay(QStringLiteral("200"));
        auto promoted = pair.connect(ClusterPair::Standby);
        QCOMPARE(scalar(*promoted,
                        "select string_agg(summa_platega::text, ' ' order by oplata_id) from korvel.oplata"),
                 QStringLiteral("100.00 200.00"));
        QCOMPARE(scalar(*promoted, "select summa from korvel.abonenti"), QStringLiteral("300.00"));
        dialogs.verifyAllSeen();
    }

    // A batch command meets a server that goes away: while it works (held on a subscriber's row
    // when the primary dies), as its COMMIT waits for the lost standby (the primary killed and
    // restarted: the work committed, its answer lost), or before it starts. It waits, reconnects
    // (to the primary restarted, or to the standby promoted in its place), settles what was in
    // doubt by the payments' keys and finishes, every payment recorded once on the server that
    // writes.
    void batchRidesOutOutage_data() {
        QTest::addColumn<bool>("file");    // pay --file, else import
        QTest::addColumn<bool>("promote"); // the standby takes over, else the primary restarts
        QTest::addColumn<int>("loss");
        const int working = int(Loss::WhileWorking), commit = int(Loss::AtCommit), start = int(Loss::AtStart);
        QTest::newRow("pay --file, primary restarted") << true << false << working;
        QTest::newRow("pay --file, standby promoted") << true << true << working;
        QTest::newRow("import, primary restarted") << false << false << working;
        QTest::newRow("import, standby promoted") << false << true << working;
        QTest::newRow("pay --file, lost at COMMIT") << true << false << commit;
        QTest::newRow("import, lost at COMMIT") << false << false << commit;
        QTest::newRow("pay --file, server down at the start") << true << false << start;
        QTest::newRow("import, server down at the start") << false << false << start;
    }
    void batchRidesOutOutage() {
        QFETCH(bool, file);
        QFETCH(bool, promote);
        QFETCH(int, loss);
        ClusterPair pair;
        QVERIFY2(pair.failure().isEmpty(), qPrintable(pair.failure()));
        QCOMPARE(pair.setSynchronous(QStringLiteral("*")), QString());
        const QList<qint64> accounts = subscribers(pair, 4);
        QString text;
        for (qint64 a : accounts)
            text += file ? QStringLiteral("%1;10,00\n").arg(a)
                         : QStringLiteral("16.09.2014;1;%1;И;10.00\n").arg(a);
        const QString path = m_home.filePath(file ? QStringLiteral("pay.txt") : QStringLiteral("bank.csv"));
        testsupport::writeCp1251File(path, text);

        auto holder = pair.connect(ClusterPair::Primary);
        if (Loss(loss) == Loss::WhileWorking) {
            holder->exec("begin");
            holder->exec("select 1 from korvel.abonenti where id_abonenta = :a for update",
                         {{"a", accounts[2]}});
        } else if (Loss(loss) == Loss::AtCommit) {
            QVERIFY(pair.stop(ClusterPair::Standby).isEmpty());
        } else {
            QVERIFY(pair.stop(ClusterPair::Primary).isEmpty());
        }
        QProcess run;
        run.setProcessEnvironment(through(pair).environment);
        run.setWorkingDirectory(m_home.path());
        QStringList args = file ? QStringList{"pay", "--file", path} : QStringList{"import", path};
        args << "--database"
             << "office"
             << "--lock-timeout"
             << "0"
             << "--statement-timeout"
             << "0"
             << "--reconnect-wait"
             << "60";
        run.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvelctl"), args);
        QVERIFY(run.waitForStarted());
        QString err;
        if (Loss(loss) == Loss::AtStart) {
            QVERIFY(eventually([&] {
                err += QString::fromUtf8(run.readAllStandardError());
                return err.contains(QStringLiteral("жду его до 60 с"));
            }));
            QVERIFY(pair.start(ClusterPair::Primary).isEmpty());
        } else {
            auto observer = pair.connect(ClusterPair::Primary);
            const QString waiting = Loss(loss) == Loss::WhileWorking
                                        ? QStringLiteral("select count(*) from pg_stat_activity where "
                                                         "wait_event_type = 'Lock'")
                                        : QStringLiteral("select count(*) from pg_stat_activity where "
                                                         "wait_event = 'SyncRep'");
            QVERIFY(eventually([&] { return scalar(*observer, waiting) == "1"; }));
            observer.reset();
            QVERIFY(pair.stop(ClusterPair::Primary).isEmpty());
            QVERIFY(promote ? pair.promote().isEmpty() : pair.start(ClusterPair::Primary).isEmpty());
            if (Loss(loss) == Loss::AtCommit)
                QVERIFY(pair.start(ClusterPair::Standby).isEmpty()); // the rest of the lines commit
        }
        QVERIFY(run.waitForFinished(120000));
        const QString out = QString::fromUtf8(run.readAllStandardOutput());
        err += QString::fromUtf8(run.readAllStandardError());
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(out + err));
        QVERIFY2(err.contains(QStringLiteral("нет связи с сервером")) &&
                     err.contains(QStringLiteral("связь с сервером восстановлена")),
                 qPrintable(err));
        auto writer = pair.connect(promote ? ClusterPair::Standby : ClusterPair::Primary);
        QCOMPARE(scalar(*writer,
                        "select count(*) || ' ' || count(distinct id_abonenta) || ' ' || sum(summa_platega) "
                        "from korvel.oplata"),
                 QStringLiteral("4 4 40.00"));
        QCOMPARE(scalar(*writer, "select string_agg(distinct summa::text, ' ') from korvel.abonenti"),
                 QStringLiteral("10.00"));
        // Each payment under its key; a bank file's, the key of its line.
        QCOMPARE(scalar(*writer,
                        "select count(*) || ' ' || count(distinct k.line) from korvel.payment_keys k "
                        "join korvel.oplata o using (oplata_id)"),
                 file ? QStringLiteral("4 0") : QStringLiteral("4 4"));
        if (file)
            QCOMPARE(out.count(QLatin1Char('\n')), 4); // one line for each payment
        else
            QVERIFY2(
                out.startsWith(QStringLiteral("Импорт успешно завершен.\nПлатежей: 4, на сумму 40,00\n")) &&
                    out.contains(QStringLiteral("по их ключам")) == (Loss(loss) == Loss::AtCommit),
                qPrintable(out));
    }
};

QTEST_MAIN(TestStandby)
#include "test_standby.moc"
