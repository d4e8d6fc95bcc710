// Benchmark: Enter on the password in the login window to the main window's first paint, on a
// register of 100 000 subscribers, as the operator waits for it (the workstation built as the
// program builds it, under the offscreen platform unless a display is given). The floor is psql
// started on the same database and answering the statement of the main list's first page.
#include "bench/support/bench_support.h"
#include "billing/charge_statements.h"
#include "korvel/window_installers.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/ui/qt_dialogs.h"
#include "shell/base/command_registry.h"
#include "shell/core/workstation.h"
#include "shell/windows/main_window.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtTest>

namespace {

const char* const kDatabase = "korvel_bench";
const int kSubscribers = 100000;
const int kRounds = 5;
const char* const kMasterCode = "9086";

// Ends the wait at the first paint of any part of the main window: the whole window paints in
// that one pass, so the event loop's next turn finds it drawn.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QElapsedTimer& clock) : m_clock(clock) {}
    qint64 ms = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && ms < 0 && m_clock.isValid())
            QTimer::singleShot(0, this, [this] {
                ms = m_clock.elapsed();
                QApplication::quit();
            });
        return false;
    }

private:
    const QElapsedTimer& m_clock;
};

struct Round {
    qint64 ms = -1;
    QString firstPage; // the main list's first-page statement as psql is to run it
};

// One start of the workstation: built and its lists opened as at program start (not timed), then
// the master code typed into the login and Enter pressed, timed to the main window's first paint.
Round loginRound(const QString& dataDir) {
    auto session = std::make_unique<db::Session>(QString::fromLatin1(kDatabase));
    session->open();
    shell::Workstation workstation(std::move(session), QDir(dataDir).filePath(QStringLiteral("dat.ini")),
                                   dataDir);
    ui::QtDialogs dialogs;
    shell::CommandRegistry commands;
    shell::MainWindow window(workstation, dialogs, commands);
    korvel::installWindows(window.context());
    workstation.openLists();

    QElapsedTimer clock;
    FirstPaint painted(clock);
    QTimer::singleShot(0, &window, [&clock, &window, &painted] {
        auto* login = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* edit = login ? login->findChild<QLineEdit*>(QStringLiteral("Edit1")) : nullptr;
        if (!edit) {
            if (login)
                login->reject();
            return;
        }
        QTest::keyClicks(edit, QString::fromLatin1(kMasterCode));
        for (QWidget* w : window.findChildren<QWidget*>())
            w->installEventFilter(&painted);
        window.installEventFilter(&painted);
        clock.start();
        QTest::keyClick(edit, Qt::Key_Return);
    });
    window.start();
    Round round;
    if (window.isClosed() || !window.isVisible())
        return round;
    QTimer giveUp; // a window that never paints ends the round
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &QApplication::quit);
    giveUp.start(10000);
    QApplication::exec();
    round.ms = painted.ms;

    db::DataSet& entrances = workstation.entrances();
    const QVariant entrance = entrances.currentRow() >= 0
                                  ? entrances.value(entrances.currentRow(), QStringLiteral("id_podezd"))
                                  : QVariant();
    round.firstPage = billing::ChargeStatements::subscriberList(workstation.chargingMode(),
                                                                workstation.settings().monthsPerNotice())
                          .replace(QStringLiteral(":id_podezd"),
                                   entrance.isValid() ? entrance.toString() : QStringLiteral("null")) +
                      QStringLiteral(" limit ") + QString::number(db::kListPageRows);
    window.close();
    return round;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    try {
        bench::ensureRegisterDatabase(QString::fromLatin1(kDatabase), kSubscribers, out);
        QTemporaryDir dir; // dat.ini of the benchmark's own, as on a first start
        qint64 best = -1;
        QString firstPage;
        for (int i = 0; i < kRounds; ++i) {
            const Round r = loginRound(dir.path());
            if (r.ms < 0) {
                out << "the main window did not show after the login" << Qt::endl;
                return 1;
            }
            firstPage = r.firstPage;
            if (best < 0 || r.ms < best)
                best = r.ms;
        }
        db::Session s{QString::fromLatin1(kDatabase)};
        qint64 floor = -1;
        for (int i = 0; i < kRounds; ++i) {
            const bench::PsqlRun p = bench::runPsql(s.settings(), QString::fromLatin1(kDatabase),
                                                    {QStringLiteral("-c"), firstPage});
            if (p.ok() && (floor < 0 || p.ms < floor))
                floor = p.ms;
        }
        out << "Enter on the password to the main window painted, " << kSubscribers << " subscribers\n";
        out << "  korvel: " << best << " ms (target < 200 ms)\n";
        out << "  psql starting and answering the main list's first page: " << floor << " ms; ratio "
            << bench::ratio(best, floor) << Qt::endl;
        return 0;
    } catch (const db::Error& e) {
        out << "bench_login: " << e.message() << Qt::endl;
        return 1;
    }
}
