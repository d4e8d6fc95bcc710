// A copy of a result is a snapshot: it keeps its rows while the original grows and has rows
// replaced, on the same thread and read on another one.
#include "platform/db/result.h"
#include "platform/db/session.h"
#include "tests/support/test_database.h"

#include <QtTest>

#include <atomic>
#include <thread>

class TestResultCopy : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_s;

    // Rows n = first..last with a text that tells them apart.
    db::Result rows(int first, int last) {
        return m_s->read(
            QStringLiteral(
                "select n, 'строка ' || n as label from generate_series(cast(:a as int), cast(:b as int)) n"),
            {{QStringLiteral("a"), first}, {QStringLiteral("b"), last}});
    }

    // How many rows do not read n = 1..count with their own label: 0 for the rows as first read.
    static int wrongRows(const db::Result& r, int count) {
        int wrong = r.rowCount() == count ? 0 : 1;
        for (int i = 0; i < count && i < r.rowCount(); ++i)
            if (r.text(i, 0).toInt() != i + 1 || r.text(i, 1) != QStringLiteral("строка %1").arg(i + 1))
                ++wrong;
        return wrong;
    }

private slots:
    void init() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_s = m_db->connect();
    }
    void cleanup() {
        m_s.reset();
        m_db.reset();
    }

    // Whichever of the two is changed afterwards, by a page appended or a row read again (or
    // both, the replaced row being one of the page), the other keeps exactly the 300 rows it had.
    void copyKeepsItsRows_data() {
        QTest::addColumn<bool>("changeTheCopy");
        QTest::addColumn<bool>("append");
        QTest::addColumn<int>("replaced"); // row replaced, -1 none
        QTest::newRow("original: page appended") << false << true << -1;
        QTest::newRow("original: first row read again") << false << false << 0;
        QTest::newRow("original: page, then a row of it") << false << true << 400;
        QTest::newRow("copy: page appended") << true << true << -1;
        QTest::newRow("copy: last row read again") << true << false << 299;
    }
    void copyKeepsItsRows() {
        QFETCH(bool, changeTheCopy);
        QFETCH(bool, append);
        QFETCH(int, replaced);
        db::Result original = rows(1, 300);
        db::Result copy = original;
        db::Result& changed = changeTheCopy ? copy : original;
        const db::Result& kept = changeTheCopy ? original : copy;
        if (append)
            changed.appendRows(rows(301, 600));
        const db::Result fresh = m_s->read(QStringLiteral("select -1 as n, 'новая' as label"));
        if (replaced >= 0)
            changed.replaceRow(replaced, fresh, 0);

        QCOMPARE(wrongRows(kept, 300), 0);
        QCOMPARE(changed.rowCount(), append ? 600 : 300);
        if (replaced >= 0)
            QCOMPARE(changed.text(replaced, 1), QStringLiteral("новая"));
        if (append)
            QCOMPARE(changed.text(599, 1), QStringLiteral("строка 600"));
        // A copy of the changed one is a snapshot in turn.
        const db::Result later = changed;
        changed.appendRows(rows(601, 700));
        QCOMPARE(later.rowCount(), append ? 600 : 300);
    }

    // A copy handed to another thread (a printout laid out in the background) is read there
    // while the original takes page after page and has its first row read again and again, as a
    // list does while it is shown. The reading thread sees its 300 rows every time; the original
    // ends with all of its own. Run under ThreadSanitizer by scripts/tsan.sh.
    void copyReadOnAnotherThreadWhileOriginalGrows() {
        db::Result original = rows(1, 300);
        const db::Result page = rows(301, 600);
        const db::Result fresh = m_s->read(QStringLiteral("select -1 as n, 'новая' as label"));
        std::atomic<bool> started{false}, done{false};
        std::atomic<int> wrong{0}, passes{0};
        std::thread reader([copy = db::Result(original), &started, &done, &wrong, &passes] {
            started = true;
            while (!done.load() || passes.load() < 3) {
                wrong += wrongRows(copy, 300);
                ++passes;
            }
        });
        while (!started.load()) {
        }
        for (int i = 0; i < 60; ++i) {
            original.appendRows(page);
            original.replaceRow(0, fresh, 0);
        }
        done = true;
        reader.join();
        QCOMPARE(wrong.load(), 0);
        QVERIFY(passes.load() >= 3);
        QCOMPARE(original.rowCount(), 300 + 60 * 300);
        QCOMPARE(original.text(0, 1), QStringLiteral("новая"));
        QCOMPARE(original.text(1, 1), QStringLiteral("строка 2"));
        QCOMPARE(original.text(300 + 60 * 300 - 1, 1), QStringLiteral("строка 600"));
    }

    // A copy let go on another thread while the original is changed: the original finds itself
    // alone and changes its rows in place, after the other thread's last read of them.
    void copyLetGoOnAnotherThread() {
        db::Result original = rows(1, 300);
        std::atomic<int> wrong{0};
        std::thread reader([copy = db::Result(original), &wrong]() mutable {
            wrong += wrongRows(copy, 300);
            copy = db::Result();
        });
        const db::Result page = rows(301, 600);
        for (int i = 0; i < 20; ++i)
            original.appendRows(page);
        reader.join();
        QCOMPARE(wrong.load(), 0);
        QCOMPARE(original.rowCount(), 300 + 20 * 300);
    }
};

QTEST_GUILESS_MAIN(TestResultCopy)
#include "test_result_copy.moc"
