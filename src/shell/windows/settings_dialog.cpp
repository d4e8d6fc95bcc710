// TForm42 "Настройки": pages, loading from dat.ini on show and storing on close.
#include "shell/windows/settings_dialog.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/money_line_edit.h"
#include "platform/ui/window_color.h"
#include "shell/base/grid_columns.h"
#include "shell/core/logo_file.h"
#include "shell/core/workstation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace shell {

namespace {

// One entry of the colour list: the caption shown in ColorListBox1 and the number that a click
// copies into Edit2.
struct NamedColor {
    const char* name;
    int number; // the workstation's colour number (0x00BBGGRR; negative: a system colour)
};

// Packs the channels into the 0x00BBGGRR number: red in the low byte, green in the next, blue in
// the third. Sky blue (166, 202, 240) gives 166 + 202·256 + 240·65536 = 15780518.
constexpr int rgbNumber(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

// The list order is the order shown in ColorListBox1. The last entry is not built from channels;
// its high bit makes it negative as an int, which the field comment marks as a system colour.
const NamedColor kColors[] = {
    {"Черный", rgbNumber(0, 0, 0)},
    {"Темно-бордовый", rgbNumber(128, 0, 0)},
    {"Зеленый", rgbNumber(0, 128, 0)},
    {"Оливковый", rgbNumber(128, 128, 0)},
    {"Темно-синий", rgbNumber(0, 0, 128)},
    {"Фиолетовый", rgbNumber(128, 0, 128)},
    {"Сине-зеленый", rgbNumber(0, 128, 128)},
    {"Серый", rgbNumber(128, 128, 128)},
    {"Серебристый", rgbNumber(192, 192, 192)},
    {"Красный", rgbNumber(255, 0, 0)},
    {"Лайм", rgbNumber(0, 255, 0)},
    {"Желтый", rgbNumber(255, 255, 0)},
    {"Синий", rgbNumber(0, 0, 255)},
    {"Фуксия", rgbNumber(255, 0, 255)},
    {"Голубой", rgbNumber(0, 255, 255)},
    {"Белый", rgbNumber(255, 255, 255)},
    {"Светло-зеленый", rgbNumber(192, 220, 192)},
    {"Небесно-голубой", rgbNumber(166, 202, 240)},
    {"Кремовый", rgbNumber(255, 251, 240)},
    {"Средне-серый", rgbNumber(160, 160, 164)},
    {"Системный цвет окон", int(0x8000000Fu)},
};

// Edit2 takes a key only while it holds fewer characters than this.
constexpr int kColorEditLimit = 9;

// Two description|pattern pairs, handed to the picture dialog as Latin-1 text when a logo is
// chosen.
const char* const kLogoFilter = "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg";

// Makes the red, bold, word-wrapped warning label used on the charging and other pages; the label
// is owned by parent.
QLabel* warningLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    return label;
}

} // namespace

