// The notice printing windows in the running workstation: NoticeWindow's prints, the months window,
// the print of the subscribers highlighted in the main window, the printed flag and the charge
// date offered afterwards, driven through keys and clicks; the notices read back from the PDF
// saved in the preview.
#include "billing/clock.h"
#include "korvel/window_installers.h"
#include "notices/windows/months_window.h"
#include "notices/windows/notice_window.h"
#include "platform/report/ui/preview_dialog.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/scripted_dialogs.h"
#include "shell/base/command_map.h"
#include "shell/base/window_on_demand.h"
#include "shell/core/logo_file.h"
#include "shell/core/workstation.h"
#include "shell/windows/main_window.h"
#include "tests/platform/report/pdf_tools.h"
#include "tests/support/controls.h"
#include "tests/support/held_table_job.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"
#include "tests/support/test_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using shell::CommandId;
using testsupport::child;
using testsupport::Fixture;
using namespace testsupport::literals;

namespace {

const QDate kToday(2016, 11, 15);
// Entrance one (house 5): A owes 200 after four months of 300 with 1000 paid, B owes nothing,
// D owes 1200. Entrance two (house 7): C owes 1200.
constexpr qint64 kA = 300001, kB = 300002, kD = 300003, kC = 300004;

QString account(qint64 id) {
    return QStringLiteral("Лицевой счет: %1").arg(id);
}

// One running workstation on a small register, its date pinned to 15 November 2016.
struct Station {
    explicit Station(bool withTemplates = true)
        : ws(db.connect(), dir.filePath(QStringLiteral("dat.ini")), dir.path()),
          window(ws, dialogs, commands) {
        billing::Clock::pinServerDate(ws.session(), kToday);
        Fixture f(ws.session());
        const int street = f.street(f.city(QStringLiteral("ОМСК")), QStringLiteral("ЛЕНИНА"));
        entrance1 = f.entrance(street, 5, 1);
        entrance2 = f.entrance(street, 7, 1);
        const int tariff = f.tariff(300_rub), benefit = f.benefit(0);
        auto add = [&](qint64 id, int entrance, int apartment, money::Money summa) {
            Fixture::Subscriber s;
            s.account = id;
            s.entrance = entrance;
            s.apartment = apartment;
            s.tariff = tariff;
            s.benefit = benefit;
            s.summa = summa;
            s.chargeStart = QDate(2016, 7, 15);
            s.fio = QStringLiteral("АБОНЕНТ %1").arg(id);
            f.subscriber(s);
        };
        add(kA, entrance1, 1, 1000_rub);
        add(kB, entrance1, 2, 1200_rub);
        add(kD, entrance1, 3, 0_rub);
        add(kC, entrance2, 1, 0_rub);
        ws.session().exec(
            QStringLiteral("insert into korvel.dann(nazvanie, r_shet, k_shet, bank, bik, inn, tel) "
                           "values ('ООО ДОМОФОН', '40702810900000000001', "
                           "'30101810400000000225', 'ПАО СБЕРБАНК', '044525225', "
                           "'5050505050', '123-45-67')"));
        ws.session().exec(QStringLiteral("update korvel.podezd set data_nachis = '2016-01-01'"));
        if (withTemplates)
            testsupport::copyReportTemplates(ws.reportDir());
        ws.settings().setCheckBox(103, true); // offer the charge date after a print
        korvel::installWindows(window.context());
        ws.openLists();
        window.show();
    }
    ~Station() {
        // Previews left open belong to the main window and go with it.
        for (QDialog* d : dialogs.modalWindows())
            if (d)
                d->hide();
    }

