// The overview and the account statement driven through their controls on a real database.
#include "accountbook/core/statement_print.h"
#include "accountbook/windows/chart_page.h"
#include "accountbook/windows/install_accountbook_windows.h"
#include "accountbook/windows/overview_window.h"
#include "accountbook/windows/statement_window.h"
#include "billing/clock.h"
#include "subscribers/windows/install_subscriber_windows.h"
#include "tests/support/test_files.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <sys/stat.h>

using shell::CommandId;
using testsupport::child;
using testsupport::WindowHarness;
using namespace testsupport::literals;

namespace {

const QDate kToday(2026, 3, 15);

QByteArray head(const QString& path, int n) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

void clickButton(QWidget* window, const char* name) {
    auto* b = child<QPushButton>(window, QString::fromLatin1(name));
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}

QString cellText(QTableWidget* t, int row, int column) {
    return t->item(row, column) ? t->item(row, column)->text().replace(QChar(0x00A0), QLatin1Char(' '))
                                : QString();
}

// Counts the paint events of a window.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestAccountBookWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowHarness> h;
    std::unique_ptr<billing::Clock::Pin> pin;
    accountbook::AccountBookWindows w{};
    qint64 m_account = 0;

    // A workstation whose connections go through a gate, on a register of one subscriber, the
    // current one of the main lists.
    void startThroughGate() {
        h.reset();
        h = std::make_unique<WindowHarness>(WindowHarness::ThroughGate{});
        billing::Clock::pinServerDate(h->session(), kToday);
        testsupport::Fixture fx = h->fixture();
        testsupport::Fixture::Subscriber s;
        s.tariff = fx.tariff(300_rub);
        s.benefit = fx.benefit(0);
        s.chargeStart = QDate(2026, 1, 1);
        s.entrance =
            fx.entrance(fx.street(fx.city(QStringLiteral("МОСКВА")), QStringLiteral("ЛЕНИНА")), 1, 1);
        s.fio = QStringLiteral("ПЕТРОВ П.П.");
        const qint64 account = fx.subscriber(s);
        w = accountbook::installAccountBookWindows(*h->context);
        h->workstation->openLists();
        QVERIFY(h->workstation->subscribers().locate(QStringLiteral("id_abonenta"), account));
    }

private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        pin = std::make_unique<billing::Clock::Pin>(kToday);
        billing::Clock::pinServerDate(h->session(), kToday);
        testsupport::Fixture fx = h->fixture();
        const int moscow = fx.city(QStringLiteral("МОСКВА"));
        const int tver = fx.city(QStringLiteral("ТВЕРЬ"));
        const int lenina = fx.street(moscow, QStringLiteral("ЛЕНИНА"));
        const int mira = fx.street(tver, QStringLiteral("МИРА"));
        const int tariff = fx.tariff(300_rub);
        const int none = fx.benefit(0);
        testsupport::Fixture::Subscriber s;
        s.tariff = tariff;
        s.benefit = none;
        s.chargeStart = QDate(2026, 1, 1);
        s.entrance = fx.entrance(lenina, 1, 1);
        s.summa = 100_rub;
        s.fio = QStringLiteral("ПЕТРОВ П.П.");
        m_account = fx.subscriber(s);
        fx.payment(m_account, QDate(2025, 12, 20), 250_rub, QStringLiteral("Банк"));
        fx.payment(m_account, QDate(2026, 2, 3), 100_rub, QStringLiteral("Офис"));
        s.entrance = fx.entrance(mira, 2, 1);
        s.summa = 0_rub;
        s.fio = QStringLiteral("СИДОРОВ С.С.");
        fx.subscriber(s);
        w = accountbook::installAccountBookWindows(*h->context);
    }
    void cleanup() {
        pin.reset();
        h.reset();
    }

    // The overview opens on every city; a city chosen with the keyboard narrows every chart; the
    // numbers go to a spreadsheet and the chart to PNG and PDF; Escape closes.
    void overviewThroughKeys() {
        QDialog* o = h->run(CommandId::Overview);
        QCOMPARE(o, static_cast<QDialog*>(w.overview));
        QVERIFY(QTest::qWaitForWindowExposed(o));
        QCOMPARE(o->windowTitle(), QStringLiteral("Сводка"));
        auto* tabs = child<QTabWidget>(o, "TabCharts");
        auto* cities = child<QTableWidget>(o, "TableDebtByCity");
        // Counted off this thread once the window is up.
        QTRY_COMPARE(cities->rowCount(), 3);                          // two cities and the total
        QCOMPARE(cellText(cities, 2, 2), QStringLiteral("1 100,00")); // 500 + 600 owed
        QCOMPARE(child<QTableWidget>(o, "TablePayments")->rowCount(), 25);
        // Every column as wide as its texts, the bold total's too.
        for (int r = 0; r < cities->rowCount(); ++r)
            for (int c = 0; c < cities->columnCount(); ++c) {
                const QTableWidgetItem* item = cities->item(r, c);
                QVERIFY(item);
                QVERIFY2(cities->columnWidth(c) > QFontMetrics(item->font()).horizontalAdvance(item->text()),
                         qPrintable(item->text()));
            }
        QVERIFY(child<QChartView>(o, "ChartPayments")->chart());

        auto* city = child<QComboBox>(o, "ComboBoxCity");
        QCOMPARE(city->currentText(), QStringLiteral("Все города"));
        city->setFocus();
        QTest::keyClick(city, Qt::Key_Down);
        QCOMPARE(city->currentText(), QStringLiteral("МОСКВА"));
        QCOMPARE(cities->rowCount(), 2);
        QCOMPARE(cellText(cities, 0, 0), QStringLiteral("МОСКВА"));
        QCOMPARE(cellText(cities, 0, 2), QStringLiteral("500,00"));

        // Ctrl+PgDown turns the pages from the city box; the tab bar's arrows too.
        QVERIFY(QTest::qWaitForWindowActive(o));
        QTest::keyClick(city, Qt::Key_PageDown, Qt::ControlModifier);
        QTest::keyClick(city, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("PageDebtByStreet"));
        tabs->tabBar()->setFocus();
        QTest::keyClick(tabs->tabBar(), Qt::Key_Right);
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("PageDebtors"));
        QTemporaryDir dir;
        const QString sheet = dir.filePath(QStringLiteral("должники"));
        h->dialogs.answerFile(sheet, 1); // the CSV pair of the filter
        clickButton(o, "ButtonExport");
        const QString csv = QString::fromUtf8(head(sheet + QStringLiteral(".csv"), 400));
        QVERIFY2(csv.contains(QStringLiteral("Месяцев долга;Должников;Долг руб.")), qPrintable(csv));
        QVERIFY2(csv.contains(QStringLiteral("2 мес.;1;500,00")), qPrintable(csv));

        h->dialogs.answerFile(dir.filePath(QStringLiteral("chart.png")));
        clickButton(o, "ButtonSave");
        QCOMPARE(head(dir.filePath(QStringLiteral("chart.png")), 4), QByteArray("\x89PNG"));
        h->dialogs.answerFile(dir.filePath(QStringLiteral("chart")), 0);
        clickButton(o, "ButtonSave");
        QCOMPARE(head(dir.filePath(QStringLiteral("chart.pdf")), 5), QByteArray("%PDF-"));
        QVERIFY(h->dialogs.messages().isEmpty());
        // Through the one writer of output files: a named pipe, a link to one and a link to a
        // device are refused with a message and stay what they were.
        const QString pipe = dir.filePath(QStringLiteral("pipe.png"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString toPipe = dir.filePath(QStringLiteral("to-pipe.pdf"));
        QVERIFY(QFile::link(pipe, toPipe));
        const QString toDevice = dir.filePath(QStringLiteral("to-device.pdf"));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), toDevice));
        for (const QString& target : {pipe, toPipe, toDevice}) {
            h->dialogs.answerFile(target);
            clickButton(o, "ButtonSave");
            const auto message = h->dialogs.takeMessage();
            QCOMPARE(message.caption, QStringLiteral("Ошибка"));
            QVERIFY2(!message.text.isEmpty(), qPrintable(target));
        }
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(pipe).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
        QCOMPARE(::lstat(QFile::encodeName(toDevice).constData(), &st), 0);
        QVERIFY(S_ISLNK(st.st_mode));

        // "Печать" through the print dialog, here to a PDF file; a cancelled dialog prints nothing.
        const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
        h->dialogs.onNextModal([](QDialog*) { return int(QDialog::Rejected); });
        clickButton(o, "ButtonPrint");
        QVERIFY(!QFile::exists(printed));
        h->dialogs.onNextModal([printed](QDialog* d) {
            auto* print = qobject_cast<QPrintDialog*>(d);
            if (!print)
                return int(QDialog::Rejected);
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(printed);
            return int(QDialog::Accepted);
        });
        clickButton(o, "ButtonPrint");
        QCOMPARE(head(printed, 5), QByteArray("%PDF-"));

        QTest::keyClick(o, Qt::Key_Escape);
        QVERIFY(!o->isVisible());
    }

    // The debts come as last taken, with the moment they were taken shown, and are taken anew
    // behind the window: a debt grown since the last taking shows without a key pressed.
    void overviewTakesTheDebtsAnew() {
        const QDateTime before = accountbook::takeOverviewDebts(h->session());
        h->session().exec(
            QStringLiteral("update korvel.abonenti set dolg = dolg + 100 where id_abonenta = :a"),
            {{QStringLiteral("a"), m_account}});
        QDialog* o = h->run(CommandId::Overview);
        QVERIFY(QTest::qWaitForWindowExposed(o));
        auto* cities = child<QTableWidget>(o, "TableDebtByCity");
        QTRY_COMPARE(cities->rowCount(), 3);
        QTRY_COMPARE(cellText(cities, 2, 2), QStringLiteral("1 200,00")); // 600 + 600 owed
        QVERIFY(w.overview->figures().debtsTakenAt > before);
        const QString takenAt =
            w.overview->figures().debtsTakenAt.toLocalTime().toString(QStringLiteral("HH:mm dd.MM.yyyy"));
        QCOMPARE(child<QLabel>(o, "LabelDebtsTakenAt")->text(),
                 QStringLiteral("Долги и начисления на ") + takenAt);
        QTest::keyClick(o, Qt::Key_Escape);
        QVERIFY(h->dialogs.messages().isEmpty());
    }

    // The statement of the subscriber current in the main list: the period's lines ending on the
    // debt, the earlier payment below, the PDF saved; Enter closes.
    void statementThroughKeys() {
        testsupport::copyReportTemplates(h->workstation->reportDir());
        h->workstation->openLists();
        QVERIFY(h->workstation->cities().locate(QStringLiteral("city"), QStringLiteral("МОСКВА")));
        QVERIFY(h->workstation->subscribers().locate(QStringLiteral("id_abonenta"), m_account));
        QDialog* s = h->run(CommandId::AccountStatement);
        QCOMPARE(s, static_cast<QDialog*>(w.statement));
        QVERIFY(QTest::qWaitForWindowExposed(s));
        // Read off this thread once the window is up.
        QTRY_VERIFY(w.statement->statement().has_value());
        QVERIFY(child<QLabel>(s, "LabelSubscriber")->text().contains(QStringLiteral("ПЕТРОВ П.П.")));
        auto* lines = child<QTableWidget>(s, "GridStatement");
        // opening, February and March charges, the payment, the debt
        QCOMPARE(lines->rowCount(), 5);
        QCOMPARE(cellText(lines, 1, 1), QStringLiteral("Начисление за январь 2026"));
        QCOMPARE(cellText(lines, 2, 1), QStringLiteral("Оплата (Офис)"));
        QCOMPARE(cellText(lines, 4, 4), QStringLiteral("500,00"));
        auto* earlier = child<QTableWidget>(s, "GridEarlier");
        QCOMPARE(earlier->rowCount(), 1);
        QCOMPARE(cellText(earlier, 0, 1), QStringLiteral("250,00"));
        // The head names each figure, what is owed today first.
        const QString summary = child<QLabel>(s, "LabelSummary")->text();
        QVERIFY2(summary.startsWith(QStringLiteral("Долг на ")) &&
                     summary.contains(QStringLiteral(": 500,00\n")),
                 qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("К оплате по квитанции")), qPrintable(summary));

        QTemporaryDir dir;
        h->dialogs.answerFile(dir.filePath(QStringLiteral("выписка")));
        clickButton(s, "ButtonPdf");
        QVERIFY2(h->dialogs.messages().isEmpty(), qPrintable(h->takeMessageTexts().join('\n')));
        QCOMPARE(head(dir.filePath(QStringLiteral("выписка.pdf")), 5), QByteArray("%PDF-"));
        // "Печать" shows the statement in the report preview.
        clickButton(s, "ButtonPrint");
        QCOMPARE(h->dialogs.modalWindows().last()->objectName(), QStringLiteral("StatementPreview"));
        h->dialogs.modalWindows().last()->close();

        // Back in the list, Enter is the window's default "Закрыть".
        QTest::mouseClick(lines->viewport(), Qt::LeftButton, {},
                          lines->visualItemRect(lines->item(0, 1)).center());
        QTest::keyClick(lines, Qt::Key_Return);
        QVERIFY(!s->isVisible());
    }

    // "Сохранить в PDF" works behind the progress window: while the work waits for its template
    // (a pipe nobody has written to yet) the statement window still paints; once the template
    // arrives the file is written and no message is shown.
    void statementPdfKeepsTheWindowPainting() {
        testsupport::copyReportTemplates(h->workstation->reportDir());
        const QString layout = QDir(h->workstation->reportDir()).filePath(accountbook::kStatementTemplate);
        QByteArray content;
        {
            QFile f(layout);
            QVERIFY(f.open(QIODevice::ReadOnly));
            content = f.readAll();
        }
        QVERIFY(QFile::remove(layout));
        QCOMPARE(::mkfifo(QFile::encodeName(layout).constData(), 0600), 0);
        h->workstation->openLists();
        QVERIFY(h->workstation->cities().locate(QStringLiteral("city"), QStringLiteral("МОСКВА")));
        QVERIFY(h->workstation->subscribers().locate(QStringLiteral("id_abonenta"), m_account));
        QDialog* s = h->run(CommandId::AccountStatement);
        QVERIFY(QTest::qWaitForWindowExposed(s));
        QTRY_VERIFY(w.statement->statement().has_value());
        PaintCounter counter;
        s->installEventFilter(&counter);

        int step = 0, paintsBefore = 0, waited = 0;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto* job = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!job || job->objectName() != QStringLiteral("JobProgress") || !job->isVisible())
                return;
            if (step == 0) {
                paintsBefore = counter.paints;
                s->update();
                step = 1;
            } else if (step == 1) {
                // The window painted while the work waited: hand the template over (after five
                // seconds without a paint as well, so that a failure does not hang).
                const bool painted = counter.paints > paintsBefore;
                if (!painted && ++waited < 250)
                    return;
                QFile pipe(layout);
                if (pipe.open(QIODevice::WriteOnly)) {
                    pipe.write(content);
                    pipe.close();
                }
                step = painted ? 2 : 3;
            }
        });
        watcher.start(20);
        QTemporaryDir dir;
        h->dialogs.answerFile(dir.filePath(QStringLiteral("выписка")));
        clickButton(s, "ButtonPdf");
        watcher.stop();
        QCOMPARE(step, 2);
        QVERIFY2(h->dialogs.messages().isEmpty(), qPrintable(h->takeMessageTexts().join('\n')));
        QCOMPARE(head(dir.filePath(QStringLiteral("выписка.pdf")), 5), QByteArray("%PDF-"));
    }

    // The overview and the statement each read on a connection of their own, made off this
    // thread: while the server keeps the new connection waiting, the event loop turns on, and
    // the window shows its figures once the connection is let through.
    void windowsTurnWhileTheirConnectionIsMade_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("overview") << int(CommandId::Overview);
        QTest::newRow("statement") << int(CommandId::AccountStatement);
    }
    void windowsTurnWhileTheirConnectionIsMade() {
        QFETCH(int, command);
        startThroughGate();
        // Turns of the event loop counted while a connection waits at the gate; after twenty the
        // gate opens. A window that waited for its connection on this thread would turn none.
        h->gate->close();
        int turns = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            if (turns < 20 && h->gate->waiting() > 0 && ++turns == 20)
                h->gate->open();
        });
        tick.start(0);
        QDialog* window = h->run(CommandId(command));
        QVERIFY(window);
        if (CommandId(command) == CommandId::Overview)
            QTRY_COMPARE(child<QTableWidget>(window, "TableDebtByCity")->rowCount(), 2);
        else
            QTRY_VERIFY(w.statement->statement().has_value());
        tick.stop();
        QCOMPARE(turns, 20);
        QVERIFY2(h->dialogs.messages().isEmpty(), qPrintable(h->takeMessageTexts().join('\n')));
        window->close();
    }

    // Escape in the progress window while the statement's connection waits: once the connection
    // comes, nothing is read, nothing is said, and the window says the reading was cancelled.
    void statementReadingCancelled() {
        startThroughGate();
        h->gate->close();
        bool escaped = false;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            auto* job = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (escaped || !job || job->objectName() != QLatin1String("JobProgress") || !job->isVisible())
                return;
            escaped = true;
            QTest::keyClick(job, Qt::Key_Escape);
            h->gate->open();
        });
        tick.start(20);
        QDialog* s = h->run(CommandId::AccountStatement);
        QVERIFY(s);
        QTRY_VERIFY(escaped);
        QTRY_COMPARE(child<QLabel>(s, "LabelSubscriber")->text(), QStringLiteral("Чтение выписки отменено"));
        tick.stop();
        QVERIFY(!w.statement->statement());
        QVERIFY2(h->dialogs.messages().isEmpty(), qPrintable(h->takeMessageTexts().join('\n')));
        s->close();
    }

    // The overview's charts come one page at a time, the page shown first, each in a turn of
    // the event loop of its own; a page chosen before its turn has its chart at once.
    void overviewChartsComeOnePerTurn() {
        startThroughGate();
        int turn = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++turn; });
        tick.start(0);
        auto* tabs = child<QTabWidget>(w.overview, "TabCharts");
        int round = 1;
        const int chosen = 3;
        QList<int> shownAt(5, -1);
        QList<accountbook::ChartPage*> pages;
        for (int i = 0; i < tabs->count(); ++i)
            pages << qobject_cast<accountbook::ChartPage*>(tabs->widget(i));
        QCOMPARE(pages.size(), 5);
        QVERIFY(!pages.contains(nullptr));
        for (accountbook::ChartPage* page : pages)
            connect(page, &accountbook::ChartPage::chartShown, this, [&, page] {
                // The debts taken anew behind the window wait at the gate meanwhile.
                h->gate->close();
                int& at = shownAt[int(pages.indexOf(page))];
                if (at != -1)
                    return;
                at = turn;
                // In the second round the operator chooses another page as the first chart comes.
                if (round == 2 && tabs->currentIndex() != chosen)
                    tabs->setCurrentIndex(chosen);
            });
        QDialog* o = h->run(CommandId::Overview);
        QCOMPARE(tabs->currentIndex(), 0);
        QTRY_VERIFY(!shownAt.contains(-1));
        QCOMPARE(*std::min_element(shownAt.begin(), shownAt.end()), shownAt[0]);
        QCOMPARE(QSet<int>(shownAt.begin(), shownAt.end()).size(), 5);

        // The figures of the debts taken anew, let through now.
        shownAt.fill(-1);
        round = 2;
        h->gate->open();
        QTRY_VERIFY(!shownAt.contains(-1));
        QCOMPARE(tabs->currentIndex(), chosen);
        QCOMPARE(shownAt[chosen], shownAt[0]);
        for (int page : {1, 2, 4})
            QVERIFY2(shownAt[page] > shownAt[0], qPrintable(QString::number(page)));
        tick.stop();
        QVERIFY(h->dialogs.messages().isEmpty());
        QTest::keyClick(o, Qt::Key_Escape);
    }

    // "Выписка" of the subscriber window shows the statement of the subscriber being edited.
    void statementFromTheSubscriberWindow() {
        subscribers::installSubscriberWindows(*h->context);
        h->workstation->openLists();
        QVERIFY(h->workstation->cities().locate(QStringLiteral("city"), QStringLiteral("МОСКВА")));
        QVERIFY(h->workstation->subscribers().locate(QStringLiteral("id_abonenta"), m_account));
        QDialog* editor = h->run(CommandId::EditSubscriber);
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        clickButton(editor, "ButtonStatement");
        QCOMPARE(h->dialogs.modalWindows().last().data(), static_cast<QDialog*>(w.statement));
        QTRY_VERIFY(w.statement->statement().has_value());
        QVERIFY(child<QLabel>(w.statement, "LabelSubscriber")->text().contains(QString::number(m_account)));
        QVERIFY(h->dialogs.messages().isEmpty());
    }
};

QTEST_MAIN(TestAccountBookWindows)
#include "test_accountbook_windows.moc"
