// Tests of the window colour, the base window's kept size and the dialogs seam.
#include "platform/settings/workstation_settings.h"
#include "platform/ui/base_window.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_translations.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/window_color.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using ui::WindowColor;

namespace {

// A window of a line edit, a check box and three buttons counting their clicks: "OK" (the named
// default, unless the case names none), "Выбрать" (first in the tab order, the button Qt would
// otherwise make the default) and "Позже" (added inside a group box after the window is shown).
struct KeyWindow {
    // The temporary folder holds this window's own settings file; it is declared first because
    // members are destroyed in reverse order, so the window goes first, then the dialogs and
    // settings, and the folder last.
    QTemporaryDir dir;
    settings::WorkstationSettings ws{dir.filePath(QStringLiteral("dat.ini"))};
    ui::ScriptedDialogs dialogs;
    ui::BaseWindow window{ws, dialogs};
    // Each widget is parented to the window, which deletes them; the creation order here also sets
    // the tab order, with "Выбрать" first.
    QPushButton* choose = new QPushButton(QStringLiteral("Выбрать"), &window);
    QLineEdit* edit = new QLineEdit(&window);
    QCheckBox* check = new QCheckBox(QStringLiteral("Флаг"), &window);
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), &window);
    QGroupBox* group = new QGroupBox(&window);
    // Stays null until the constructor adds "Позже" after the window is shown.
    QPushButton* later = nullptr;
    // Clicks are counted by button text, so a test reads them as clicks["OK"] and so on.
    QMap<QString, int> clicks;
    int rejected = 0;
    bool exposed = false;

    // The order matters: the layout and counters are set up, the default is named, the window is
    // shown, and only then is "Позже" added, so the test covers a button that appears after
    // showing.
    explicit KeyWindow(bool namedDefault) {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w :
             {static_cast<QWidget*>(choose), static_cast<QWidget*>(edit), static_cast<QWidget*>(check),
              static_cast<QWidget*>(ok), static_cast<QWidget*>(group)})
            layout->addWidget(w);
        // The group gets its own layout now so the late button can be added through
        // group->layout() after the window is shown.
        new QVBoxLayout(group);
        count(choose);
        count(ok);
        // With false no default is named, leaving Qt free to choose one, which the test then
        // checks it does not do.
        if (namedDefault)
            window.setDefaultButton(ok);
        QObject::connect(&window, &QDialog::rejected, [this] { ++rejected; });
        window.show();
        later = new QPushButton(QStringLiteral("Позже"), group);
        group->layout()->addWidget(later);
        later->show();
        count(later);
        // The result is kept rather than checked here; the test checks it with QVERIFY before
        // pressing any key.
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    void count(QPushButton* b) {
        QObject::connect(b, &QPushButton::clicked, [this, b] { ++clicks[b->text()]; });
    }
    // Maps a data-row name to its widget; any other name, "later" included, gives the late button.
    QWidget* widget(const QString& name) {
        if (name == QLatin1String("edit"))
            return edit;
        if (name == QLatin1String("check"))
            return check;
        if (name == QLatin1String("choose"))
            return choose;
        if (name == QLatin1String("ok"))
            return ok;
        return later;
    }
};

} // namespace

