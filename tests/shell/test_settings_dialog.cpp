// The settings dialog TForm42: what it reads and writes in dat.ini, the colour page, the charging
// lock, the logo and the box that is not stored.
#include "platform/settings/ini_file.h"
#include "platform/settings/workstation_settings.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/window_color.h"
#include "shell/base/shell_context.h"
#include "shell/core/workstation.h"
#include "shell/windows/settings_dialog.h"
#include "tests/support/controls.h"
#include "tests/support/test_database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using settings::WorkstationSettings;
using shell::SettingsDialog;
using testsupport::child;

namespace {
const QString kMissing = QStringLiteral("<missing>");
}

class TestSettingsDialog : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<shell::Workstation> m_ws;
    std::unique_ptr<shell::AdministratorMode> m_administrator; // off until a test turns it on
    std::unique_ptr<ui::ScriptedDialogs> m_dialogs;
    shell::CommandRegistry m_commands; // nothing registered: the dialogs stand alone

    QString iniPath() const { return m_dir->filePath(QStringLiteral("dat.ini")); }
    QString raw(const QString& section, const QString& key) const {
        return settings::IniFile(iniPath()).readString(section, key, kMissing);
    }
    QString logoPath() const { return QDir(m_ws->reportDir()).filePath(QStringLiteral("foto.jpg")); }
    // A picture file of the given colour, as an operator would pick it.
    QString makeJpeg(const QString& name, Qt::GlobalColor color) const {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_dir->filePath(name);
        if (!image.save(path, "JPG"))
            return QString();
        return path;
    }
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A context without a main window: the dialog stands alone.
    shell::ShellContext context() { return {*m_ws, *m_dialogs, m_commands, nullptr}; }
    // Opens a dialog on the page; it stays open for the test to drive.
    std::unique_ptr<SettingsDialog> open(SettingsDialog::Page page = SettingsDialog::Page::Tables) {
        auto d = std::make_unique<SettingsDialog>(context(), *m_administrator);
        const int r = d->openOnPage(page);
        if (r != ui::ScriptedDialogs::kStillOpen || !d->isVisible())
            qFatal("the dialog did not stay open");
        return d;
    }

