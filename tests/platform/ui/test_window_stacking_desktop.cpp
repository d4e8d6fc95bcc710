// Windows stacking on a real desktop: an X server and a window manager of the test's own (Xvfb and
// openbox), the order read from the window manager's _NET_CLIENT_LIST_STACKING on the root window.
// Another program's window is this executable started again as a separate X client.
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/window_stacking.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kOtherProgram = "--other-program";
const char* const kWithoutKeyboard = "--without-keyboard";
const int kDeadlineMs = 10000;

// A process of the test's own that ends with the test, however the test ends.
pid_t spawn(const QList<QByteArray>& args) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Quiet: the server's and the window manager's chatter is not the test's output.
    if (FILE* null = std::fopen("/dev/null", "w")) {
        dup2(fileno(null), STDOUT_FILENO);
        dup2(fileno(null), STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

void stop(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Xvfb picks a free display number itself and writes it to the descriptor given.
pid_t startDisplay(QByteArray* display) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = spawn({"Xvfb", "-displayfd", QByteArray::number(fds[1]), "-nolisten", "tcp", "-screen",
                             "0", "1280x1024x24"});
    close(fds[1]);
    QByteArray number;
    pollfd p{fds[0], POLLIN, 0};
    char buf[16];
    while (!number.endsWith('\n') && poll(&p, 1, kDeadlineMs) > 0) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, n);
    }
    close(fds[0]);
    if (!number.endsWith('\n')) {
        stop(pid);
        return -1;
    }
    *display = ':' + number.trimmed();
    return pid;
}

QByteArray xprop(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xprop"), args);
    if (!p.waitForFinished(kDeadlineMs) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// The client windows from bottom to top, as the window manager stacks them.
QList<WId> stacking() {
    const QByteArray out = xprop(
        {QStringLiteral("-root"), QStringLiteral("-notype"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<WId> ids;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
    const qsizetype hash = out.indexOf('#');
    if (hash < 0)
        return ids;
    for (const auto& m : id.globalMatch(QString::fromLatin1(out.mid(hash))))
        ids.append(m.captured().toULongLong(nullptr, 16));
    return ids;
}

// Whether the window manager stacks `upper` above `lower`, both being managed.
bool stackedAbove(WId upper, WId lower) {
    const QList<WId> order = stacking();
    const qsizetype u = order.indexOf(upper), l = order.indexOf(lower);
    return u >= 0 && l >= 0 && u > l;
}

// Polls `condition` until it holds or the deadline passes, the program's event loop running
// between polls as it does between an operator's actions.
bool waitFor(const std::function<bool()>& condition, int deadlineMs = kDeadlineMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > deadlineMs)
            return false;
        QEventLoop idle;
        QTimer::singleShot(20, &idle, &QEventLoop::quit);
        idle.exec();
    }
    return true;
}

bool managed(WId window) {
    return stacking().contains(window);
}

// The window the window manager gave the keyboard.
WId activeWindow() {
    const QByteArray out = xprop({QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    const qsizetype hash = out.indexOf('#');
    return hash < 0 ? 0 : out.mid(hash + 1).trimmed().toULongLong(nullptr, 16);
}

bool windowManagerRunning() {
    return xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}).contains("window id");
}

// Another program's window: a plain top-level window of a separate X client, its id on the first
// line of its output once it is shown.
int runOtherProgram(int argc, char** argv) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    QApplication app(argc, argv);
    QWidget window;
    // Shown without the keyboard, as the window manager shows a window that would steal it.
    window.setAttribute(Qt::WA_ShowWithoutActivating, argc > 2 && qstrcmp(argv[2], kWithoutKeyboard) == 0);
    window.setWindowTitle(QStringLiteral("Документ"));
    window.resize(400, 300);
    window.show();
    std::printf("%llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    return app.exec();
}

} // namespace

class TestWindowStackingDesktop : public QObject {
    Q_OBJECT

    std::vector<std::unique_ptr<QProcess>> m_programs;

    // Shows the window and gives it the keyboard as the operator's click does: a window shown
    // before any input reached the program is not given it by the window manager on its own.
    static void showActive(QWidget* w) {
        w->show();
        QVERIFY(waitFor([&] { return managed(w->winId()); }));
        QProcess click;
        click.start(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(w->winId()),
                     QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("click"),
                     QStringLiteral("1")});
        QVERIFY(click.waitForFinished(kDeadlineMs));
        QCOMPARE(click.exitCode(), 0);
        QVERIFY(waitFor([&] { return w->isActiveWindow(); }));
    }
    static void showOnTop(QWidget* w) {
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        w->resize(500, 400);
        showActive(w);
    }

    // Starts another program whose window comes up; its id, once the window manager manages it.
    WId startOtherProgram(bool takesKeyboard = true) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QString::fromLatin1(kOtherProgram)};
        if (!takesKeyboard)
            args << QString::fromLatin1(kWithoutKeyboard);
        p->start(QCoreApplication::applicationFilePath(), args);
        if (!p->waitForReadyRead(kDeadlineMs))
            return 0;
        const WId id = p->readLine().trimmed().toULongLong();
        m_programs.push_back(std::move(p));
        if (!waitFor([&] { return managed(id); }))
            return 0;
        return id;
    }

