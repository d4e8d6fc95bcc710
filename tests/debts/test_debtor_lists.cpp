// The debtors list statements, the typed minimum debt, the debt status statement, the debt
// notices and korvelctl debtors / paid-up-to over a small register.
#include "debts/core/debt_statements.h"
#include "debts/core/debtor_list.h"
#include "debts/core/paid_up_to.h"
#include "notices/core/notice_print.h"
#include "platform/db/dataset.h"
#include "platform/db/session.h"
#include "platform/settings/ini_file.h"
#include "tests/debts/debtor_register.h"
#include "tests/platform/report/pdf_tools.h"
#include "tests/support/korvelctl_run.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

using billing::ChargingMode;
using debts::DebtorQuery;
using debts::DebtorStatements;
using money::Money;
using namespace debtortest;

// Registering both types lets the QTest data columns below hold ChargingMode and DebtorQuery
// values and lets QFETCH read them back.
Q_DECLARE_METATYPE(ChargingMode)
Q_DECLARE_METATYPE(DebtorQuery)

namespace {

// Dereferences the parse result without checking it, so every literal passed here must be one
// Money::parse accepts, written with a decimal comma such as "1008,12".
Money rub(const char* text) {
    return *Money::parse(QString::fromUtf8(text));
}

// Reads id_abonenta from each row in row order, so comparing against an expected list checks the
// listing order as well as who is listed.
QList<qint64> accountsOf(const db::Result& rows) {
    QList<qint64> out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.value(r, QStringLiteral("id_abonenta")).toLongLong();
    return out;
}

using Run = testsupport::KorvelctlRun;

// PGOPTIONS applies the korvel.today setting to each connection the separate korvelctl process
// opens, matching the date that initTestCase pins on the in-process session.
Run korvelctl(const QStringList& args) {
    // The tool counts debts to the same day as the tests.
    testsupport::KorvelctlOptions options;
    options.environment.insert(QStringLiteral("PGOPTIONS"),
                               QStringLiteral("-c korvel.today=") + kToday.toString(Qt::ISODate));
    return testsupport::korvelctl(args, options);
}

} // namespace

// One database, one session and one register are shared by every slot, so a slot that changes rows
// must put them back before the next slot runs.
class TestDebtorLists : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // All in-process reads go through this session, whose server date is pinned to kToday.
    std::unique_ptr<db::Session> m_session;
    // The ids that exist only once the register is built (entranceA, tver) are kept here for slots
    // that need to put them into queries or arguments.
    Register m_register{};

