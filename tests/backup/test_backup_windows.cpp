// The backup command of the main window, the restore command, and the restore program's window,
// driven through their controls.
#include "backup/core/database_backup.h"
#include "backup/core/database_restore.h"
#include "backup/windows/install_backup_commands.h"
#include "backup/windows/job_progress_dialog.h"
#include "backup/windows/restore_window.h"
#include "tests/backup/backup_test_tools.h"
#include "tests/support/window_harness.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace backuptest;

namespace {

// Extends the shared window harness by installing the backup and restore commands into its context
// in the constructor, so that a test can run shell::CommandId::Backup and Restore through it.
struct Harness : testsupport::WindowHarness {
    Harness() { backup::installBackupCommands(*context); }
};

} // namespace

class TestBackupWindows : public QObject {
    Q_OBJECT
private slots:
    // The save dialog, the progress window with pg_dump's lines and the time, and the result;
    // Cancel and Escape stop pg_dump and leave no file behind.
    void backupFromTheMenu_data() {
        // A subfolder put before the file name; every row here leaves it empty, so the backup goes
        // straight into the temporary folder.
        QTest::addColumn<QString>("folder"); // under the temporary folder
        // An empty value lets pg_dump run to the end; "click" presses CancelButton, and "escape"
        // sends Escape to the progress window.
        QTest::addColumn<QString>("stop");   // "", "click" (Отмена), "escape"
        // The caption of the single message expected at the end; "said" is a piece that its text
        // must contain.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("said");
        // A finished run reports "Успех" with the file's size; both stopped rows expect "Внимание"
        // and "отменено".
        QTest::newRow("to the end") << ""
                                    << ""
                                    << "Успех"
                                    << "Размер файла: ";
        QTest::newRow("Отмена clicked") << ""
                                        << "click"
                                        << "Внимание"
                                        << "отменено";
        QTest::newRow("Escape") << ""
                                << "escape"
                                << "Внимание"
                                << "отменено";
    }
    // The harness answers the save dialog with a path, and the command returns its progress
    // window. The test may stop that window, then waits up to a minute for it to hide, and finally
    // checks the message, the elapsed time, the log and what is left on disk.
    void backupFromTheMenu() {
        QFETCH(QString, folder);
        QFETCH(QString, stop);
        QFETCH(QString, caption);
        QFETCH(QString, said);
        Harness h;
        // Fills the register so that the dump has rows of the harness database to write.
        fillRegister(h.session());
        QTemporaryDir dir;
        // The Cyrillic file name puts a non-ASCII path through the command; with an empty folder
        // the path is <temporary folder>/копия.backup.
        const QString file = dir.filePath(folder.isEmpty() ? QStringLiteral("копия.backup")
                                                           : folder + QStringLiteral("/копия.backup"));
        // The answer is queued before the command runs, because the command asks for the file
        // before it opens any window.
        h.dialogs.answerFile(file);

        // run returns the progress dialog that the command opened; a null result fails the check
        // on the next line.
        QDialog* w = h.run(shell::CommandId::Backup);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Создание резервной копии базы"));
        // Exactly one file request is made, of the Save kind and with the "backup|*.backup"
        // filter.
        QCOMPARE(h.dialogs.fileRequests().size(), 1);
        QCOMPARE(h.dialogs.fileRequests().first().kind, ui::ScriptedDialogs::FileKind::Save);
        QCOMPARE(h.dialogs.fileRequests().first().filter, QStringLiteral("backup|*.backup"));
        auto* cancel = w->findChild<QPushButton*>(QStringLiteral("CancelButton"));
        // The stop happens as soon as the progress window is open, before the wait below; with an
        // empty stop the wait lasts until pg_dump finishes by itself.
        if (stop == QLatin1String("click"))
            QTest::mouseClick(cancel, Qt::LeftButton);
        else if (stop == QLatin1String("escape"))
            QTest::keyClick(w, Qt::Key_Escape);
        // Returns as soon as the window hides; the 60000 ms cap covers a dump that runs to its
        // end.
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 60000);

