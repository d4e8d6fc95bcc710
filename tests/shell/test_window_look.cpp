// How the workstation reads on screen and answers the keyboard: grid titles are never cut, every
// tool button has an icon of its own, every menu item has an access key, the common commands have
// shortcuts, the panel labels keep their place and Tab follows the screen. The test runs at the
// display's scale and again at QT_SCALE_FACTOR=2.
#include "korvel/window_installers.h"
#include "platform/db/dataset.h"
#include "platform/report/ui/page_view.h"
#include "platform/report/ui/preview_dialog.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/grid_header.h"
#include "platform/ui/scripted_dialogs.h"
#include "shell/base/command_map.h"
#include "shell/base/command_registry.h"
#include "shell/core/workstation.h"
#include "shell/windows/login_dialog.h"
#include "shell/windows/main_window.h"
#include "tests/shell/cut_texts.h"
#include "tests/support/dataset_values.h"
#include "tests/support/test_database.h"
#include "tests/support/test_files.h"
#include "tools/sample_register/demo_register.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using shell::CommandId;
using shell::CommandMap;
using testsupport::Fixture;

namespace {

const QString kEllipsis = QString(QChar(0x2026));

// One running workstation, logged in, its main window at the size a fresh workstation has.
// In a table of window commands: the main window itself, which no command opens.
constexpr int kMainWindow = -1;

struct Shell {
    Shell(const testsupport::TestDatabase& db, const QString& dir, bool logIn = true)
        : ws(db.connect(), dir + "/dat.ini", dir), window(ws, dialogs, commands) {
        korvel::installWindows(window.context());
        ws.openLists();
        window.start();
        if (!logIn)
            return;
        QLineEdit* code = window.loginDialog()->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        code->setFocus();
        QTest::keyClicks(code, QStringLiteral("9086"));
        QTest::keyClick(code, Qt::Key_Return);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    shell::Workstation ws;
    ui::ScriptedDialogs dialogs;
    shell::CommandRegistry commands;
    shell::MainWindow window;

    QDialog* lastWindow() const {
        return dialogs.modalWindows().isEmpty() ? nullptr : dialogs.modalWindows().last().data();
    }
};

// Whether the data set, read to its end, holds only rows whose field has the value.
bool showsOnly(const db::DataSet& rows, const QString& field, const QVariant& value) {
    if (rows.isReading())
        return false;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, field) != value)
            return false;
    return true;
}

// Waits until every grid of the window has read its rows, then lets the window lay out what
// came (the layouts and the views' own deferred layouts are run, not waited for); false when a
// grid is still reading after the wait.
bool settled(QWidget* window) {
    const bool read = QTest::qWaitFor([window] {
        for (ui::DbGrid* grid : window->findChildren<ui::DbGrid*>())
            if (grid->dataSet() && grid->dataSet()->isReading())
                return false;
        return true;
    });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    return read;
}

// The lines of a title show its words in order, each line a run of whole words or such a run
// shortened in the middle (its first and last letters kept), and fit the width: no title is cut
// at its edges. Empty when so, else what is wrong.
QString titleFault(const QString& title, const QStringList& lines, int width, const QFontMetrics& fm) {
    if (lines.isEmpty() || lines.size() > ui::GridHeader::kMaxLines)
        return QStringLiteral("%1 lines").arg(lines.size());
    const QStringList words = title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int word = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (fm.horizontalAdvance(line) > width)
            return QStringLiteral("\"%1\" is wider than %2").arg(line).arg(width);
        const bool last = i + 1 == lines.size();
        bool matched = false;
        for (int n = 1; n <= words.size() - word && !matched; ++n) {
            if (last && n != words.size() - word)
                continue; // the last line shows every word left
            const QString run = words.mid(word, n).join(QLatin1Char(' '));
            const qsizetype cut = line.indexOf(kEllipsis);
            matched = line == run || (cut >= 0 && line.size() <= run.size() &&
                                      run.startsWith(line.left(cut)) && run.endsWith(line.mid(cut + 1)));
            if (matched)
                word += n;
        }
        if (!matched)
            return QStringLiteral("\"%1\" is cut out of \"%2\"").arg(lines.join(QLatin1Char('|')), title);
    }
    return QString();
}

