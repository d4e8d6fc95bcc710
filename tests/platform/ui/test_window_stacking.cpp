// Windows opened from a window that stays on top come up above it, through the real modal loop and
// the scripted dialogs alike; opened from an ordinary window they keep their own stacking.
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/window_stacking.h"

#include <QDialog>
#include <QTimer>
#include <QWindow>
#include <QtTest>

class TestWindowStacking : public QObject {
    Q_OBJECT

    static bool onTop(const QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
    static void activate(QWidget* w) {
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

private slots:
    void openedAboveAnOnTopOpener_data() {
        QTest::addColumn<bool>("openerOnTop");
        QTest::addColumn<bool>("ownOnTop");
        QTest::addColumn<bool>("expected");
        QTest::newRow("from a window on top") << true << false << true;
        QTest::newRow("from an ordinary window") << false << false << false;
        QTest::newRow("on top of its own, from an ordinary window") << false << true << true;
    }
    void openedAboveAnOnTopOpener() {
        QFETCH(bool, openerOnTop);
        QFETCH(bool, ownOnTop);
        QFETCH(bool, expected);
        QDialog opener;
        opener.setWindowFlag(Qt::WindowStaysOnTopHint, openerOnTop);
        activate(&opener);
        QDialog opened;
        opened.setWindowFlag(Qt::WindowStaysOnTopHint, ownOnTop);

        // The real modal loop: the window is above its opener while it is open.
        bool shownOnTop = !expected;
        QTimer::singleShot(0, &opened, [&] {
            shownOnTop = onTop(&opened);
            opened.reject();
        });
        ui::QtDialogs real;
        QCOMPARE(real.showModal(&opened), int(QDialog::Rejected));
        QCOMPARE(shownOnTop, expected);

        // The scripted dialogs the window tests use do the same.
        ui::ScriptedDialogs scripted;
        activate(&opener);
        scripted.showModal(&opened);
        QCOMPARE(onTop(&opened), expected);
        opened.close();
    }

    // The same window opened once from a window on top and then from an ordinary one: the second
    // time it is an ordinary window again.
    void stackingFollowsEachOpener() {
        QDialog onTopOpener, plainOpener, opened;
        onTopOpener.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        ui::ScriptedDialogs scripted;
        activate(&onTopOpener);
        scripted.showModal(&opened);
        QVERIFY(onTop(&opened));
        opened.close();
        onTopOpener.close();
        activate(&plainOpener);
        scripted.showModal(&opened);
        QVERIFY(!onTop(&opened));
        opened.close();
    }

    // Another program's document coming up from a window that stays on top: the window lets it
    // above while it stays open (still open, its modal loop untouched), and is on top again at
    // its next opening.
    void yieldsToAnotherProgramWhileOpen() {
        QDialog onTop;
        onTop.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        activate(&onTop);
        QVERIFY(onTop.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        ui::yieldToOtherProgram(&onTop);
        QVERIFY(onTop.isVisible());
        QVERIFY(!onTop.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        onTop.hide();
        activate(&onTop);
        QVERIFY(onTop.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

        QDialog plain;
        activate(&plain);
        ui::yieldToOtherProgram(&plain);
        QVERIFY(!plain.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    }
};

QTEST_MAIN(TestWindowStacking)
#include "test_window_stacking.moc"
