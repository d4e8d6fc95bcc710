// ExportTemplateWindow "Выгрузка": the export template window.
#include "bankexport/windows/export_template_window.h"

#include "platform/settings/ini_file.h"
#include "platform/settings/workstation_settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/key_filter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace bankexport {

namespace {

// These ranges follow the numbering in buildLinesPage: row n's left padding is edit 50+n and its
// right padding is edit 62+n.
bool isLeftPadding(int editNumber) {
    return editNumber >= 51 && editNumber <= 62;
}
bool isRightPadding(int editNumber) {
    return editNumber >= 63 && editNumber <= 74;
}

// A file name with the page's extension when the operator typed none.
QString withExtension(const QString& path, const QString& extension) {
    // Any suffix counts: "name" becomes "name.sxt", while "name.txt" stays as typed.
    return QFileInfo(path).suffix().isEmpty() ? path + QLatin1Char('.') + extension : path;
}

} // namespace

ExportTemplateWindow::ExportTemplateWindow(settings::WorkstationSettings& settings, ui::Dialogs& dialogs,
                                           const QString& appDir, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_dialogs(dialogs), m_appDir(appDir) {
    // The object names are set before the pages are built.
    setObjectName(QStringLiteral("TForm29"));
    setWindowTitle(QStringLiteral("Выгрузка"));
    setModal(true);
    // The vectors are sized before the pages are built, because addEdit and the page builders
    // store controls by number. The sizes must cover the highest number used: edit 75, combo 26
    // and check 14.
    m_edits.resize(75);
    m_combos.resize(26);
    m_checks.resize(14);
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->addTab(buildLinesPage(), QStringLiteral("Основной текст"));
    m_pages->addTab(buildHeaderPage(), QStringLiteral("Заголовок"));
    layout->addWidget(m_pages);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog
}

QLineEdit* ExportTemplateWindow::addEdit(int number, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(ExportTemplate::editKey(number));
    // Every other method finds an edit through m_edits[number - 1], so each number may be given to
    // only one edit.
    m_edits[number - 1] = e;
    return e;
}

QWidget* ExportTemplateWindow::buildLinesPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    const QStringList captions = {QString(),
                                  QStringLiteral("Разделитель "),
                                  QStringLiteral("Длина поля"),
                                  QStringLiteral("Символы"),
                                  QStringLiteral("Выводимое поле"),
                                  QStringLiteral("Символы"),
                                  QStringLiteral("Разделитель ")};
    for (int c = 0; c < captions.size(); ++c)
        grid->addWidget(new QLabel(captions[c], page), 0, c);
    for (int n = 1; n <= ExportTemplate::kLineRows; ++n) {
        grid->addWidget(new QLabel(QStringLiteral("%1)").arg(n), page), n, 0);
        // Row n uses edits 2n-1 and 2n for the left and right separators, 38+n for the length,
        // 50+n and 62+n for the paddings, and combo n for the field. exportTemplate and
        // setExportTemplate read and write the same numbers.
        grid->addWidget(addEdit(2 * n - 1, page), n, 1);
        QLineEdit* length = addEdit(38 + n, page);
        // The key filter only limits typing. RegisterLayout still checks the text when the
        // register is built.
        ui::KeyFilter::install(length, ui::KeyFilter::Keys::DigitsComma);
        grid->addWidget(length, n, 2);
        // Both padding edits are created before they are placed, because the grid puts them in
        // columns 3 and 5 on either side of the field combo. Each holds one character and is
        // watched by eventFilter.
        for (const int number : {50 + n, 62 + n}) {
            QLineEdit* padding = addEdit(number, page);
            padding->setMaxLength(1);
            padding->setFixedWidth(40);
            padding->installEventFilter(this);
        }
        grid->addWidget(m_edits[50 + n - 1], n, 3);
        auto* field = new QComboBox(page);
        field->setObjectName(ExportTemplate::comboKey(n));
        field->addItems(ExportTemplate::lineFieldItems());
        // -1 leaves no field chosen until setExportTemplate sets one.
        field->setCurrentIndex(-1);
        m_combos[n - 1] = field;
        grid->addWidget(field, n, 4);
        grid->addWidget(m_edits[62 + n - 1], n, 5);
        grid->addWidget(addEdit(2 * n, page), n, 6);
    }
    layout->addLayout(grid);
    auto* currency = new QHBoxLayout;
    currency->addWidget(new QLabel(QStringLiteral("Разделитель целой и дробной части в валюте"), page));
    // Edit 75 holds the currency separator and is read back as m_edits[74].
    QLineEdit* edit75 = addEdit(75, page);
    edit75->setFixedWidth(40);
    currency->addWidget(edit75);
    currency->addStretch();
    layout->addLayout(currency);
    layout->addWidget(buildFileButtons(Page::Lines, page));
    return page;
}