// Every title of every grid of the window as its header paints it: none is cut. With `whole`,
// none is shortened either.
void checkGridTitles(QWidget* window, bool whole) {
    const QList<ui::DbGrid*> grids = window->findChildren<ui::DbGrid*>();
    for (ui::DbGrid* grid : grids) {
        if (!grid->isVisibleTo(window))
            continue;
        auto* header = qobject_cast<ui::GridHeader*>(grid->horizontalHeader());
        QVERIFY2(header, qPrintable(grid->objectName()));
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QString title = header->title(c);
            const QStringList lines = header->shownLines(c);
            const QString where = window->objectName() + '/' + grid->objectName() + ": " + title;
            const QString fault = titleFault(title, lines, header->textWidth(c), header->fontMetrics());
            QVERIFY2(fault.isEmpty(), qPrintable(where + " — " + fault));
            if (whole)
                QVERIFY2(!lines.join(' ').contains(kEllipsis), qPrintable(where + " is shortened"));
            // The header is tall enough for its lines.
            QVERIFY2(header->height() >= lines.size() * header->fontMetrics().height(), qPrintable(where));
        }
    }
}

// The widgets Tab reaches, in the order it reaches them, from the window's first one.
QList<QWidget*> tabChain(QWidget* window) {
    QList<QWidget*> chain;
    QWidget* w = window;
    for (int guard = 0; guard < 500; ++guard) {
        w = w->nextInFocusChain();
        if (w == window)
            break;
        if (w->window() == window && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy())
            chain << w;
    }
    return chain;
}

// Tab goes left to right along a row and down the window; it goes up only into a column to the
// right of the field it leaves (a form in two columns) or into a new group of controls below.
QString tabFault(QWidget* window) {
    const QList<QWidget*> chain = tabChain(window);
    for (int i = 1; i < chain.size(); ++i) {
        const QRect a(chain[i - 1]->mapTo(window, QPoint(0, 0)), chain[i - 1]->size());
        const QRect b(chain[i]->mapTo(window, QPoint(0, 0)), chain[i]->size());
        const bool sameRow = b.top() < a.bottom() && a.top() < b.bottom();
        const bool back =
            sameRow ? b.center().x() < a.center().x() : b.top() < a.top() && b.left() < a.right() - 2;
        if (back)
            return QStringLiteral("%1 → %2").arg(chain[i - 1]->objectName(), chain[i]->objectName());
    }
    return QString();
}

// The commands that open a window and do nothing else on the way there.
QList<CommandId> windowCommands(const shell::CommandRegistry& commands) {
    const QList<CommandId> others = {
        CommandId::Exit,
        CommandId::Restore,
        CommandId::Backup,
        CommandId::Calculator,
        CommandId::Help,
        CommandId::Contract,
        CommandId::ContractTemplate,
        CommandId::DeleteEntrance,
        CommandId::DeleteSubscriber,
        CommandId::ArchiveRegister,
        CommandId::Refresh,
        CommandId::PrintEntrance,
        CommandId::PrintSelected,
        CommandId::PrintMonths,
    };
    QList<CommandId> out;
    for (CommandId id : commands.registered())
        if (!others.contains(id))
            out << id;
    return out;
}

// The key of an item's access key mark, and the text a key press of it carries.
QChar accessKey(const QString& text) {
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    return mnemonic.isEmpty() ? QChar() : QChar(char16_t(mnemonic[0].key()));
}

void pressLetter(QWidget* target, QChar upper, Qt::KeyboardModifiers modifiers) {
    QTest::sendKeyEvent(QTest::Click, target, Qt::Key(upper.unicode()), QString(upper.toLower()), modifiers);
}

// With KORVEL_SHOTS naming a folder, the window's picture is kept there for a person to look at.
void keepShot(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("KORVEL_SHOTS");
    if (dir.isEmpty())
        return;
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    QVERIFY(window->grab().save(dir + '/' + name + "-x" + scale + ".png"));
}

QImage picture(const QIcon& icon) {
    return icon.pixmap(QSize(24, 24)).toImage();
}

// How many pixels of a picture are not transparent.
int drawnPixels(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            drawn += qAlpha(argb.pixel(x, y)) > 0 ? 1 : 0;
    return drawn;
}

// The message a window says as it opens in the tests' workstation, taken: the tariff change's
// warning to back up first, and the settings' word that the tests' report folder has no logo. Any
// other message a window shows is left for the harness to fail the test with.
void takeOpeningMessage(ui::ScriptedDialogs& dialogs, CommandId id) {
    if (id == CommandId::TariffChange)
        QVERIFY(dialogs.expectMessage(
            QStringLiteral("Перед изменением тарифа ОБЯЗАТЕЛЬНО сделайте резервную копию базы и проверьте "
                           "корректность системной даты!!!")));
    else if (id == CommandId::Settings)
        QVERIFY(dialogs.expectMessage(QStringLiteral("Отсутствует файл логотипа")));
}

} // namespace

