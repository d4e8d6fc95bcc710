// The debtors list and the debt status window driven through their controls on a real database.
#include "debts/windows/debt_status_window.h"
#include "debts/windows/debtors_window.h"
#include "debts/windows/install_debt_windows.h"
#include "platform/db/dataset.h"
#include "platform/db/session.h"
#include "platform/settings/workstation_settings.h"
#include "tests/debts/debtor_register.h"
#include "tests/platform/report/pdf_tools.h"
#include "tests/support/held_table_job.h"
#include "tests/support/test_files.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using shell::CommandId;
using testsupport::child;
using testsupport::WindowHarness;
using namespace debtortest;
using namespace testsupport::literals;

namespace {

// The debtors listed, once the list's rows have come (a list switched reads them on a worker).
QList<qint64> listed(QWidget* window) {
    QList<qint64> out;
    if (!testsupport::WindowHarness::listsRead(window))
        return {-1};
    const db::DataSet* d = child<ui::DbGrid>(window, "DBGridEh1")->dataSet();
    for (int r = 0; d && d->isOpen() && r < d->rowCount(); ++r)
        out << d->value(r, QStringLiteral("id_abonenta")).toLongLong();
    return out;
}

QString footer(QWidget* window, const char* field) {
    if (!testsupport::WindowHarness::listsRead(window))
        return QStringLiteral("(not read)");
    return child<ui::DbGrid>(window, "DBGridEh1")
        ->footerText(QString::fromLatin1(field))
        .replace(QChar(0x00A0), QLatin1Char(' '));
}

// Clicks the row of the grid whose column shows the text.
void clickRow(ui::DbGrid* grid, const QString& text, int column = 0) {
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        const QModelIndex i = grid->model()->index(r, column);
        if (i.data().toString() == text) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(i).center());
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no row %1").arg(text)));
}

void retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

class TestDebtWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowHarness> h;
    std::unique_ptr<billing::Clock::Pin> pin;
    debts::DebtWindows w{};
    Register reg{};

    QDialog* openDebtors() {
        QDialog* d = h->runAndRead(CommandId::Debtors);
        if (d && !QTest::qWaitForWindowExposed(d))
            qWarning("the debtors list is not exposed");
        return d;
    }