QWidget* ExportTemplateWindow::buildHeaderPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Текст"), page), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Вычисляемые поля"), page), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Перевод строк"), page), 0, 3);
    for (int k = 1; k <= ExportTemplate::kHeaderRows; ++k) {
        grid->addWidget(new QLabel(QStringLiteral("%1)").arg(k), page), k, 0);
        // Header row k uses edit 24+k, combo 12+k and check k.
        grid->addWidget(addEdit(24 + k, page), k, 1);
        auto* item = new QComboBox(page);
        item->setObjectName(ExportTemplate::comboKey(12 + k));
        item->addItems(ExportTemplate::headerItems());
        item->setCurrentIndex(-1);
        m_combos[12 + k - 1] = item;
        grid->addWidget(item, k, 2);
        auto* box = new QCheckBox(page);
        box->setObjectName(ExportTemplate::lineBreakKey(k));
        m_checks[k - 1] = box;
        grid->addWidget(box, k, 3, Qt::AlignCenter);
    }
    layout->addLayout(grid);
    layout->addWidget(buildFileButtons(Page::Header, page));
    return page;
}

QWidget* ExportTemplateWindow::buildFileButtons(Page page, QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("Шаблон выгрузки"), parent);
    auto* row = new QHBoxLayout(group);
    // The lines page gets Button1 and Button2; the header page gets Button3 and Button4.
    const int first = page == Page::Lines ? 1 : 3;
    auto* save = new QPushButton(QStringLiteral("Сохранить"), group);
    save->setObjectName(QStringLiteral("Button%1").arg(first));
    auto* load = new QPushButton(QStringLiteral("Загрузить"), group);
    load->setObjectName(QStringLiteral("Button%1").arg(first + 1));
    for (QPushButton* b : {save, load}) {
        // With autoDefault off, Enter in an edit does not press save or load.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch();
    // The page captured here decides which extension is used and which rows are saved or loaded.
    connect(save, &QPushButton::clicked, this, [this, page] { saveFile(page); });
    connect(load, &QPushButton::clicked, this, [this, page] { loadFile(page); });
    return group;
}

QString ExportTemplateWindow::templateFolder() const {
    return m_appDir + QStringLiteral("/Do\u0441");
}

ExportTemplate ExportTemplateWindow::exportTemplate() const {
    ExportTemplate t;
    for (int n = 1; n <= ExportTemplate::kLineRows; ++n) {
        LineRow& r = t.lines[size_t(n - 1)];
        // Row n's left separator is edit 2n-1, which sits at index 2n-2.
        r.leftSeparator = m_edits[2 * n - 2]->text();
        r.rightSeparator = m_edits[2 * n - 1]->text();
        r.length = m_edits[38 + n - 1]->text();
        r.leftPadding = m_edits[50 + n - 1]->text();
        r.rightPadding = m_edits[62 + n - 1]->text();
        // currentIndex is -1 when nothing is chosen; lineValue then writes an empty value.
        r.field = m_combos[n - 1]->currentIndex();
    }
    for (int k = 1; k <= ExportTemplate::kHeaderRows; ++k) {
        HeaderRow& h = t.header[size_t(k - 1)];
        h.text = m_edits[24 + k - 1]->text();
        h.computed = m_combos[12 + k - 1]->currentIndex();
        h.lineBreak = m_checks[k - 1]->isChecked();
    }
    t.currencySeparator = m_edits[74]->text();
    return t;
}