// Builds the pages first, because the loading and access steps at the end read widgets that the
// page builders create.
SettingsDialog::SettingsDialog(const shell::ShellContext& context, const AdministratorMode& administrator)
    : shell::WorkstationWindow(context, QStringLiteral("TForm42"), QStringLiteral("Настройки")),
      m_workstation(context.workstation), m_administrator(administrator) {

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl2"));
    // The tab order must match the Page values: openOnPage uses int(page) directly as the tab
    // index, so Page::Tables must be 0.
    m_pages->addTab(buildTablesPage(), QStringLiteral("Таблицы"));
    m_pages->addTab(buildPrintingPage(), QStringLiteral("Печать"));
    m_pages->addTab(buildColorsPage(), QStringLiteral("Цвет форм"));
    m_pages->addTab(buildChargingPage(), QStringLiteral("Начисления"));
    m_pages->addTab(buildOtherPage(), QStringLiteral("Прочее"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    // No default button: Enter in a field of the pages runs nothing (a default button would be
    // pressed, the logo's file dialog for one); every setting is taken when the dialog closes.
    setDefaultButton(nullptr);

    // When administrator mode is entered while the dialog exists, the arrears box and the months
    // choice appear at once, without reopening.
    connect(&m_administrator, &AdministratorMode::entered, this, &SettingsDialog::updateChargingAccess);

    // Notice printing reads Edit1 before the dialog has ever been shown.
    loadFromSettings();
    // Needs the charging page built: it reads box 64, m_months and m_noRights, which
    // buildChargingPage creates.
    updateChargingAccess();
    applyWorkstationColor();
}

// Registers the dialog under the Settings command; the factory makes it only when first needed,
// and the command always opens it on the tables page. ctx is captured by value but administrator
// by reference, so that mode must outlive the factory.
OnDemand<SettingsDialog> SettingsDialog::install(const shell::ShellContext& ctx,
                                                 const AdministratorMode& administrator) {
    const OnDemand<SettingsDialog> dialog(
        ctx.commands, [ctx, &administrator] { return new SettingsDialog(ctx, administrator); });
    return addWindowOnDemand(ctx, shell::CommandId::Settings, dialog,
                             [](SettingsDialog* dialog) { dialog->openOnPage(Page::Tables); });
}

// Selects the page before the modal run and returns what showModal returns.
int SettingsDialog::openOnPage(Page page) {
    m_pages->setCurrentIndex(int(page));
    return dialogs().showModal(this);
}

// Each box is named CheckBoxN and kept in m_boxes under its number, the key that loading and
// storing use. A second box with a number already taken replaces the first in the map, which
// leaves the first one out of loading and storing.
QCheckBox* SettingsDialog::addCheckBox(int number, const QString& caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QStringLiteral("CheckBox%1").arg(number));
    m_boxes.insert(number, box);
    return box;
}

QWidget* SettingsDialog::buildTablesPage() {
    auto* page = new QWidget;
    auto* inner = new QTabWidget(page);
    inner->setObjectName(QStringLiteral("PageControl1"));

    // Lays the boxes of one grid out in two columns, in the grid's column order.
    auto fill = [this](QWidget* holder, const QVector<shell::SettingsColumn>& columns) {
        auto* grid = new QGridLayout(holder);
        const int count = int(columns.size());
        // The first column takes half the boxes, rounded up. With 7 boxes, rows = 4: boxes 0–3
        // fill column 0 and boxes 4–6 fill rows 0–2 of column 1. With no columns the loop does
        // nothing.
        const int rows = (count + 1) / 2;
        for (int i = 0; i < count; ++i)
            grid->addWidget(addCheckBox(columns[i].box, columns[i].caption(), holder), i % rows, i / rows);
        // A stretching row under the last box keeps the boxes at the top of the holder.
        grid->setRowStretch(rows, 1);
    };
    // Each further grid gets its own tab, titled after that grid.
    auto addPage = [&](const QString& title, const QVector<shell::SettingsColumn>& columns) {
        auto* p = new QWidget;
        fill(p, columns);
        inner->addTab(p, title);
    };

    // The main form tab holds the boxes of the subscriber and entrance grids, each set in its own
    // group.
    auto* main = new QWidget;
    auto* mainLayout = new QVBoxLayout(main);
    auto* subscribers = new QGroupBox(QStringLiteral("Абоненты"), main);
    subscribers->setObjectName(QStringLiteral("GroupBox1"));
    fill(subscribers, shell::GridColumns::mainSubscribers());
    auto* entrances = new QGroupBox(QStringLiteral("Подъезды"), main);
    entrances->setObjectName(QStringLiteral("GroupBox2"));
    fill(entrances, shell::GridColumns::mainEntrances());
    mainLayout->addWidget(subscribers);
    mainLayout->addWidget(entrances);
    inner->addTab(main, QStringLiteral("Главная форма"));

    addPage(QStringLiteral("Должники"), shell::GridColumns::debtors());
    addPage(QStringLiteral("Платежи"), shell::GridColumns::payments());
    addPage(QStringLiteral("Отключенные"), shell::GridColumns::disconnected());
    addPage(QStringLiteral("Заявка"), shell::GridColumns::requests());
    addPage(QStringLiteral("Список абонентов"), shell::GridColumns::subscriberList());

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(inner);
    return page;
}

QWidget* SettingsDialog::buildPrintingPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* debtRow = new QHBoxLayout;
    debtRow->addWidget(new QLabel(QStringLiteral("Печать абонентов с долгом больше"), page));
    // The threshold is an amount like any other: a point or a comma before the kopecks (a point
    // swallowed by the keys would turn 1500.50 into 150050).
    auto* debt = new ui::MoneyLineEdit(page);
    debt->setKeys(ui::MoneyLineEdit::Keys::SignedOneSeparator);
    m_debtEdit = debt;
    m_debtEdit->setObjectName(QStringLiteral("Edit1"));
    debtRow->addWidget(m_debtEdit);
    debtRow->addStretch();
    layout->addLayout(debtRow);

    auto* logoGroup = new QGroupBox(QStringLiteral("Логотип"), page);
    auto* logoLayout = new QHBoxLayout(logoGroup);
    // Fixed at 200×150; showLogo scales the picture into this size, keeping its aspect ratio.
    m_logo = new QLabel(logoGroup);
    m_logo->setObjectName(QStringLiteral("Image1"));
    m_logo->setFixedSize(200, 150);
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setFrameShape(QFrame::StyledPanel);
    auto* choose = new QPushButton(QStringLiteral("Выбрать"), logoGroup);
    choose->setObjectName(QStringLiteral("Button1"));
    logoLayout->addWidget(m_logo);
    logoLayout->addWidget(choose, 0, Qt::AlignBottom);
    logoLayout->addStretch();
    layout->addWidget(logoGroup);
    connect(choose, &QPushButton::clicked, this, &SettingsDialog::chooseLogo);

    // These numbers are the m_boxes keys. Box 92 is loaded unlike the rest: after the stored
    // boxes, it is set from m_printBlankNotices, which storeSettings copies from it at each close.
    layout->addWidget(addCheckBox(63, QStringLiteral("Печать абонентов с тарифом 0 руб. "), page));
    layout->addWidget(addCheckBox(
        62, QStringLiteral("Печать абонентов с датой начала начисления больше сегодняшней"), page));
    layout->addWidget(addCheckBox(92, QStringLiteral("Печать пустых квитанций"), page));
    layout->addWidget(addCheckBox(94, QStringLiteral("Печать двойных квитанций"), page));
    layout->addWidget(addCheckBox(95, QStringLiteral("Печать интервала вместо перечисления месяцев"), page));
    layout->addStretch();
    return page;
}