    ui::DbGrid* subscriberGrid() { return child<ui::DbGrid>(&window, "DBGridEh1"); }
    QDialog* shown(const char* objectName) {
        for (int i = int(dialogs.modalWindows().size()) - 1; i >= 0; --i) {
            QDialog* d = dialogs.modalWindows()[i];
            if (d && d->objectName() == QLatin1String(objectName) && d->isVisible())
                return d;
        }
        return nullptr;
    }
    QDialog* open(CommandId id) {
        commands.run(id);
        return dialogs.modalWindows().isEmpty() ? nullptr : dialogs.modalWindows().last().data();
    }
    // "Печать пустых квитанций" as the operator leaves it in the settings dialog (which says so
    // when the report folder has no logo).
    void setPrintBlankNotices(bool on) {
        const bool logo = shell::LogoFile(ws.reportDir()).exists();
        QDialog* settings = open(CommandId::Settings);
        QVERIFY(settings && settings->objectName() == QLatin1String("TForm42"));
        if (!logo)
            QVERIFY(dialogs.expectMessage(QStringLiteral("Отсутствует файл логотипа")));
        child<QTabWidget>(settings, "PageControl2")->setCurrentIndex(1); // "Печать"
        auto* box = child<QCheckBox>(settings, "CheckBox92");
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, box->height() / 2));
        settings->close();
    }
    void press(QWidget* window, const char* button) {
        auto* b = child<QPushButton>(window, button);
        QVERIFY2(b && b->isVisible(), button);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The next window shown modally is taken for the notice preview: its notices are saved through
    // its own PDF button and read back into `notices`, and it is closed, as the operator does
    // before the workstation goes on.
    void catchPreview() {
        notices.clear();
        previews = 0;
        dialogs.onNextModal([this](QDialog* preview) {
            if (preview->objectName() != QLatin1String("NoticePreview"))
                return int(ui::ScriptedDialogs::kStillOpen);
            ++previews;
            const QString pdf = dir.filePath(QStringLiteral("notices.pdf"));
            QFile::remove(pdf);
            dialogs.answerFile(pdf);
            QTest::mouseClick(child<QToolButton>(preview, "pdfButton"), Qt::LeftButton);
            notices = pdftools::text(pdf).simplified();
            noticePages = pdftools::pageCount(pdf);
            preview->close();
            return int(QDialog::Accepted);
        });
    }
    // Ctrl-clicks the rows of the subscriber grid whose accounts are given.
    void highlight(const QList<qint64>& accounts) {
        ui::DbGrid* grid = subscriberGrid();
        const int column = grid->columnOfField(QStringLiteral("id_abonenta"));
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (accounts.contains(grid->model()->index(r, column).data().toLongLong()))
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                  grid->visualRect(grid->model()->index(r, column)).center());
    }
    // korvelctl notices beside this workstation (its dat.ini and templates), the server's date pinned
    // as the workstation's: the text of the notices it wrote, or a failure of the test.
    QString korvelctlNotices(QStringList args) {
        const QString program = dir.filePath(QStringLiteral("korvelctl"));
        if (!QFile::exists(program))
            QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/korvelctl"), program);
        const QString pdf = dir.filePath(QStringLiteral("korvelctl.pdf"));
        QFile::remove(pdf);
        args.replaceInStrings(QStringLiteral("ENTRANCE"), QString::number(entrance1));
        testsupport::KorvelctlOptions options;
        options.program = program;
        options.environment.insert(QStringLiteral("PGOPTIONS"),
                                   QStringLiteral("-c korvel.today=") + kToday.toString(Qt::ISODate));
        const testsupport::KorvelctlRun run = testsupport::korvelctl(
            QStringList{QStringLiteral("notices"), QStringLiteral("--database"), db.name()} + args +
                QStringList{QStringLiteral("--pdf"), pdf},
            options);
        if (run.status != 0) {
            qWarning("korvelctl: %s", qPrintable(run.output()));
            return QString();
        }
        korvelctlPages = pdftools::pageCount(pdf);
        return pdftools::text(pdf).simplified();
    }
    QDate chargeDateOf(int entrance) {
        return ws.session()
            .exec(QStringLiteral("select data_nachis from korvel.podezd where id_podezd = :e"),
                  {{"e", entrance}})
            .scalar()
            .toDate();
    }

    billing::Clock::Pin pin{kToday};
    testsupport::TestDatabase db;
    QTemporaryDir dir;
    shell::Workstation ws;
    ui::ScriptedDialogs dialogs;
    shell::CommandRegistry commands;
    shell::MainWindow window;
    int entrance1 = 0, entrance2 = 0;
    QString notices; // of the preview caught last
    int noticePages = 0;
    int korvelctlPages = 0; // of the last korvelctlNotices()
    int previews = 0;
};

} // namespace

class TestNoticeWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    // Enter in the window, run by its own modal loop, prints the current entrance: the preview
    // holds its two subscribers' notices; the window closes with the flag set and the charge date
    // is offered for that entrance alone, dated today.
    void entrancePrintThroughTheModalLoop() {
        Station s;
        auto* form = shell::WindowsOnDemand::of(s.commands).window<notices::NoticeWindow>();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Печать извещений"));
        s.catchPreview();
        QTimer::singleShot(0, form, [form] { QTest::keyClick(form, Qt::Key_Return); });
        QCOMPARE(form->exec(), int(QDialog::Accepted));
        QVERIFY(form->printed());
        QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(), QStringLiteral("1"));
        QDialog* date = s.shown("TForm26");
        QVERIFY(date);
        QVERIFY(child(date, "Label1")->isVisible());
        QVERIFY(!child(date, "BitBtn3")->isVisible());
        QCOMPARE(s.previews, 1);
        const QString text = s.notices;
        QVERIFY2(text.contains(account(kA)) && text.contains(account(kB)) && text.contains(account(kD)),
                 qPrintable(text));
        QVERIFY(!text.contains(account(kC)));
        QVERIFY2(text.contains(QStringLiteral("Итого к оплате: 200,00 руб.")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Октябрь 2016г.")));
        QTest::keyClick(date, Qt::Key_Return);
        QVERIFY(!date->isVisible());
        QCOMPARE(s.chargeDateOf(s.entrance1), kToday);
        QCOMPARE(s.chargeDateOf(s.entrance2), QDate(2016, 1, 1));
    }

    // Every print of the window: who is printed, in the charging mode of the settings, and the
    // charge date form it offers. korvelctl makes the same notices from the same choice, taking
    // the months, the charging mode and double notices from the workstation's dat.ini.
    void prints_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<qint64>>("printed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allEntrances");
        QTest::addColumn<bool>("doubleNotices");
        QTest::addColumn<bool>("blank");
        QTest::addColumn<QStringList>("korvelctl");
        using L = QList<qint64>;
        using A = QStringList;
        // Three months in arrears: A's notice asks for the 200 owed, on every print.
        QTest::newRow("entrance") << "BitBtn1" << L{kA, kB, kD} << "Итого к оплате: 200,00 руб." << false
                                  << false << false << A{"--entrance", "ENTRANCE"};
        QTest::newRow("entrance, filtered")
            << "BitBtn3" << L{kA, kD} << "Итого к оплате: 200,00 руб." << false << false << false
            << A{"--entrance", "ENTRANCE", "--filter"};
        QTest::newRow("entrance, filtered, a filter of its own")
            << "BitBtn3" << L{kA, kD} << "Итого к оплате: 200,00 руб." << false << false << false
            << A{"--entrance", "ENTRANCE", "--min-debt", "0"};
        QTest::newRow("register") << "BitBtn4" << L{kA, kB, kD, kC} << "Итого к оплате: 200,00 руб." << true
                                  << false << false << A{"--all"};
        QTest::newRow("register, filtered") << "BitBtn5" << L{kA, kD, kC} << "Итого к оплате: 200,00 руб."
                                            << true << false << false << A{"--all", "--filter"};
        // The year notice: the year's period beside the debt and the whole year's fee.
        QTest::newRow("year") << "BitBtn6" << L{kA, kB, kD, kC} << "01.01.2016. - 31.12.2016." << true
                              << false << false << A{"--year"};
        QTest::newRow("double, entrance") << "BitBtn1" << L{kA, kB, kD} << "Итого к оплате: 200,00 руб."
                                          << false << true << false << A{"--entrance", "ENTRANCE"};
        QTest::newRow("double, year") << "BitBtn6" << L{kA, kB, kD, kC} << "01.01.2016. - 31.12.2016." << true
                                      << true << false << A{"--year"};
        QTest::newRow("blank, register")
            << "BitBtn4" << L{kA, kB, kD, kC} << "Итого к оплате: __________ руб." << true << false << true
            << A{"--all", "--blank"};
        QTest::newRow("double blank, filtered register")
            << "BitBtn5" << L{kA, kD, kC} << "Итого к оплате: __________ руб." << true << true << true
            << A{"--all", "--blank", "--filter"};
    }
    void prints() {
        QFETCH(QString, button);
        QFETCH(QList<qint64>, printed);
        QFETCH(QString, text);
        QFETCH(bool, allEntrances);
        QFETCH(bool, doubleNotices);
        QFETCH(bool, blank);
        QFETCH(QStringList, korvelctl);
        Station s;
        s.ws.settings().setMonthsIndex(1); // three months
        s.ws.settings().setCheckBox(64, true);
        s.ws.settings().setCheckBox(94, doubleNotices);
        s.setPrintBlankNotices(blank);
        QDialog* form = s.open(CommandId::PrintEntrance);
        QCOMPARE(form->objectName(), QStringLiteral("TForm35"));
        s.catchPreview();
        s.press(form, qPrintable(button));
        QVERIFY(!form->isVisible());
        QCOMPARE(s.previews, 1);
        const QString notices = s.notices;
        for (const qint64 id : {kA, kB, kD, kC})
            QVERIFY2(notices.contains(account(id)) == printed.contains(id), qPrintable(QString::number(id)));
        QVERIFY2(notices.contains(text), qPrintable(notices));
        QVERIFY(notices.contains(QStringLiteral("Август Сентябрь Октябрь 2016г.")));
        QDialog* date = s.shown("TForm26");
        QVERIFY(date);
        QCOMPARE(child(date, "BitBtn3")->isVisible(), allEntrances);
        QCOMPARE(child(date, "Label3")->isVisible(), allEntrances);
        QCOMPARE(child(date, "BitBtn1")->isVisible(), !allEntrances);
        QTest::keyClick(date, Qt::Key_Escape);
        QVERIFY(!date->isVisible());
        QCOMPARE(s.korvelctlNotices(korvelctl), notices);
        QCOMPARE(s.korvelctlPages, s.noticePages); // two notices a page when double
    }

    // A print that cannot be made says why, keeps the window open with the flag at "0" and offers
    // no charge date.
    void failedPrints_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("template missing") << "BitBtn1"
                                          << "no templates"
                                          << "Не удалось загрузить шаблон APP/report/Квитанция.fr3";
        QTest::newRow("double blank template missing")
            << "BitBtn3"
            << "no templates, double, blank"
            << "Не удалось загрузить шаблон APP/report/двойные/Квитанция_пустая.fr3";
        QTest::newRow("double year template missing")
            << "BitBtn6"
            << "no templates, double, blank"
            << "Не удалось загрузить шаблон APP/report/двойные/Квитанция_год.fr3";
        QTest::newRow("threshold not a number")
            << "BitBtn5"
            << "threshold"
            << "Значение настройки \"Печать абонентов с долгом больше\" не является числом: \"1.2.3\"";
        QTest::newRow("database failure") << "BitBtn4"
                                          << "database"
                                          << "\"korvel.d_abonenta\""; // the server's text names it
    }
    void failedPrints() {
        QFETCH(QString, button);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        Station s(!setup.startsWith(QLatin1String("no templates")));
        if (setup.contains(QLatin1String("double"))) {
            s.ws.settings().setCheckBox(94, true);
            s.setPrintBlankNotices(true);
        }
        if (setup == QLatin1String("threshold"))
            s.ws.settings().setDebtThreshold(QStringLiteral("1.2.3"));
        if (setup == QLatin1String("database"))
            s.ws.session().exec(QStringLiteral("alter view korvel.d_abonenta rename to d_abonenta_old"));
        QDialog* form = s.open(CommandId::PrintEntrance);
        s.catchPreview();
        const qsizetype shown = s.dialogs.messages().size();
        s.press(form, qPrintable(button));
        QCOMPARE(s.previews, 0);
        QCOMPARE(s.dialogs.messages().size(), shown + 1);
        QCOMPARE(s.dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        message.replace(QLatin1String("APP"), s.dir.path());
        QVERIFY2(s.dialogs.takeLastMessage().text.contains(message),
                 qPrintable(s.dialogs.takeLastMessage().text));
        QVERIFY(form->isVisible());
        QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(), QStringLiteral("0"));
        QVERIFY(!s.shown("NoticePreview"));
        QTest::keyClick(form, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        QVERIFY(!s.shown("TForm26"));
    }

    // A register print whose statement has to wait (another connection holds the subscribers
    // locked) waits behind the progress window: the event loop turns meanwhile. When the lock goes,
    // the preview shows the notices; "Отмена" instead breaks the statement off and leaves the
    // window open, unprinted, with no preview and no charge date offered.
    void printWaitingOnTheServer_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the lock goes") << false;
        QTest::newRow("Отмена") << true;
    }
    void printWaitingOnTheServer() {
        QFETCH(bool, cancel);
        Station s;
        QDialog* form = s.open(CommandId::PrintEntrance);
        s.catchPreview();
        testsupport::HeldTableJob held(s.ws.session(), QStringLiteral("korvel.abonenti"),
                                       cancel ? testsupport::HeldTableJob::Answer::CancelButton
                                              : testsupport::HeldTableJob::Answer::Release);
        held.run([&] { s.press(form, "BitBtn4"); });
        QVERIFY(held.jobShown());
        QVERIFY2(held.ticksBefore() >= 10, qPrintable(QString::number(held.ticksBefore())));
        if (cancel) {
            QCOMPARE(s.previews, 0);
            QVERIFY(form->isVisible());
            QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(), QStringLiteral("0"));
            held.release();
            QTest::keyClick(form, Qt::Key_Escape);
            QVERIFY(!s.shown("TForm26"));
            QCOMPARE(s.chargeDateOf(s.entrance1), QDate(2016, 1, 1));
            return;
        }
        QCOMPARE(s.previews, 1);
        for (const qint64 a : {kA, kB, kD, kC})
            QVERIFY2(s.notices.contains(account(a)), qPrintable(s.notices));
        QVERIFY(!form->isVisible());
    }

    // The charge date form is the print's own: after a register print whose offer was cancelled,
    // an entrance print offers (and "ОК" stamps) that entrance alone.
    void chargeDateFormAfterCancelledRegisterPrint() {
        Station s;
        QDialog* form = s.open(CommandId::PrintEntrance);
        s.catchPreview();
        s.press(form, "BitBtn4");
        QCOMPARE(s.previews, 1);
        QDialog* date = s.shown("TForm26");
        QVERIFY(date && child(date, "BitBtn3")->isVisible());
        QTest::keyClick(date, Qt::Key_Escape);
        QCOMPARE(s.chargeDateOf(s.entrance2), QDate(2016, 1, 1));

        form = s.open(CommandId::PrintEntrance);
        QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(), QStringLiteral("0"));
        s.catchPreview();
        s.press(form, "BitBtn1");
        QCOMPARE(s.previews, 1);
        date = s.shown("TForm26");
        QVERIFY(date);
        QVERIFY(!child(date, "BitBtn3")->isVisible());
        QTest::keyClick(date, Qt::Key_Return);
        QCOMPARE(s.chargeDateOf(s.entrance1), kToday);
        QCOMPARE(s.chargeDateOf(s.entrance2), QDate(2016, 1, 1));
    }

    // Without "Вывод формы для сохранения даты печати квитанций" nothing is offered; Escape closes
    // the window unprinted; "Настроить фильтр печати" opens the settings on "Печать".
    void noOfferWithoutTheSettingAndTheFilterShortcut() {
        Station s;
        s.ws.settings().setCheckBox(103, false);
        QDialog* form = s.open(CommandId::PrintEntrance);
        s.press(form, "BitBtn2");
        QDialog* settings = s.dialogs.modalWindows().last();
        QCOMPARE(settings->objectName(), QStringLiteral("TForm42"));
        auto* pages = settings->findChild<QTabWidget*>();
        QVERIFY(pages);
        QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Печать"));
        settings->hide();
        s.catchPreview();
        s.press(form, "BitBtn1");
        QCOMPARE(s.previews, 1);
        QVERIFY(!form->isVisible());
        QVERIFY(!s.shown("TForm26"));
    }

    // The highlighted subscribers from the grid's context menu, in the grid's order (here sorted
    // by apartment, descending): their notices only, the highlight cleared, the entrance's date
    // offered. With nobody highlighted it says so.
    void selectedSubscribersFromTheContextMenu() {
        Station s;
        ui::DbGrid* grid = s.subscriberGrid();
        auto runFromMenu = [&] {
            // The context-menu event the window system sends for the right button.
            const QRect cell = grid->visualRect(grid->model()->index(0, 1));
            QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                                    grid->viewport()->mapToGlobal(cell.center()));
            QApplication::sendEvent(grid->viewport(), &event);
            auto* menu = s.window.findChild<QMenu*>(QStringLiteral("PopupMenu1"));
            QTRY_VERIFY(menu->isVisible());
            QAction* item = s.commands.action(CommandId::PrintSelected);
            QCOMPARE(shell::CommandMap::withoutAccessKey(item->text()),
                     QStringLiteral("Обычная печать извещений"));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        };
        runFromMenu();
        QCOMPARE(s.dialogs.takeLastMessage().text, QStringLiteral("Не выбрано ни одного абонента."));
        QCOMPARE(s.dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QVERIFY(!s.shown("NoticePreview"));

        const int section = grid->columnOfField(QStringLiteral("n_kvartiri"));
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(grid->horizontalHeader()->sectionViewportPosition(section) + 5, 5));
        QCOMPARE(grid->sortMarker(), QStringLiteral("n_kvartiri DESC"));
        s.highlight({kA, kD});
        QCOMPARE(grid->selectedRows().size(), 2);
        s.catchPreview();
        runFromMenu();
        QCOMPARE(s.previews, 1);
        const QString text = s.notices;
        QVERIFY2(text.contains(account(kD)) && text.contains(account(kA)), qPrintable(text));
        QVERIFY(!text.contains(account(kB)));
        QVERIFY(text.indexOf(account(kD)) < text.indexOf(account(kA)));
        QVERIFY(grid->selectedRows().isEmpty());
        QDialog* date = s.shown("TForm26");
        QVERIFY(date && child(date, "BitBtn1")->isVisible());
        QTest::keyClick(date, Qt::Key_Escape);
        // The same accounts in the same order from korvelctl.
        QCOMPARE(s.korvelctlNotices({"--account", QString::number(kD), "--account", QString::number(kA)}),
                 text);
    }

    // A failure of the highlighted subscribers' print is said; the highlight goes, no date is offered.
    void selectedSubscribersPrintFailing() {
        Station s;
        s.ws.session().exec(QStringLiteral("alter view korvel.d_abonenta rename to d_abonenta_old"));
        s.highlight({kB});
        s.commands.action(CommandId::PrintSelected)->trigger();
        QCOMPARE(s.dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QVERIFY(s.dialogs.takeLastMessage().text.contains(QStringLiteral("d_abonenta")));
        QVERIFY(!s.shown("NoticePreview"));
        QVERIFY(!s.shown("TForm26"));
        QVERIFY(s.subscriberGrid()->selectedRows().isEmpty());
    }

    // The months window in its own modal loop: it refuses without a highlighted subscriber and
    // without a month ticked, staying open; then bills the ticked months, lists them, clears the
    // highlight and closes; the ticks stay for the next time.
    void monthsWindowThroughTheModalLoop() {
        Station s;
        auto* form = shell::WindowsOnDemand::of(s.commands).window<notices::MonthsWindow>();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Выбор месяцев для печати"));
        QCOMPARE(child<QCheckBox>(form, "CheckBox7")->text(), QStringLiteral("Июль"));
        QCOMPARE(s.open(CommandId::PrintMonths), static_cast<QDialog*>(form));
        s.press(form, "BitBtn1");
        QCOMPARE(s.dialogs.takeLastMessage().text, QStringLiteral("Не выбрано ни одного абонента."));
        QVERIFY(form->isVisible());
        QTest::keyClick(form, Qt::Key_Escape);
        QVERIFY(!form->isVisible());

        s.highlight({kB});
        s.catchPreview();
        QTimer::singleShot(0, form, [&] {
            QTest::keyClick(form, Qt::Key_Return);
            QCOMPARE(s.dialogs.takeLastMessage().text, QStringLiteral("Не выбран ни один месяц"));
            QCOMPARE(s.dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
            QVERIFY(form->isVisible());
            for (const char* month : {"CheckBox6", "CheckBox2", "CheckBox5"})
                QTest::mouseClick(child<QCheckBox>(form, month), Qt::LeftButton, {}, QPoint(5, 5));
            QTest::keyClick(form, Qt::Key_Return);
        });
        QCOMPARE(form->exec(), int(QDialog::Accepted));
        QCOMPARE(s.dialogs.takeMessages().size(), 2);
        QCOMPARE(child<QLineEdit>(form, "Edit1")->text(), QStringLiteral("Февраль Май Июнь "));
        QCOMPARE(s.previews, 1);
        const QString text = s.notices;
        QVERIFY2(text.contains(account(kB)) && !text.contains(account(kA)), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Февраль Май Июнь")));
        QVERIFY2(text.contains(QStringLiteral("900,00")), qPrintable(text));
        QVERIFY(s.subscriberGrid()->selectedRows().isEmpty());
        QDialog* date = s.shown("TForm26");
        QVERIFY(date && child(date, "BitBtn1")->isVisible());
        QTest::keyClick(date, Qt::Key_Escape);
        QCOMPARE(form->tickedMonths(), QList<int>({2, 5, 6}));
        QCOMPARE(s.korvelctlNotices({"--account", QString::number(kB), "--months-list", "6,2,5"}), text);
    }
};

QTEST_MAIN(TestNoticeWindows)
#include "test_notice_windows.moc"