class TestWindowLook : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<testsupport::TestDatabase> m_demo; // the demo register, filled once when needed
    qint64 m_account = 0;

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        m_db = std::make_unique<testsupport::TestDatabase>();
        auto s = m_db->connect();
        Fixture f(*s);
        const Fixture::Place place = f.place();
        Fixture::Subscriber sub = Fixture::subscriberIn(place);
        sub.fio = QStringLiteral("КОНСТАНТИНОПОЛЬСКИЙ КОНСТАНТИН КОНСТАНТИНОВИЧ");
        m_account = f.subscriber(sub);
        f.employee(QStringLiteral("ПЕТРОВ П.П."));
    }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // The lines a title gets at a width: whole when it fits, broken at the blank that balances
    // the lines, shortened in the middle only where even that does not fit.
    void titleFitsItsWidth_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("width");        // "whole", "two lines", "narrow"
        QTest::addColumn<QStringList>("expected"); // "…" in an expected line: shortened there
        QTest::newRow("fits") << "Долг"
                              << "whole" << QStringList{"Долг"};
        QTest::newRow("one word, narrow") << "Отключенные"
                                          << "narrow" << QStringList{"…"};
        QTest::newRow("two words") << "Лицевой счет"
                                   << "two lines" << QStringList{"Лицевой", "счет"};
        QTest::newRow("balanced break") << "№ телефона, примечания"
                                        << "two lines" << QStringList{"№ телефона,", "примечания"};
        QTest::newRow("long, narrow") << "Наименование понижающего коэффициента"
                                      << "narrow" << QStringList{"…", "…"};
    }
    void titleFitsItsWidth() {
        QFETCH(QString, title);
        QFETCH(QString, width);
        QFETCH(QStringList, expected);
        const QFontMetrics fm(QApplication::font());
        const int twoLines = ui::GridHeader::titleWidth(title, fm);
        const int w = width == "whole"       ? fm.horizontalAdvance(title)
                      : width == "two lines" ? twoLines
                                             : twoLines / 2;
        const QStringList lines = ui::GridHeader::fitTitle(title, fm, w);
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) {
            if (expected[i] == kEllipsis)
                QVERIFY2(lines[i].contains(kEllipsis) && lines[i].size() > 1, qPrintable(lines[i]));
            else
                QCOMPARE(lines[i], expected[i]);
        }
        const QString fault = titleFault(title, lines, w, fm);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(twoLines < fm.horizontalAdvance(title) || !title.contains(' '));
    }

    // The main window at the normal size of a fresh workstation: every title of its grids reads whole
    // (the subscriber grid scrolls rather than shorten them), the header grows a second line only
    // as needed, and the grids fill their width when there is room.
    void mainWindowGridsReadWhole() {
        Shell s(*m_db, m_dir->path());
        QVERIFY(s.window.isVisible());
        // A fresh workstation opens maximised; its window in normal state has this size.
        s.window.showNormal();
        s.window.resize(789, 485);
        QTRY_COMPARE(s.window.size(), QSize(789, 485));
        auto* subscribers = s.window.findChild<ui::DbGrid*>(QStringLiteral("DBGridEh1"));
        auto* header = static_cast<ui::GridHeader*>(subscribers->horizontalHeader());
        // The header lays itself out for the new width after the resize's events.
        QTRY_COMPARE(header->lineCount(), 2);
        QTRY_VERIFY(header->length() >= subscribers->viewport()->width());
        keepShot(&s.window, "main");
        checkGridTitles(&s.window, true);
        auto* streets = s.window.findChild<ui::DbGrid*>(QStringLiteral("DBGridEh4"));
        QCOMPARE(static_cast<ui::GridHeader*>(streets->horizontalHeader())->lineCount(), 1);
        QCOMPARE(streets->horizontalHeader()->length(), streets->viewport()->width());

        // Made wide, the grid has room to spare: it fits its width again, titles still whole.
        s.window.resize(1600, 700);
        QTRY_COMPARE(s.window.width(), 1600);
        QTRY_COMPARE(header->length(), subscribers->viewport()->width());
        checkGridTitles(&s.window, true);
        // Squeezed by the operator, a column shortens its title in the middle, never cuts it.
        header->resizeSection(subscribers->columnOfField("fio"), 30);
        header->resizeSection(subscribers->columnOfField("otkl"), 24);
        checkGridTitles(&s.window, false);
    }

    // The demo register at the main window's first start on a 1366-pixel screen: every amount and
    // name of the subscribers of each entrance of each street of the first city is shown whole,
    // never shortened with "…".
    void moneyAndNamesShowWhole() {
        const testsupport::TestDatabase demo;
        sample::DemoRegister(*demo.connect()).fill();
        Shell s(demo, m_dir->path());
        s.window.showNormal();
        s.window.resize(1366, 700);
        QTRY_COMPARE(s.window.width(), 1366);
        auto* subscribers = s.window.findChild<ui::DbGrid*>(QStringLiteral("DBGridEh1"));
        auto* entrances = s.window.findChild<ui::DbGrid*>(QStringLiteral("DBGridEh2"));
        auto* streets = s.window.findChild<ui::DbGrid*>(QStringLiteral("DBGridEh4"));
        const int margin = 2 * (subscribers->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        int checked = 0, entrancesSeen = 0;
        for (int street = 0; street < streets->model()->rowCount(); ++street) {
            if (street > 0) {
                streets->setFocus();
                QTest::keyClick(streets, Qt::Key_Down);
            }
            for (int e = 0; e < entrances->model()->rowCount(); ++e) {
                if (e > 0) {
                    entrances->setFocus();
                    QTest::keyClick(entrances, Qt::Key_Down);
                }
                ++entrancesSeen;
                // The subscriber grid follows the entrance made current.
                const QVariant entrance =
                    s.ws.entrances().value(s.ws.entrances().currentRow(), QStringLiteral("id_podezd"));
                QTRY_VERIFY(showsOnly(s.ws.subscribers(), QStringLiteral("id_podezd"), entrance));
                for (const char* field : {"fio", "street", "znachenie", "ssumma", "xxx"}) {
                    const int c = subscribers->columnOfField(QLatin1String(field));
                    QVERIFY2(c >= 0 && !subscribers->isColumnHidden(c), field);
                    for (int r = 0; r < subscribers->model()->rowCount(); ++r) {
                        const QModelIndex index = subscribers->model()->index(r, c);
                        auto* delegate =
                            qobject_cast<QStyledItemDelegate*>(subscribers->itemDelegateForIndex(index));
                        QVERIFY(delegate);
                        const QString text = delegate->displayText(index.data(), subscribers->locale());
                        const int needed = subscribers->fontMetrics().horizontalAdvance(text) + margin;
                        QVERIFY2(needed <= subscribers->columnWidth(c),
                                 qPrintable(QStringLiteral("%1 \"%2\" needs %3, has %4")
                                                .arg(field, text)
                                                .arg(needed)
                                                .arg(subscribers->columnWidth(c))));
                        ++checked;
                    }
                }
            }
        }
        QVERIFY(entrancesSeen > 2 && checked > 0);
        checkGridTitles(&s.window, true);
    }

    // The notices' preview opened from the main window (Ctrl+P) fits the screen, and its page
    // shows whole across.
    void previewFitsTheScreen() {
        const testsupport::TestDatabase demo;
        sample::DemoRegister(*demo.connect()).fill();
        testsupport::copyReportTemplates(m_dir->filePath(QStringLiteral("report")));
        Shell s(demo, m_dir->path());
        auto* entrances = s.window.findChild<ui::DbGrid*>(QStringLiteral("DBGridEh2"));
        entrances->setFocus();
        QTest::keyClick(entrances, Qt::Key_P, Qt::ControlModifier);
        QDialog* options = s.lastWindow();
        QVERIFY(options && options->isVisible());
        auto* entrance = options->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        QVERIFY2(entrance, qPrintable(options->objectName()));
        QTest::mouseClick(entrance, Qt::LeftButton);
        QDialog* w = s.lastWindow();
        QVERIFY(w && w->isVisible());
        auto* preview = qobject_cast<report::ui::PreviewDialog*>(w);
        QVERIFY2(preview, qPrintable(w->objectName() + ": " + s.dialogs.takeLastMessage().text));
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        keepShot(preview, preview->objectName());
        const QRect room = preview->screen()->availableGeometry();
        // Smaller than a 1366×768 screen at twice the scale, no window with a tool bar fits.
        if (room.width() < 683 || room.height() < 384)
            QSKIP("the screen is smaller than 1366×768 at twice the scale");
        const QRect frame = preview->frameGeometry();
        QVERIFY2(frame.width() <= room.width() && frame.height() <= room.height(),
                 qPrintable(QStringLiteral("%1x%2 on a screen of %3x%4")
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(room.width())
                                .arg(room.height())));
        report::ui::PageView* view = preview->pageView();
        QVERIFY(view->pageCount() > 0);
        QVERIFY(view->zoom() <= view->fitWidthZoom() + 1e-9);

        // "Сохранить в PDF" proposes a file named after the entrance's address and the months printed (the
        // file dialog is cancelled).
        s.dialogs.answerFile(QString());
        QTest::mouseClick(preview->findChild<QToolButton*>(QStringLiteral("pdfButton")), Qt::LeftButton);
        QVERIFY(!s.dialogs.fileRequests().isEmpty());
        const QString proposed = QFileInfo(s.dialogs.fileRequests().last().dir).fileName();
        // The workstation charges one month in arrears: the notices are for last month.
        const QDate today = QDate::currentDate();
        const QDate printed = QDate(today.year(), today.month(), 1).addMonths(-1);
        const QString month = QLocale(QLocale::Russian).standaloneMonthName(printed.month()).toLower();
        QVERIFY2(proposed.startsWith(QStringLiteral("Извещения ВОЛГОГРАД ")) &&
                     proposed.endsWith(QStringLiteral(" под. 1 %1 %2.pdf").arg(month).arg(printed.year())),
                 qPrintable(proposed));
        // Ctrl+S asks the same, the preview having taken the keyboard as it opened.
        QTRY_VERIFY(preview->isActiveWindow());
        const qsizetype asked = s.dialogs.fileRequests().size();
        s.dialogs.answerFile(QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(s.dialogs.fileRequests().size(), asked + 1);
        QCOMPARE(QFileInfo(s.dialogs.fileRequests().last().dir).fileName(), proposed);
        preview->close();
    }

    // Each window family opened from its command: no title of its grids is cut, Tab goes through
    // its fields in the order they stand on the screen, its menus have access keys.
    void everyWindowReads_data() {
        QTest::addColumn<int>("command");
        auto db = std::make_unique<QTemporaryDir>();
        // The commands registered by the composition root, each opening its window.
        Shell s(*m_db, db->path());
        for (CommandId id : windowCommands(s.commands))
            QTest::newRow(qPrintable(shell::commandName(id))) << int(id);
    }
    void everyWindowReads() {
        QFETCH(int, command);
        Shell s(*m_db, m_dir->path());
        const int before = s.dialogs.modalWindows().size();
        s.commands.action(CommandId(command))->trigger();
        if (s.dialogs.modalWindows().size() == before)
            return; // the command answered with a message: no window to look at
        QDialog* w = s.lastWindow();
        QVERIFY(w && w->isVisible());
        takeOpeningMessage(s.dialogs, CommandId(command));
        QVERIFY(settled(w));
        keepShot(w, w->objectName());
        checkGridTitles(w, false);
        // Wide enough for its title in the title bar (a window of a fixed size keeps its size).
        if (w->maximumWidth() == QWIDGETSIZE_MAX)
            QVERIFY2(w->width() >= w->fontMetrics().horizontalAdvance(w->windowTitle()) + 100,
                     qPrintable(QStringLiteral("%1 \"%2\": %3 wide")
                                    .arg(w->objectName(), w->windowTitle())
                                    .arg(w->width())));
        const QString fault = tabFault(w);
        QVERIFY2(fault.isEmpty(), qPrintable(w->objectName() + ": " + fault));
        // The window's own menus have an access key on every item, distinct within the menu.
        for (QMenu* menu : w->findChildren<QMenu*>()) {
            bool calendar = false; // the month list of a date edit's calendar is Qt's own
            for (QWidget* p = menu; p && !calendar; p = p->parentWidget())
                calendar = qobject_cast<QCalendarWidget*>(p);
            if (calendar)
                continue;
            QSet<QChar> keys;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                const QChar key = accessKey(a->text());
                QVERIFY2(!key.isNull() && !keys.contains(key),
                         qPrintable(w->objectName() + ": " + a->text()));
                keys.insert(key);
            }
        }
        w->close();
    }

    // The windows whose values are long (names, account numbers, dates, amounts), opened by their
    // commands on the demo register with no size stored: every label, field and grid value is shown
    // whole at the size they open at, the grids scrolling rather than cut one.
    void valuesShowWholeAtFirstOpening_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("freeText");
        QTest::newRow("requisites") << int(CommandId::Requisites) << QStringList();
        QTest::newRow("payments journal") << int(CommandId::PaymentsJournal) << QStringList();
        QTest::newRow("request journal")
            << int(CommandId::RequestJournal) << QStringList{"text_zayavki", "chto_sdelsno"};
        QTest::newRow("subscriber list") << int(CommandId::SubscriberList) << QStringList{"n_phone"};
        QTest::newRow("debtors") << int(CommandId::Debtors) << QStringList();
        // The main window itself, as the login leaves it.
        QTest::newRow("main window") << kMainWindow << QStringList();
    }
    void valuesShowWholeAtFirstOpening() {
        QFETCH(int, command);
        QFETCH(QStringList, freeText);
        if (!m_demo) {
            m_demo = std::make_unique<testsupport::TestDatabase>();
            sample::DemoRegister(*m_demo->connect()).fill();
        }
        Shell s(*m_demo, m_dir->path());
        QWidget* w = &s.window;
        if (command != kMainWindow) {
            const int before = s.dialogs.modalWindows().size();
            s.commands.action(CommandId(command))->trigger();
            QCOMPARE(s.dialogs.modalWindows().size(), before + 1);
            w = s.lastWindow();
        }
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Looked at once its lists have come (a list's rows are read on a worker).
        for (ui::DbGrid* grid : w->findChildren<ui::DbGrid*>())
            if (grid->dataSet())
                QVERIFY(testsupport::firstPageTaken(*grid->dataSet()));
        // The main window opens maximised: on a screen narrower than its panels need (a small
        // one at twice the scale) its labels have less than they need whatever it does.
        if (command == kMainWindow && w->minimumSizeHint().width() > w->screen()->availableGeometry().width())
            QSKIP("the screen is narrower than the main window's panels need");
        QVERIFY(settled(w));
        keepShot(w, w->objectName() + "-first");
        const QStringList cut = cutTexts(w, freeText);
        QVERIFY2(cut.isEmpty(), qPrintable(w->objectName() + ": " + cut.join("; ")));
        checkGridTitles(w, true);
        // Within its screen's width, unless what it holds needs more than a small screen has.
        const QRect room = w->screen()->availableGeometry();
        const int frame = w->frameGeometry().width() - w->width();
        QVERIFY2(w->width() <= qMax(room.width() - frame, w->minimumSizeHint().width()),
                 qPrintable(QStringLiteral("%1 wide on a screen of %2").arg(w->width()).arg(room.width())));
        QVERIFY2(w->frameGeometry().left() >= room.left() || w->minimumSizeHint().width() > room.width(),
                 qPrintable(QString::number(w->frameGeometry().left())));
        // Widened until its grids have room for every value (a wider screen, or the operator's
        // hand), the free texts read whole too: the room is not left to the other columns.
        if (!freeText.isEmpty()) {
            qint64 missing = 0;
            for (ui::DbGrid* grid : w->findChildren<ui::DbGrid*>())
                if (grid->isVisibleTo(w))
                    missing = qMax(missing, wholeGridWidth(grid) - grid->viewport()->width());
            if (missing > 0) {
                const int wider = w->width() + int(missing);
                w->resize(wider, w->height());
                QTRY_COMPARE(w->width(), wider);
                QVERIFY(settled(w));
                const QStringList whenWide = cutTexts(w, freeText);
                QVERIFY2(whenWide.isEmpty(),
                         qPrintable(w->objectName() + " widened: " + whenWide.join("; ")));
            }
        }
        if (command != kMainWindow)
            w->close();
    }

    // The windows no command opens: the login before the main window, the main window, and the
    // subscriber card its search opens.
    void loginMainWindowAndCardTabOrder() {
        Shell s(*m_db, m_dir->path(), false);
        QVERIFY(s.window.loginDialog()->isVisible());
        QString fault = tabFault(s.window.loginDialog());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QLineEdit* code = s.window.loginDialog()->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        code->setFocus();
        QTest::keyClicks(code, QStringLiteral("9086"));
        QTest::keyClick(code, Qt::Key_Return);
        QVERIFY(s.window.isVisible());
        fault = tabFault(&s.window);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        auto* search = s.window.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        search->setFocus();
        QTest::keyClicks(search, QString::number(m_account));
        QTest::keyClick(search, Qt::Key_Return);
        QDialog* card = s.lastWindow();
        QVERIFY(card && card->isVisible());
        QCOMPARE(card->objectName(), QStringLiteral("TForm5"));
        checkGridTitles(card, false);
        fault = tabFault(card);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Every tool button shows its command's icon, the same as the command's menu item, and no two
    // buttons look alike; no menu item is without an icon.
    void toolButtonsHaveIconsOfTheirOwn() {
        Shell s(*m_db, m_dir->path());
        QList<QImage> seen;
        for (const shell::CommandPlacement& p : CommandMap::all()) {
            const QIcon icon = s.commands.action(p.id)->icon();
            QVERIFY2(!icon.isNull() && !picture(icon).isNull(), qPrintable(p.objectName));
            if (p.menu != CommandMap::kToolPanel)
                continue;
            auto* button = s.window.findChild<QToolButton*>(p.objectName);
            QVERIFY2(button, qPrintable(p.objectName));
            const QImage image = picture(button->icon());
            QVERIFY2(!image.isNull(), qPrintable(p.objectName));
            QCOMPARE(image, picture(icon));
            QVERIFY2(!seen.contains(image), qPrintable(p.objectName + " looks like another button"));
            seen << image;
        }
    }

    // On a desktop without the icon theme (neither the theme nor its fallback installed) every
    // tool button still shows a picture of its own.
    void toolButtonsHaveIconsWithoutIconTheme() {
        const QString theme = QIcon::themeName(), fallback = QIcon::fallbackThemeName();
        const auto restore = qScopeGuard([&] {
            QIcon::setThemeName(theme);
            QIcon::setFallbackThemeName(fallback);
        });
        QIcon::setThemeName(QStringLiteral("no-such-theme"));
        QIcon::setFallbackThemeName(QStringLiteral("no-such-theme"));
        Shell s(*m_db, m_dir->path());
        QList<QImage> seen;
        for (const shell::CommandPlacement& p : CommandMap::all()) {
            if (p.menu != CommandMap::kToolPanel)
                continue;
            auto* button = s.window.findChild<QToolButton*>(p.objectName);
            QVERIFY2(button, qPrintable(p.objectName));
            const QImage image = picture(button->icon());
            QVERIFY2(!image.isNull() && drawnPixels(image) > 24, qPrintable(p.objectName + " is blank"));
            QVERIFY2(!seen.contains(image), qPrintable(p.objectName + " looks like another button"));
            seen << image;
        }
    }

    // Each menu's items have access keys, distinct within the menu, and so have the menu titles;
    // without its access key mark each text is a title or caption of the command map.
    void accessKeysAreDistinctInEachMenu() {
        Shell s(*m_db, m_dir->path());
        QList<QMenu*> menus;
        QSet<QChar> titles;
        for (QAction* top : s.window.menuBar()->actions()) {
            const QChar key = accessKey(top->text());
            QVERIFY2(!key.isNull() && !titles.contains(key), qPrintable(top->text()));
            titles.insert(key);
            QVERIFY(CommandMap::mainMenus().contains(CommandMap::withoutAccessKey(top->text())));
            menus << top->menu();
        }
        for (const char* popup : {"PopupMenu1", "PopupMenu2"})
            menus << s.window.findChild<QMenu*>(popup);
        QSet<QString> captions;
        for (const shell::CommandPlacement& p : CommandMap::all())
            captions.insert(p.caption);
        for (QMenu* menu : std::as_const(menus)) {
            menu->popup(QPoint(0, 0)); // context menus show their own captions while open
            QSet<QChar> keys;
            for (QAction* a : menu->actions()) {
                const QChar key = accessKey(a->text());
                QVERIFY2(!key.isNull() && !keys.contains(key), qPrintable(a->text()));
                keys.insert(key);
                QVERIFY2(captions.contains(CommandMap::withoutAccessKey(a->text())), qPrintable(a->text()));
            }
            menu->hide();
        }
    }

    // Alt and a menu's letter open the menu; the item's letter runs its command. Typed with the
    // Latin layout, the keys of the same places do the same.
    void accessKeysRunCommands_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("latin");
        for (CommandId id : {CommandId::Cities, CommandId::Settings, CommandId::RequestJournal,
                             CommandId::ManualPayment, CommandId::NewEntrance}) {
            QTest::newRow(qPrintable(shell::commandName(id))) << int(id) << false;
            QTest::newRow(qPrintable(shell::commandName(id) + " (Latin layout)")) << int(id) << true;
        }
    }
    void accessKeysRunCommands() {
        QFETCH(int, command);
        QFETCH(bool, latin);
        // The Russian layout's letters and the Latin keys at their places.
        const QString russian = QStringLiteral("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ");
        const QString english = QStringLiteral("QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`");
        const auto press = [&](QWidget* target, QChar letter, Qt::KeyboardModifiers modifiers) {
            const qsizetype at = russian.indexOf(letter);
            if (!latin || at < 0) {
                pressLetter(target, letter, modifiers);
                return;
            }
            const QChar key = english[at];
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key(key.unicode()), QString(key.toLower()),
                                modifiers);
        };
        Shell s(*m_db, m_dir->path());
        QAction* action = s.commands.action(CommandId(command));
        const shell::CommandPlacement& place = CommandMap::primary(CommandId(command));
        QMenu* menu = nullptr;
        for (QAction* top : s.window.menuBar()->actions())
            if (CommandMap::withoutAccessKey(top->text()) == place.menu)
                menu = top->menu();
        QVERIFY(menu);
        QSignalSpy triggered(action, &QAction::triggered);
        s.window.activateWindow();
        QWidget* focus = s.window.findChild<QWidget*>(QStringLiteral("DBGridEh1"));
        focus->setFocus();
        press(focus, accessKey(CommandMap::menuTitle(place.menu)), Qt::AltModifier);
        QTRY_VERIFY(menu->isVisible());
        press(menu, accessKey(action->text()), Qt::NoModifier);
        QCOMPARE(triggered.size(), 1);
        QVERIFY(!menu->isVisible());
        QVERIFY(s.lastWindow() && s.lastWindow()->isVisible());
        takeOpeningMessage(s.dialogs, CommandId(command));
    }

    // The shortcuts stand beside their menu items and run their commands, wherever the focus is
    // in the main window; a command whose window has not been installed stays disabled under its
    // key. (Help is left out: it starts the help viewer.)
    void shortcutsRunCommands_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("focus");
        const QStringList focus = {"DBGridEh1", "Edit1", "DBGridEh2", "DBGridEh4"};
        int n = 0;
        for (CommandId id : shell::allCommandIds())
            if (!CommandMap::shortcut(id).isEmpty() && id != CommandId::Help) {
                const QString where = focus[n++ % focus.size()];
                QTest::newRow(qPrintable(CommandMap::shortcut(id).toString() + " in " + where))
                    << int(id) << where;
            }
        QVERIFY(n >= 6);
    }
    void shortcutsRunCommands() {
        QFETCH(int, command);
        QFETCH(QString, focus);
        Shell s(*m_db, m_dir->path());
        QAction* action = s.commands.action(CommandId(command));
        const QKeySequence keys = CommandMap::shortcut(CommandId(command));
        QCOMPARE(action->shortcut(), keys);
        if (CommandId(command) != CommandId::Refresh) // the tool button's command has no menu item
            QVERIFY(!CommandMap::menuText(CommandMap::primary(CommandId(command))).isEmpty() &&
                    qobject_cast<QMenu*>(action->associatedObjects().value(0)));
        QSignalSpy triggered(action, &QAction::triggered);
        QWidget* target = s.window.findChild<QWidget*>(focus);
        target->setFocus();
        QTest::keyClick(target, keys[0].key(), keys[0].keyboardModifiers());
        QCOMPARE(triggered.size(), s.commands.has(CommandId(command)) ? 1 : 0);
        for (QDialog* w : s.dialogs.modalWindows())
            if (w)
                w->close();
    }

    // Ctrl+F puts the cursor in the search field, its text selected for the next search.
    void ctrlFGoesToSearch() {
        Shell s(*m_db, m_dir->path());
        auto* search = s.window.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        search->setText(QStringLiteral("ЛЕНИНА"));
        auto* grid = s.window.findChild<QWidget*>(QStringLiteral("DBGridEh1"));
        s.window.activateWindow();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(search->hasFocus());
        QCOMPARE(search->selectedText(), QStringLiteral("ЛЕНИНА"));
    }

    // The counters, the date and the months change their text; the other controls of both panels
    // stay where they were.
    void panelLabelsKeepTheirPlace() {
        Shell s(*m_db, m_dir->path());
        auto positions = [&s] {
            QMap<QString, QRect> out;
            for (const char* panel : {"Panel1", "Panel2"})
                for (QWidget* w : s.window.findChild<QWidget*>(panel)->findChildren<QWidget*>())
                    if (w->isVisible() && !w->objectName().startsWith("Label"))
                        out.insert(
                            w->objectName() + w->metaObject()->className() +
                                (qobject_cast<QLabel*>(w) ? static_cast<QLabel*>(w)->text() : QString()),
                            w->geometry());
            return out;
        };
        auto setTexts = [&s](const QString& count, const QString& date, const QString& day,
                             const QString& n) {
            s.window.findChild<QLabel*>("Label6")->setText(count);
            s.window.findChild<QLabel*>("Label8")->setText(count);
            s.window.findChild<QLabel*>("Label1")->setText(date);
            s.window.findChild<QLabel*>("Label4")->setText(day);
            s.window.findChild<QLabel*>("Label13")->setText(n);
            for (const char* panel : {"Panel1", "Panel2"})
                s.window.findChild<QWidget*>(panel)->layout()->activate();
        };
        setTexts("1", "1.1.2000", "Вт", "1 месяц");
        const QMap<QString, QRect> narrow = positions();
        setTexts("123456", "28.12.2026", "Воскресенье", "12 месяцев");
        QCOMPARE(positions(), narrow);
    }
};

QTEST_MAIN(TestWindowLook)
#include "test_window_look.moc"