private slots:
    // The date is pinned on the session before fillRegister runs, so the register is filled and
    // later read under the same day.
    void initTestCase() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_session = m_db->connect();
        billing::Clock::pinServerDate(*m_session, kToday);
        m_register = fillRegister(*m_session);
    }

    // Each list as the window's choices run it: who is listed, how many, and their total to the
    // kopeck. The opening list is of the current debt: A (nothing brought forward) is there, B
    // (brought forward, paid since) is not.
    void lists_data() {
        QTest::addColumn<DebtorQuery>("query");
        QTest::addColumn<QList<qint64>>("accounts");
        QTest::addColumn<Money>("total");
        // The totals of the rows below fix each balance: the entrance row gives A 900,00 and the
        // city row gives C 105,11. The TVER-with-minimum row gives E 1,51, which leaves D 1,50.
        // 900,00 + 105,11 + 1,50 + 1,51 = 1008,12.
        QTest::newRow("opening: everybody who owes")
            << DebtorQuery{DebtorStatements::owing(), {}} << QList<qint64>{kA, kC, kD, kE} << rub("1008,12");
        QTest::newRow("city by name") << DebtorQuery{DebtorStatements::ofCity(), {{"city", "МОСКВА"}}}
                                      << QList<qint64>{kA, kC} << rub("1005,11");
        QTest::newRow("every street of the name")
            << DebtorQuery{DebtorStatements::ofStreet(), {{"street", "ЛЕНИНА"}}} << QList<qint64>{kA, kD, kE}
            << rub("903,01");
        QTest::newRow("entrance") << DebtorQuery{DebtorStatements::ofEntrance(), {{"id_podezd", 0}}}
                                  << QList<qint64>{kA} << rub("900");
        // Only A's 900,00 is above 500.
        QTest::newRow("minimum 500") << DebtorStatements::aboveMinimum(rub("500")) << QList<qint64>{kA}
                                     << rub("900");
        // The comparison is strict: D's 1,50 is left out, while A, C and E give 900,00 + 105,11 +
        // 1,51 = 1006,62.
        QTest::newRow("minimum 1,50 is not more than 1,50")
            << DebtorStatements::aboveMinimum(rub("1,5")) << QList<qint64>{kA, kC, kE} << rub("1006,62");
        // D is in the same city as E but owes exactly 1,50, so only E's 1,51 remains.
        QTest::newRow("minimum and city for the command line")
            << DebtorStatements::filtered(rub("1,5"), QStringLiteral("ТВЕРЬ")) << QList<qint64>{kE}
            << rub("1,51");
        // -100,01 admits B at -100,00 and F, and 1008,12 - 100,00 = 908,12, so F's balance adds
        // nothing to the total.
        QTest::newRow("negative minimum lists the credit too")
            << DebtorStatements::aboveMinimum(rub("-100,01")) << QList<qint64>{kA, kB, kC, kD, kE, kF}
            << rub("908,12");
    }
    void lists() {
        QFETCH(DebtorQuery, query);
        QFETCH(QList<qint64>, accounts);
        QFETCH(Money, total);
        // The entrance id is known only after fillRegister, so any query with an id_podezd
        // parameter gets m_register.entranceA before it runs.
        if (query.params.contains(QStringLiteral("id_podezd")))
            query.params[QStringLiteral("id_podezd")] = m_register.entranceA;
        const debts::DebtorList list = debts::readDebtors(*m_session, query);
        QCOMPARE(accountsOf(list.rows), accounts);
        // count must agree with the number of rows actually returned, not only with the total.
        QCOMPARE(list.count, int(accounts.size()));
        QCOMPARE(list.total, total);
        // Every row carries the paid total and the barcode's amount field.
        for (int r = 0; r < list.count; ++r)
            QCOMPARE(db::toMoney(list.rows.value(r, QStringLiteral("xxxx"))),
                     *db::toMoney(list.rows.value(r, QStringLiteral("xxx"))) + rub("1000000000"));
    }

    // The minimum debt as typed: a number (comma or point) is bound, anything else is refused
    // before any statement runs.
    void typedMinimum_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("read");
        QTest::addColumn<Money>("minimum");
        // A comma and a point are both taken as the decimal separator, so "1,5" and "1.5" both
        // give 1,50.
        QTest::newRow("0") << "0" << true << rub("0");
        QTest::newRow("1,5") << "1,5" << true << rub("1,50");
        QTest::newRow("1.5") << "1.5" << true << rub("1,50");
        QTest::newRow("x") << "x" << false << Money();
        QTest::newRow("empty") << "" << false << Money();
        // Whitespace alone and a second separator are refused just like letters, so the caller
        // gets no value to bind.
        QTest::newRow("blanks") << "  " << false << Money();
        QTest::newRow("two commas") << "1,2,3" << false << Money();
        // Quotes make the text a non-number, so it is refused by the parser. The typedMinimum slot
        // also shows the value would only ever be bound, never spliced in.
        QTest::newRow("a quote that would end a literal") << "0' or '1'='1" << false << Money();
    }
    void typedMinimum() {
        QFETCH(QString, typed);
        QFETCH(bool, read);
        QFETCH(Money, minimum);
        // An empty result means the text was refused. Nothing is queried here, so refusal happens
        // without any statement being run.
        const auto m = debts::parseMinimumDebt(typed);
        QCOMPARE(m.has_value(), read);
        if (read) {
            QCOMPARE(*m, minimum);
            // The statement's text is the same whatever the minimum: the value is bound.
            const DebtorQuery q = DebtorStatements::aboveMinimum(*m);
            // The SQL text is compared with the one built from a default Money, which shows that
            // the minimum never changes the statement text.
            QCOMPARE(q.sql, DebtorStatements::aboveMinimum(Money()).sql);
            // The bound min_debt parameter must parse back to the same amount, so a string form
            // that loses kopecks would fail here.
            QCOMPARE(*Money::parse(q.params.value(QStringLiteral("min_debt")).toString()), minimum);
        }
    }

    // The status statement of each charging mode: in arrears the N months just past are not yet
    // debt; the fee is one month's, after the benefit.
    void debtStatus_data() {
        QTest::addColumn<qint64>("account");
        QTest::addColumn<ChargingMode>("mode");
        QTest::addColumn<int>("months");
        QTest::addColumn<Money>("fee");
        QTest::addColumn<Money>("debt");
        QTest::addColumn<QDate>("paidUpTo");
        QTest::newRow("A in advance")
            << kA << ChargingMode::InAdvance << 1 << rub("300") << rub("900") << QDate(2016, 8, 15);
        QTest::newRow("A in arrears, 1 month")
            << kA << ChargingMode::InArrears << 1 << rub("300") << rub("600") << QDate(2016, 9, 15);
        // Three arrears months take off 3 × 300,00 = 900,00, leaving 0, so A is paid up to kToday
        // itself.
        QTest::newRow("A in arrears, 3 months")
            << kA << ChargingMode::InArrears << 3 << rub("300") << rub("0") << kToday;
        // Three months charged: the debt less twelve months' charges takes off nine never made, so
        // no paid-up-to date comes of it (A owes 900,00 and paid nothing ahead).
        QTest::newRow("A in arrears, 12 months")
            << kA << ChargingMode::InArrears << 12 << rub("300") << rub("-2700") << QDate();
        // -100,00 / 300,00 is about -0,33 month, which rounds to 0, so B's date is kToday even
        // though B is in credit.
        QTest::newRow("B paid ahead")
            << kB << ChargingMode::InAdvance << 6 << rub("300") << rub("-100") << kToday;
        // 105,11 / 35,04 is just under 3, which rounds to 3 months back, the same date as A in
        // advance.
        QTest::newRow("C with half off")
            << kC << ChargingMode::InAdvance << 1 << rub("35,04") << rub("105,11") << QDate(2016, 8, 15);
    }
    void debtStatus() {
        QFETCH(qint64, account);
        QFETCH(ChargingMode, mode);
        QFETCH(int, months);
        QFETCH(Money, fee);
        QFETCH(Money, debt);
        QFETCH(QDate, paidUpTo);
        // The same month count is used both to build the status and, in arrears, to take charges
        // off the debt.
        const auto status = debts::readDebtStatus(*m_session, account, mode, months);
        QVERIFY(status);
        QCOMPARE(status->fee, fee);
        QCOMPARE(status->debt, debt);
        QCOMPARE(status->paidUpTo(kToday).date, paidUpTo);
        // Account 999 is not in the register, so the status read comes back empty rather than as a
        // zero debt.
        QVERIFY(!debts::readDebtStatus(*m_session, 999, mode, months));
    }

    // Debt notices over the list as it is shown (sorted by the debt, largest first), kept when
    // the list is closed afterwards; their number, total and text.
    void debtNotices() {
        db::DataSet list(*m_session, DebtorStatements::owing());
        list.open();
        // The sort is applied to the open dataset before the notices are prepared. With A 900,00,
        // C 105,11, E 1,51 and D 1,50, the notices must come out as A, C, E, D.
        list.setSortText(QStringLiteral("xxx DESC"));
        const QString path = notices::debtNoticeTemplatePath(QCoreApplication::applicationDirPath() +
                                                             QStringLiteral("/report"));
        const notices::NoticePrint print = notices::prepareDebtNotices(*m_session, list, path);
        QVERIFY(print.report);
        // Four notices, one per owing account, whose total equals the opening list's 1008,12.
        QCOMPARE(print.count, 4);
        QCOMPARE(print.total, rub("1008,12"));
        QCOMPARE(print.period, QStringLiteral(" "));
        QVERIFY(print.warnings.isEmpty());
        // Closing here, before exportPdf, is what shows the prepared report no longer needs the
        // dataset.
        list.close();

        // The directory and the PDF in it are removed when the slot returns.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("debts.pdf"));
        QVERIFY2(print.report->exportPdf(pdf), qPrintable(print.report->errorText()));
        const QString text = pdftools::text(pdf);
        const int a = text.indexOf(QString::number(kA)), c = text.indexOf(QString::number(kC)),
                  e = text.indexOf(QString::number(kE)), d = text.indexOf(QString::number(kD));
        // Each index must follow the one before, which checks the largest-first order set at 185.
        QVERIFY2(a >= 0 && c > a && e > c && d > e, qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("900,00")));
        QVERIFY(text.contains(QStringLiteral("105,11")));
        // B owes nothing, so no notice carries B's account.
        QVERIFY(!text.contains(QString::number(kB)));
    }

    void debtNoticeFailures() {
        db::DataSet list(*m_session, DebtorStatements::owing());
        list.open();
        notices::NoticePrint missing;
        QString said;
        // A missing template must raise NoticeError. If nothing were thrown, said would stay empty
        // and the check below fails.
        try {
            missing = notices::prepareDebtNotices(*m_session, list,
                                                  QStringLiteral("/nonexistent/Квитанция_долг.fr3"));
        } catch (const notices::NoticeError& e) {
            said = e.message();
        }
        QVERIFY(!said.isEmpty());
        QVERIFY(said.contains(QStringLiteral("/nonexistent/Квитанция_долг.fr3")));
        // The throw happened before assignment, so missing keeps its default state with no report.
        QVERIFY(!missing.report);
    }

    void korvelctlDebtors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("summary"); // the last line, or part of the error
        QTest::addColumn<QList<qint64>>("accounts");
        // With no options the command lists the same four owing accounts and total as the opening
        // statement.
        QTest::newRow("everybody who owes")
            << QStringList{} << 0 << "4 debtor(s), total 1008,12" << QList<qint64>{kA, kC, kD, kE};
        QTest::newRow("minimum with a comma") << QStringList{"--min-debt", "1,5"} << 0
                                              << "3 debtor(s), total 1006,62" << QList<qint64>{kA, kC, kE};
        // Without a minimum both of the city's debtors appear: D 1,50 + E 1,51 = 3,01.
        QTest::newRow("city") << QStringList{"--city", "TVER"} << 0 << "2 debtor(s), total 3,01"
                              << QList<qint64>{kD, kE};
        // A bad option value is a usage error with status 2, and the message names the option. An
        // unknown city is status 1.
        QTest::newRow("minimum not a number")
            << QStringList{"--min-debt", "x"} << 2 << "--min-debt" << QList<qint64>{};
        QTest::newRow("unknown city")
            << QStringList{"--city", "999999"} << 1 << "Город 999999 не найден" << QList<qint64>{};
    }
    void korvelctlDebtors() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, summary);
        QFETCH(QList<qint64>, accounts);
        // Replaces the text TVER in every argument with the register's city id, which only the
        // city row uses.
        args.replaceInStrings(QStringLiteral("TVER"), QString::number(m_register.tver));
        const Run r = korvelctl(QStringList{"debtors", "--database", m_db->name()} + args);
        QCOMPARE(r.status, status);
        if (status != 0) {
            QVERIFY2(r.err.contains(summary), qPrintable(r.err));
            return;
        }
        const QStringList lines = r.out.split(QLatin1Char('\n'));
        // The summary must be the final element after splitting. Output ending in a newline would
        // leave an empty last element and fail.
        QCOMPARE(lines.last(), summary);
        QList<qint64> listed;
        // i + 1 < size skips the summary line, and each listing line's first tab-separated field
        // is its account number.
        for (int i = 0; i + 1 < lines.size(); ++i)
            listed << lines[i].section(QLatin1Char('\t'), 0, 0).toLongLong();
        QCOMPARE(listed, accounts);
        // The whole tab-separated line for C is checked only in rows where C is listed.
        if (accounts.contains(kC))
            QVERIFY(
                r.out.contains(QStringLiteral("%1\tВАСИЛЬЕВ В.В.\tМОСКВА, МИРА, 7, кв. 1\t105,11").arg(kC)));
    }

    // The address names the building only where the entrance has one, however "none" is stored.
    void korvelctlDebtorsBuilding_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("address");
        // NULL, an empty string and "-" must all give an address without a building, and only a
        // real value such as "А" adds ", корп. А".
        QTest::newRow("NULL") << QVariant() << "МОСКВА, МИРА, 7, кв. 1";
        QTest::newRow("empty") << QVariant(QStringLiteral("")) << "МОСКВА, МИРА, 7, кв. 1";
        QTest::newRow("-") << QVariant(QStringLiteral("-")) << "МОСКВА, МИРА, 7, кв. 1";
        QTest::newRow("А") << QVariant(QStringLiteral("А")) << "МОСКВА, МИРА, 7, корп. А, кв. 1";
    }
    void korvelctlDebtorsBuilding() {
        QFETCH(QVariant, stored);
        QFETCH(QString, address);
        // Updates the entrance that C belongs to, so every account in that entrance sees the
        // change until it is reset.
        const QString set = QStringLiteral("update korvel.podezd set korpus = :k where id_podezd = "
                                           "(select id_podezd from korvel.abonenti where id_abonenta = :a)");
        m_session->exec(set,
                        {{QStringLiteral("k"), stored.isValid() ? QVariant(stored.toString())
                                                                : QVariant(QMetaType::fromType<QString>())},
                         {QStringLiteral("a"), kC}});
        const Run r = korvelctl(QStringList{"debtors", "--database", m_db->name()});
        // The reset runs right after the tool and before any check, so a failing comparison, which
        // returns from the slot, cannot leave the building set for later slots.
        m_session->exec(set, {{QStringLiteral("k"), QVariant(QMetaType::fromType<QString>())},
                              {QStringLiteral("a"), kC}});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QStringLiteral("%1\tВАСИЛЬЕВ В.В.\t%2\t105,11").arg(kC).arg(address)),
                 qPrintable(r.out));
    }

    void korvelctlPaidUpTo_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        // With no mode options the tool reports 600,00, which is A's 900,00 less one 300,00 fee,
        // the same as the one-month in-arrears status.
        QTest::newRow("owes, in arrears by default")
            << QStringList{"--account", QString::number(kA)} << 0
            << "АНДРЕЕВ А.А.\nДолг: 600,00\nАбон плата: 300,00\nДата начала начислений: 15.08.2016\n"
               "Оплачено по: 15/09/2016\nАбонент является должником";
        QTest::newRow("in advance, 3 months")
            << QStringList{"--account", QString::number(kA), "--advance", "--months", "3"} << 0
            << "АНДРЕЕВ А.А.\nДолг: 900,00\nАбон плата: 300,00\nДата начала начислений: 15.08.2016\n"
               "Оплачено по: 15/08/2016\nАбонент является должником";
        // Three months charged: twelve months' charges taken off the debt would take off nine
        // never made, so the whole debt is shown, as the window shows it, and no date.
        QTest::newRow("in arrears, 12 months: not charged yet")
            << QStringList{"--account", QString::number(kA), "--arrears", "--months", "12"} << 0
            << "АНДРЕЕВ А.А.\nДолг: 900,00\nАбон плата: 300,00\nДата начала начислений: 15.08.2016\n"
               "Оплачено по:";
        QTest::newRow("unknown account")
            << QStringList{"--account", "999"} << 1 << "Лицевой счет 999 не зарегистрирован";
        // A month count of 2 is refused as a usage error naming --months, while 1, 3 and 12 are
        // accepted by the rows above.
        QTest::newRow("bad months") << QStringList{"--account", "1", "--months", "2"} << 2 << "--months";
    }
    void korvelctlPaidUpTo() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        const Run r = korvelctl(QStringList{"paid-up-to", "--database", m_db->name()} + args);
        QCOMPARE(r.status, status);
        // Success is checked against the exact stdout, with no trailing newline. A failure only
        // needs the expected words somewhere in stderr.
        if (status == 0)
            QCOMPARE(r.out, out);
        else
            QVERIFY2(r.err.contains(out), qPrintable(r.err));
    }

    // Without a tariff korvelctl says so where the window does, never a debt of 0,00.
    void korvelctlPaidUpToWithoutTariff() {
        // The tariff goes in through arg() because it is either the literal null or the saved
        // integer id.
        const QString set =
            QStringLiteral("update korvel.abonenti set id_tarifa = %1 where id_abonenta = :a");
        // A's current tariff is saved so it can be written back after the run.
        const int tariff =
            m_session
                ->exec(QStringLiteral("select id_tarifa from korvel.abonenti where id_abonenta = :a"),
                       {{QStringLiteral("a"), kA}})
                .scalar()
                .toInt();
        m_session->exec(set.arg(QStringLiteral("null")), {{QStringLiteral("a"), kA}});
        const Run r = korvelctl(QStringList{"paid-up-to", "--database", m_db->name(), "--account",
                                            QString::number(kA), "--advance"});
        // Restored before the comparisons, so a failing check cannot leave A without a tariff for
        // later slots.
        m_session->exec(set.arg(tariff), {{QStringLiteral("a"), kA}});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out,
                 QStringLiteral("АНДРЕЕВ А.А.\nДолг: нет тарифа\nАбон плата: нет тарифа\nДата начала "
                                "начислений: 15.08.2016\nОплачено по: \nДолг не начисляется: нет тарифа"));
    }

    // Without options paid-up-to follows the workstation's dat.ini, as the debt status window and
    // the statement do: here 3 months charged in advance.
    void korvelctlPaidUpToFollowsTheWorkstation() {
        // The binary is copied into a fresh directory next to the dat.ini written below, which is
        // where this test expects the tool to find the workstation's settings.
        QTemporaryDir workstation;
        const QString program = workstation.filePath(QStringLiteral("korvelctl"));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/korvelctl"), program));
        settings::IniFile ini(workstation.filePath(QStringLiteral("dat.ini")));
        // Together these two settings give the three months in advance named above, so the run
        // must match the in-advance, 3-month row of korvelctlPaidUpTo: 900,00 and 15/08/2016.
        ini.writeInteger(QStringLiteral("ComboBoxs"), QStringLiteral("ComboBox1"), 1);
        ini.writeBool(QStringLiteral("CheckBoxsnast"), QStringLiteral("CheckBox64"), false);
        testsupport::KorvelctlOptions options;
        options.program = program;
        // The korvelctl() helper cannot take another program, so the same PGOPTIONS day is set
        // here by hand.
        options.environment.insert(QStringLiteral("PGOPTIONS"),
                                   QStringLiteral("-c korvel.today=") + kToday.toString(Qt::ISODate));
        const QStringList base{"paid-up-to", "--database", m_db->name(), "--account", QString::number(kA)};
        Run r = testsupport::korvelctl(base, options);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out,
                 QStringLiteral("АНДРЕЕВ А.А.\nДолг: 900,00\nАбон плата: 300,00\nДата начала начислений: "
                                "15.08.2016\nОплачено по: 15/08/2016\nАбонент является должником"));
        // Given options win.
        r = testsupport::korvelctl(base + QStringList{"--arrears", "--months", "1"}, options);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Долг: 600,00")), qPrintable(r.out));
    }
};

QTEST_MAIN(TestDebtorLists)
#include "test_debtor_lists.moc"
