// The GUI thread's probe: a gap of the event loop is logged with the stacks taken during it and the
// windows shown; a value of KORVEL_GAP_PROBE it cannot read starts no probe.
#include "platform/ui/gap_probe.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

namespace probe_test {

// Holds the GUI thread until the probe has taken so many stacks of it: a gap over the threshold
// whatever the machine's speed. Exported (not static), so that the probe finds its name.
[[gnu::noinline]] void holdGuiThreadUntilSampled(const ui::GapProbe& probe, int samples) {
    while (probe.samplesTaken() < samples) {
    }
}

} // namespace probe_test

class TestGapProbe : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QString>("file");
        QTest::newRow("threshold alone") << "100" << true << 100 << "";
        QTest::newRow("with a file") << " 250 , /tmp/gaps.log " << true << 250 << "/tmp/gaps.log";
        QTest::newRow("zero") << "0" << false << 0 << "";
        QTest::newRow("negative") << "-5" << false << 0 << "";
        QTest::newRow("no number") << "fast" << false << 0 << "";
        QTest::newRow("comma without a file") << "100," << false << 0 << "";
        QTest::newRow("file without a threshold") << ",/tmp/gaps.log" << false << 0 << "";
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, threshold);
        QFETCH(QString, file);
        const std::optional<ui::GapProbe::Options> options = ui::GapProbe::parse(text);
        QCOMPARE(options.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(options->thresholdMs, threshold);
        QCOMPARE(options->file, file);
    }

    // A gap is logged once the loop turns again, naming the function the thread was held in and the
    // windows shown, in a file only its owner reads; the environment's probe runs only when set.
    void gapLoggedWithStackAndWindows() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gaps.log"));
        qputenv("KORVEL_GAP_PROBE", QStringLiteral("30,%1").arg(path).toLocal8Bit());
        std::unique_ptr<ui::GapProbe> probe = ui::GapProbe::fromEnvironment();
        QVERIFY(probe);
        QWidget window;
        window.setObjectName(QStringLiteral("ProbedWindow"));
        window.setWindowTitle(QStringLiteral("Список абонентов"));
        window.show();
        QStringList entries;
        connect(probe.get(), &ui::GapProbe::gapLogged, this, [&entries](const QString& e) { entries << e; });
        // Gaps of the start (the window shown) are not this test's.
        QTRY_VERIFY(!window.isHidden());
        QCoreApplication::processEvents();
        entries.clear();

        // Stacks are taken from half the threshold on, one per few milliseconds at the most: twenty
        // of them take longer than the threshold.
        probe_test::holdGuiThreadUntilSampled(*probe, probe->samplesTaken() + 20);
        QTRY_VERIFY(!entries.isEmpty());
        const QString entry = entries.first();
        QVERIFY2(entry.startsWith(QStringLiteral("gap ")), qPrintable(entry));
        QVERIFY2(entry.contains(QStringLiteral("probe_test::holdGuiThreadUntilSampled")), qPrintable(entry));
        QVERIFY2(entry.contains(QStringLiteral("ProbedWindow \"Список абонентов\"")), qPrintable(entry));
        const int ms = entry.section(QLatin1Char(' '), 1, 1).toInt();
        QVERIFY2(ms >= 30, qPrintable(entry));

        probe.reset();
        QFile log(path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(entry));
        QCOMPARE(log.permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());

        qputenv("KORVEL_GAP_PROBE", "slow");
        QVERIFY(!ui::GapProbe::fromEnvironment());
        qunsetenv("KORVEL_GAP_PROBE");
        QVERIFY(!ui::GapProbe::fromEnvironment());
    }
};

QTEST_MAIN(TestGapProbe)
#include "test_gap_probe.moc"
