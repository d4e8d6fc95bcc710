// A workstation on a test database with the scripted dialogs, a command registry and a plain main window.
#pragma once

#include "platform/db/dataset.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/scripted_dialogs.h"
#include "shell/base/shell_context.h"
#include "shell/core/workstation.h"
#include "tests/support/commit_cutter.h"
#include "tests/support/connection_gate.h"
#include "tests/support/controls.h"
#include "tests/support/dataset_values.h"
#include "tests/support/test_database.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>

namespace testsupport {

class WindowHarness {
public:
    WindowHarness() : WindowHarness(false) {}
    // With a relay, the workstation's connection goes through a CommitCutter (cutter), so that a
    // test can lose the answer to a COMMIT.
    explicit WindowHarness(bool throughRelay) {
        std::unique_ptr<db::Session> session;
        if (throughRelay) {
            cutter = std::make_unique<CommitCutter>(database.connect()->connectedSettings());
            session = std::make_unique<db::Session>(cutter->settings());
            session->open();
        } else {
            session = database.connect();
        }
        start(std::move(session));
    }
    // With a gate, the workstation's connection and every connection it opens later go through a
    // ConnectionGate (gate), so that a test can keep a window's own connection waiting.
    struct ThroughGate {};
    explicit WindowHarness(ThroughGate) {
        gate = std::make_unique<ConnectionGate>(database.connect()->connectedSettings());
        auto session = std::make_unique<db::Session>(gate->settings());
        session->open();
        start(std::move(session));
    }
    void start(std::unique_ptr<db::Session> session) {
        workstation = std::make_unique<shell::Workstation>(
            std::move(session), dir.filePath(QStringLiteral("dat.ini")), dir.path());
        mainWindow = std::make_unique<QWidget>();
        context = std::make_unique<shell::ShellContext>(
            shell::ShellContext{*workstation, dialogs, commands, mainWindow.get()});
    }
    ~WindowHarness() {
        mainWindow.reset(); // the windows go first: their lists refer to the session
        context.reset();
        workstation.reset();
    }

    db::Session& session() { return workstation->session(); }
    Fixture fixture() { return Fixture(session()); }
    QVariant scalar(const QString& sql, const db::Params& params = {}) {
        return session().exec(sql, params).scalar();
    }
    qint64 count(const QString& sql, const db::Params& params = {}) {
        return scalar(sql, params).toLongLong();
    }

    // Runs a main-window command and returns the window it showed.
    QDialog* run(shell::CommandId command) {
        const int shown = dialogs.modalWindows().size();
        if (!commands.run(command))
            return nullptr;
        return dialogs.modalWindows().size() > shown ? dialogs.modalWindows().last().data() : nullptr;
    }

    template <class T = QWidget> static T* child(QWidget* window, const QString& name) {
        return testsupport::child<T>(window, name);
    }
    static void type(QWidget* widget, const QString& text) { typeText(widget, text); }
    static void click(QWidget* window, const QString& name) {
        auto* b = child<QPushButton>(window, name);
        QVERIFY2(b, qPrintable(name));
        b->click();
    }
    // Waits in the event loop until the lists of the window's grids have taken their first
    // pages, which a paged list reads on a worker (as the operator waits to see the rows); false
    // when one did not come within 30 s.
    static bool listsRead(QWidget* window) {
        for (ui::DbGrid* grid : window->findChildren<ui::DbGrid*>())
            if (grid->dataSet() && !firstPageTaken(*grid->dataSet()))
                return false;
        return true;
    }
    // Runs a main-window command and returns the window it showed, once its lists have been read
    // (null when it showed none or they did not come).
    QDialog* runAndRead(shell::CommandId command) {
        QDialog* window = run(command);
        return window && listsRead(window) ? window : nullptr;
    }

    // Makes the row whose first shown column reads text current in the grid; false when none.
    static bool selectRow(ui::DbGrid* grid, const QString& text, int column = 0) {
        QAbstractItemModel* m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, column).data().toString() == text) {
                grid->setCurrentIndex(m->index(r, column));
                return true;
            }
        return false;
    }

    // The server goes away under the workstation: its connection is ended and the database lets
    // no new one in, so every later statement of the workstation fails as on a stopped server.
    // The returned session (made before) still sees the database; serverBack() lets the
    // workstation in again.
    std::unique_ptr<db::Session> stopServer() {
        auto other = database.connect();
        allowConnections(false);
        other->exec(QStringLiteral("select pg_terminate_backend(:pid, 10000)"),
                    {{QStringLiteral("pid"), session().backendPid()}});
        return other;
    }
    void serverBack() { allowConnections(true); }
    // From the server's own database: a database cannot shut itself.
    void allowConnections(bool allow) {
        db::ConnectionSettings s = database.settings();
        s.database = QStringLiteral("postgres");
        db::Session admin(s);
        admin.open();
        admin.exec(QStringLiteral("ALTER DATABASE \"%1\" WITH ALLOW_CONNECTIONS %2")
                       .arg(database.name(), allow ? QStringLiteral("true") : QStringLiteral("false")));
    }

    QStringList takeMessageTexts() {
        QStringList out;
        for (const auto& m : dialogs.takeMessages())
            out << m.text;
        return out;
    }

    TestDatabase database;
    QTemporaryDir dir;
    std::unique_ptr<CommitCutter> cutter;
    std::unique_ptr<ConnectionGate> gate;
    std::unique_ptr<shell::Workstation> workstation;
    shell::CommandRegistry commands;
    ui::ScriptedDialogs dialogs;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<shell::ShellContext> context;
};

} // namespace testsupport
