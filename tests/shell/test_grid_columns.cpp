// The tables of the grid columns that the settings dialog shows or hides.
#include "platform/db/dataset.h"
#include "platform/settings/workstation_settings.h"
#include "platform/ui/db_grid.h"
#include "shell/base/grid_columns.h"

#include <QTemporaryDir>
#include <QtTest>

using shell::GridColumns;
using shell::SettingsColumn;

namespace {

QVector<QVector<SettingsColumn>> allTables() {
    return {GridColumns::mainSubscribers(), GridColumns::mainEntrances(), GridColumns::debtors(),
            GridColumns::payments(),        GridColumns::disconnected(),  GridColumns::requests(),
            GridColumns::subscriberList()};
}

} // namespace

class TestGridColumns : public QObject {
    Q_OBJECT

private slots:
    // The stored column boxes of dat.ini and the tables are the same boxes: each column box
    // governs exactly one column of one grid, and no grid names a field twice.
    void tablesCoverEveryColumnBoxOnce() {
        QHash<int, int> uses;
        for (const QVector<SettingsColumn>& table : allTables()) {
            QSet<QString> fields;
            for (const SettingsColumn& c : table) {
                QVERIFY2(settings::WorkstationSettings::isColumnCheckBox(c.box),
                         qPrintable(QString::number(c.box)));
                QVERIFY2(!fields.contains(c.field), qPrintable(c.field));
                fields.insert(c.field);
                ++uses[c.box];
            }
        }
        for (int box = 1; box <= 105; ++box)
            QCOMPARE(uses.value(box), settings::WorkstationSettings::isColumnCheckBox(box) ? 1 : 0);
    }

    // A key written false hides its column; a missing key, or one written true, shows it; a
    // column the table does not name is left as it was.
    void visibilityFollowsTheKeys() {
        QTemporaryDir dir;
        settings::WorkstationSettings s(dir.filePath(QStringLiteral("dat.ini")));
        s.setCheckBox(22, true);  // parol, hidden at design
        s.setCheckBox(15, false); // street
        ui::DbGrid grid;
        QVector<ui::GridColumn> columns;
        for (const SettingsColumn& c : GridColumns::mainEntrances())
            columns << ui::GridColumn(c.field, c.title);
        columns << ui::GridColumn(QStringLiteral("extra"), QStringLiteral("Прочее"));
        columns[8].visible = false;
        columns.last().visible = false;
        grid.setColumns(columns);
        GridColumns::applyVisibility(grid, GridColumns::mainEntrances(), s);
        QVERIFY(grid.isColumnVisible(QStringLiteral("parol")));
        QVERIFY(!grid.isColumnVisible(QStringLiteral("street")));
        QVERIFY(grid.isColumnVisible(QStringLiteral("city")));
        QVERIFY(!grid.isColumnVisible(QStringLiteral("extra")));
    }
};

QTEST_MAIN(TestGridColumns)
#include "test_grid_columns.moc"