        QCOMPARE(h.dialogs.messages().size(), 1);
        QCOMPARE(h.dialogs.takeLastMessage().caption, caption);
        QVERIFY2(h.dialogs.takeLastMessage().text.contains(said),
                 qPrintable(h.dialogs.takeLastMessage().text));
        // The elapsed label is expected to read under a minute, which fits the 60 s wait above.
        QVERIFY(w->findChild<QLabel*>(QStringLiteral("Elapsed"))
                    ->text()
                    .startsWith(QStringLiteral("Прошло времени: 0:00:")));
        const QString log = w->findChild<QPlainTextEdit*>(QStringLiteral("Log"))->toPlainText();
        // The file exists only after "Успех"; a cancelled run must leave no backup behind.
        QCOMPARE(QFileInfo::exists(file), caption == QStringLiteral("Успех"));
        // Whether the run finished or was stopped, no file with the added ".part" suffix may
        // remain.
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".part")));
        if (caption == QStringLiteral("Успех")) {
            // Lines prefixed "pg_dump: " show that the program's output reached the Log widget.
            QVERIFY2(log.contains(QStringLiteral("pg_dump: ")), qPrintable(log));
            // The success text must contain DatabaseBackup::sizeText of the file's real size on
            // disk.
            QVERIFY(h.dialogs.takeLastMessage().text.contains(
                backup::DatabaseBackup::sizeText(QFileInfo(file).size())));
        }
    }

    // No file chosen: nothing runs.
    // A file that cannot be a backup is refused before pg_dump starts: no progress window, one
    // "Ошибка" naming the file, and nothing made (no folder, no device replaced).
    void backupToWhatCannotHoldIt_data() {
        QTest::addColumn<QString>("target"); // under the temporary folder, or a device
        QTest::addColumn<QString>("said");
        // The parent folders do not exist, so the message is expected to speak of the "папка".
        QTest::newRow("no such folder") << "нет/такой/копия.backup"
                                        << "папка";
        QTest::newRow("a folder") << "папка.backup"
                                  << "это папка";
        // /dev/full exists but is not a regular file.
        QTest::newRow("a device") << "/dev/full"
                                  << "устройство";
    }
    void backupToWhatCannotHoldIt() {
        QFETCH(QString, target);
        QFETCH(QString, said);
        Harness h;
        QTemporaryDir dir;
        if (target == QStringLiteral("папка.backup"))
            QVERIFY(QDir().mkdir(dir.filePath(target)));
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QString file = target.startsWith(QLatin1Char('/')) ? target : dir.filePath(target);
        h.dialogs.answerFile(file);
        // The command still reports that it ran; the refusal shows up only as the single "Ошибка"
        // message.
        QVERIFY(h.commands.run(shell::CommandId::Backup));
        // No modal window means that no progress window opened, so pg_dump never started.
        QVERIFY(h.dialogs.modalWindows().isEmpty());
        QCOMPARE(h.dialogs.messages().size(), 1);
        QCOMPARE(h.dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QVERIFY2(h.dialogs.takeLastMessage().text.contains(file) &&
                     h.dialogs.takeLastMessage().text.contains(said),
                 qPrintable(h.dialogs.takeLastMessage().text));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        // /dev/full is still there and still not a regular file, so the backup did not replace it
        // with a file.
        QVERIFY(QFileInfo(QStringLiteral("/dev/full")).exists() &&
                !QFileInfo(QStringLiteral("/dev/full")).isFile());
    }

    void backupCancelledInTheSaveDialog() {
        Harness h;
        h.dialogs.answerFile(QString()); // "Отмена" in the save dialog
        QVERIFY(h.commands.run(shell::CommandId::Backup));
        // The save dialog was asked for once, and after that nothing followed: no window and no
        // message.
        QCOMPARE(h.dialogs.fileRequests().size(), 1);
        QVERIFY(h.dialogs.modalWindows().isEmpty());
        QVERIFY(h.dialogs.messages().isEmpty());
    }

    // The real modal loop: the progress window runs in exec() until Escape (from a timer) stops it.
    void backupThroughExec() {
        Harness h;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("my.backup"));
        h.dialogs.answerFile(file);
        int result = -2;
        h.dialogs.onNextModal([&](QDialog* d) {
            // A zero-delay timer fires only once the event loop started by exec() below is
            // running, so Escape reaches the dialog inside its modal loop; with d as the context
            // object, the call is dropped if d is gone.
            QTimer::singleShot(0, d, [d] { QTest::keyClick(d, Qt::Key_Escape); });
            result = d->exec();
            return result;
        });
        QVERIFY(h.commands.run(shell::CommandId::Backup));
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(h.dialogs.takeLastMessage().caption, QStringLiteral("Внимание"));
        // QDir::Files finds no file at all, so neither the backup nor any leftover remains.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // The restore program is started for the workstation's database and the workstation closes;
    // when it cannot be started the workstation says which program and stays.
    void restoreCommand_data() {
        QTest::addColumn<bool>("programThere");
        // When true, the program is looked for in a separate bin folder while the workstation's
        // files stay in h.dir.
        QTest::addColumn<bool>("installed"); // the programs' folder is not the workstation's files'
        QTest::newRow("program beside the workstation") << true << false;
        QTest::newRow("no program") << false << false;
        QTest::newRow("installed: program in bin, files in the user's folder") << true << true;
    }
    void restoreCommand() {
        QFETCH(bool, programThere);
        QFETCH(bool, installed);
        Harness h;
        QTemporaryDir bin;
        if (installed)
            h.workstation->setProgramsDir(bin.path());
        const QString program =
            (installed ? bin.path() : h.dir.path()) + QLatin1Char('/') + backup::kRestoreProgram;
        const QString marker = h.dir.filePath(QStringLiteral("started"));
        if (programThere)
            writeFile(program, "#!/bin/sh\necho \"$@\" > '" + marker.toUtf8() + "'\n", true);
        // The main window is shown so that its visibility afterwards tells whether the workstation
        // closed.
        h.mainWindow->show();
        QVERIFY(h.commands.run(shell::CommandId::Restore));
        if (programThere) {
            // Retries because the script runs in its own process; size > 0 waits until echo has
            // actually written.
            QTRY_VERIFY(QFileInfo::exists(marker) && QFileInfo(marker).size() > 0);
            QCOMPARE(fileBytes(marker).trimmed(),
                     QStringLiteral("--database %1").arg(h.database.name()).toUtf8());
            QVERIFY(!h.mainWindow->isVisible());
            QVERIFY(h.dialogs.messages().isEmpty());
        } else {
            // When the start fails, the window stays visible and one "Ошибка" message names the
            // program path that was tried.
            QVERIFY(h.mainWindow->isVisible());
            QCOMPARE(h.dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
            QVERIFY2(h.dialogs.takeLastMessage().text.contains(program),
                     qPrintable(h.dialogs.takeLastMessage().text));
        }
    }

    // korvel-restore's window: a file chosen, Enter, the question, the progress and "Успех"; the
    // database comes back from the backup.
    void restoreWindowRestores() {
        // Here the backup is made directly with DatabaseBackup through runToEnd, with no window
        // involved, and must succeed before the window is tried.
        testsupport::TestDatabase source;
        auto src = source.connect();
        fillRegister(*src);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("my.backup"));
        QCOMPARE(backuptest::runToEnd(backup::DatabaseBackup(source.settings(), file)).outcome,
                 backup::Outcome::Succeeded);
        const QString target = source.name() + QStringLiteral("_w");
        DatabasesToDrop cleanup({target});

        ui::ScriptedDialogs dialogs;
        // The window is built directly with settings for the target and scripted dialogs, without
        // the harness.
        backup::RestoreWindow window(settingsFor(target), dialogs);
        window.show();
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("DatabaseLabel"))->text().contains(target));
        // Queued before the click, because ChooseButton opens the file dialog.
        dialogs.answerFile(file);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("ChooseButton")), Qt::LeftButton);
        auto* edit = window.findChild<QLineEdit*>(QStringLiteral("FileEdit"));
        QCOMPARE(edit->text(), file);
        QCOMPARE(dialogs.fileRequests().first().filter, QStringLiteral("backup|*.backup"));
        // The confirming answer is queued for the question that Return brings up.
        dialogs.answerQuestion(true);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(dialogs.takeMessages().size(), 1);
        QVERIFY(dialogs.takeMessages().first().question);
        // The question names the copy kept of the replaced database, "<target>_before_…".
        QVERIFY(dialogs.takeMessages().first().text.contains(target + QStringLiteral("_before_")));
        QCOMPARE(dialogs.modalWindows().size(), 1);
        QDialog* progress = dialogs.modalWindows().first();
        // The progress window is the single modal one; the test waits up to a minute for the
        // restore to end.
        QTRY_VERIFY_WITH_TIMEOUT(!progress->isVisible(), 60000);
        QCOMPARE(dialogs.takeLastMessage().caption, QStringLiteral("Успех"));
        QVERIFY(progress->findChild<QPlainTextEdit*>(QStringLiteral("Log"))
                    ->toPlainText()
                    .contains(QStringLiteral("pg_restore: ")));
        // The restored database must hold the same register rows as the source.
        QCOMPARE(registerRows(*connectTo(target)), registerRows(*src));
        // The restore window stays open after a successful restore.
        QVERIFY(window.isVisible());
    }

    // Nothing typed, or the question answered "Отмена": nothing is restored.
    void restoreWindowRefuses_data() {
        QTest::addColumn<bool>("typeFile");
        QTest::addColumn<QString>("said");
        QTest::newRow("no file") << false << "Выберите файл резервной копии";
        // With a file typed in, the question is asked first; answering false ends there.
        QTest::newRow("question cancelled") << true << "Восстановить базу";
    }
    void restoreWindowRefuses() {
        QFETCH(bool, typeFile);
        QFETCH(QString, said);
        ui::ScriptedDialogs dialogs;
        // This database is never created; both rows are expected to stop before any restore is
        // attempted.
        backup::RestoreWindow window(settingsFor(QStringLiteral("korvel_never_made")), dialogs);
        window.show();
        auto* edit = window.findChild<QLineEdit*>(QStringLiteral("FileEdit"));
        if (typeFile) {
            // The path need not exist, because the refusal is expected at the question, before the
            // file is used.
            QTest::keyClicks(edit, QStringLiteral("/tmp/x.backup"));
            dialogs.answerQuestion(false);
        }
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("RestoreButton")), Qt::LeftButton);
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(dialogs.takeLastMessage().text.startsWith(said));
        QVERIFY(dialogs.modalWindows().isEmpty());
        // lastRestore stays false, so no restore was recorded.
        QVERIFY(!window.lastRestore());
    }

    // The real modal loop of the restore program's window, closed with Escape from a timer.
    void restoreWindowThroughExec() {
        ui::ScriptedDialogs dialogs;
        backup::RestoreWindow window(settingsFor(QStringLiteral("korvel_never_made")), dialogs);
        // The same zero-delay Escape as in backupThroughExec, here aimed at the restore window's
        // own exec() loop.
        QTimer::singleShot(0, &window, [&window] { QTest::keyClick(&window, Qt::Key_Escape); });
        QCOMPARE(window.exec(), int(QDialog::Rejected));
        // Closing with Escape when nothing was chosen produces no message.
        QVERIFY(dialogs.messages().isEmpty());
    }
};

// QTEST_MAIN creates a full QApplication, which the widgets under test need.
QTEST_MAIN(TestBackupWindows)
#include "test_backup_windows.moc"