QWidget* SettingsDialog::buildColorsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    layout->addWidget(new QLabel(QStringLiteral("Выберите цвет"), page));
    m_colorList = new QListWidget(page);
    m_colorList->setObjectName(QStringLiteral("ColorListBox1"));
    // Each item gets a 16×16 swatch drawn from its number and keeps that number in Qt::UserRole,
    // where colorListClicked reads it.
    for (const NamedColor& c : kColors) {
        QPixmap swatch(16, 16);
        swatch.fill(ui::WindowColor::fromNumber(c.number));
        auto* item = new QListWidgetItem(QIcon(swatch), QString::fromUtf8(c.name), m_colorList);
        item->setData(Qt::UserRole, c.number);
    }
    layout->addWidget(m_colorList);
    // A click on a colour, or Enter on it (see eventFilter); merely moving into the list changes
    // nothing. Not itemActivated as well: a click that also activates would take the colour twice.
    connect(m_colorList, &QListWidget::itemClicked, this, &SettingsDialog::colorListClicked);
    // The filter turns Enter in the list into the same step as a click.
    m_colorList->installEventFilter(this);

    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(QStringLiteral("Введите номер цвета"), page));
    m_colorEdit = new QLineEdit(page);
    m_colorEdit->setObjectName(QStringLiteral("Edit2"));
    // Allows digits and minus only; the filter installed next also caps the length at
    // kColorEditLimit.
    ui::KeyFilter::install(m_colorEdit, ui::KeyFilter::Keys::DigitsMinus);
    m_colorEdit->installEventFilter(this);
    numberRow->addWidget(m_colorEdit);
    numberRow->addStretch();
    layout->addLayout(numberRow);

    auto* paletteRow = new QHBoxLayout;
    paletteRow->addWidget(new QLabel(QStringLiteral("Открыть палитру"), page));
    auto* palette = new QPushButton(QStringLiteral("ОК"), page);
    palette->setObjectName(QStringLiteral("BitBtn2"));
    paletteRow->addWidget(palette);
    paletteRow->addStretch();
    layout->addLayout(paletteRow);
    connect(palette, &QPushButton::clicked, this, &SettingsDialog::openPalette);

    auto* apply = new QPushButton(QStringLiteral("Применить"), page);
    apply->setObjectName(QStringLiteral("BitBtn1"));
    layout->addWidget(apply, 0, Qt::AlignLeft);
    // Unlike the other settings, the colour is written and announced when Применить is pressed;
    // closing the dialog does not store Edit2.
    connect(apply, &QPushButton::clicked, this, &SettingsDialog::applyColor);
    return page;
}