// Tests of the shared window shell: colour numbers, panels painted with the workstation colour,
// kept window size, placement, the scripted and real dialogs, key handling, translations and how
// message text is shown.
class TestShell : public QObject {
    Q_OBJECT
private slots:
    // Plain numbers keep red in the low byte: 255 is red and 0xFF0000 blue, so 0x00336699 gives
    // red 0x99, green 0x66, blue 0x33. A 0x02 high byte still gives the plain colour, numbers with
    // the top bit set map to palette roles, and the last two give an invalid colour.
    void colorFromNumber_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QColor>("color");
        // The expected system colours come from the running application's palette, so these rows
        // do not depend on the desktop theme.
        const QPalette p = QApplication::palette();
        QTest::newRow("255 is red") << 255 << QColor(255, 0, 0);
        QTest::newRow("0xFF0000 is blue") << 0xFF0000 << QColor(0, 0, 255);
        QTest::newRow("65280 is green") << 65280 << QColor(0, 255, 0);
        QTest::newRow("mixed") << 0x00336699 << QColor(0x99, 0x66, 0x33);
        QTest::newRow("black") << 0 << QColor(0, 0, 0);
        QTest::newRow("palette-relative RGB") << 0x020000FF << QColor(255, 0, 0);
        QTest::newRow("clBtnFace") << int(0x8000000Fu) << p.color(QPalette::Button);
        QTest::newRow("clWindow") << int(0x80000005u) << p.color(QPalette::Base);
        QTest::newRow("clHighlight") << int(0x8000000Du) << p.color(QPalette::Highlight);
        QTest::newRow("clWindowText") << int(0x80000008u) << p.color(QPalette::WindowText);
        QTest::newRow("clDefault leaves the design") << 0x20000000 << QColor();
        QTest::newRow("clNone leaves the design") << 0x1FFFFFFF << QColor();
    }
    void colorFromNumber() {
        QFETCH(int, number);
        QFETCH(QColor, color);
        QCOMPARE(WindowColor::fromNumber(number), color);
        // The conversion back is checked only for plain 24-bit numbers; palette-relative, system
        // and invalid rows would not give back the same number.
        if (color.isValid() && number >= 0 && number <= 0xFFFFFF)
            QCOMPARE(WindowColor::toNumber(color), number);
    }

    void baseWindowColorAndPanels() {
        QTemporaryDir dir;
        settings::WorkstationSettings ws(dir.filePath(QStringLiteral("dat.ini")));
        ui::ScriptedDialogs dialogs;
        ui::BaseWindow window(ws, dialogs);
        auto* panel = new QFrame(&window);
        auto* other = new QFrame(&window);
        // Only the registered panel follows the workstation colour; "other" is left out and later
        // painted only by applyToAll.
        window.addColorPanel(panel);
        // A fresh workstation paints its windows red.
        window.applyWorkstationColor();
        QCOMPARE(window.palette().color(QPalette::Window), QColor(255, 0, 0));
        QCOMPARE(panel->palette().color(QPalette::Window), QColor(255, 0, 0));
        QVERIFY(panel->autoFillBackground());
        // The colour is stored as decimal text: 65280 is 0x00FF00, which is green.
        ws.setColorText(QStringLiteral("65280"));
        window.applyWorkstationColor();
        QCOMPARE(window.palette().color(QPalette::Window), QColor(0, 255, 0));
        QCOMPARE(panel->palette().color(QPalette::Window), QColor(0, 255, 0));
        // Text that is not a number gives the default colour.
        ws.setColorText(QStringLiteral("зеленый"));
        window.applyWorkstationColor();
        QCOMPARE(window.palette().color(QPalette::Window), QColor(255, 0, 0));
        // "Применить": many widgets at once.
        WindowColor::applyToAll({&window, other}, WindowColor::fromNumber(0xFF0000));
        QCOMPARE(other->palette().color(QPalette::Window), QColor(0, 0, 255));
        // applyToAll paints but does not register, so the targets stay the window and its one
        // panel.
        QCOMPARE(window.colorTargets().size(), 2);
    }

    // keepSize(14) stores the size under section Form14 with the keys spelled as checked below;
    // with nothing stored, the window opens at 741 by 386.
    void baseWindowKeepsSize() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dat.ini"));
        settings::WorkstationSettings ws(path);
        ui::ScriptedDialogs dialogs;
        {
            ui::BaseWindow window(ws, dialogs);
            window.keepSize(14);
            window.show();
            QCOMPARE(window.size(), QSize(741, 386));
            window.resize(800, 450);
            window.hide();
        }
        // The file is read directly rather than through WorkstationSettings, so the test pins down
        // the section and key names.
        settings::IniFile ini(path);
        QCOMPARE(ini.readString(QStringLiteral("Form14"), QStringLiteral("Form14height")),
                 QStringLiteral("450"));
        QCOMPARE(ini.readString(QStringLiteral("Form14"), QStringLiteral("Form14widtht")),
                 QStringLiteral("800"));
        // A new window with the same number opens at the stored 800 by 450.
        ui::BaseWindow again(ws, dialogs);
        again.keepSize(14);
        again.show();
        QCOMPARE(again.size(), QSize(800, 450));
        again.close();
        // A window that does not keep its size writes nothing.
        ui::BaseWindow plain(ws, dialogs);
        plain.show();
        plain.hide();
        QVERIFY(!ini.sectionExists(QStringLiteral("Form0")));
    }

    // A small window widened for its long title stays whole on the screen wherever it was put:
    // widened about its centre, but not past the screen's edges.
    void widenedForTitleStaysOnScreen_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("left edge") << "left";
        QTest::newRow("right edge") << "right";
        QTest::newRow("middle") << "middle";
    }
    // The long title makes a 200-pixel window too narrow, so showing it must widen it while
    // keeping it inside the available area.
    void widenedForTitleStaysOnScreen() {
        QFETCH(QString, where);
        QTemporaryDir dir;
        settings::WorkstationSettings ws(dir.filePath(QStringLiteral("dat.ini")));
        ui::ScriptedDialogs dialogs;
        ui::BaseWindow window(ws, dialogs);
        window.setWindowTitle(QStringLiteral("Ввод оплаты со сканера штрих-кода"));
        window.resize(200, 150);
        const QRect area = window.screen()->availableGeometry();
        // QRect::right() is the last pixel, so right() + 1 - 200 puts the window flush with the
        // right edge; "middle" centres it on the area's centre.
        const int x = where == "left"    ? area.left()
                      : where == "right" ? area.right() + 1 - 200
                                         : area.center().x() - 100;
        window.move(x, area.top() + 50);
        window.show();
        QVERIFY(window.width() > 200);
        QVERIFY2(window.x() >= area.left() && window.x() + window.width() <= area.right() + 1,
                 qPrintable(QStringLiteral("%1..%2 on %3..%4")
                                .arg(window.x())
                                .arg(window.x() + window.width())
                                .arg(area.left())
                                .arg(area.right() + 1)));
        if (where == "middle") // a placed window stays centred where it was
            QVERIFY(qAbs(window.x() + window.width() / 2 - (x + 100)) <= 1);
    }

    // answerQuestion queues one answer for the next question; a question with none queued returns
    // false and is listed among the unexpected dialogs.
    void scriptedDialogsRecordAndAnswer() {
        ui::ScriptedDialogs d;
        d.message(QStringLiteral("Ошибка"), QStringLiteral(" Пароль неверен\n"));
        d.answerQuestion(true);
        QVERIFY(d.question(QStringLiteral("Внимание"), QStringLiteral("Удалить?")));
        QVERIFY(!d.question(QStringLiteral("Внимание"), QStringLiteral("Ещё?"))); // nothing queued: Cancel
        // takeMessages returns questions as well as messages, in the order shown: one message and
        // two questions make three.
        const QVector<ui::ScriptedDialogs::Message> shown = d.takeMessages();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].caption, QStringLiteral("Ошибка"));
        QCOMPARE(shown[0].text, QStringLiteral(" Пароль неверен\n"));
        QVERIFY(!shown[0].question);
        QVERIFY(shown[1].question);
        QCOMPARE(d.takeUnexpected().size(), 1);

        // A queued file answer is returned by the next file request; openFile with nothing queued
        // returns an empty string, and both requests are recorded with their kind.
        d.answerFile(QStringLiteral("/tmp/a.jpg"));
        QCOMPARE(d.choosePicture(QStringLiteral("Логотип"), QStringLiteral("JPEG Image File (*.jpg)|*.jpg")),
                 QStringLiteral("/tmp/a.jpg"));
        QCOMPARE(d.openFile(QStringLiteral("Файл"), QString()), QString());
        QCOMPARE(d.fileRequests().size(), 2);
        QCOMPARE(d.fileRequests()[0].kind, ui::ScriptedDialogs::FileKind::Picture);
        d.answerColor(QColor(0, 255, 0));
        QCOMPARE(d.chooseColor(), QColor(0, 255, 0));
        // The queued colour was used once, so a second request returns an invalid colour.
        QVERIFY(!d.chooseColor().isValid());
        QCOMPARE(d.takeUnexpected().size(), 3);
    }

    // What a window showed and the test did not take is listed, and fails the test when the
    // dialogs go; taking a message (the first, one by its text, the last one, all of them) or the
    // unanswered dialogs clears it. Looking at them (messages(), lastMessage(), unexpected())
    // takes nothing.
    void scriptedDialogsListWhatWasNotRead() {
        ui::ScriptedDialogs d;
        d.message(QStringLiteral("Ошибка"), QStringLiteral("первая"));
        d.message(QStringLiteral("Успех"), QStringLiteral("вторая"));
        d.answerQuestion(true);
        d.question(QStringLiteral("Внимание"), QStringLiteral("Удалить?")); // answered: not listed
        d.message(QStringLiteral("Ошибка"), QStringLiteral("третья"));
        d.openFile(QStringLiteral("Файл"), QString());
        // Each unread entry reads as its kind, caption and text, in the order shown; the answered
        // question is absent.
        QCOMPARE(
            d.unasserted(),
            (QStringList{QStringLiteral("message: Ошибка: первая"), QStringLiteral("message: Успех: вторая"),
                         QStringLiteral("message: Ошибка: третья"), QStringLiteral("file dialog: Файл")}));
        // Kept to prove that the looking calls below leave the list unchanged.
        const QStringList all = d.unasserted();
        QCOMPARE(d.messages().size(), 4);
        QCOMPARE(d.lastMessage().text, QStringLiteral("третья"));
        QCOMPARE(d.unexpected(), QStringList{QStringLiteral("file dialog: Файл")});
        QCOMPARE(d.unasserted(), all); // looked at, not taken
        QCOMPARE(d.takeLastMessage().text, QStringLiteral("третья"));
        QVERIFY(d.expectMessage(QStringLiteral("вторая")));
        QVERIFY(!d.expectMessage(QStringLiteral("вторая"))); // taken once
        QCOMPARE(d.unasserted(), (QStringList{QStringLiteral("message: Ошибка: первая"),
                                              QStringLiteral("file dialog: Файл")}));
        QCOMPARE(d.takeMessage().text, QStringLiteral("первая"));
        QCOMPARE(d.takeMessage().text, QString()); // none left
        QCOMPARE(d.takeUnexpected().size(), 1);
        QVERIFY(d.unasserted().isEmpty());
        d.message(QStringLiteral("Ошибка"), QStringLiteral("четвёртая"));
        // takeMessages returns every recorded message and question, including ones already taken,
        // and clears what was unread.
        QCOMPARE(d.takeMessages().size(), 5); // the question among them
        QVERIFY(d.unasserted().isEmpty());

        // The check itself: an unread message fails the running test as the dialogs go.
        d.message(QStringLiteral("Ошибка"), QStringLiteral("никем не прочитана"));
        // With Continue the failure raised by verifyAllSeen is counted as expected, and the test
        // goes on to the next check.
        QEXPECT_FAIL("", "the unread message fails the test", Continue);
        d.verifyAllSeen();
        QVERIFY(d.unasserted().isEmpty()); // and is not reported twice
    }

    // Without a handler the scripted showModal only shows the dialog and returns kStillOpen, so
    // the test never blocks.
    void scriptedModalDoesNotBlock() {
        ui::ScriptedDialogs d;
        QDialog first, second;
        QCOMPARE(d.showModal(&first), ui::ScriptedDialogs::kStillOpen);
        QVERIFY(first.isVisible());
        d.onNextModal([](QDialog* w) {
            w->accept();
            return 0;
        });
        // The handler accepts the dialog and returns 0, yet the result is Accepted, so the
        // returned value follows the dialog's own result.
        QCOMPARE(d.showModal(&second), int(QDialog::Accepted));
        QVERIFY(!second.isVisible());
        // Both dialogs are recorded in the order they were shown.
        QCOMPARE(d.modalWindows().size(), 2);
        QCOMPARE(d.modalWindows()[0].data(), &first);
    }

    // "description|pattern" pairs are joined with ";;"; a description without parentheses gets its
    // patterns added in them, with ";" turned into spaces; a filter already in Qt form passes
    // through.
    void filterConversion_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        QTest::newRow("described pattern") << "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg"
                                           << "JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)";
        QTest::newRow("bare description") << "Текст|*.txt;*.csv"
                                          << "Текст (*.txt *.csv)";
        QTest::newRow("qt form unchanged") << "Архив (*.backup)"
                                           << "Архив (*.backup)";
    }
    void filterConversion() {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QCOMPARE(ui::Dialogs::qtFilter(filter), qt);
    }

    // Which pair of a filter a chosen file name belongs to (for a save dialog that adds no suffix).
    void filterMatching_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("pair");
        const QString pairs = QStringLiteral("Книга Excel (*.xlsx)|*.xlsx|CSV|*.csv;*.txt");
        QTest::newRow("first pair") << pairs << "/tmp/долги.xlsx" << 0;
        QTest::newRow("second pattern of the second pair") << pairs << "/tmp/a.TXT" << 1;
        QTest::newRow("no pair") << pairs << "/tmp/a" << -1;
        QTest::newRow("Qt form") << QStringLiteral("Images (*.png *.jpg);;All (*)") << "/x/p.jpg" << 0;
    }
    void filterMatching() {
        QFETCH(QString, filter);
        QFETCH(QString, path);
        QFETCH(int, pair);
        QCOMPARE(ui::Dialogs::filterMatching(filter, path), pair);
    }

    // The real message boxes: the caption and text as given, no icon, "OK" / "Отмена".
    void qtMessageBoxes_data() {
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("answer");
        QTest::newRow("message") << false << "OK" << true;
        QTest::newRow("question OK") << true << "OK" << true;
        QTest::newRow("question Отмена") << true << "Отмена" << false;
    }
    // The message and question calls block in a modal loop, so the checks run from a zero-delay
    // timer that fires inside that loop and then presses the chosen button.
    void qtMessageBoxes() {
        QFETCH(bool, question);
        QFETCH(QString, press);
        QFETCH(bool, answer);
        ui::QtDialogs dialogs;
        QString caption, text;
        QStringList buttons;
        // Starts as Warning so that, if the timer never ran, the NoIcon check fails instead of
        // passing by default.
        QMessageBox::Icon icon = QMessageBox::Warning;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            QPushButton* target = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text();
                if (b->text() == press)
                    target = qobject_cast<QPushButton*>(b);
            }
            QVERIFY(target);
            target->click();
        });
        // A plain message returns nothing, so result keeps true, which the "message" row expects.
        bool result = true;
        if (question)
            result = dialogs.question(QStringLiteral("Внимание!!!"), QStringLiteral(" Удалить запись? "));
        else
            dialogs.message(QStringLiteral("Внимание!!!"), QStringLiteral(" Удалить запись? "));
        QCOMPARE(caption, QStringLiteral("Внимание!!!"));
        QCOMPARE(text, QStringLiteral(" Удалить запись? "));
        QCOMPARE(icon, QMessageBox::NoIcon);
        // Sorting makes the check independent of the order the platform lays the buttons out in.
        buttons.sort();
        const QStringList expected = question ? QStringList{QStringLiteral("OK"), QStringLiteral("Отмена")}
                                              : QStringList{QStringLiteral("OK")};
        QCOMPARE(buttons, expected);
        QCOMPARE(result, answer);
    }

    // Enter runs one action: the focused button, else the named default; Escape rejects once.
    void baseWindowKeys_data() {
        QTest::addColumn<bool>("namedDefault");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("clicked"); // empty: no button
        QTest::addColumn<int>("rejected");
        // The keys go into an int column, as the test fetches them as int and casts back to
        // Qt::Key.
        const int ret = Qt::Key_Return, enter = Qt::Key_Enter, esc = Qt::Key_Escape;
        QTest::newRow("Return in the field") << true << "edit" << ret << "OK" << 0;
        QTest::newRow("keypad Enter in the field") << true << "edit" << enter << "OK" << 0;
        QTest::newRow("Return on the check box") << true << "check" << ret << "OK" << 0;
        QTest::newRow("Return on the default") << true << "ok" << ret << "OK" << 0;
        QTest::newRow("Return on another button") << true << "choose" << ret << "Выбрать" << 0;
        QTest::newRow("Return on a button added later") << true << "later" << ret << "Позже" << 0;
        QTest::newRow("no default: Return in the field") << false << "edit" << ret << "" << 0;
        // This row matches the one before except that the test first gives "Выбрать" focus, picked
        // out by its tag.
        QTest::newRow("no default: Return after a button had focus") << false << "edit" << ret << "" << 0;
        QTest::newRow("Escape in the field") << true << "edit" << esc << "" << 1;
        QTest::newRow("Escape on a button") << true << "choose" << esc << "" << 1;
    }
    void baseWindowKeys() {
        QFETCH(bool, namedDefault);
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, clicked);
        QFETCH(int, rejected);
        KeyWindow w(namedDefault);
        QVERIFY(w.exposed);
        // Focus passing through an auto-default button would make it the window's default; Return
        // in the field must still click nothing.
        if (QByteArray(QTest::currentDataTag()).contains("after a button"))
            w.choose->setFocus(); // an auto-default button would become the default here
        QWidget* target = w.widget(focus);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
        // Enter must run at most one action, so the clicks summed over all buttons are 0 or 1.
        int total = 0;
        for (int n : std::as_const(w.clicks))
            total += n;
        QCOMPARE(total, clicked.isEmpty() ? 0 : 1);
        if (!clicked.isEmpty())
            QCOMPARE(w.clicks.value(clicked), 1);
        QCOMPARE(w.rejected, rejected);
        // Escape rejects the window, which hides it; every other row leaves it shown.
        QCOMPARE(w.window.isVisible(), rejected == 0);
        // No button of the window is auto-default, the late one included.
        for (QPushButton* b : w.window.findChildren<QPushButton*>())
            QVERIFY2(!b->autoDefault(), qPrintable(b->text()));
        QCOMPARE(w.ok->isDefault(), namedDefault);
        QVERIFY(!w.choose->isDefault());
    }

    // The real modal path: exec() through QtDialogs, ended by a key pressed from a timer.
    void baseWindowModalKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("accepted");
        QTest::newRow("Return accepts once") << int(Qt::Key_Return) << int(QDialog::Accepted) << 1;
        QTest::newRow("Escape rejects") << int(Qt::Key_Escape) << int(QDialog::Rejected) << 0;
    }
    void baseWindowModalKeys() {
        QFETCH(int, key);
        QFETCH(int, result);
        QFETCH(int, accepted);
        QTemporaryDir dir;
        settings::WorkstationSettings ws(dir.filePath(QStringLiteral("dat.ini")));
        // The real dialogs run exec(), so the key has to be sent from a timer that fires inside
        // the modal loop.
        ui::QtDialogs real;
        ui::BaseWindow window(ws, real);
        auto* edit = new QLineEdit(&window);
        auto* ok = new QPushButton(QStringLiteral("OK"), &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(ok);
        window.setDefaultButton(ok);
        int accepts = 0;
        connect(ok, &QPushButton::clicked, &window, [&] {
            ++accepts;
            window.accept();
        });
        bool wasModal = false;
        QTimer::singleShot(0, this, [&] {
            // Checked inside the loop, to prove showModal really made the window modal.
            wasModal = QApplication::activeModalWidget() == &window;
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key(key));
        });
        // Return clicks the default once, and the slot accepts, ending exec() with Accepted;
        // Escape rejects without any click.
        QCOMPARE(real.showModal(&window), result);
        QVERIFY(wasModal);
        QCOMPARE(accepts, accepted);
    }

    // A message box is wide enough for its caption however short its text.
    void messageBoxWidth() {
        // The caption "Ошибка" is longer than the text "Нет", so only the width check shows
        // whether the box was sized for its caption.
        ui::QtDialogs dialogs;
        int width = 0;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            width = box->width();
            QTest::keyClick(box, Qt::Key_Return);
        });
        dialogs.message(QStringLiteral("Ошибка"), QStringLiteral("Нет"));
        // At least 280 pixels is the width required here for the box to hold its caption.
        QVERIFY2(width >= 280, qPrintable(QString::number(width)));
    }

    // Qt's own buttons and dialogs speak Russian once the translations are in.
    void qtSpeaksRussian() {
        // Returns true when the translations were loaded into the application.
        QVERIFY(ui::installQtTranslations(*qApp));
        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        QCOMPARE(box.button(QDialogButtonBox::Open)->text(), QStringLiteral("Открыть"));
        // The file dialog's type column: a folder is a "Папка", not a "Folder".
        QCOMPARE(QAbstractFileIconProvider().type(QFileInfo(QDir::tempPath())), QStringLiteral("Папка"));
    }

    // A message quoting what a file holds shows its control characters as replacement marks and
    // its markup as typed; line breaks stay.
    void messageShowsFileTextAsIs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // \x01, \x02 and \x1b each become U+FFFD, while the printable "[31m" after the escape
        // stays as typed.
        QTest::newRow("control characters") << QStringLiteral("строка \x01\x02\x1b[31m конец")
                                            << QStringLiteral("строка \uFFFD\uFFFD\uFFFD[31m конец");
        QTest::newRow("a NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))
                               << QStringLiteral("a\uFFFDb");
        // \r\n becomes a single \n and the tab is kept.
        QTest::newRow("line breaks kept")
            << QStringLiteral("один\r\nдва\nтри\tчетыре") << QStringLiteral("один\nдва\nтри\tчетыре");
        QTest::newRow("markup") << QStringLiteral("<b>жирный</b> &amp;")
                                << QStringLiteral("<b>жирный</b> &amp;");
    }
    // The format is checked to be plain text, so markup in the quoted text appears literally
    // instead of being rendered.
    void messageShowsFileTextAsIs() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        ui::QtDialogs dialogs;
        QString seen;
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen = box->text();
            format = box->textFormat();
            QTest::keyClick(box, Qt::Key_Return);
        });
        dialogs.message(QStringLiteral("Ошибка"), text);
        QCOMPARE(seen, shown);
        QCOMPARE(format, Qt::PlainText);
    }
};

// QTEST_MAIN builds the QApplication that the widgets, palette and translations need.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