private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        pin = std::make_unique<billing::Clock::Pin>(kToday);
        billing::Clock::pinServerDate(h->session(), kToday);
        reg = fillRegister(h->session());
        w = debts::installDebtWindows(*h->context);
    }
    void cleanup() {
        h.reset();
        pin.reset();
    }

    // Opening lists the current debtors (A, who brought nothing forward, is there; B, who brought
    // a debt forward and has paid it, is not), today's date, the minimum 0 and the footers.
    void opensOnCurrentDebt() {
        QDialog* d = openDebtors();
        QCOMPARE(d, static_cast<QDialog*>(w.debtors));
        QCOMPARE(d->windowTitle(), QStringLiteral("Должники"));
        QCOMPARE(child<QLabel>(d, "Label1")->text(), QLocale().toString(kToday, QLocale::ShortFormat));
        QCOMPARE(child<QLineEdit>(d, "Edit3")->text(), QStringLiteral("0"));
        QCOMPARE(listed(d), (QList<qint64>{kA, kC, kD, kE}));
        QCOMPARE(footer(d, "id_abonenta"), QStringLiteral("Итого:"));
        QCOMPARE(footer(d, "fio"), QStringLiteral("4"));
        QCOMPARE(footer(d, "data_zakld"), QStringLiteral("Сумма:"));
        QCOMPARE(footer(d, "xxx"), QStringLiteral("1 008,12"));
    }

    // City, street (every street of the name) and entrance, clicked in turn.
    void listChoices() {
        QDialog* d = openDebtors();
        auto* cities = child<ui::DbGrid>(d, "DBGridEh3");
        auto* streets = child<ui::DbGrid>(d, "DBGridEh4");
        auto* entrances = child<ui::DbGrid>(d, "DBGridEh5");
        clickRow(cities, QStringLiteral("ТВЕРЬ"));
        QCOMPARE(listed(d), (QList<qint64>{kD, kE}));
        clickRow(cities, QStringLiteral("МОСКВА"));
        QCOMPARE(listed(d), (QList<qint64>{kA, kC}));
        QCOMPARE(footer(d, "xxx"), QStringLiteral("1 005,11"));
        clickRow(streets, QStringLiteral("ЛЕНИНА"));
        QCOMPARE(listed(d), (QList<qint64>{kA, kD, kE}));
        QCOMPARE(footer(d, "fio"), QStringLiteral("3"));
        QCOMPARE(footer(d, "xxx"), QStringLiteral("903,01"));
        // The entrances of both Lenin streets, by house: 3 in Tver, then 5 in Moscow.
        QCOMPARE(entrances->model()->rowCount(), 2);
        clickRow(entrances, QStringLiteral("5"));
        QCOMPARE(listed(d), (QList<qint64>{kA}));
        // The list follows the entrance chosen with the keyboard too.
        entrances->setFocus();
        QTest::keyClick(entrances, Qt::Key_Up);
        QCOMPARE(listed(d), (QList<qint64>{kD, kE}));
        QVERIFY(h->dialogs.messages().isEmpty());
    }

    // The minimum debt typed and confirmed with Enter: a number is bound (a comma reads as the
    // decimal point) and replaces the city chosen before; an empty field, one left empty because
    // the key is refused, or one that is no amount is answered with the message, and the list
    // stays as it was.
    void typedMinimum_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QList<qint64>>("accounts");
        QTest::addColumn<QString>("message");
        const QList<qint64> moscow{kA, kC};
        QTest::newRow("0") << "0"
                           << "0" << QList<qint64>{kA, kC, kD, kE} << "";
        QTest::newRow("1,5") << "1,5"
                             << "1,5" << QList<qint64>{kA, kC, kE} << "";
        QTest::newRow("500") << "500"
                             << "500" << QList<qint64>{kA} << "";
        QTest::newRow("x") << "x"
                           << "" << moscow << "Введите значение фильтра ";
        QTest::newRow("empty") << ""
                               << "" << moscow << "Введите значение фильтра ";
        QTest::newRow("two commas") << "1,2,3"
                                    << "1,2,3" << moscow << "Введите значение фильтра ";
    }
    void typedMinimum() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QList<qint64>, accounts);
        QFETCH(QString, message);
        QDialog* d = openDebtors();
        clickRow(child<ui::DbGrid>(d, "DBGridEh3"), QStringLiteral("МОСКВА"));
        auto* edit = child<QLineEdit>(d, "Edit3");
        retype(edit, typed);
        QCOMPARE(edit->text(), shown);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(listed(d), accounts);
        QCOMPARE(h->dialogs.takeMessages().size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
            QCOMPARE(h->dialogs.takeLastMessage().text, message);
        }
        QVERIFY(d->isVisible());
    }

    // The server gone under the list: one message naming the lost connection. The list switched
    // to is read on a worker, and when its rows cannot be read it shows none (not the rows of the
    // list before, which are another statement's).
    void minimumWithServerStopped() {
        QDialog* d = openDebtors();
        QVERIFY(!listed(d).isEmpty());
        auto other = h->stopServer();
        auto* edit = child<QLineEdit>(d, "Edit3");
        retype(edit, QStringLiteral("500"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(WindowHarness::listsRead(d));
        h->serverBack();
        QCOMPARE(h->dialogs.messages().size(), 1);
        QVERIFY2(h->dialogs.takeLastMessage().text.startsWith(
                     QStringLiteral("Связь с сервером базы данных потеряна")),
                 qPrintable(h->dialogs.lastMessage().text));
        QCOMPARE(listed(d), QList<qint64>());
        QVERIFY(w.debtors->debtors().isStale());
    }

    // Every opening starts over, whatever the last visit chose.
    void reopeningStartsOver() {
        QDialog* d = openDebtors();
        retype(child<QLineEdit>(d, "Edit3"), QStringLiteral("500"));
        QTest::keyClick(child<QLineEdit>(d, "Edit3"), Qt::Key_Return);
        QCOMPARE(listed(d), (QList<qint64>{kA}));
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(!d->isVisible());
        QVERIFY(!w.debtors->debtors().isOpen());
        h->fixture().payment(kA, kToday, 0.01_rub); // the register moved on meanwhile
        h->session().exec(
            QStringLiteral("update korvel.abonenti set summa = summa + 0.01 where id_abonenta = :a"),
            {{"a", kA}});
        d = openDebtors();
        QCOMPARE(child<QLineEdit>(d, "Edit3")->text(), QStringLiteral("0"));
        QCOMPARE(listed(d), (QList<qint64>{kA, kC, kD, kE}));
        QCOMPARE(footer(d, "xxx"), QStringLiteral("1 008,11"));
    }

    // Debt notices of the list as it stands, in the preview, saved as PDF from there.
    void debtNotices() {
        testsupport::copyReportTemplates(h->workstation->reportDir());
        QDialog* d = openDebtors();
        clickRow(child<ui::DbGrid>(d, "DBGridEh3"), QStringLiteral("МОСКВА"));
        QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
        QVERIFY(h->dialogs.messages().isEmpty());
        QDialog* preview = h->dialogs.modalWindows().last();
        QCOMPARE(preview->objectName(), QStringLiteral("DebtNoticePreview"));
        const QString pdf = h->dir.filePath(QStringLiteral("debts.pdf"));
        h->dialogs.answerFile(pdf);
        QTest::mouseClick(child<QToolButton>(preview, "pdfButton"), Qt::LeftButton);
        preview->close();
        const QString text = pdftools::text(pdf);
        QVERIFY2(text.contains(QString::number(kA)) && text.contains(QString::number(kC)), qPrintable(text));
        QVERIFY(!text.contains(QString::number(kD)));
        QVERIFY(text.contains(QStringLiteral("900,00")));
    }

    // Debt notices whose requisites have to wait (another connection holds them locked) are
    // prepared behind the progress window while the event loop turns: when the lock goes, the
    // preview holds the same notices; Escape on the progress window breaks the statement off and
    // leaves no preview and no message.
    void debtNoticesWaitApart_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the lock goes") << false;
        QTest::newRow("Escape") << true;
    }
    void debtNoticesWaitApart() {
        QFETCH(bool, cancel);
        testsupport::copyReportTemplates(h->workstation->reportDir());
        QDialog* d = openDebtors();
        clickRow(child<ui::DbGrid>(d, "DBGridEh3"), QStringLiteral("МОСКВА"));
        const int shown = h->dialogs.modalWindows().size();
        testsupport::HeldTableJob held(h->session(), QStringLiteral("korvel.dann"),
                                       cancel ? testsupport::HeldTableJob::Answer::Escape
                                              : testsupport::HeldTableJob::Answer::Release);
        held.run([&] { QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton); });
        QVERIFY(held.jobShown());
        QVERIFY2(held.ticksBefore() >= 10, qPrintable(QString::number(held.ticksBefore())));
        if (cancel)
            held.release();
        QVERIFY(h->dialogs.messages().isEmpty());
        QVERIFY(d->isVisible());
        if (cancel) {
            QCOMPARE(h->dialogs.modalWindows().size(), shown);
            return;
        }
        QDialog* preview = h->dialogs.modalWindows().last();
        QCOMPARE(preview->objectName(), QStringLiteral("DebtNoticePreview"));
        const QString pdf = h->dir.filePath(QStringLiteral("debts.pdf"));
        h->dialogs.answerFile(pdf);
        QTest::mouseClick(child<QToolButton>(preview, "pdfButton"), Qt::LeftButton);
        preview->close();
        const QString text = pdftools::text(pdf);
        QVERIFY2(text.contains(QString::number(kA)) && text.contains(QString::number(kC)), qPrintable(text));
        QVERIFY(!text.contains(QString::number(kD)));
    }

    void debtNoticesWithoutTemplate() {
        QDialog* d = openDebtors();
        const int shown = h->dialogs.modalWindows().size();
        QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Отсутствует шаблон квитанций"));
        QCOMPARE(h->dialogs.modalWindows().size(), shown);
    }

    // The list print: the visible columns and the footers, in landscape.
    void listPrint() {
        h->workstation->settings().setCheckBox(32, false); // "№ телефона" hidden
        QDialog* d = openDebtors();
        clickRow(child<ui::DbGrid>(d, "DBGridEh4"), QStringLiteral("ЛЕНИНА"));
        QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
        QDialog* preview = h->dialogs.modalWindows().last();
        QCOMPARE(preview->objectName(), QStringLiteral("DebtorsPreview"));
        const QString pdf = h->dir.filePath(QStringLiteral("list.pdf"));
        h->dialogs.answerFile(pdf);
        QTest::mouseClick(child<QToolButton>(preview, "pdfButton"), Qt::LeftButton);
        preview->close();
        const QString text = pdftools::text(pdf).replace(QChar(0x00A0), QLatin1Char(' '));
        for (const char* s : {"Долг руб.", "АНДРЕЕВ А.А.", "ДМИТРИЕВ Д.Д.", "Итого:", "Сумма:", "903,01"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("№ телефона")));
        QVERIFY(!text.contains(QStringLiteral("ВАСИЛЬЕВ")));
        const QImage page = pdftools::renderPage(pdf, 1, 20);
        QVERIFY(page.width() > page.height()); // landscape
    }

    // The debtors list through its own modal loop: a minimum typed, Enter, Escape.
    void debtorsThroughModalLoop() {
        auto* d = w.debtors.get();
        QList<qint64> shown;
        QTimer::singleShot(0, d, [d, &shown] {
            auto* edit = child<QLineEdit>(d, "Edit3");
            retype(edit, QStringLiteral("100"));
            QTest::keyClick(edit, Qt::Key_Return);
            shown = listed(d);
            QTest::keyClick(edit, Qt::Key_Escape);
        });
        QCOMPARE(d->exec(), int(QDialog::Rejected));
        QCOMPARE(shown, (QList<qint64>{kA, kC}));
        QCOMPARE(d->debtors().param(QStringLiteral("min_debt")).toString(), QStringLiteral("100.00"));
        QVERIFY(h->dialogs.messages().isEmpty());
    }

    // The debt status of the subscriber current in the main list, with the current charging
    // settings; the date and the message for each kind of subscriber.
    void debtStatus_data() {
        QTest::addColumn<qint64>("account");
        QTest::addColumn<bool>("arrears");
        QTest::addColumn<int>("monthsIndex");
        QTest::addColumn<QString>("debt");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QString>("paidUpTo");
        QTest::addColumn<QString>("message");
        QTest::newRow("owes, in arrears") << kA << true << 0 << "600,00"
                                          << "300,00"
                                          << "15/09/2016"
                                          << "Абонент является должником";
        QTest::newRow("owes, in advance") << kA << false << 0 << "900,00"
                                          << "300,00"
                                          << "15/08/2016"
                                          << "Абонент является должником";
        QTest::newRow("in arrears, 3 months: even") << kA << true << 1 << "0,00"
                                                    << "300,00"
                                                    << "15/11/2016"
                                                    << "";
        // Three months charged: the debt less six months' charges would take off three never
        // made, so the whole debt is shown, and no paid-up-to date comes of it.
        QTest::newRow("in arrears, 6 months: none charged yet") << kA << true << 2 << "900,00"
                                                                << "300,00"
                                                                << ""
                                                                << "";
        QTest::newRow("paid a third of a month ahead") << kB << false << 0 << "-100,00"
                                                       << "300,00"
                                                       << "15/11/2016"
                                                       << "";
    }
    void debtStatus() {
        QFETCH(qint64, account);
        QFETCH(bool, arrears);
        QFETCH(int, monthsIndex);
        QFETCH(QString, debt);
        QFETCH(QString, fee);
        QFETCH(QString, paidUpTo);
        QFETCH(QString, message);
        h->workstation->settings().setCheckBox(64, arrears);
        h->workstation->settings().setMonthsIndex(monthsIndex);
        h->workstation->openLists();
        QVERIFY(h->workstation->cities().locate(QStringLiteral("city"), QStringLiteral("МОСКВА")));
        QVERIFY(h->workstation->streets().locate(QStringLiteral("street"), QStringLiteral("ЛЕНИНА")));
        QVERIFY(h->workstation->entrances().locate(QStringLiteral("id_podezd"), reg.entranceA));
        QVERIFY(h->workstation->subscribers().locate(QStringLiteral("id_abonenta"), account));
        QDialog* s = h->run(CommandId::DebtHistory);
        QCOMPARE(s, static_cast<QDialog*>(w.status));
        QCOMPARE(s->windowTitle(), QStringLiteral("Оплачено по..."));
        QCOMPARE(child<QLabel>(s, "DBText2")->text(), debt);
        QCOMPARE(child<QLabel>(s, "DBText3")->text(), fee);
        auto* shownDate = child<QLineEdit>(s, "DBDateTimeEditEh2");
        QCOMPARE(shownDate->text(), paidUpTo);
        // The whole date is in view, from its first digit.
        QCOMPARE(shownDate->cursorPosition(), 0);
        QVERIFY(shownDate->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) <
                shownDate->contentsRect().width());
        QCOMPARE(h->dialogs.takeMessages().size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Внимание"));
            QCOMPARE(h->dialogs.takeLastMessage().text, message);
        }
    }

    // A subscriber without a tariff or benefit row has neither debt nor fee: both fields and the
    // message say which is missing, no "0,00" and no date.
    void noTariffOrBenefit_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("missing");
        QTest::newRow("no tariff") << "id_tarifa"
                                   << "нет тарифа";
        QTest::newRow("no benefit") << "id_lgoti"
                                    << "нет льготы";
    }
    void noTariffOrBenefit() {
        QFETCH(QString, column);
        QFETCH(QString, missing);
        h->session().exec(
            QStringLiteral("update korvel.abonenti set %1 = null where id_abonenta = :a").arg(column),
            {{"a", kA}});
        h->workstation->openLists();
        QVERIFY(h->workstation->cities().locate(QStringLiteral("city"), QStringLiteral("МОСКВА")));
        QVERIFY(h->workstation->streets().locate(QStringLiteral("street"), QStringLiteral("ЛЕНИНА")));
        QVERIFY(h->workstation->entrances().locate(QStringLiteral("id_podezd"), reg.entranceA));
        QVERIFY(h->workstation->subscribers().locate(QStringLiteral("id_abonenta"), kA));
        QDialog* s = h->run(CommandId::DebtHistory);
        QCOMPARE(child<QLabel>(s, "DBText2")->text(), missing);
        QCOMPARE(child<QLabel>(s, "DBText3")->text(), missing);
        QCOMPARE(child<QLineEdit>(s, "DBDateTimeEditEh2")->text(), QString());
        QCOMPARE(h->dialogs.messages().size(), 1);
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Долг не начисляется: ") + missing);
    }

    // A zero tariff, through the real modal loop closed with Enter: the message and no date.
    void zeroTariffThroughModalLoop() {
        h->session().exec(QStringLiteral("update korvel.tarifi set znachenie = 0 where id_tarifa = "
                                         "(select id_tarifa from korvel.abonenti where id_abonenta = :a)"),
                          {{"a", kC}});
        h->workstation->openLists();
        QVERIFY(h->workstation->cities().locate(QStringLiteral("city"), QStringLiteral("МОСКВА")));
        QVERIFY(h->workstation->streets().locate(QStringLiteral("street"), QStringLiteral("МИРА")));
        QVERIFY(h->workstation->entrances().locate(QStringLiteral("id_podezd"), reg.entranceC));
        QVERIFY(h->workstation->subscribers().locate(QStringLiteral("id_abonenta"), kC));
        auto* s = w.status.get();
        QString shownDate = QStringLiteral("not read");
        QTimer::singleShot(0, s, [s, &shownDate] {
            shownDate = child<QLineEdit>(s, "DBDateTimeEditEh2")->text();
            QTest::keyClick(s, Qt::Key_Return);
        });
        QCOMPARE(s->exec(), int(QDialog::Accepted));
        QCOMPARE(shownDate, QString());
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Внимание"));
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Тариф равен нулю"));
        QCOMPARE(h->dialogs.takeMessages().size(), 1);
    }
};

QTEST_MAIN(TestDebtWindows)
#include "test_debt_windows.moc"