private slots:
    void init() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_ws = std::make_unique<shell::Workstation>(m_db->connect(), iniPath(), m_dir->path());
        m_ws->openLists();
        m_administrator = std::make_unique<shell::AdministratorMode>();
        m_dialogs = std::make_unique<ui::ScriptedDialogs>();
        // A logo, so that only the logo tests see the missing-logo message.
        QVERIFY(QDir().mkpath(m_ws->reportDir()));
        QVERIFY(QFile::copy(makeJpeg(QStringLiteral("start.jpg"), Qt::white), logoPath()));
    }
    void cleanup() {
        m_dialogs.reset();
        m_administrator.reset();
        m_ws.reset();
        m_dir.reset();
        m_db.reset();
    }

    // What the operator changes, where it lands and when: boxes and Edit1 at close, the months
    // at once, a typed colour number never without "Применить".
    void keyWrites_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("atOnce");
        const QString boxes = QStringLiteral("CheckBoxsnast");
        QTest::newRow("column box cleared") << "CheckBox3"
                                            << "0" << boxes << "CheckBox3"
                                            << "0" << false;
        QTest::newRow("last column box cleared") << "CheckBox105"
                                                 << "0" << boxes << "CheckBox105"
                                                 << "0" << false;
        QTest::newRow("printing switch set") << "CheckBox63"
                                             << "1" << boxes << "CheckBox63"
                                             << "1" << false;
        QTest::newRow("account switch set") << "CheckBox93"
                                            << "1" << boxes << "CheckBox93"
                                            << "1" << false;
        QTest::newRow("debt threshold") << "Edit1"
                                        << "-150"
                                        << "Edits"
                                        << "Edit1"
                                        << "-150" << false;
        QTest::newRow("months 6") << "ComboBox1"
                                  << "2"
                                  << "ComboBoxs"
                                  << "ComboBox1"
                                  << "2" << true;
        QTest::newRow("months 1 again") << "ComboBox1"
                                        << "0"
                                        << "ComboBoxs"
                                        << "ComboBox1"
                                        << "0" << true;
        QTest::newRow("payment ceiling months") << "SpinEditCeiling"
                                                << "24"
                                                << "Desk"
                                                << "PaymentCeilingMonths"
                                                << "24" << false;
        QTest::newRow("payment question off") << "SpinEditCeiling"
                                              << "0"
                                              << "Desk"
                                              << "PaymentCeilingMonths"
                                              << "0" << false;
        QTest::newRow("colour typed, not applied") << "Edit2"
                                                   << "65280"
                                                   << "Edits"
                                                   << "Edit2" << kMissing << false;
    }
    void keyWrites() {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, written);
        QFETCH(bool, atOnce);
        if (control == QLatin1String("ComboBox1") && value == QLatin1String("0"))
            m_ws->settings().setMonthsIndex(3); // so that choosing "1" is a change

        auto d = open();
        if (control.startsWith(QLatin1String("CheckBox")))
            child<QCheckBox>(d.get(), control)->setChecked(value == QLatin1String("1"));
        else if (control.startsWith(QLatin1String("Edit")))
            child<QLineEdit>(d.get(), control)->setText(value);
        else if (control.startsWith(QLatin1String("SpinEdit"))) {
            // Typed as the operator types it: the old value selected, the new one over it.
            auto* spin = child<QSpinBox>(d.get(), control);
            spin->setFocus();
            spin->selectAll();
            QTest::keyClicks(spin, value);
        } else
            child<QComboBox>(d.get(), control)->setCurrentIndex(value.toInt());

        QCOMPARE(raw(section, key), atOnce ? written : kMissing);
        d->close();
        QCOMPARE(raw(section, key), written);
    }

    // A fresh workstation: every column box shows its column's default (checked, but the door
    // codes unchecked) and closing writes it, the charging mode shows charging in arrears and
    // keeps it, the other switches 0; the grids then show what they showed, and the settings are
    // applied once.
    void freshWorkstationKeepsColumns() {
        QSignalSpy applied(m_ws.get(), &shell::Workstation::settingsApplied);
        auto d = open();
        QCOMPARE(m_dialogs->takeMessages().size(), 0);
        QVERIFY(child<QCheckBox>(d.get(), "CheckBox1")->isChecked());
        QVERIFY(!child<QCheckBox>(d.get(), "CheckBox22")->isChecked()); // "Пароль"
        QVERIFY(child<QCheckBox>(d.get(), "CheckBox64")->isChecked());
        QCOMPARE(raw("ComboBoxs", "ComboBox1"), kMissing); // showing writes nothing
        d->close();
        QCOMPARE(applied.size(), 1);
        for (int n = 1; n <= 105; ++n) {
            const QString key = QStringLiteral("CheckBox%1").arg(n);
            if (n == 92)
                QCOMPARE(raw("CheckBoxsnast", key), kMissing);
            else if (n == 22)
                QVERIFY2(raw("CheckBoxsnast", key) == "0" && !m_ws->settings().columnVisible(n),
                         qPrintable(key));
            else if (n == 64)
                QCOMPARE(raw("CheckBoxsnast", key), QStringLiteral("1"));
            else if (WorkstationSettings::isColumnCheckBox(n))
                QVERIFY2(raw("CheckBoxsnast", key) == "1" && m_ws->settings().columnVisible(n),
                         qPrintable(key));
            else
                QVERIFY2(raw("CheckBoxsnast", key) == "0", qPrintable(key));
        }
        QCOMPARE(raw("Edits", "Edit1"), QStringLiteral("0"));
        QCOMPARE(m_ws->chargingMode(), billing::ChargingMode::InArrears);
    }

    // Stored values come back into the controls; the months chosen show in the period label.
    void showsStoredValues() {
        WorkstationSettings& s = m_ws->settings();
        s.setCheckBox(5, false);
        s.setCheckBox(63, true);
        s.setDebtThreshold(QStringLiteral("500"));
        s.setColorText(QStringLiteral("65280"));
        s.setMonthsIndex(3);
        auto d = open();
        QVERIFY(!child<QCheckBox>(d.get(), "CheckBox5")->isChecked());
        QVERIFY(child<QCheckBox>(d.get(), "CheckBox6")->isChecked());
        QVERIFY(child<QCheckBox>(d.get(), "CheckBox63")->isChecked());
        QVERIFY(!child<QCheckBox>(d.get(), "CheckBox62")->isChecked());
        QCOMPARE(child<QLineEdit>(d.get(), "Edit1")->text(), QStringLiteral("500"));
        QCOMPARE(child<QLineEdit>(d.get(), "Edit2")->text(), QStringLiteral("65280"));
        QCOMPARE(child<QComboBox>(d.get(), "ComboBox1")->currentText(), QStringLiteral("12"));
        child<QComboBox>(d.get(), "ComboBox1")->setCurrentIndex(2);
        d->close();
        QCOMPARE(m_ws->monthsLabel(), QStringLiteral("6 месяцев"));
        QCOMPARE(raw("CheckBoxsnast", "CheckBox5"), QStringLiteral("0"));
    }

    // The colour page: the list and the palette fill Edit2, the keys it takes, and "Применить"
    // storing the number and telling every window.
    void colourPage() {
        QSignalSpy changed(m_ws.get(), &shell::Workstation::colorChanged);
        auto d = open(SettingsDialog::Page::Colors);
        auto* edit = child<QLineEdit>(d.get(), "Edit2");

        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("12a-34567890"));
        QCOMPARE(edit->text(), QStringLiteral("12-345678")); // nine characters, no letter
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("12-34567"));

        m_dialogs->answerColor(QColor(0, 0, 255));
        QTest::mouseClick(child<QPushButton>(d.get(), "BitBtn2"), Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("16711680"));

        auto* list = child<QListWidget>(d.get(), "ColorListBox1");
        const QList<QListWidgetItem*> red = list->findItems(QStringLiteral("Красный"), Qt::MatchExactly);
        QCOMPARE(red.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(red.first()).center());
        QCOMPARE(edit->text(), QStringLiteral("255"));
        QCOMPARE(raw("Edits", "Edit2"), kMissing);
        QCOMPARE(changed.size(), 0);
        // Enter on a colour of the list takes it too, and does nothing else: the dialog stays.
        const int files = int(m_dialogs->fileRequests().size());
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(edit->text(), QString::number(list->currentItem()->data(Qt::UserRole).toInt()));
        QVERIFY(edit->text() != QStringLiteral("255"));
        QVERIFY(d->isVisible());
        QCOMPARE(int(m_dialogs->fileRequests().size()), files); // not the logo's "Выбрать"

        edit->setText(QStringLiteral("65280"));
        QTest::mouseClick(child<QPushButton>(d.get(), "BitBtn1"), Qt::LeftButton);
        QCOMPARE(raw("Edits", "Edit2"), QStringLiteral("65280"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toInt(), 65280);
        // The windows themselves, this one included, are coloured by the main window on that
        // signal (checked with the whole shell in the main window's tests).
        d->close();
        QCOMPARE(raw("Edits", "Edit2"), QStringLiteral("65280"));
    }

    // The threshold takes digits, one decimal comma or point and a leading minus.
    void debtThresholdKeys_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("decimal comma") << "1,5"
                                       << "1,5";
        QTest::newRow("decimal point") << "1500.50"
                                       << "1500.50";
        QTest::newRow("a point after a comma") << "1,5.0"
                                               << "1,50";
        QTest::newRow("minus after the digits") << "15-"
                                                << "15";
        QTest::newRow("leading minus") << "-15"
                                       << "-15";
        QTest::newRow("a second comma") << "1,2,3"
                                        << "1,23";
        QTest::newRow("letters and blanks") << "1x2,-3 "
                                            << "12,3";
    }
    void debtThresholdKeys() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto d = open(SettingsDialog::Page::Printing);
        auto* edit = child<QLineEdit>(d.get(), "Edit1");
        edit->clear();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
    }

    // An operator sees the notice instead of the charging controls until the master code.
    void chargingPageLocked() {
        auto d = open(SettingsDialog::Page::Charging);
        auto* months = child<QComboBox>(d.get(), "ComboBox1");
        auto* arrears = child<QCheckBox>(d.get(), "CheckBox64");
        auto* notice = child<QLabel>(d.get(), "Label9");
        QCOMPARE(notice->text(),
                 QStringLiteral("У Вас нет прав на изменение настроек обратитесь к администратору!"));
        QVERIFY(!months->isVisible() && !arrears->isVisible() && notice->isVisible());

        m_administrator->enter();
        QVERIFY(months->isVisible() && arrears->isVisible() && !notice->isVisible());
        QCOMPARE(
            arrears->toolTip(),
            QStringLiteral("При выборе этого пункта начисление абонплаты производится за истекший период."));
        arrears->setChecked(false);
        d->close();
        QCOMPARE(m_ws->chargingMode(), billing::ChargingMode::InAdvance);

        // A dialog created after the master code opens unlocked.
        auto later = open(SettingsDialog::Page::Charging);
        QVERIFY(child<QComboBox>(later.get(), "ComboBox1")->isVisible());
        QVERIFY(!child<QLabel>(later.get(), "Label9")->isVisible());
    }

    void missingLogoThenChosen() {
        QVERIFY(QFile::remove(logoPath()));
        QVERIFY(QDir(m_ws->reportDir()).removeRecursively());
        auto d = open(SettingsDialog::Page::Printing);
        QCOMPARE(m_dialogs->messages().size(), 1);
        QCOMPARE(m_dialogs->takeLastMessage().caption, QString());
        QCOMPARE(m_dialogs->takeLastMessage().text, QStringLiteral("Отсутствует файл логотипа"));
        auto* image = child<QLabel>(d.get(), "Image1");
        QVERIFY(image->pixmap().isNull());

        for (const auto& [name, color] : {std::pair{QStringLiteral("first.jpg"), Qt::blue},
                                          std::pair{QStringLiteral("second.jpeg"), Qt::green}}) {
            const QString picked = makeJpeg(name, color);
            QVERIFY(!picked.isEmpty());
            m_dialogs->answerFile(picked);
            QTest::mouseClick(child<QPushButton>(d.get(), "Button1"), Qt::LeftButton);
            QCOMPARE(m_dialogs->fileRequests().last().filter,
                     QStringLiteral("JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg"));
            QCOMPARE(bytes(logoPath()), bytes(picked));
            QVERIFY(!image->pixmap().isNull());
        }
        // Picking the logo itself leaves it as it is.
        const QByteArray current = bytes(logoPath());
        m_dialogs->answerFile(logoPath());
        QTest::mouseClick(child<QPushButton>(d.get(), "Button1"), Qt::LeftButton);
        QCOMPARE(bytes(logoPath()), current);
        QCOMPARE(m_dialogs->takeMessages().size(), 1);
        QVERIFY(m_dialogs->unexpected().isEmpty());

        d->close();
        auto again = open(SettingsDialog::Page::Printing);
        QCOMPARE(m_dialogs->takeMessages().size(), 1); // the logo is there now
    }

    // "Печать пустых квитанций" lives as long as the program: kept between openings, given to
    // notice printing (which reads the dialog's) when the dialog closes, never stored.
    void blankNoticesNotStored() {
        auto d = open(SettingsDialog::Page::Printing);
        auto* box = child<QCheckBox>(d.get(), "CheckBox92");
        QVERIFY(!box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, box->height() / 2));
        QVERIFY(!d->printBlankNotices()); // taken when the dialog closes
        d->close();
        QVERIFY(d->printBlankNotices());
        QCOMPARE(raw("CheckBoxsnast", "CheckBox92"), kMissing);
        QVERIFY(d->openOnPage(SettingsDialog::Page::Printing) == ui::ScriptedDialogs::kStillOpen);
        QVERIFY(box->isChecked());
        d->close();

        m_ws->settings().setCheckBox(92, true); // even a key written by hand is not read
        shell::Workstation restarted(m_db->connect(), iniPath(), m_dir->path());
        SettingsDialog dialog(shell::ShellContext{restarted, *m_dialogs, m_commands, nullptr},
                              *m_administrator);
        QVERIFY(!dialog.printBlankNotices());
        QVERIFY(dialog.openOnPage(SettingsDialog::Page::Printing) == ui::ScriptedDialogs::kStillOpen);
        QVERIFY(!child<QCheckBox>(&dialog, "CheckBox92")->isChecked());
        dialog.close();
    }

    // The menu command opens the dialog on its first page, the printing window on "Печать".
    void commandAndPages() {
        shell::CommandRegistry commands;
        QWidget mainWindow;
        const shell::ShellContext ctx{*m_ws, *m_dialogs, commands, &mainWindow};
        SettingsDialog* d = SettingsDialog::install(ctx, *m_administrator);
        QCOMPARE(d->parent(), &mainWindow);
        QCOMPARE(d->objectName(), QStringLiteral("TForm42"));
        QCOMPARE(d->windowTitle(), QStringLiteral("Настройки"));
        auto* pages = child<QTabWidget>(d, "PageControl2");
        QCOMPARE(pages->count(), 5);

        d->openOnPage(SettingsDialog::Page::Printing);
        QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Печать"));
        d->close();
        QVERIFY(commands.run(shell::CommandId::Settings));
        QVERIFY(d->isVisible());
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(m_dialogs->modalWindows().size(), 2);
        QCOMPARE(d->findChildren<QCheckBox*>().size(), 105);
        QCOMPARE(child<QCheckBox>(d, "CheckBox60")->text(), QStringLiteral("Период отключения"));
        QCOMPARE(child<QCheckBox>(d, "CheckBox47")->text(), QStringLiteral("Место оплаты"));
        QCOMPARE(child<QCheckBox>(d, "CheckBox63")->text(),
                 QStringLiteral("Печать абонентов с тарифом 0 руб. "));
        d->close();
    }
};

QTEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