private slots:
    // The first window the program shows is at times left unmapped here (neither the window manager
    // nor the server sees it for a minute); shown again it comes up. A window of the test's own takes
    // that first showing, so that the cases below start from windows that do come up.
    void initTestCase() {
        QWidget first;
        for (int attempt = 0; attempt < 10 && !managed(first.winId()); ++attempt) {
            first.hide();
            first.show();
            waitFor([&] { return managed(first.winId()); }, 1000);
        }
        QVERIFY(managed(first.winId()));
    }

    void cleanup() {
        for (auto& p : m_programs) {
            p->kill();
            p->waitForFinished(kDeadlineMs);
        }
        m_programs.clear();
    }

    // A window without a parent opened from a window on top: through stackAboveOpener it comes up
    // above its opener; shown as it is, the opener covers it.
    void dialogFromAWindowOnTop_data() {
        QTest::addColumn<bool>("stackAboveOpener");
        QTest::newRow("stacked above its opener") << true;
        QTest::newRow("shown as it is") << false;
    }
    void dialogFromAWindowOnTop() {
        QFETCH(bool, stackAboveOpener);
        QDialog opener;
        showOnTop(&opener);
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Сообщение"));
        dialog.resize(300, 200);

        // Read while the real modal loop runs.
        bool above = false, below = false;
        QTimer::singleShot(0, &dialog, [&] {
            if (waitFor([&] { return managed(dialog.winId()); })) {
                above = waitFor([&] { return stackedAbove(dialog.winId(), opener.winId()); }, 2000);
                below = stackedAbove(opener.winId(), dialog.winId());
            }
            dialog.reject();
        });
        if (stackAboveOpener) {
            ui::QtDialogs real;
            QCOMPARE(real.showModal(&dialog), int(QDialog::Rejected));
        } else {
            QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        }
        QCOMPARE(above, stackAboveOpener);
        QCOMPARE(below, !stackAboveOpener);
    }

    // Another program's document coming up from a window on top, the window having made way before
    // or after the document came up, or not at all: the document is above it only when it made way,
    // whether the window manager gave the document the keyboard or not. A window opened from the
    // main window stays above the main window.
    void otherProgramOverAWindowOnTop_data() {
        QTest::addColumn<bool>("yieldFirst");
        QTest::addColumn<bool>("yieldAfter");
        QTest::addColumn<bool>("documentTakesKeyboard");
        QTest::addColumn<bool>("fromMainWindow");
        QTest::newRow("made way, then the document came up") << true << false << true << false;
        QTest::newRow("the document came up, then made way") << false << true << true << false;
        QTest::newRow("the same, the document without the keyboard") << false << true << false << false;
        QTest::newRow("the same from the main window") << false << true << false << true;
        QTest::newRow("never made way") << false << false << true << false;
        QTest::newRow("never made way, the document without the keyboard")
            << false << false << false << false;
    }
    void otherProgramOverAWindowOnTop() {
        QFETCH(bool, yieldFirst);
        QFETCH(bool, yieldAfter);
        QFETCH(bool, documentTakesKeyboard);
        QFETCH(bool, fromMainWindow);
        QWidget mainWindow;
        if (fromMainWindow) {
            mainWindow.resize(800, 600);
            showActive(&mainWindow);
        }
        QDialog onTop(fromMainWindow ? &mainWindow : nullptr);
        showOnTop(&onTop);
        if (yieldFirst)
            ui::yieldToOtherProgram(&onTop);
        const WId document = startOtherProgram(documentTakesKeyboard);
        QVERIFY(document);
        if (!documentTakesKeyboard)
            QVERIFY(activeWindow() != document);
        if (yieldAfter)
            ui::yieldToOtherProgram(&onTop);
        if (yieldFirst || yieldAfter)
            QVERIFY(waitFor([&] { return stackedAbove(document, onTop.winId()); }));
        else
            QVERIFY(waitFor([&] { return stackedAbove(onTop.winId(), document); }));
        if (fromMainWindow)
            QVERIFY(stackedAbove(onTop.winId(), mainWindow.winId()));
        QVERIFY(onTop.isVisible());
    }

    // Closed and opened again, a window that made way stays on top again: above the document still
    // open, and above a document that comes up next.
    void onTopAgainAfterReopening() {
        QDialog onTop;
        showOnTop(&onTop);
        ui::yieldToOtherProgram(&onTop);
        const WId first = startOtherProgram();
        QVERIFY(first);
        QVERIFY(waitFor([&] { return stackedAbove(first, onTop.winId()); }));
        onTop.close();
        QVERIFY(waitFor([&] { return !managed(onTop.winId()); }));

        showActive(&onTop);
        QVERIFY(waitFor([&] { return stackedAbove(onTop.winId(), first); }));
        const WId next = startOtherProgram();
        QVERIFY(next);
        QVERIFY(waitFor([&] { return stackedAbove(onTop.winId(), next); }));
    }
};

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], kOtherProgram) == 0)
        return runOtherProgram(argc, argv);

    QByteArray display;
    const pid_t server = startDisplay(&display);
    if (server < 0) {
        std::fprintf(stderr, "Xvfb did not start (scripts/setup.sh installs it)\n");
        return 1;
    }
    setenv("DISPLAY", display.constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const pid_t windowManager = spawn({"openbox", "--sm-disable"});
    // The program connects once the window manager manages windows.
    QElapsedTimer started;
    started.start();
    while (!windowManagerRunning() && started.elapsed() < kDeadlineMs)
        QThread::msleep(20);
    int rc = 1;
    if (!windowManagerRunning())
        std::fprintf(stderr, "openbox did not start (scripts/setup.sh installs it)\n");
    else {
        QApplication app(argc, argv);
        TestWindowStackingDesktop test;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&test, argc, argv);
    }
    stop(windowManager);
    stop(server);
    return rc;
}

#include "test_window_stacking_desktop.moc"
