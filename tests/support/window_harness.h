// A workstation on a test database with the scripted dialogs, a command registry and a plain main window.
#pragma once

#include "platform/db/dataset.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/scripted_dialogs.h"
#include "shell/base/shell_context.h"
#include "shell/core/workstation.h"
#include "tests/support/controls.h"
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
    WindowHarness() {
        workstation = std::make_unique<shell::Workstation>(
            database.connect(), dir.filePath(QStringLiteral("dat.ini")), dir.path());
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

    QStringList messageTexts() const {
        QStringList out;
        for (const auto& m : dialogs.messages())
            out << m.text;
        return out;
    }

    TestDatabase database;
    QTemporaryDir dir;
    std::unique_ptr<shell::Workstation> workstation;
    shell::CommandRegistry commands;
    ui::ScriptedDialogs dialogs;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<shell::ShellContext> context;
};

} // namespace testsupport