void ExportTemplateWindow::setExportTemplate(const ExportTemplate& t, int controls) {
    if (controls & ExportTemplate::LineRows) {
        for (int n = 1; n <= ExportTemplate::kLineRows; ++n) {
            const LineRow& r = t.lines[size_t(n - 1)];
            m_edits[2 * n - 2]->setText(r.leftSeparator);
            m_edits[2 * n - 1]->setText(r.rightSeparator);
            m_edits[38 + n - 1]->setText(r.length);
            m_edits[50 + n - 1]->setText(r.leftPadding);
            m_edits[62 + n - 1]->setText(r.rightPadding);
            // An index from settings or from a file that lies outside the combo's items becomes -1
            // and is not passed on as it stands.
            m_combos[n - 1]->setCurrentIndex(r.field >= 0 && r.field < m_combos[n - 1]->count() ? r.field
                                                                                                : -1);
        }
    }
    if (controls & ExportTemplate::HeaderRows) {
        for (int k = 1; k <= ExportTemplate::kHeaderRows; ++k) {
            const HeaderRow& h = t.header[size_t(k - 1)];
            QComboBox* item = m_combos[12 + k - 1];
            m_edits[24 + k - 1]->setText(h.text);
            item->setCurrentIndex(h.computed >= 0 && h.computed < item->count() ? h.computed : -1);
            m_checks[k - 1]->setChecked(h.lineBreak);
        }
    }
    if (controls & ExportTemplate::CurrencySeparator)
        m_edits[74]->setText(t.currencySeparator);
}

void ExportTemplateWindow::loadFromSettings() {
    // The template starts from the defaults, and read applies the settings file over them.
    ExportTemplate t = ExportTemplate::defaults();
    t.read(m_settings.file());
    setExportTemplate(t);
}

void ExportTemplateWindow::saveToSettings() {
    exportTemplate().write(m_settings.file());
}

void ExportTemplateWindow::saveFile(Page page) {
    const bool lines = page == Page::Lines;
    const QString extension = lines ? QStringLiteral("sxt") : QStringLiteral("zag");
    const QString path = m_dialogs.saveFile(
        QString(), extension + QLatin1Char('|') + QStringLiteral("*.") + extension, templateFolder());
    if (path.isEmpty())
        return;
    settings::IniFile file(withExtension(path, extension));
    // Only this page's part is written, so a .sxt file holds the line rows and a .zag file the
    // header rows.
    exportTemplate().write(file, lines ? ExportTemplate::LineRows : ExportTemplate::HeaderRows);
}

void ExportTemplateWindow::loadFile(Page page) {
    const bool lines = page == Page::Lines;
    const QString extension = lines ? QStringLiteral("sxt") : QStringLiteral("zag");
    const QString path = m_dialogs.openFile(
        QString(), extension + QStringLiteral("|*.") + extension + QStringLiteral("|Все файлы|*"),
        templateFolder());
    if (path.isEmpty())
        return;
    const int part = lines ? ExportTemplate::LineRows : ExportTemplate::HeaderRows;
    // The template starts from what the controls hold. Only this page's part is read and then set,
    // so the other page and the currency separator keep their values.
    ExportTemplate t = exportTemplate();
    t.read(settings::IniFile(path), part);
    setExportTemplate(t, part);
}

void ExportTemplateWindow::showEvent(QShowEvent* event) {
    // Settings are loaded on every show, before QDialog handles the event.
    loadFromSettings();
    QDialog::showEvent(event);
}

void ExportTemplateWindow::hideEvent(QHideEvent* event) {
    // Every hide writes all controls back to the settings, whatever closed the window.
    saveToSettings();
    QDialog::hideEvent(event);
}

bool ExportTemplateWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        // indexOf gives -1 for an object that is not in m_edits. The number is then 0, which
        // matches neither range.
        const int number = int(m_edits.indexOf(static_cast<QLineEdit*>(watched))) + 1;
        const bool left = isLeftPadding(number);
        // Example: typing "0" as row 3's left padding clears row 3's right padding, and also the
        // right padding of every other row whose left padding is filled.
        if (left || isRightPadding(number)) {
            // Every row filled on this side loses its padding on the other side.
            for (int n = 1; n <= ExportTemplate::kLineRows; ++n) {
                QLineEdit* same = m_edits[(left ? 50 : 62) + n - 1];
                QLineEdit* other = m_edits[(left ? 62 : 50) + n - 1];
                if (!same->text().isEmpty())
                    other->clear();
            }
        }
    }
    // The event is always passed on; the filter never consumes a key.
    return QDialog::eventFilter(watched, event);
}

} // namespace bankexport