QWidget* SettingsDialog::buildChargingPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(warningLabel(
        QStringLiteral(
            "Во избежании путаницы с начислениями не рекомендуется часто менять данные настройки!"),
        page));
    auto* monthsLabel =
        new QLabel(QStringLiteral("Выберите количество месяцев начисления: 1, 3, 6 или 12 месяцев."), page);
    monthsLabel->setWordWrap(true);
    layout->addWidget(monthsLabel);

    // Shown in place of the arrears box and the months choice whenever administrator mode is off.
    m_noRights = warningLabel(
        QStringLiteral("У Вас нет прав на изменение настроек обратитесь к администратору!"), page);
    m_noRights->setObjectName(QStringLiteral("Label9"));
    layout->addWidget(m_noRights);

    QCheckBox* arrears = addCheckBox(64, QStringLiteral("Начисление абонплаты за ИСТЕКШИЙ период."), page);
    arrears->setToolTip(
        QStringLiteral("При выборе этого пункта начисление абонплаты производится за истекший период."));
    layout->addWidget(arrears);

    m_months = new QComboBox(page);
    m_months->setObjectName(QStringLiteral("ComboBox1"));
    // The items follow the monthsChoices() order, so a combo index is the same index that
    // setMonthsIndex and monthsIndex exchange.
    for (int months : settings::WorkstationSettings::monthsChoices())
        m_months->addItem(QString::number(months));
    layout->addWidget(m_months, 0, Qt::AlignLeft);
    // The months choice is written the moment it changes, not at close; monthsChosen ignores the
    // changes made while loading.
    connect(m_months, &QComboBox::currentIndexChanged, this, &SettingsDialog::monthsChosen);
    layout->addStretch();
    return page;
}

QWidget* SettingsDialog::buildOtherPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(warningLabel(QStringLiteral("Не рекомендуется"), page));
    layout->addWidget(addCheckBox(93, QStringLiteral("Внесение лицевого счета вручную"), page));
    layout->addWidget(
        addCheckBox(103, QStringLiteral("Вывод формы для сохранения даты печати квитанций"), page));

    // The desk's question before a typed payment far above what the subscriber owes.
    auto* ceilingRow = new QHBoxLayout;
    ceilingRow->addWidget(new QLabel(
        QStringLiteral("Спрашивать перед записью платежа больше долга абонента и платы за"), page));
    // Ranges from 0 to 120 months; 0 shows as "не спрашивать" in place of a number.
    m_ceilingMonths = new QSpinBox(page);
    m_ceilingMonths->setObjectName(QStringLiteral("SpinEditCeiling"));
    m_ceilingMonths->setRange(0, 120);
    m_ceilingMonths->setSuffix(QStringLiteral(" мес."));
    m_ceilingMonths->setSpecialValueText(QStringLiteral("не спрашивать"));
    ceilingRow->addWidget(m_ceilingMonths);
    ceilingRow->addStretch();
    layout->addLayout(ceilingRow);
    layout->addStretch();
    return page;
}

// Fills the fields from the workstation settings. m_loading is raised so that the combo's index
// change during setCurrentIndex is not written back. Boxes that are not stored keep whatever state
// they already have.
void SettingsDialog::loadFromSettings() {
    const settings::WorkstationSettings& s = m_workstation.settings();
    m_loading = true;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        if (settings::WorkstationSettings::isStoredCheckBox(it.key()))
            it.value()->setChecked(s.storedCheckBox(it.key()));
    m_boxes.value(92)->setChecked(m_printBlankNotices);
    m_debtEdit->setText(s.debtThreshold());
    m_colorEdit->setText(s.colorText());
    m_months->setCurrentIndex(s.monthsIndex());
    m_ceilingMonths->setValue(s.paymentCeilingMonths());
    m_loading = false;
}

