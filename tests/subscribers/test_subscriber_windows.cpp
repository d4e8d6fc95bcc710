// The subscriber window in its three modes, the card and the deletion dialog, driven through their
// controls on a real database.
#include "directories/windows/install_windows.h"
#include "platform/ui/db_check_box.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/statement_wait.h"
#include "platform/ui/window_stacking.h"
#include "subscribers/core/subscriber_checks.h"
#include "subscribers/core/subscriber_deletion.h"
#include "subscribers/core/subscriber_statements.h"
#include "subscribers/core/subscriber_store.h"
#include "subscribers/windows/install_subscriber_windows.h"
#include "subscribers/windows/subscriber_card.h"
#include "subscribers/windows/subscriber_delete_dialog.h"
#include "subscribers/windows/subscriber_window.h"
#include "tariffs/core/tariff_change.h"
#include "tests/support/test_files.h"
#include "tests/support/window_harness.h"

#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using shell::CommandId;
using testsupport::Fixture;
using testsupport::WindowHarness;
using namespace testsupport::literals;

namespace {

const QString kDuplicate = QStringLiteral("Проверьте вводимый лицевой счет или сочетание подъезда с "
                                          "квартирой. Вероятно такая запись уже существует");

// Chooses the item with this text by the keyboard, as the operator does.
void pick(QWidget* window, const QString& box, const QString& text) {
    auto* combo = WindowHarness::child<QComboBox>(window, box);
    QVERIFY2(combo && combo->findText(text) >= 0, qPrintable(box + ": " + text));
    combo->setFocus();
    if (combo->currentText() != text)
        QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; combo->currentText() != text && i < combo->count(); ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), text);
}

void typeInto(QWidget* window, const QString& edit, const QString& text) {
    auto* e = WindowHarness::child<QLineEdit>(window, edit);
    QVERIFY2(e, qPrintable(edit));
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    WindowHarness::type(e, text);
}

void press(QWidget* window, const QString& name) {
    auto* b = WindowHarness::child<QAbstractButton>(window, name);
    QVERIFY2(b && b->isVisible() && b->isEnabled(), qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
}

// Closes the window on input typed and not stored: it asks first, and is told "OK".
void closeLeavingInput(WindowHarness& h, QDialog* w) {
    h.dialogs.answerQuestion(true);
    w->close();
    QCOMPARE(h.dialogs.takeLastMessage().text,
             QStringLiteral("Введённые данные не сохранены. Закрыть окно без сохранения?"));
    QVERIFY(!w->isVisible());
}

QString text(QWidget* window, const QString& name) {
    if (auto* e = WindowHarness::child<QLineEdit>(window, name))
        return e->text();
    if (auto* c = WindowHarness::child<QComboBox>(window, name))
        return c->currentText();
    return WindowHarness::child<QLabel>(window, name)->text();
}

} // namespace

class TestSubscriberWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowHarness> h;
    subscribers::SubscriberWindows windows{};
    // What the subscriber window's "Печать" asks the contract commands for.
    std::function<void(const QVariantMap&)> contractPrinter;
    int entrance1 = 0, entrance2 = 0, tariff = 0, benefit = 0, blankBenefit = 0;
    qint64 petrov = 0;

    qint64 count(const QString& sql) { return h->count(sql); }
    // City, street, house and building of both entrances, then the entrance.
    void chooseAddress(QWidget* w, const QString& entrance) {
        pick(w, "DBLookupComboBox1", "МОСКВА");
        pick(w, "DBLookupComboBox2", "ТВЕРСКАЯ");
        pick(w, "DBLookupComboBox3", "5");
        pick(w, "DBLookupComboBox4", "-");
        pick(w, "DBLookupComboboxEh1", entrance);
    }
    void fillPerson(QWidget* w, const QString& apartment, const QString& fio, bool withBenefit = true) {
        typeInto(w, "DBEditEh3", apartment);
        typeInto(w, "DBEditEh2", fio);
        pick(w, "DBLookupComboboxEh2", "ОБЫЧНЫЙ");
        if (withBenefit)
            pick(w, "DBLookupComboboxEh3", "НЕТ");
    }

