// The disconnected apartments, the subscriber list and the tariff change driven through their
// controls on a real database.
#include "billing/charge_statements.h"
#include "billing/clock.h"
#include "lists/core/list_filter.h"
#include "lists/windows/disconnected_window.h"
#include "lists/windows/install_list_windows.h"
#include "lists/windows/subscriber_list_window.h"
#include "platform/report/grid_print_layout.h"
#include "platform/report/ui/preview_dialog.h"
#include "platform/settings/workstation_settings.h"
#include "shell/core/main_lists.h"
#include "subscribers/windows/install_subscriber_windows.h"
#include "subscribers/windows/subscriber_window.h"
#include "tariffs/core/tariff_change.h"
#include "tariffs/windows/install_tariff_windows.h"
#include "tariffs/windows/tariff_change_window.h"
#include "tests/support/dataset_values.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

using shell::CommandId;
using testsupport::child;
using testsupport::retype;
using testsupport::WindowHarness;
using namespace testsupport::literals;

namespace {

const QDate kToday(2024, 1, 31);

void clickRow(ui::DbGrid* grid, int row) {
    const QRect r = grid->visualRect(grid->model()->index(row, grid->horizontalHeader()->logicalIndex(0)));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

// Opens the grid's context menu on the row and chooses its item'th entry with the keyboard.
void chooseFromContextMenu(ui::DbGrid* grid, int row, int item) {
    QTimer::singleShot(0, [item] {
        QWidget* menu = QApplication::activePopupWidget();
        QVERIFY(menu);
        for (int i = 0; i <= item; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QRect r = grid->visualRect(grid->model()->index(row, grid->horizontalHeader()->logicalIndex(0)));
    QContextMenuEvent event(QContextMenuEvent::Mouse, r.center(), grid->viewport()->mapToGlobal(r.center()));
    QCoreApplication::sendEvent(grid->viewport(), &event);
}

int rowWith(ui::DbGrid* grid, const QString& field, qint64 value) {
    db::DataSet* d = grid->dataSet();
    for (int r = 0; r < d->rowCount(); ++r)
        if (d->value(r, field).toLongLong() == value)
            return r;
    return -1;
}

int rowOf(ui::DbGrid* grid, qint64 account) {
    return rowWith(grid, QStringLiteral("id_abonenta"), account);
}

// Clicks the tariff's row in the tariff change window.
bool chooseTariff(QWidget* window, int tariff) {
    auto* grid = child<ui::DbGrid>(window, "DBGridEh1");
    const int row = rowWith(grid, QStringLiteral("id_tarifa"), tariff);
    if (row < 0)
        return false;
    clickRow(grid, row);
    return grid->dataSet()->currentRow() == row;
}

QStringList printedTexts(const report::GridPrintLayout& layout) {
    QStringList texts;
    for (const report::DisplayItem& item : layout.page(0).items)
        if (item.kind == report::DisplayItem::Kind::Text)
            texts << item.text;
    return texts;
}

} // namespace

class TestListWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowHarness> h;
    lists::ListWindows w{};
    tariffs::TariffChangeWindow* tariffWindow = nullptr;
    subscribers::SubscriberWindows editors{};
    testsupport::Fixture::Place place{};
    qint64 overpaid400 = 0, owes50 = 0, connected = 0, overpaid100 = 0, otherTariff = 0;

    // Four subscribers of one entrance at 300 (three disconnected: overpaying 400, owing 50,
    // overpaying 100; one connected, overpaying 1000) and one of another entrance at 250,50.
    void fill() {
        billing::Clock::pinServerDate(h->session(), kToday);
        auto f = h->fixture();
        place = f.place(300_rub);
        auto s = f.subscriberIn(place);
        s.chargeStart = kToday;
        s.disconnected = true;
        s.disconnectedOn = QDate(2024, 1, 11);
        s.summa = 400_rub;
        overpaid400 = f.subscriber(s);
        s.apartment = 2;
        s.summa = 0_rub;
        s.dolg = 50_rub;
        s.fio = QStringLiteral("ПЕТРОВ П.П.");
        owes50 = f.subscriber(s);
        s.apartment = 3;
        s.dolg = 0_rub;
        s.summa = 1000_rub;
        s.disconnected = false;
        s.disconnectedOn = QDate();
        connected = f.subscriber(s);
        s.apartment = 4;
        s.summa = 100_rub;
        s.disconnected = true;
        s.disconnectedOn = QDate(2024, 1, 21);
        overpaid100 = f.subscriber(s);
        auto other = f.place(250.5_rub);
        auto t = f.subscriberIn(other);
        t.chargeStart = kToday;
        otherTariff = f.subscriber(t);
        h->workstation->openLists();
    }

private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        editors = subscribers::installSubscriberWindows(*h->context);
        w = lists::installListWindows(*h->context);
        tariffWindow = tariffs::installTariffWindows(*h->context);
        fill();
    }
    void cleanup() { h.reset(); }

    // The overpayment filter as typed: a comma accepted, a negative value lists small debts, a
    // value that is not a number says so and keeps the list.
    void disconnectedFilter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rows"); // -1: refused
        QTest::newRow("default 0: owing nothing") << "0" << 2;
        QTest::newRow("at least 100") << "100" << 2;
        QTest::newRow("comma") << "100,01" << 1;
        QTest::newRow("debt at most 50") << "-50" << 3;
        QTest::newRow("lone minus") << "-" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void disconnectedFilter() {
        QFETCH(QString, typed);
        QFETCH(int, rows);
        QDialog* window = h->runAndRead(CommandId::Disconnected);
        QCOMPARE(window, static_cast<QDialog*>(w.disconnected));
        QCOMPARE(window->windowTitle(), QStringLiteral("Отключенные квартиры"));
        auto* count = child<QLabel>(window, "Label6");
        QCOMPARE(count->text(), QStringLiteral("3"));
        auto* edit = child<QLineEdit>(window, "Edit1");
        QCOMPARE(edit->text(), QStringLiteral("0"));
        retype(edit, typed);
        QCOMPARE(edit->text(), typed);
        QTest::keyClick(edit, Qt::Key_Return);
        if (rows < 0) {
            QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
            QCOMPARE(h->dialogs.takeLastMessage().text, lists::kNotANumberText);
            QCOMPARE(count->text(), QStringLiteral("3"));
            QCOMPARE(w.disconnected->list().rowCount(), 3);
        } else {
            QVERIFY(h->dialogs.messages().isEmpty());
            QVERIFY(WindowHarness::listsRead(window));
            QCOMPARE(count->text(), QString::number(rows));
            QCOMPARE(w.disconnected->list().rowCount(), rows);
        }
        QTest::mouseClick(child<QPushButton>(window, "BitBtn3"), Qt::LeftButton);
        QVERIFY(WindowHarness::listsRead(window));
        QCOMPARE(count->text(), QStringLiteral("3"));
    }

    // A column hidden by its key is missing from the grid and from the printout; the printout
    // has the heading and the shown columns.
    void disconnectedPrint() {
        h->workstation->settings().setCheckBox(61, false); // "Долг"
        QDialog* window = h->runAndRead(CommandId::Disconnected);
        auto* grid = child<ui::DbGrid>(window, "DBGridEh1");
        QVERIFY(!grid->isColumnVisible(QStringLiteral("xxx")));
        QVERIFY(grid->isColumnVisible(QStringLiteral("prichina")));
        QTest::mouseClick(child<QPushButton>(window, "BitBtn1"), Qt::LeftButton);
        auto* preview = qobject_cast<report::ui::PreviewDialog*>(h->dialogs.modalWindows().last().data());
        QVERIFY(preview);
        const QStringList texts = printedTexts(*w.disconnected->lastPrintout());
        QVERIFY(texts.first().startsWith(lists::DisconnectedWindow::kPrintHeading));
        QVERIFY(texts.contains(QStringLiteral("Причина отключения")));
        QVERIFY(texts.contains(QStringLiteral("Период отключения в днях")));
        QVERIFY(!texts.contains(QStringLiteral("Долг")));
        QVERIFY(texts.contains(QStringLiteral("ПЕТРОВ П.П.")));
        QVERIFY(w.disconnected->lastPrintout()->pageLayout().orientation() == QPageLayout::Landscape);
        preview->close();
    }

    // Editing from the list: the subscriber window opens on the chosen subscriber, and the main
    // list stays on its entrance (it is not reopened on the whole register); reconnected there,
    // the subscriber leaves this list.
    void disconnectedEdit() {
        // The accounts the main list shows, in its order.
        const auto shownAccounts = [this] {
            QList<qint64> out;
            const db::DataSet& list = h->workstation->subscribers();
            for (int r = 0; r < list.rowCount(); ++r)
                out << list.value(r, QStringLiteral("id_abonenta")).toLongLong();
            return out;
        };
        const QList<qint64> mainList = shownAccounts();
        QVERIFY(!mainList.isEmpty());
        QVERIFY(h->count("select count(*) from korvel.abonenti") > mainList.size());
        QDialog* window = h->runAndRead(CommandId::Disconnected);
        auto* grid = child<ui::DbGrid>(window, "DBGridEh1");
        const int row = rowOf(grid, owes50);
        QVERIFY(row >= 0);
        clickRow(grid, row);
        chooseFromContextMenu(grid, row, 0);
        QVERIFY(editors.editor->isVisible());
        QCOMPARE(editors.editor->mode(), subscribers::SubscriberWindow::Mode::Change);
        QCOMPARE(editors.editor->record().fieldValue(QStringLiteral("id_abonenta")).toLongLong(), owes50);
        QCOMPARE(shownAccounts(), mainList);

        QTest::mouseClick(child<QCheckBox>(editors.editor, "DBCheckBoxEh1"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(editors.editor, "BitBtn3"), Qt::LeftButton);
        QVERIFY(!editors.editor->isVisible());
        QCOMPARE(h->count("select count(*) from korvel.abonenti where otkl"), 2);
        QVERIFY(WindowHarness::listsRead(window)); // read anew after the change
        QCOMPARE(child<QLabel>(window, "Label6")->text(), QStringLiteral("2"));
        QCOMPARE(rowOf(grid, owes50), -1);

        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QCOMPARE(shownAccounts(), mainList);
    }

    // The real modal loop: the window comes up with its list and Escape ends it; its size and
    // grid layout are kept. Opened the first time, it is as wide as its columns need (within the
    // screen) at its usual height.
    void disconnectedModal() {
        QTimer::singleShot(0, w.disconnected, [this] {
            const bool read = WindowHarness::listsRead(w.disconnected);
            const QString count = child<QLabel>(w.disconnected, "Label6")->text();
            const QSize first = w.disconnected->size();
            // Every column in view, unless the screen is too narrow for them.
            const bool columnsInView = !w.disconnected->grid()->horizontalScrollBar()->isVisible() ||
                                       w.disconnected->frameGeometry().width() >=
                                           w.disconnected->screen()->availableGeometry().width();
            w.disconnected->resize(800, 500);
            // Escape before the checks: a failed one leaves no modal loop running.
            QTest::keyClick(w.disconnected, Qt::Key_Escape);
            QVERIFY(read);
            QCOMPARE(count, QStringLiteral("3"));
            QCOMPARE(first.height(), 386);
            QVERIFY2(columnsInView, qPrintable(QString::number(first.width())));
        });
        QCOMPARE(w.disconnected->exec(), int(QDialog::Rejected));
        QVERIFY(!w.disconnected->list().isOpen());
        QCOMPARE(h->workstation->settings().windowSize(14), QSize(800, 500));
        QVERIFY(h->workstation->settings().file().sectionExists(QStringLiteral("Form14DBGridEh1")));
        QCOMPARE(h->runAndRead(CommandId::Disconnected)->size(), QSize(800, 500));
    }

    void subscriberListFilter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rows"); // -1: refused
        QTest::newRow("empty: all") << "" << 5;
        QTest::newRow("300") << "300" << 4;
        QTest::newRow("comma") << "250,5" << 1;
        QTest::newRow("point") << "250.50" << 1;
        QTest::newRow("nobody's tariff") << "999" << 0;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("quote") << "300'" << -1;
    }
    void subscriberListFilter() {
        QFETCH(QString, typed);
        QFETCH(int, rows);
        QDialog* window = h->runAndRead(CommandId::SubscriberList);
        QCOMPARE(window->windowTitle(), QStringLiteral("Список абонентов"));
        auto* count = child<QLabel>(window, "Label1");
        QCOMPARE(count->text(), QStringLiteral("5"));
        auto* edit = child<QLineEdit>(window, "Edit1");
        // A filter first, so that an empty one has something to bring back from.
        WindowHarness::type(edit, QStringLiteral("999"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(WindowHarness::listsRead(window));
        QCOMPARE(count->text(), QStringLiteral("0"));
        retype(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        if (rows < 0) {
            QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
            QCOMPARE(h->dialogs.takeLastMessage().text, lists::kNotANumberText);
            QCOMPARE(count->text(), QStringLiteral("0"));
            QVERIFY(w.subscriberList->list().isOpen());
        } else {
            QVERIFY(h->dialogs.messages().isEmpty());
            QVERIFY(WindowHarness::listsRead(window));
            QCOMPARE(count->text(), QString::number(rows));
            QCOMPARE(w.subscriberList->list().rowCount(), rows);
        }
    }

    // Editing from the list changes the chosen subscriber, not the main window's current one;
    // printing prints the shown columns; the window opens with every subscriber again.
    void subscriberListEditAndPrint() {
        QCOMPARE(h->workstation->subscribers().fieldValue(QStringLiteral("id_abonenta")).toLongLong(),
                 overpaid400);
        QDialog* window = h->runAndRead(CommandId::SubscriberList);
        auto* grid = child<ui::DbGrid>(window, "DBGridEh2");
        QVERIFY(grid->multiSelect());
        const int row = rowOf(grid, otherTariff);
        clickRow(grid, row);
        chooseFromContextMenu(grid, row, 0);
        QCOMPARE(editors.editor->record().fieldValue(QStringLiteral("id_abonenta")).toLongLong(),
                 otherTariff);
        QTest::keyClick(editors.editor, Qt::Key_Escape);

        h->workstation->settings().setCheckBox(78, false); // "ФИО абонента"
        h->workstation->applySettings();
        QVERIFY(!grid->isColumnVisible(QStringLiteral("fio")));
        chooseFromContextMenu(grid, 0, 1); // "Печать списка"
        QVERIFY(qobject_cast<report::ui::PreviewDialog*>(h->dialogs.modalWindows().last().data()));
        const QStringList texts = printedTexts(*w.subscriberList->lastPrintout());
        QVERIFY(texts.contains(QStringLiteral("Лицевой счет")));
        // The check marks of "Отключенные" print as text: one per disconnected subscriber.
        QVERIFY(texts.contains(QStringLiteral("Отключенные")));
        QCOMPARE(texts.count(report::GridPrintDescription::kCheckedText),
                 h->count("select count(*) from korvel.abonenti where otkl"));
        QVERIFY(h->count("select count(*) from korvel.abonenti where otkl") > 0);
        QVERIFY(!texts.contains(QStringLiteral("ФИО абонента")));
        QVERIFY(!texts.contains(QStringLiteral("ПЕТРОВ П.П.")));
        h->dialogs.modalWindows().last()->close();

        WindowHarness::type(child<QLineEdit>(window, "Edit1"), QStringLiteral("999"));
        QTest::mouseClick(child<QPushButton>(window, "BitBtn1"), Qt::LeftButton);
        QTest::keyClick(window, Qt::Key_Escape);
        h->runAndRead(CommandId::SubscriberList);
        QCOMPARE(child<QLabel>(window, "Label1")->text(), QStringLiteral("5"));
    }

    // The list's reader connection ended by the server after the first page, then Ctrl+End in
    // the list: "Ошибка" says the list was not read whole, and the count does not give the rows
    // read as the number of subscribers.
    void subscriberListReaderKilled() {
        h->session().exec(
            QStringLiteral(
                "insert into korvel.abonenti(id_podezd, n_kvartiri, fio, id_tarifa, id_lgoti, data_zakld, "
                "summa, summa2, dolg, otkl, d_otkl) select :podezd, 100 + g, 'АБОНЕНТ ' || g, :tarif, "
                ":lgota, :zakld, 0, 0, 0, false, 0 from generate_series(1, 3000) g"),
            {{QStringLiteral("podezd"), place.entrance},
             {QStringLiteral("tarif"), place.tariff},
             {QStringLiteral("lgota"), place.benefit},
             {QStringLiteral("zakld"), kToday}});
        const QString others =
            QStringLiteral("select coalesce(string_agg(pid::text, ','), '') from pg_stat_activity "
                           "where datname = current_database() and pid <> pg_backend_pid()");
        const QStringList before = h->scalar(others).toString().split(QLatin1Char(','));
        QDialog* window = h->runAndRead(CommandId::SubscriberList);
        auto* count = child<QLabel>(window, "Label1");
        auto* grid = child<ui::DbGrid>(window, "DBGridEh2");
        QVERIFY(w.subscriberList->list().isReading());
        // The list's own reader is the connection the window made.
        int killed = 0;
        for (const QString& pid : h->scalar(others).toString().split(QLatin1Char(',')))
            if (!before.contains(pid))
                killed += h->scalar(QStringLiteral("select pg_terminate_backend(:pid, 10000)::int"),
                                    {{QStringLiteral("pid"), pid.toInt()}})
                              .toInt();
        QCOMPARE(killed, 1);

        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(!h->dialogs.messages().isEmpty());
        QCOMPARE(h->dialogs.messages().size(), 1);
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QVERIFY2(h->dialogs.takeLastMessage().text.contains(QStringLiteral("не полностью")),
                 qPrintable(h->dialogs.takeLastMessage().text));
        const int read = w.subscriberList->list().rowCount();
        QVERIFY(read < 3005);
        QVERIFY(w.subscriberList->list().isBroken());
        QVERIFY2(count->text() != QString::number(read), qPrintable(count->text()));
        QVERIFY2(count->text().contains(QStringLiteral("не полностью")), qPrintable(count->text()));
        QCOMPARE(grid->currentIndex().row(), read - 1);

        // Printing needs every row: the list is read whole again, and the count follows.
        chooseFromContextMenu(grid, 0, 1); // "Печать списка"
        QCOMPARE(w.subscriberList->lastPrintout()->pageCount() > 1, true);
        QCOMPARE(count->text(), QStringLiteral("3005"));
        QCOMPARE(h->dialogs.takeMessages().size(), 1);
        h->dialogs.modalWindows().last()->close();
    }

    // The whole change as the operator makes it, charging in arrears for three months: the list
    // shows the whole debt, the one the change fixes (not the debt less the three months a notice
    // bills, which the change does not store).
    void tariffChange() {
        h->workstation->settings().setMonthsIndex(1);
        QVERIFY(h->workstation->settings().chargingInArrears());
        h->session().exec(QStringLiteral("update korvel.abonenti set data_zakld = '2023-10-31', summa = 100, "
                                         "dolg = 0, otkl = false, data_otkl = null where id_tarifa = :t"),
                          {{QStringLiteral("t"), place.tariff}});
        QDialog* window = h->runAndRead(CommandId::TariffChange);
        QCOMPARE(window->windowTitle(), QStringLiteral("Изменение тарифа"));
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Внимание!!!"));
        QCOMPARE(h->dialogs.takeLastMessage().text, tariffs::TariffChangeWindow::kBackupWarning);
        QVERIFY(chooseTariff(window, place.tariff));
        auto* value = child<QLineEdit>(window, "DBEditEh1");
        QCOMPARE(value->text(), QStringLiteral("300,00"));
        // The tariff's subscribers come from a worker.
        QVERIFY(testsupport::firstPageTaken(tariffWindow->subscribers()));
        QCOMPARE(tariffWindow->subscribers().rowCount(), 4);
        // 300 × 3 − 100 = 800, as stored below
        QCOMPARE(tariffWindow->subscribers().money(0, QStringLiteral("xxx")),
                 std::optional<money::Money>(800_rub));
        QVERIFY(!child<QCheckBox>(window, "CheckBox1")->isChecked());

        // A value that cannot be read is refused before anything is asked.
        retype(value, QStringLiteral("3,5,0"));
        QTest::keyClick(value, Qt::Key_Return);
        QCOMPARE(h->dialogs.takeLastMessage().text, tariffs::TariffChange::kInvalidValueText);
        QCOMPARE(h->count("select count(*) from korvel.abonenti where summa = 0"), 1);

        retype(value, QStringLiteral("350,5"));
        h->dialogs.answerQuestion(false);
        QTest::keyClick(value, Qt::Key_Return);
        QCOMPARE(h->dialogs.takeLastMessage().text, tariffs::TariffChange::questionText(4, kToday));
        QVERIFY(
            h->dialogs.takeLastMessage().text.startsWith(QStringLiteral("Изменить тариф для 4 абонентов?")));
        QVERIFY(h->dialogs.takeLastMessage().text.contains(QStringLiteral("31.01.2024")));
        QCOMPARE(h->count("select count(*) from korvel.abonenti where summa = 0"), 1);

        h->dialogs.answerQuestion(true);
        QTest::keyClick(value, Qt::Key_Return);
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Успех"));
        QCOMPARE(
            h->count("select count(*) from korvel.abonenti where dolg = 800 and summa = 0 and summa2 = 100 "
                     "and data_zakld = '2024-01-31'"),
            4);
        QCOMPARE(h->scalar("select znachenie::text from korvel.tarifi where id_tarifa = :t",
                           {{QStringLiteral("t"), place.tariff}})
                     .toString(),
                 QStringLiteral("350.50"));
        QVERIFY(child<ui::DbGrid>(window, "DBGridEh2")->isVisible());
        QVERIFY(!child<QProgressBar>(window, "ProgressBar1")->isVisible());
        QCOMPARE(value->text(), QStringLiteral("350,50"));
    }

    // A value and description another tariff has already: said in the operator's words (not the
    // server's unique-key text), and nothing changes.
    void tariffChangeDuplicatingAnotherTariff() {
        h->fixture().tariff(350_rub, QStringLiteral("ДРУГОЙ"));
        QDialog* window = h->runAndRead(CommandId::TariffChange);
        QVERIFY(h->dialogs.expectMessage(tariffs::TariffChangeWindow::kBackupWarning));
        QVERIFY(chooseTariff(window, place.tariff));
        const QString before =
            h->scalar("select string_agg(a::text, ';' order by id_abonenta) from korvel.abonenti a")
                .toString();
        retype(child<QLineEdit>(window, "DBEditEh1"), QStringLiteral("350"));
        auto* description = child<QLineEdit>(window, "DBEditEh2");
        retype(description, QStringLiteral("другой"));
        h->dialogs.answerQuestion(true);
        QTest::mouseClick(child<QPushButton>(window, "BitBtn3"), Qt::LeftButton);
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(h->dialogs.takeLastMessage().text, tariffs::TariffChange::kDuplicateText);
        QCOMPARE(h->scalar("select string_agg(a::text, ';' order by id_abonenta) from korvel.abonenti a")
                     .toString(),
                 before);
        QCOMPARE(h->count("select count(*) from korvel.tarifi where znachenie = 350"), 1);
        QVERIFY(window->isVisible());
    }

    // "Отмена" pressed while the run goes on: nothing is changed, and the window is as before.
    void tariffChangeCancelled() {
        QDialog* window = h->runAndRead(CommandId::TariffChange);
        QVERIFY(h->dialogs.expectMessage(tariffs::TariffChangeWindow::kBackupWarning));
        tariffWindow->setBatchSize(1);
        QVERIFY(chooseTariff(window, place.tariff));
        const QString before =
            h->scalar("select string_agg(a::text, ';' order by id_abonenta) from korvel.abonenti a")
                .toString();
        auto* progress = child<QProgressBar>(window, "ProgressBar1");
        QTimer::singleShot(0, window, [window, progress] {
            QVERIFY(progress->isVisible());
            QVERIFY(!child<ui::DbGrid>(window, "DBGridEh2")->isVisible());
            QTest::mouseClick(child<QPushButton>(window, "CancelRun"), Qt::LeftButton);
        });
        h->dialogs.answerQuestion(true);
        QTest::mouseClick(child<QPushButton>(window, "BitBtn3"), Qt::LeftButton);
        QCOMPARE(h->dialogs.takeLastMessage().text, tariffs::TariffChange::kCancelledText);
        QCOMPARE(h->scalar("select string_agg(a::text, ';' order by id_abonenta) from korvel.abonenti a")
                     .toString(),
                 before);
        QVERIFY(!progress->isVisible());
        QVERIFY(window->isVisible());
    }

    // The real modal loop of the tariff change; Escape closes it when no run goes on.
    void tariffChangeModal() {
        QTimer::singleShot(0, tariffWindow, [this] {
            QVERIFY(tariffWindow->tariffs().isOpen());
            QTest::keyClick(tariffWindow, Qt::Key_Escape);
        });
        QCOMPARE(tariffWindow->exec(), int(QDialog::Rejected));
        QVERIFY(h->dialogs.expectMessage(tariffs::TariffChangeWindow::kBackupWarning));
        QVERIFY(!tariffWindow->tariffs().isOpen());
    }
};

QTEST_MAIN(TestListWindows)
#include "test_list_windows.moc"