// The picture is null when the logo file is missing or fails to load. Both cases clear Image1, but
// only a missing file is reported, and only when reportMissing is set, so an unreadable file
// clears silently.
void SettingsDialog::showLogo(bool reportMissing) {
    const LogoFile logo(m_workstation.reportDir());
    QPixmap picture;
    if (logo.exists())
        picture.load(logo.path());
    if (picture.isNull()) {
        m_logo->clear();
        if (reportMissing && !logo.exists())
            dialogs().message(QString(), QStringLiteral("Отсутствует файл логотипа"));
        return;
    }
    m_logo->setPixmap(picture.scaled(m_logo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Collects the stored boxes as (number, checked) pairs, sorts them by number and hands them over
// in one call. The debt threshold is always written, the payment ceiling only when it differs.
// Months and colour are not written here: they are taken when changed or applied.
void SettingsDialog::storeSettings() {
    QVector<QPair<int, bool>> values;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        if (settings::WorkstationSettings::isStoredCheckBox(it.key()))
            values.push_back({it.key(), it.value()->isChecked()});
    std::sort(values.begin(), values.end());
    settings::WorkstationSettings& s = m_workstation.settings();
    s.setCheckBoxes(values);
    s.setDebtThreshold(m_debtEdit->text());
    if (m_ceilingMonths->value() != s.paymentCeilingMonths())
        s.setPaymentCeilingMonths(m_ceilingMonths->value());
    m_printBlankNotices = m_boxes.value(92)->isChecked();
}

void SettingsDialog::updateChargingAccess() {
    const bool admin = m_administrator.isOn();
    m_boxes.value(64)->setVisible(admin);
    m_months->setVisible(admin);
    m_noRights->setVisible(!admin);
}

// Only a non-spontaneous show counts as an opening. A window-system show, such as a restore from
// minimised, reloads nothing, so unsaved edits survive it. The logo is read after the base
// handler, and a missing file is reported on each opening.
void SettingsDialog::showEvent(QShowEvent* event) {
    const bool opening = !event->spontaneous();
    if (opening) {
        loadFromSettings();
        updateChargingAccess();
    }
    ui::BaseWindow::showEvent(event);
    if (opening)
        showLogo(true);
}

// A non-spontaneous hide is the closing: the settings are stored and then applied to the
// workstation. A spontaneous hide, such as minimising, stores nothing.
void SettingsDialog::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        storeSettings();
        m_workstation.applySettings();
    }
    ui::BaseWindow::hideEvent(event);
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_colorList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in the colour list takes the current colour and is consumed, so it goes no
        // further.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            colorListClicked();
            return true;
        }
    }
    if (watched == m_colorEdit && event->type() == QEvent::KeyPress) {
        // A character is taken only while Edit2 holds fewer than nine (what a selection would
        // lose does not count); Backspace, Delete and movement keys always work.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint()) {
            // Counts the characters that would remain once typing replaces the selection. Nine
            // characters with two selected leave 7, so the key is taken; nine with none selected
            // leave 9, so the key is swallowed.
            const qsizetype kept = m_colorEdit->text().size() - m_colorEdit->selectedText().size();
            if (kept >= kColorEditLimit)
                return true;
        }
    }
    return ui::BaseWindow::eventFilter(watched, event);
}

void SettingsDialog::chooseLogo() {
    const QString file = dialogs().choosePicture(QString(), QString::fromLatin1(kLogoFilter));
    // An empty name means the picture dialog was cancelled, which changes nothing.
    if (file.isEmpty())
        return;
    // The chosen file replaces the logo in the report folder. After a success the logo is reread
    // without reporting a missing file.
    if (!LogoFile(m_workstation.reportDir()).replaceWith(file)) {
        dialogs().message(ui::kFailureCaption, QStringLiteral("Не удалось заменить файл логотипа"));
        return;
    }
    showLogo(false);
}

void SettingsDialog::colorListClicked() {
    // currentItem is null when no item is current, and Edit2 is then left as it is.
    const QListWidgetItem* item = m_colorList->currentItem();
    if (item)
        m_colorEdit->setText(QString::number(item->data(Qt::UserRole).toInt()));
}

void SettingsDialog::openPalette() {
    bool ok = false;
    // Text that is not a number starts the palette from 255, which in the 0x00BBGGRR layout is
    // pure red. An invalid colour from the palette leaves Edit2 unchanged.
    const int current = m_colorEdit->text().toInt(&ok);
    const QColor chosen = dialogs().chooseColor(ui::WindowColor::fromNumber(ok ? current : 255));
    if (chosen.isValid())
        m_colorEdit->setText(QString::number(ui::WindowColor::toNumber(chosen)));
}

void SettingsDialog::applyColor() {
    // The text is stored as typed, empty or negative included, and notifyColorChanged then
    // announces the change.
    m_workstation.settings().setColorText(m_colorEdit->text());
    m_workstation.notifyColorChanged();
}

void SettingsDialog::monthsChosen(int index) {
    // The index >= 0 check skips the -1 that a combo reports when it has no current item.
    if (!m_loading && index >= 0)
        m_workstation.settings().setMonthsIndex(index);
}

} // namespace shell