private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        auto f = h->fixture();
        const int street = f.street(f.city("МОСКВА"), "ТВЕРСКАЯ");
        entrance1 = f.entrance(street, 5, 1, QString(), "-");
        entrance2 = f.entrance(street, 5, 2, QString(), "-");
        h->session().exec(
            "update korvel.podezd set data_nachisl = case n_podezda when 1 then date '2030-01-31' "
            "else date '2031-06-30' end");
        tariff = f.tariff(300_rub, "ОБЫЧНЫЙ");
        benefit = f.benefit(0, "НЕТ");
        // A benefit without a description (the fixture names every benefit it makes).
        blankBenefit = f.benefit(50);
        h->session().exec("update korvel.lgota set opisanie = '' where id_lgoti = :l", {{"l", blankBenefit}});
        Fixture::Subscriber s;
        s.entrance = entrance1;
        s.apartment = 1;
        s.fio = "ПЕТРОВ";
        s.tariff = tariff;
        s.benefit = benefit;
        s.summa = 50_rub;
        petrov = f.subscriber(s);
        s.apartment = 2;
        s.fio = "СИДОРОВ";
        f.subscriber(s);
        directories::installWindows(*h->context);
        contractPrinter = {};
        windows = subscribers::installSubscriberWindows(*h->context, [this](const QVariantMap& onScreen) {
            if (contractPrinter)
                contractPrinter(onScreen);
        });
        h->workstation->openLists();
        QCOMPARE(h->workstation->subscribers().value(0, "fio").toString(), QStringLiteral("ПЕТРОВ"));
    }
    void cleanup() { h.reset(); }

    // Registration typed key by key: two apartments of one entrance in a row, each in the main
    // window's list at once; city, street, house and building are chosen once.
    void registrationByKeysAndClicks() {
        QDialog* w = h->run(CommandId::NewSubscriber);
        QCOMPARE(w, static_cast<QDialog*>(windows.editor));
        QVERIFY(!WindowHarness::child<QWidget>(w, "DBEditEh19")->isVisible());
        QVERIFY(!WindowHarness::child<QWidget>(w, "BitBtn3")->isVisible());
        chooseAddress(w, "1");
        fillPerson(w, "12", "иванов и.и.");
        press(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Успех"));
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Абонент добавлен успешно."));
        QCOMPARE(h->scalar("select concat_ws('|', fio, n_kvartiri, data_zakld, summa, d_otkl, otkl) from "
                           "korvel.abonenti "
                           "where n_kvartiri = 12")
                     .toString(),
                 QStringLiteral("ИВАНОВ И.И.|12|2030-01-31|0.00|0|f"));
        QVERIFY(h->workstation->subscribers().locate("fio", "ИВАНОВ И.И."));
        // Ready for the next apartment of the same house.
        QVERIFY(w->isVisible());
        QCOMPARE(text(w, "DBLookupComboBox4"), QStringLiteral("-"));
        QCOMPARE(text(w, "DBLookupComboboxEh1"), QString());
        QCOMPARE(text(w, "DBEditEh3"), QString());
        pick(w, "DBLookupComboboxEh1", "2");
        fillPerson(w, "13", "ЖУКОВ");
        QTest::keyClick(WindowHarness::child<QWidget>(w, "DBEditEh2"), Qt::Key_Return);
        QCOMPARE(h->scalar("select id_podezd || '|' || data_zakld from korvel.abonenti where n_kvartiri = 13")
                     .toString(),
                 QStringLiteral("%1|2031-06-30").arg(entrance2));
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        QCOMPARE(h->workstation->subscribers().rowCount(), 3);
        QCOMPARE(h->dialogs.takeMessages().size(), 2);
    }

    void registrationChecksInOrder() {
        QDialog* w = h->run(CommandId::NewSubscriber);
        const std::pair<const char*, std::function<void()>> steps[] = {
            {"Выберите город", [&] { pick(w, "DBLookupComboBox1", "МОСКВА"); }},
            {"Выберите улицу", [&] { pick(w, "DBLookupComboBox2", "ТВЕРСКАЯ"); }},
            {"Выберите № дома", [&] { pick(w, "DBLookupComboBox3", "5"); }},
            {"Выберите подъезд",
             [&] { pick(w, "DBLookupComboBox4", "-"), pick(w, "DBLookupComboboxEh1", "1"); }},
            {"Введите номер квартиры", [&] { typeInto(w, "DBEditEh3", "9"); }},
            {"Ввведите ФИО абонента", [&] { typeInto(w, "DBEditEh2", "ОРЛОВ"); }},
            {"Введите тариф", [&] { pick(w, "DBLookupComboboxEh2", "ОБЫЧНЫЙ"); }},
            {"Выберите льготу", [&] { pick(w, "DBLookupComboboxEh3", "НЕТ"); }},
        };
        for (const auto& [message, fix] : steps) {
            press(w, "BitBtn1");
            QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
            QCOMPARE(h->dialogs.takeLastMessage().text, QString::fromUtf8(message));
            QCOMPARE(count("select count(*) from korvel.abonenti"), 2);
            fix();
        }
        press(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Успех"));
        QCOMPARE(count("select count(*) from korvel.abonenti"), 3);
        w->close();
    }

    // Each mode: stored, refused as a duplicate, refused without a benefit; a refusal keeps the
    // window open with the input.
    void storeInEachMode_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("apartment"); // typed; empty: left as it is
        QTest::addColumn<bool>("withBenefit");
        QTest::addColumn<QString>("message"); // empty: none but the success of mode A
        QTest::addColumn<qint64>("subscribers");
        QTest::addColumn<bool>("staysOpen");
        const int a = int(CommandId::NewSubscriber), b = int(CommandId::NewSubscriberInEntrance),
                  c = int(CommandId::EditSubscriber);
        QTest::newRow("A stored") << a << "3" << true << "Абонент добавлен успешно." << qint64(3) << true;
        QTest::newRow("A duplicate") << a << "2" << true << kDuplicate << qint64(2) << true;
        QTest::newRow("A no benefit") << a << "3" << false << "Выберите льготу" << qint64(2) << true;
        QTest::newRow("B stored") << b << "3" << true << "" << qint64(3) << false;
        QTest::newRow("B duplicate") << b << "2" << true << kDuplicate << qint64(2) << true;
        QTest::newRow("B no benefit") << b << "3" << false << "Ошибка сохранения" << qint64(2) << true;
        QTest::newRow("C stored") << c << "3" << true << "" << qint64(2) << false;
        QTest::newRow("C duplicate") << c << "2" << true << kDuplicate << qint64(2) << true;
        QTest::newRow("C no benefit") << c << "3" << false << "Ошибка сохранения" << qint64(2) << true;
    }
    void storeInEachMode() {
        QFETCH(int, command);
        QFETCH(QString, apartment);
        QFETCH(bool, withBenefit);
        QFETCH(QString, message);
        QFETCH(qint64, subscribers);
        QFETCH(bool, staysOpen);
        const auto id = CommandId(command);
        QDialog* w = h->run(id);
        QVERIFY(w && w->isVisible());
        const bool change = id == CommandId::EditSubscriber;
        QCOMPARE(WindowHarness::child<QWidget>(w, "DBLookupComboBox1")->isVisible(),
                 id == CommandId::NewSubscriber);
        if (id == CommandId::NewSubscriber)
            chooseAddress(w, "1");
        else
            QCOMPARE(text(w, "DBText4"), QStringLiteral("1"));
        if (change) {
            QCOMPARE(text(w, "DBEditEh2"), QStringLiteral("ПЕТРОВ"));
            typeInto(w, "DBEditEh3", apartment);
            typeInto(w, "DBEditEh2", "ПЕТРОВА");
            if (!withBenefit)
                pick(w, "DBLookupComboboxEh3", "");
        } else {
            fillPerson(w, apartment, "ПЕТРОВА", withBenefit);
        }
        press(w, change || id == CommandId::NewSubscriberInEntrance ? "BitBtn3" : "BitBtn1");
        // A duplicate is said with the server's text under the window's message.
        const QString shown = h->dialogs.takeLastMessage().text;
        if (message == kDuplicate)
            QVERIFY2(shown.startsWith(kDuplicate + "\n") && shown.contains("abonenti"), qPrintable(shown));
        else
            QCOMPARE(shown, message);
        QCOMPARE(count("select count(*) from korvel.abonenti"), subscribers);
        QCOMPARE(w->isVisible(), staysOpen);
        const bool stored = message.isEmpty() || message.startsWith("Абонент");
        QCOMPARE(count("select count(*) from korvel.abonenti where fio = 'ПЕТРОВА' and n_kvartiri = 3"),
                 stored ? 1 : 0);
        if (stored && !change) // a new subscriber starts charging when its entrance's warranty ends
            QCOMPARE(
                h->scalar("select data_zakld::text from korvel.abonenti where fio = 'ПЕТРОВА'").toString(),
                QStringLiteral("2030-01-31"));
        if (!stored) {
            QCOMPARE(text(w, "DBEditEh3"), apartment);
            QCOMPARE(text(w, "DBEditEh2"), QStringLiteral("ПЕТРОВА"));
            QCOMPARE(count("select count(*) from korvel.abonenti where fio = 'ПЕТРОВ'"), 1);
        }
        if (stored)
            w->close();
        else
            closeLeavingInput(*h, w);
        QVERIFY(!w->isVisible());
        // Mode A's layout is back for the next opening.
        QVERIFY(WindowHarness::child<QWidget>(w, "BitBtn1")->isHidden() == false);
    }

    // A disconnected apartment registered without a date is disconnected from today; a date
    // the operator set is kept.
    void registrationOfADisconnectedApartment_data() {
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<int>("daysBack"); // pressed Down on the day of the date after ticking
        QTest::newRow("ticked with the mouse") << false << 0;
        QTest::newRow("ticked by the keyboard") << true << 0;
        QTest::newRow("date moved back a day") << false << 1;
    }
    void registrationOfADisconnectedApartment() {
        QFETCH(bool, byKeyboard);
        QFETCH(int, daysBack);
        QDialog* w = h->run(CommandId::NewSubscriber);
        chooseAddress(w, "1");
        fillPerson(w, "8", "ЛЬВОВ");
        auto* box = WindowHarness::child<QCheckBox>(w, "DBCheckBoxEh1");
        auto* date = WindowHarness::child<ui::DbDateEdit>(w, "DBDateTimeEditEh1");
        if (byKeyboard) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
        } else {
            press(w, "DBCheckBoxEh1");
            QCOMPARE(date->nullableDate(), QDate::currentDate());
        }
        QVERIFY(box->isChecked());
        date->setFocus();
        for (int i = 0; i < daysBack; ++i)
            QTest::keyClick(date, Qt::Key_Down);
        press(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Успех"));
        QCOMPARE(h->scalar("select otkl::text || '|' || data_otkl from korvel.abonenti where fio = 'ЛЬВОВ'")
                     .toString(),
                 QStringLiteral("true|") + QDate::currentDate().addDays(-daysBack).toString(Qt::ISODate));
        // The next subscriber starts connected.
        QVERIFY(!box->isChecked());
        w->close();
    }

    // The three money fields take an amount with a point or a comma, negative where it may be,
    // and store it to the kopeck (a swallowed point once stored -250.75 as -25075,00); a text
    // that is no amount is refused with a message and nothing is stored.
    void moneyTypedWithPointOrComma_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("debt with a point") << "DBEditEh14"
                                           << "dolg"
                                           << "-250.75"
                                           << "-250.75";
        QTest::newRow("debt with a comma") << "DBEditEh14"
                                           << "dolg"
                                           << "-250,75"
                                           << "-250.75";
        QTest::newRow("paid with a point") << "DBEditEh10"
                                           << "summa"
                                           << "150.5"
                                           << "150.50";
        QTest::newRow("paid apart with a comma") << "DBEditEh15"
                                                 << "summa2"
                                                 << "1200,05"
                                                 << "1200.05";
        QTest::newRow("finer than a kopeck") << "DBEditEh14"
                                             << "dolg"
                                             << "1,999"
                                             << "";
        QTest::newRow("finer than a kopeck after a point") << "DBEditEh10"
                                                           << "summa"
                                                           << "-250.755"
                                                           << "";
        QTest::newRow("two separators") << "DBEditEh15"
                                        << "summa2"
                                        << "1.2,3"
                                        << "";
    }
    void moneyTypedWithPointOrComma() {
        QFETCH(QString, edit);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        const QString sql =
            QStringLiteral("select %1::text from korvel.abonenti where id_abonenta = :a").arg(field);
        const QString before = h->scalar(sql, {{"a", petrov}}).toString();
        QDialog* w = h->run(CommandId::EditSubscriber);
        auto* e = WindowHarness::child<QLineEdit>(w, edit);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, typed);
        QCOMPARE(e->text(), typed);
        press(w, "BitBtn3");
        if (stored.isEmpty()) {
            QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
            QVERIFY2(h->dialogs.takeLastMessage().text.contains(typed),
                     qPrintable(h->dialogs.takeLastMessage().text));
            QVERIFY(w->isVisible());
            QCOMPARE(h->scalar(sql, {{"a", petrov}}).toString(), before);
            closeLeavingInput(*h, w);
        } else {
            QVERIFY(!w->isVisible());
            QCOMPARE(h->scalar(sql, {{"a", petrov}}).toString(), stored);
        }
    }

    // Mode C writes the money only where the operator changed it, and only over the value it read.
    void paymentRecordedMeanwhileSurvives() {
        auto other = h->database.connect();
        QDialog* w = h->run(CommandId::EditSubscriber);
        QCOMPARE(windows.editor->record().fieldMoney("summa"), 50_rub);
        other->exec("update korvel.abonenti set summa = summa + 100 where id_abonenta = :a", {{"a", petrov}});
        typeInto(w, "DBEditEh4", "ПОДЪЕЗД СО ДВОРА");
        press(w, "BitBtn3");
        QVERIFY(!w->isVisible());
        QCOMPARE(h->scalar("select summa || '|' || n_phone from korvel.abonenti where id_abonenta = :a",
                           {{"a", petrov}})
                     .toString(),
                 QStringLiteral("150.00|ПОДЪЕЗД СО ДВОРА"));

        // The paid sum typed over a payment made meanwhile: nothing is written, the window reloads.
        w = h->run(CommandId::EditSubscriber);
        other->exec("update korvel.abonenti set summa = summa + 10 where id_abonenta = :a", {{"a", petrov}});
        typeInto(w, "DBEditEh10", "0");
        typeInto(w, "DBEditEh4", "ЗВОНИТЬ");
        press(w, "BitBtn3");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QVERIFY(w->isVisible());
        QCOMPARE(h->scalar("select summa || '|' || n_phone from korvel.abonenti where id_abonenta = :a",
                           {{"a", petrov}})
                     .toString(),
                 QStringLiteral("160.00|ПОДЪЕЗД СО ДВОРА"));
        QCOMPARE(windows.editor->record().fieldMoney("summa"), 160_rub);
        QCOMPARE(text(w, "DBEditEh4"), QStringLiteral("ПОДЪЕЗД СО ДВОРА"));
        // Typed again on the fresh value, it is stored.
        typeInto(w, "DBEditEh10", "0");
        press(w, "BitBtn3");
        QVERIFY(!w->isVisible());
        QCOMPARE(h->scalar("select summa::text from korvel.abonenti where id_abonenta = :a", {{"a", petrov}})
                     .toString(),
                 QStringLiteral("0.00"));
    }

    // Another workstation changes the subscriber while the window is open on it; the operator then
    // types a phone number and presses Enter. The window's stale values would undo that change
    // (a tariff change's period closed today: its start date and d_otkl back, months charged
    // twice; another workstation's new name reverted): the store is refused as a whole, the
    // window shows what is stored now, and the phone typed again on it is stored.
    void changeMadeElsewhereIsKept_data() {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("check"); // the columns the other change wrote
        QTest::newRow("tariff change") << "tariff"
                                       << "d_otkl || '|' || dolg || '|' || summa || '|' || data_zakld";
        QTest::newRow("another workstation's name") << "name"
                                                    << "fio || '|' || e_mail";
        QTest::newRow("the disconnection ended elsewhere") << "reconnected"
                                                           << "otkl || '|' || d_otkl || '|' || "
                                                              "coalesce(data_otkl::text, '-')";
    }
    void changeMadeElsewhereIsKept() {
        QFETCH(QString, elsewhere);
        QFETCH(QString, check);
        h->session().exec("update korvel.abonenti set data_zakld = current_date - 240, otkl = true, "
                          "data_otkl = current_date - 8 where id_abonenta = :a",
                          {{"a", petrov}});
        h->workstation->refreshLists();
        auto stored = [&] {
            return h
                ->scalar("select " + check + " from korvel.abonenti where id_abonenta = :a", {{"a", petrov}})
                .toString();
        };
        auto whole = [&] {
            return h->scalar("select a::text from korvel.abonenti a where id_abonenta = :a", {{"a", petrov}})
                .toString();
        };
        const QString untouched = stored();

        QDialog* w = h->run(CommandId::EditSubscriber);
        QCOMPARE(text(w, "DBEditEh2"), QStringLiteral("ПЕТРОВ"));
        typeInto(w, "DBEditEh4", "(912) 345-67-89");

        auto other = h->database.connect();
        if (elsewhere == "tariff") {
            tariffs::TariffChangeRequest request;
            request.tariff = tariff;
            request.value = QStringLiteral("250");
            tariffs::TariffChange(*other).run(request);
        } else {
            subscribers::SubscriberValues read;
            const db::Result row = other->exec(subscribers::sql::kSubscriber, {{"id_abonenta", petrov}});
            for (int c = 0; c < row.columnCount(); ++c)
                read.insert(row.columnName(c), row.value(0, c));
            subscribers::SubscriberValues changed = read;
            if (elsewhere == "name") {
                changed.insert("fio", "АНДРЕЕВ-НОВЫЙ А.А.");
                changed.insert("e_mail", "andreev@example.ru");
            } else {
                changed.insert("otkl", false);
            }
            QCOMPARE(subscribers::SubscriberStore(*other).modify(petrov, changed, read),
                     subscribers::SubscriberStore::Outcome::Stored);
        }
        const QString kept = stored();
        QVERIFY(kept != untouched);
        const QString before = whole();
        QSignalSpy announced(h->workstation.get(), &shell::Workstation::subscribersChanged);

        QTest::keyClick(WindowHarness::child<QWidget>(w, "DBEditEh4"), Qt::Key_Return);
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(h->dialogs.takeLastMessage().text, subscribers::SubscriberChecks::kChangedElsewhere);
        QVERIFY(w->isVisible());
        QCOMPARE(whole(), before);
        QCOMPARE(announced.size(), 0);
        // The window shows the stored row: the typed phone is gone, the other change is there.
        QCOMPARE(text(w, "DBEditEh4"), h->scalar("select coalesce(n_phone, '') from korvel.abonenti where "
                                                 "id_abonenta = :a",
                                                 {{"a", petrov}})
                                           .toString());
        QCOMPARE(text(w, "DBEditEh2"),
                 elsewhere == "name" ? QStringLiteral("АНДРЕЕВ-НОВЫЙ А.А.") : QStringLiteral("ПЕТРОВ"));

        typeInto(w, "DBEditEh4", "(912) 345-67-89");
        QTest::keyClick(WindowHarness::child<QWidget>(w, "DBEditEh4"), Qt::Key_Return);
        QVERIFY(!w->isVisible());
        QCOMPARE(stored(), kept);
        // Announced once, after the commit, with the subscriber stored.
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.at(0).at(0).value<QList<qint64>>(), QList<qint64>{petrov});
        QCOMPARE(h->scalar("select n_phone from korvel.abonenti where id_abonenta = :a", {{"a", petrov}})
                     .toString(),
                 QStringLiteral("(912) 345-67-89"));
    }

    // The e-mail address is checked where it is typed: one that cannot be mailed to is refused
    // with the operator's message and nothing is stored; a domain of Cyrillic letters is taken.
    void emailAddressCheckedWhenTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("stored");
        QTest::newRow("two addresses") << "a@example.ru, b@example.ru" << false;
        QTest::newRow("no domain") << "ivanov@" << false;
        QTest::newRow("Cyrillic domain") << "ivanov@почта.рф" << true;
        QTest::newRow("plain") << "ivanov@example.ru" << true;
    }
    void emailAddressCheckedWhenTyped() {
        QFETCH(QString, typed);
        QFETCH(bool, stored);
        const QString before =
            h->scalar("select coalesce(e_mail, '') from korvel.abonenti where id_abonenta = :a",
                      {{"a", petrov}})
                .toString();
        QDialog* w = h->run(CommandId::EditSubscriber);
        typeInto(w, "DBEditEh21", typed);
        press(w, "BitBtn3");
        const QString now =
            h->scalar("select coalesce(e_mail, '') from korvel.abonenti where id_abonenta = :a",
                      {{"a", petrov}})
                .toString();
        if (stored) {
            QVERIFY(!w->isVisible());
            QCOMPARE(now, typed);
        } else {
            QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
            QVERIFY2(h->dialogs.takeLastMessage().text.startsWith(QStringLiteral("Адрес электронной почты")),
                     qPrintable(h->dialogs.takeLastMessage().text));
            QVERIFY(w->isVisible());
            QCOMPARE(now, before);
        }
    }

    // Another session holds the subscriber's row: the store comes back within the lock time-out
    // with its message, writes nothing and keeps the typed change for a second try.
    void storeMeetsLockedRow() {
        QDialog* w = h->run(CommandId::EditSubscriber);
        typeInto(w, "DBEditEh4", "(912) 345-67-89");
        auto other = h->database.connect();
        other->exec("begin");
        other->exec("select 1 from korvel.abonenti where id_abonenta = :a for update", {{"a", petrov}});
        h->session().setParameter("lock_timeout", "300");
        const QString before =
            h->scalar("select a::text from korvel.abonenti a where id_abonenta = :a", {{"a", petrov}})
                .toString();
        QTest::keyClick(WindowHarness::child<QWidget>(w, "DBEditEh4"), Qt::Key_Return);
        QCOMPARE(h->dialogs.takeLastMessage().text, subscribers::SubscriberChecks::kBusy);
        QVERIFY(w->isVisible());
        other->exec("rollback");
        QCOMPARE(h->scalar("select a::text from korvel.abonenti a where id_abonenta = :a", {{"a", petrov}})
                     .toString(),
                 before);
        QTest::keyClick(WindowHarness::child<QWidget>(w, "DBEditEh4"), Qt::Key_Return);
        QVERIFY(!w->isVisible());
        QCOMPARE(h->scalar("select n_phone from korvel.abonenti where id_abonenta = :a", {{"a", petrov}})
                     .toString(),
                 QStringLiteral("(912) 345-67-89"));
    }

    // The store waits for a row another workstation holds, long enough for the waiting window to
    // come and go over the card, which stays on top: the lock time-out's box, a real one, is the
    // card's own, above it and with the keyboard, and its Enter closes it; the change is kept in
    // the card and stored once the row is free.
    void lockBoxOverTheCard() {
        // Real boxes; the card shown modal as exec would show it, without a loop of the test's.
        struct RealBoxes : ui::QtDialogs {
            int showModal(QDialog* dialog) override {
                dialog->setWindowModality(Qt::ApplicationModal);
                ui::stackAboveOpener(dialog);
                dialog->show();
                return QDialog::Rejected;
            }
        } boxes;
        shell::CommandRegistry commands;
        const shell::ShellContext context{*h->workstation, boxes, commands, h->mainWindow.get()};
        const subscribers::SubscriberWindows mine = subscribers::installSubscriberWindows(context);
        QVERIFY(commands.run(CommandId::EditSubscriber));
        QDialog* w = mine.editor;
        QVERIFY(w && w->isVisible());
        typeInto(w, "DBEditEh4", "(912) 345-67-89");
        auto other = h->database.connect();
        other->exec("begin");
        other->exec("select 1 from korvel.abonenti where id_abonenta = :a for update", {{"a", petrov}});
        h->session().setParameter("lock_timeout", "1500");
        ui::StatementWait wait(h->session());
        struct Seen {
            bool shown = false;
            QString text;
            QWidget* parent = nullptr;
            bool onTop = false;
            bool focused = false;
        } seen;
        QTimer reader;
        int looks = 0;
        connect(&reader, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (seen.shown || !box || !box->isVisible())
                return;
            // The system gives the box the keyboard a moment after it is shown; a box that never
            // gets it is answered all the same, so that the test goes on to say so.
            const bool focused =
                QApplication::activeWindow() == box && box->isAncestorOf(QApplication::focusWidget());
            if (!focused && ++looks < 100)
                return;
            seen = {true, box->text(), box->parentWidget(),
                    box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), focused};
            QTest::keyClick(focused ? QApplication::focusWidget() : box, Qt::Key_Return);
        });
        reader.start(20);
        QTest::keyClick(WindowHarness::child<QWidget>(w, "DBEditEh4"), Qt::Key_Return);
        QTRY_VERIFY(seen.shown);
        QTRY_VERIFY(!ui::StatementWait::busy(h->session()));
        QCOMPARE(seen.text, subscribers::SubscriberChecks::kBusy);
        QCOMPARE(seen.parent, static_cast<QWidget*>(w));
        QVERIFY(seen.onTop);
        QVERIFY(seen.focused);
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == w);
        QVERIFY(w->isVisible());
        other->exec("rollback");
        QTest::keyClick(WindowHarness::child<QWidget>(w, "DBEditEh4"), Qt::Key_Return);
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(h->scalar("select n_phone from korvel.abonenti where id_abonenta = :a", {{"a", petrov}})
                     .toString(),
                 QStringLiteral("(912) 345-67-89"));
    }

    // A subscriber deleted on another workstation while the window is open on it: nothing is
    // written, the operator is told, and the window closes (there is nothing left to change).
    void subscriberDeletedElsewhere() {
        QDialog* w = h->run(CommandId::EditSubscriber);
        typeInto(w, "DBEditEh2", "ПЕТРОВ-НОВЫЙ");
        auto other = h->database.connect();
        QVERIFY(subscribers::SubscriberDeletion::remove(*other, petrov));
        press(w, "BitBtn3");
        QCOMPARE(h->dialogs.takeLastMessage().text, subscribers::SubscriberChecks::kChangedElsewhere);
        QVERIFY(!w->isVisible());
        QCOMPARE(count("select count(*) from korvel.abonenti"), 1);
    }

    // Untick, tick, untick with the mouse: the days of the disconnection are added once.
    void disconnectionSequenceCountedOnce() {
        // Charged since before the disconnection began, so that all its days fall in the period.
        h->session().exec(
            "update korvel.abonenti set otkl = true, data_otkl = current_date - 10, d_otkl = 5, "
            "data_zakld = current_date - 40 where id_abonenta = :a",
            {{"a", petrov}});
        QDialog* w = h->run(CommandId::EditSubscriber);
        QCOMPARE(text(w, "DBEditEh13"), QStringLiteral("10"));
        auto* box = WindowHarness::child<ui::DbCheckBox>(w, "DBCheckBoxEh1");
        QVERIFY(box->isChecked());
        for (int i = 0; i < 3; ++i)
            press(w, "DBCheckBoxEh1");
        QVERIFY(!box->isChecked());
        QVERIFY(WindowHarness::child<ui::DbDateEdit>(w, "DBDateTimeEditEh1")->isNull());
        press(w, "BitBtn3");
        QVERIFY(!w->isVisible());
        QCOMPARE(h->scalar("select concat_ws('|', otkl, d_otkl, coalesce(data_otkl::text, 'null')) from "
                           "korvel.abonenti "
                           "where id_abonenta = :a",
                           {{"a", petrov}})
                     .toString(),
                 QStringLiteral("f|15|null"));

        // Ticked by the keyboard: disconnected from today.
        w = h->run(CommandId::EditSubscriber);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(box->isChecked());
        QCOMPARE(WindowHarness::child<ui::DbDateEdit>(w, "DBDateTimeEditEh1")->nullableDate(),
                 QDate::currentDate());
        press(w, "BitBtn3");
        QCOMPARE(
            h->scalar("select concat_ws('|', otkl, d_otkl, data_otkl = current_date) from korvel.abonenti "
                      "where id_abonenta = :a",
                      {{"a", petrov}})
                .toString(),
            QStringLiteral("t|15|t"));
    }

    // Clearing the box of a subscriber disconnected 10 days ago with 5 earlier days shows 15 in
    // "Было отключено" at once; what the field shows is what is stored, so a figure corrected by
    // hand is not given the days again; ticking again before storing takes them back.
    void clearingTheDisconnectionShowsTheSum_data() {
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("typed"); // typed into "Было отключено" afterwards; empty: nothing
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored"); // otkl|d_otkl|whether data_otkl is empty
        QTest::newRow("cleared with the mouse") << false << 1 << ""
                                                << "15"
                                                << "f|15|t";
        QTest::newRow("cleared by the keyboard") << true << 1 << ""
                                                 << "15"
                                                 << "f|15|t";
        QTest::newRow("corrected by hand") << false << 1 << "20"
                                           << "20"
                                           << "f|20|t";
        QTest::newRow("ticked again") << false << 2 << ""
                                      << "5"
                                      << "t|5|f";
    }
    void clearingTheDisconnectionShowsTheSum() {
        QFETCH(bool, byKeyboard);
        QFETCH(int, clicks);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        h->session().exec(
            "update korvel.abonenti set otkl = true, data_otkl = current_date - 10, d_otkl = 5, "
            "data_zakld = current_date - 40 where id_abonenta = :a",
            {{"a", petrov}});
        QDialog* w = h->run(CommandId::EditSubscriber);
        QCOMPARE(text(w, "DBEditEh12"), QStringLiteral("5"));
        auto* box = WindowHarness::child<ui::DbCheckBox>(w, "DBCheckBoxEh1");
        for (int i = 0; i < clicks; ++i) {
            if (byKeyboard) {
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Space);
            } else {
                press(w, "DBCheckBoxEh1");
            }
        }
        QCOMPARE(text(w, "DBEditEh12"), clicks == 1 ? QStringLiteral("15") : QStringLiteral("5"));
        if (!typed.isEmpty())
            typeInto(w, "DBEditEh12", typed);
        QCOMPARE(text(w, "DBEditEh12"), shown);
        press(w, "BitBtn3");
        QVERIFY(!w->isVisible());
        QCOMPARE(h->scalar("select concat_ws('|', otkl, d_otkl, data_otkl is null) from korvel.abonenti "
                           "where id_abonenta = :a",
                           {{"a", petrov}})
                     .toString(),
                 stored);
    }

    // "Было отключено" beyond what the register holds is said in the operator's words, before
    // the server would refuse it with its own text; nothing is stored, the input stays.
    void overflowingDaysAreSaid() {
        QDialog* w = h->run(CommandId::EditSubscriber);
        typeInto(w, "DBEditEh12", "99999999999");
        press(w, "BitBtn3");
        QVERIFY(w->isVisible());
        QCOMPARE(h->dialogs.messages().size(), 1);
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(h->dialogs.takeLastMessage().text,
                 QStringLiteral("Число \"99999999999\" в поле \"Было отключено\" не подходит: введите целое "
                                "число от 0 до 2147483647"));
        QCOMPARE(text(w, "DBEditEh12"), QStringLiteral("99999999999"));
        QCOMPARE(
            h->scalar("select d_otkl from korvel.abonenti where id_abonenta = :a", {{"a", petrov}}).toInt(),
            0);
        closeLeavingInput(*h, w);
    }

    // An entrance written without a building (most entrances have none), kept by the register as
    // "-", is offered under that building: a subscriber is registered there, and moved there.
    void entranceWithoutBuilding_data() {
        QTest::addColumn<bool>("moving");
        QTest::newRow("registration") << false;
        QTest::newRow("moving a subscriber") << true;
    }
    void entranceWithoutBuilding() {
        QFETCH(bool, moving);
        auto f = h->fixture();
        const int street = f.street(f.city("ТВЕРЬ"), "ЛЕНИНА");
        const int plain = f.entrance(street, 7, 1);
        f.entrance(street, 7, 2, QString(), "А");
        h->session().exec("update korvel.podezd set data_nachisl = date '2030-01-31' where id_street = :s",
                          {{"s", street}});
        QDialog* w = h->run(moving ? CommandId::EditSubscriber : CommandId::NewSubscriber);
        if (moving) {
            press(w, "BitBtn4");
            h->dialogs.answerQuestion(false);
        }
        pick(w, "DBLookupComboBox1", "ТВЕРЬ");
        pick(w, "DBLookupComboBox2", "ЛЕНИНА");
        pick(w, "DBLookupComboBox3", "7");
        pick(w, "DBLookupComboBox4", "-");
        auto* entrances = WindowHarness::child<QComboBox>(w, "DBLookupComboboxEh1");
        QCOMPARE(entrances->count(), 1);
        pick(w, "DBLookupComboboxEh1", "1");
        if (moving) {
            press(w, "BitBtn3");
            QVERIFY(!w->isVisible());
            QCOMPARE(
                h->scalar("select id_podezd from korvel.abonenti where id_abonenta = :a", {{"a", petrov}})
                    .toInt(),
                plain);
        } else {
            fillPerson(w, "3", "ОРЛОВ");
            press(w, "BitBtn1");
            QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Абонент добавлен успешно."));
            QCOMPARE(h->scalar("select id_podezd from korvel.abonenti where fio = 'ОРЛОВ'").toInt(), plain);
            // The building "А" narrows the list to its own entrance.
            pick(w, "DBLookupComboBox4", "А");
            QCOMPARE(entrances->count(), 1);
            QCOMPARE(entrances->itemText(0), QStringLiteral("2"));
            w->close();
        }
    }

    // A subscriber is never stored without a charging start (he would never be charged): the
    // date deleted in the field, or an entrance without a warranty end, is refused with a message
    // and the input stays; a date typed then is stored.
    void chargeStartRequired_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("noWarrantyEnd"); // else the date is deleted in the field
        QTest::newRow("A, date deleted") << int(CommandId::NewSubscriber) << false;
        QTest::newRow("B, entrance without warranty end") << int(CommandId::NewSubscriberInEntrance) << true;
        QTest::newRow("C, date deleted") << int(CommandId::EditSubscriber) << false;
    }
    void chargeStartRequired() {
        QFETCH(int, command);
        QFETCH(bool, noWarrantyEnd);
        const auto id = CommandId(command);
        if (noWarrantyEnd) {
            h->session().exec("update korvel.podezd set data_nachisl = null where id_podezd = :p",
                              {{"p", entrance1}});
            h->workstation->entrances().refresh();
        }
        QDialog* w = h->run(id);
        if (id == CommandId::NewSubscriber)
            chooseAddress(w, "1");
        if (id == CommandId::EditSubscriber)
            typeInto(w, "DBEditEh2", "ПЕТРОВА");
        else
            fillPerson(w, "3", "ОРЛОВ");
        auto* start = WindowHarness::child<ui::DbDateEdit>(w, "DBDateTimeEditEh3");
        if (!noWarrantyEnd) {
            QVERIFY(!start->isNull());
            start->setFocus();
            QTest::keyClick(start, Qt::Key_Delete);
        }
        QVERIFY(start->isNull());
        const QString store = id == CommandId::NewSubscriber ? "BitBtn1" : "BitBtn3";
        press(w, store);
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(h->dialogs.takeLastMessage().text, subscribers::SubscriberChecks::kNoChargeStart);
        QVERIFY(w->isVisible());
        QCOMPARE(count("select count(*) from korvel.abonenti"), 2);
        QCOMPARE(
            count("select count(*) from korvel.abonenti where fio = 'ПЕТРОВ' and data_zakld is not null"), 1);

        start->setFocus();
        QTest::keyClicks(start, "01022030");
        press(w, store);
        QCOMPARE(count("select count(*) from korvel.abonenti where data_zakld = date '2030-02-01'"), 1);
        if (id == CommandId::NewSubscriber) // "Добавить" says so and stays for the next apartment
            QVERIFY(h->dialogs.expectMessage(subscribers::SubscriberChecks::kStored));
        w->close();
    }

    // A date that does not exist, typed into any date field of the window, is said at once; the
    // field keeps the date it showed and the Enter that ended the typing stores nothing.
    void impossibleDateIsSaid_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("endKey");
        QTest::newRow("charging start, Enter") << "DBDateTimeEditEh3" << int(Qt::Key_Return);
        QTest::newRow("charging start, left with a click") << "DBDateTimeEditEh3" << 0;
        QTest::newRow("issue date, empty before") << "DBDateTimeEditEh2" << int(Qt::Key_Return);
        QTest::newRow("disconnection date") << "DBDateTimeEditEh1" << int(Qt::Key_Return);
    }
    void impossibleDateIsSaid() {
        QFETCH(QString, field);
        QFETCH(int, endKey);
        QDialog* w = h->run(CommandId::EditSubscriber);
        if (endKey == 0) { // focus moves only in the active window
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
        }
        typeInto(w, "DBEditEh2", "ПЕТРОВА");
        auto* date = WindowHarness::child<ui::DbDateEdit>(w, field);
        const QDate before = date->nullableDate();
        date->setFocus();
        QTest::keyClick(date, Qt::Key_Home);
        QTest::keyClicks(date, "31022024");
        if (endKey != 0) {
            QTest::keyClick(date, Qt::Key(endKey));
        } else {
            auto* other = WindowHarness::child<QWidget>(w, "DBEditEh4");
            QTest::mouseClick(other, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), other);
            QCoreApplication::processEvents(); // said once the focus has moved
        }
        QCOMPARE(h->takeMessageTexts(),
                 QStringList{QStringLiteral("Даты 31.02.2024 не существует: в поле оставлена прежняя дата, "
                                            "введите верную")});
        QCOMPARE(date->nullableDate(), before);
        QVERIFY(w->isVisible());
        QCOMPARE(count("select count(*) from korvel.abonenti where fio = 'ПЕТРОВА'"), 0);
        // Said once: the next Enter stores.
        QTest::keyClick(WindowHarness::child<QWidget>(w, "DBEditEh2"), Qt::Key_Return);
        QVERIFY(!w->isVisible());
        QCOMPARE(h->takeMessageTexts().size(), 1);
        QCOMPARE(count("select count(*) from korvel.abonenti where fio = 'ПЕТРОВА'"), 1);
    }

    // The tariffs and benefits are offered by description, whatever order the server keeps them in.
    void tariffsListedInOrder() {
        auto f = h->fixture();
        f.tariff(450_rub, "ЛИФТ");
        f.tariff(100_rub, "АКЦИЯ");
        // An update moves a row to the end of the table as the server stores it.
        h->session().exec("update korvel.tarifi set znachenie = 301 where opisanie = 'АКЦИЯ'");
        QDialog* w = h->run(CommandId::NewSubscriber);
        auto* tariffs = WindowHarness::child<QComboBox>(w, "DBLookupComboboxEh2");
        QStringList items;
        for (int i = 0; i < tariffs->count(); ++i)
            items << tariffs->itemText(i);
        QCOMPARE(items, (QStringList{"АКЦИЯ", "ЛИФТ", "ОБЫЧНЫЙ"}));
        w->close();
    }

    // "Печать" while registering prints the subscriber typed on screen (not yet stored), with the
    // address chosen in the window; right after a registration, the one just stored.
    void printTheSubscriberOnScreen() {
        QList<QVariantMap> printed;
        contractPrinter = [&](const QVariantMap& onScreen) { printed << onScreen; };
        QDialog* w = h->run(CommandId::NewSubscriber);
        chooseAddress(w, "2");
        fillPerson(w, "4", "ЗАЙЦЕВ");
        typeInto(w, "DBEditEh20", "А");
        press(w, "Button1");
        QCOMPARE(printed.size(), 1);
        const QVariantMap& v = printed.first();
        QCOMPARE(v.value("fio").toString(), QStringLiteral("ЗАЙЦЕВ"));
        QCOMPARE(v.value("nlk").toString(), QStringLiteral("4А"));
        QCOMPARE(v.value("street").toString(), QStringLiteral("ТВЕРСКАЯ"));
        QCOMPARE(v.value("korpus").toString(), QStringLiteral("-"));
        QCOMPARE(v.value("n_podezda").toString(), QStringLiteral("2"));
        QCOMPARE(count("select count(*) from korvel.abonenti"), 2);
        // Stored, then the next apartment typed: that one is printed, not the one stored.
        press(w, "BitBtn1");
        QVERIFY(h->dialogs.expectMessage(subscribers::SubscriberChecks::kStored));
        pick(w, "DBLookupComboboxEh1", "2");
        fillPerson(w, "5", "ВОЛКОВ");
        press(w, "Button1");
        QCOMPARE(printed.size(), 2);
        QCOMPARE(printed.last().value("fio").toString(), QStringLiteral("ВОЛКОВ"));
        QCOMPARE(printed.last().value("nlk").toString(), QStringLiteral("5"));
        closeLeavingInput(*h, w);
    }

    // Moving a subscriber to another entrance asks before moving its charge start.
    void moveAsksForTheChargeStart_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("start");
        QTest::newRow("OK") << true << "2031-06-30";
        QTest::newRow("Cancel") << false << "2024-01-15";
    }
    void moveAsksForTheChargeStart() {
        QFETCH(bool, ok);
        QFETCH(QString, start);
        h->session().exec("update korvel.abonenti set data_zakld = '2024-01-15' where id_abonenta = :a",
                          {{"a", petrov}});
        QDialog* w = h->run(CommandId::EditSubscriber);
        QVERIFY(WindowHarness::child<QWidget>(w, "DBText1")->isVisible());
        press(w, "BitBtn4");
        QVERIFY(WindowHarness::child<QWidget>(w, "DBLookupComboBox1")->isVisible());
        h->dialogs.answerQuestion(ok);
        chooseAddress(w, "2");
        QVERIFY(h->dialogs.takeLastMessage().question);
        QCOMPARE(h->dialogs.takeLastMessage().text,
                 QStringLiteral("Установить дату начала начислений по новому подъезду (30.06.2031)?"));
        press(w, "BitBtn3");
        QVERIFY(!w->isVisible());
        QCOMPARE(
            h->scalar("select id_podezd || '|' || data_zakld from korvel.abonenti where id_abonenta = :a",
                      {{"a", petrov}})
                .toString(),
            QStringLiteral("%1|%2").arg(entrance2).arg(start));
        QCOMPARE(h->dialogs.takeMessages().size(), 1);
    }

    // A tariff added through the window's "+" can be chosen at once.
    void plusOpensTheTariffsWindow() {
        QDialog* w = h->run(CommandId::NewSubscriber);
        QDialog* tariffs = nullptr;
        h->dialogs.onNextModal([&](QDialog* d) {
            tariffs = d;
            h->fixture().tariff(450_rub, "ЛИФТ");
            // As the tariffs window's write notes it once committed.
            h->session().note(db::Topic::Directories);
            d->close();
            return int(QDialog::Accepted);
        });
        press(w, "AddTariffButton");
        QCOMPARE(tariffs, h->run(CommandId::Tariffs));
        tariffs->close();
        pick(w, "DBLookupComboboxEh2", "ЛИФТ");
        closeLeavingInput(*h, w);
    }

    // "Печать" prints the contract of the subscriber just stored: it is made the main window's
    // current subscriber and the contract of the current one is asked for; without a contract
    // print linked the button is off.
    void printMakesTheStoredSubscriberCurrent() {
        {
            shell::CommandRegistry commands;
            const shell::ShellContext context{*h->workstation, h->dialogs, commands, h->mainWindow.get()};
            const subscribers::SubscriberWindows unlinked = subscribers::installSubscriberWindows(context);
            QVERIFY(commands.run(CommandId::NewSubscriber));
            QDialog* bare = unlinked.editor;
            chooseAddress(bare, "2");
            fillPerson(bare, "4", "ЗАЙЦЕВ");
            QVERIFY(!WindowHarness::child<QWidget>(bare, "Button1")->isEnabled());
            closeLeavingInput(*h, bare);
            delete bare;
        }
        QStringList printed;
        // Empty values ask for the main list's current subscriber; a change gives the one shown.
        contractPrinter = [&](const QVariantMap& onScreen) {
            db::DataSet& main = h->workstation->subscribers();
            printed << (onScreen.isEmpty() ? main.value(main.currentRow(), "fio").toString()
                                           : onScreen.value("fio").toString());
        };
        QDialog* w = h->run(CommandId::NewSubscriber);
        QVERIFY(!WindowHarness::child<QWidget>(w, "Button1")->isEnabled());
        chooseAddress(w, "2");
        fillPerson(w, "4", "ЗАЙЦЕВ");
        press(w, "BitBtn1");
        QVERIFY(h->dialogs.expectMessage(subscribers::SubscriberChecks::kStored));
        press(w, "Button1");
        QCOMPARE(printed, QStringList{"ЗАЙЦЕВ"});
        QCOMPARE(
            h->workstation->entrances().value(h->workstation->entrances().currentRow(), "id_podezd").toInt(),
            entrance2);
        w->close();
        // Changing a subscriber prints that subscriber.
        h->workstation->entrances().locate("id_podezd", entrance1);
        w = h->run(CommandId::EditSubscriber);
        press(w, "Button1");
        QCOMPARE(printed, (QStringList{"ЗАЙЦЕВ", "ПЕТРОВ"}));
        w->close();
    }

    // An entrance added while the window is open (in the entrance editor) can be chosen at once.
    void newEntranceShowsAtOnce() {
        QDialog* w = h->run(CommandId::NewSubscriber);
        chooseAddress(w, "1");
        const int street =
            h->scalar("select id_street from korvel.podezd where id_podezd = :p", {{"p", entrance1}}).toInt();
        h->fixture().entrance(street, 5, 3, QString(), "-");
        // As the entrance editor's write notes it once committed.
        h->workstation->session().note(db::Topic::Entrances);
        pick(w, "DBLookupComboboxEh1", "3");
        w->close();
    }

    void manualAccountNumbers() {
        h->workstation->settings().setCheckBox(93, true);
        h->workstation->applySettings();
        QDialog* w = h->run(CommandId::NewSubscriberInEntrance);
        QVERIFY(WindowHarness::child<QWidget>(w, "DBEditEh19")->isVisible());
        fillPerson(w, "7", "ГУСЕВ");
        // No number typed is not a duplicate: it is asked for.
        press(w, "BitBtn3");
        QCOMPARE(h->dialogs.takeLastMessage().text, subscribers::SubscriberChecks::kNoAccount);
        QVERIFY(w->isVisible());
        typeInto(w, "DBEditEh19", QString::number(petrov));
        press(w, "BitBtn3");
        QVERIFY(h->dialogs.takeLastMessage().text.startsWith(kDuplicate + "\n"));
        typeInto(w, "DBEditEh19", "424242");
        press(w, "BitBtn3");
        QVERIFY(!w->isVisible());
        QCOMPARE(h->scalar("select fio from korvel.abonenti where id_abonenta = 424242").toString(),
                 QStringLiteral("ГУСЕВ"));
        // Changing a subscriber never offers its account number.
        w = h->run(CommandId::EditSubscriber);
        QVERIFY(!WindowHarness::child<QWidget>(w, "DBEditEh19")->isVisible());
        w->close();
    }

    void cardFindsByNameOrAccount_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("found");
        QTest::newRow("account") << "ACCOUNT" << true;
        QTest::newRow("name") << "СИДОРОВ" << true;
        QTest::newRow("other letter case") << "Сидоров" << false;
    }
    void cardFindsByNameOrAccount() {
        QFETCH(QString, search);
        QFETCH(bool, found);
        const qint64 sidorov =
            h->scalar("select id_abonenta from korvel.abonenti where fio = 'СИДОРОВ'").toLongLong();
        if (search == "ACCOUNT")
            search = QString::number(sidorov);
        subscribers::SubscriberCard* card = windows.card;
        card->openFor(search);
        QVERIFY(card->isVisible());
        QCOMPARE(card->windowTitle(), found ? QStringLiteral("Абонент") : QStringLiteral("Ошибка"));
        QCOMPARE(WindowHarness::child<QWidget>(card, "Label7")->isVisible(), !found);
        QCOMPARE(WindowHarness::child<QWidget>(card, "Button2")->isVisible(), found);
        if (found) {
            QCOMPARE(text(card, "id_abonenta"), QString::number(sidorov));
            QCOMPARE(text(card, "fio"), QStringLiteral("СИДОРОВ"));
            QCOMPARE(text(card, "street"), QStringLiteral("ТВЕРСКАЯ"));
            QCOMPARE(text(card, "nlk"), QStringLiteral("2"));
        }
        QTest::keyClick(card, Qt::Key_Return);
        QVERIFY(!card->isVisible());
    }

    // The longest apartment letter the register allows keeps the card on the screen, its buttons
    // inside it; the whole value is still there to read.
    void cardKeepsItsWidthWithTheLongestLetter() {
        const QString letter(200, QChar(0x0411));
        h->session().exec("update korvel.abonenti set n_kvartiri_liter = :l where id_abonenta = :a",
                          {{"l", letter}, {"a", petrov}});
        subscribers::SubscriberCard* card = windows.card;
        card->openFor(QString::number(petrov));
        QVERIFY(card->isVisible());
        auto* value = WindowHarness::child<QLabel>(card, "nlk");
        QCOMPARE(value->text(), "1" + letter);
        QCOMPARE(value->toolTip(), "1" + letter);
        QVERIFY2(card->width() <= 800, qPrintable(QString::number(card->width())));
        for (const char* button : {"Button1", "Button2"}) {
            auto* b = WindowHarness::child<QWidget>(card, button);
            QVERIFY(card->rect().contains(QRect(b->mapTo(card, QPoint(0, 0)), b->size())));
        }
        QTest::keyClick(card, Qt::Key_Return);
        QVERIFY(!card->isVisible());
    }

    // The notice: a missing template is reported with its reason; with the templates in place
    // the preview shows the subscriber's notice.
    void cardNotice() {
        subscribers::SubscriberCard* card = windows.card;
        card->openFor(QString::number(petrov));
        press(card, "Button2");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QVERIFY2(h->dialogs.takeLastMessage().text.contains("Квитанция.fr3"),
                 qPrintable(h->dialogs.takeLastMessage().text));
        const int messages = h->dialogs.takeMessages().size();

        testsupport::copyReportTemplates(h->workstation->reportDir());
        press(card, "Button2");
        QCOMPARE(h->dialogs.takeMessages().size(), messages);
        QDialog* preview = h->dialogs.modalWindows().last();
        QCOMPARE(preview->objectName(), QStringLiteral("NoticePreview"));
        preview->close();
        card->close();
    }

    // Through the real modal loop: Enter answers "НЕТ"; "ДА" is refused while a request refers
    // to the subscriber and deletes everything of it once none does.
    void deletionThroughTheModalLoop() {
        auto f = h->fixture();
        f.payment(petrov, QDate(2024, 2, 1), 100_rub);
        f.payment(petrov, QDate(2024, 3, 1), 100_rub);
        const int request = f.request(entrance1, petrov);
        subscribers::SubscriberDeleteDialog* d = windows.deletion;
        auto run = [&](std::function<void()> input) {
            QTimer::singleShot(0, d, input);
            return d->exec();
        };
        QCOMPARE(run([d] {
                     QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d,
                                     Qt::Key_Return);
                 }),
                 int(QDialog::Rejected));
        QCOMPARE(count("select count(*) from korvel.abonenti"), 2);

        run([d] {
            QCOMPARE(WindowHarness::child<QLabel>(d, "DBText1")->text(),
                     QString::number(d->subscriber().value(0, 0).toLongLong()));
            press(d, "Button1");
        });
        QVERIFY(!d->isVisible());
        QCOMPARE(h->dialogs.takeLastMessage().text,
                 QStringLiteral(" Удаление данного абонента невозможно!\n Обратитесь к администратору! "));
        QCOMPARE(count("select count(*) from korvel.oplata"), 2);
        QCOMPARE(count("select count(*) from korvel.abonenti"), 2);

        h->session().exec("delete from korvel.zayavka where id_zayavki = :z", {{"z", request}});
        run([d] { press(d, "Button1"); });
        QCOMPARE(count("select count(*) from korvel.oplata"), 0);
        QCOMPARE(count("select count(*) from korvel.abonenti"), 1);
        QCOMPARE(h->workstation->subscribers().rowCount(), 1);
        QCOMPARE(h->dialogs.takeMessages().size(), 1);
    }

    // With the waiting state installed, "ДА" hands the deletion over and returns: while it waits
    // for the subscriber's row another workstation holds, the event loop turns (counted), and the
    // window closes with the subscriber gone once the row is let go. A deletion the server breaks
    // off (the lock time-out) comes back as the failure it is, said once.
    void deletionWaitsAsAState_data() {
        QTest::addColumn<bool>("released");
        QTest::newRow("row let go") << true;
        QTest::newRow("lock time-out") << false;
    }
    void deletionWaitsAsAState() {
        QFETCH(bool, released);
        subscribers::SubscriberDeleteDialog* d = windows.deletion;
        auto other = h->database.connect();
        other->exec("begin");
        other->exec("select 1 from korvel.abonenti where id_abonenta = :a for update", {{"a", petrov}});
        h->session().setParameter("lock_timeout", released ? "120000" : "300");
        ui::StatementWait wait(h->session());
        QVERIFY(h->workstation->subscribers().locate(QStringLiteral("id_abonenta"), petrov));
        d->show();
        QCOMPARE(d->subscriber().value(0, 0).toLongLong(), petrov);
        int turns = 0;
        QTimer counter;
        connect(&counter, &QTimer::timeout, [&] { ++turns; });
        counter.start(0);
        press(d, "Button1");
        QVERIFY(ui::StatementWait::busy(h->session()));
        if (released) {
            QTRY_VERIFY(turns >= 50);
            QVERIFY(ui::StatementWait::busy(h->session()));
            other->exec("rollback");
        }
        QTRY_VERIFY(!ui::StatementWait::busy(h->session()));
        QVERIFY(turns > 0);
        QVERIFY(!d->isVisible());
        if (released) {
            QCOMPARE(count("select count(*) from korvel.abonenti"), 1);
            QVERIFY(h->dialogs.messages().isEmpty());
        } else {
            other->exec("rollback");
            QCOMPARE(count("select count(*) from korvel.abonenti"), 2);
            QCOMPARE(h->dialogs.messages().size(), 1);
            QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        }
    }
};

QTEST_MAIN(TestSubscriberWindows)
#include "test_subscriber_windows.moc"
