// ImportWindow: import of bank payment files.
#include "bank/windows/import_window.h"

#include "bank/core/format_samples.h"
#include "bank/core/payment_import.h"
#include "bank/parsers/text_reading.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/settings/ini_file.h"
#include "platform/ui/background_job.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/guarded.h"
#include "platform/ui/key_filter.h"
#include "shell/core/workstation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>

namespace bank {

namespace {

// These are settings-file sections. loadSettings and saveSettings keep the edits' texts, the radio
// buttons' states and the format list's index in them, each keyed by the widget's object name.
const QString kEdits = QStringLiteral("Form24Edits");
const QString kRadioButtons = QStringLiteral("Form24RadioButtons");
const QString kComboBoxes = QStringLiteral("Form24ComboBoxs");
// The filter is "|"-separated pairs of description and patterns, handed to dialogs().openFile: the
// listed payment extensions first, then all files.
const QString kFileFilter =
    QStringLiteral("dbf, txt, sql,210,csv,erp|*.dbf; *.txt; *.sql; *.210; *.csv; *.erp|Все файлы|*.*");

// Memos for the file's text, the format sample and the preview. With no wrapping and scroll bars
// always on, long fixed-width lines keep their columns.
QPlainTextEdit* readOnlyMemo(QWidget* parent, const QString& name) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
}

} // namespace

ImportWindow::ImportWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm24"), QStringLiteral("Импорт платежей")) {
    auto label = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    // With digitsOnly, the start-line, account-field and amount-field edits accept digits only;
    // runImport and preview read them with toInt.
    auto edit = [this](const QString& name, bool digitsOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        if (digitsOnly)
            ui::KeyFilter::install(e, ui::KeyFilter::Keys::Digits);
        return e;
    };

    // The file.
    auto* filePanel = new QGroupBox(this);
    filePanel->setObjectName(QStringLiteral("Panel1"));
    m_path = edit(QStringLiteral("Edit2"), false);
    // The path changes only through browse, so the text shown below it always comes from the file
    // that was chosen.
    m_path->setReadOnly(true);
    QPushButton* browse = button(QStringLiteral("BitBtn2"), QStringLiteral("Обзор"));
    QPushButton* import = button(QStringLiteral("Button1"), QStringLiteral("Импорт"));
    m_fileText = readOnlyMemo(this, QStringLiteral("Memo2"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // The range matches the percent values the importer reports, 0 to 100.
    m_progress->setRange(0, 100);
    m_result = label(QStringLiteral("Label9"), QString());
    auto* fileGrid = new QGridLayout(filePanel);
    fileGrid->addWidget(label(QStringLiteral("Label1"), QStringLiteral("Файл импорта")), 0, 0);
    fileGrid->addWidget(m_path, 0, 1);
    fileGrid->addWidget(browse, 0, 2);
    fileGrid->addWidget(import, 0, 3);
    fileGrid->addWidget(label(QStringLiteral("Label2"), QStringLiteral("Импортируемый файл")), 1, 0, 1, 4);
    fileGrid->addWidget(m_fileText, 2, 0, 1, 4);
    fileGrid->addWidget(m_progress, 3, 0, 1, 4);
    fileGrid->addWidget(m_result, 4, 0, 1, 4);

    // The built-in formats.
    m_builtIn = new QRadioButton(QStringLiteral("Использовать выбранный парсер"), this);
    m_builtIn->setObjectName(QStringLiteral("RadioButton1"));
    auto* formatPanel = new QGroupBox(this);
    formatPanel->setObjectName(QStringLiteral("Panel2"));
    m_formats = new QComboBox(this);
    m_formats->setObjectName(QStringLiteral("ComboBox1"));
    m_formats->addItems(formatListItems());
    m_sample = readOnlyMemo(this, QStringLiteral("Memo3"));
    auto* formatBox = new QVBoxLayout(formatPanel);
    formatBox->addWidget(m_formats);
    formatBox->addWidget(label(QStringLiteral("Label3"), QStringLiteral("Образец")));
    formatBox->addWidget(m_sample);

    // The operator's own layout.
    m_own = new QRadioButton(QStringLiteral("Создать собственный парсер"), this);
    m_own->setObjectName(QStringLiteral("RadioButton2"));
    auto* ownPanel = new QGroupBox(this);
    ownPanel->setObjectName(QStringLiteral("Panel3"));
    m_startLine = edit(QStringLiteral("Edit3"), true);
    m_separator = edit(QStringLiteral("Edit4"), false);
    m_accountField = edit(QStringLiteral("Edit5"), true);
    m_amountField = edit(QStringLiteral("Edit6"), true);
    m_date = new ui::DbDateEdit(this);
    m_date->setObjectName(QStringLiteral("DBDateTimeEditEh1"));
    m_date->setCalendarPopup(true);
    m_place = edit(QStringLiteral("Edit7"), false);
    QPushButton* process = button(QStringLiteral("Button3"), QStringLiteral("Обработать"));
    m_previewText = readOnlyMemo(this, QStringLiteral("Memo1"));
    auto* ownGrid = new QGridLayout(ownPanel);
    ownGrid->addWidget(label(QStringLiteral("Label4"), QStringLiteral("Начальная строка")), 0, 0);
    ownGrid->addWidget(m_startLine, 0, 1);
    ownGrid->addWidget(label(QStringLiteral("Label5"), QStringLiteral("Разделитель")), 1, 0);
    ownGrid->addWidget(m_separator, 1, 1);
    ownGrid->addWidget(label(QStringLiteral("Label6"), QStringLiteral("№ лицевого счета")), 2, 0);
    ownGrid->addWidget(m_accountField, 2, 1);
    ownGrid->addWidget(label(QStringLiteral("Label7"), QStringLiteral("№ суммы платежа")), 3, 0);
    ownGrid->addWidget(m_amountField, 3, 1);
    ownGrid->addWidget(label(QStringLiteral("Label8"), QStringLiteral("Введите дату платежа")), 4, 0);
    ownGrid->addWidget(m_date, 4, 1);
    ownGrid->addWidget(label(QStringLiteral("Label10"), QStringLiteral("Введите место оплаты")), 5, 0);
    ownGrid->addWidget(m_place, 5, 1);
    ownGrid->addWidget(process, 6, 1);
    ownGrid->addWidget(label(QStringLiteral("Label11"), QStringLiteral("Результат обработки")), 7, 0, 1, 2);
    ownGrid->addWidget(m_previewText, 8, 0, 1, 2);

    // The Belarus-post box is not shown; the list's item 6 chooses the same layout.
    m_belarusPost = new QCheckBox(QStringLiteral("Импорт файла почты Белоруссия"), this);
    m_belarusPost->setObjectName(QStringLiteral("CheckBox1"));
    m_belarusPost->hide();

    auto* layout = new QGridLayout(this);
    layout->addWidget(filePanel, 0, 0, 1, 2);
    layout->addWidget(m_builtIn, 1, 0);
    layout->addWidget(m_own, 1, 1);
    layout->addWidget(formatPanel, 2, 0);
    layout->addWidget(ownPanel, 2, 1);

    connect(browse, &QPushButton::clicked, this, &ImportWindow::browse);
    connect(import, &QPushButton::clicked, this, &ImportWindow::runImport);
    connect(process, &QPushButton::clicked, this, &ImportWindow::preview);
    // activated fires only on the operator's choice, not on the setCurrentIndex in loadSettings,
    // which is why showEvent calls showSample itself.
    connect(m_formats, &QComboBox::activated, this, &ImportWindow::showSample);
    // Choosing the own layout clears the list's choice (index -1), and that index is what
    // runImport hands to layoutForListItem.
    connect(m_own, &QRadioButton::clicked, this, &ImportWindow::chooseOwnLayout);
}

ImportWindow::~ImportWindow() = default;

void ImportWindow::showEvent(QShowEvent* event) {
    shell::WorkstationWindow::showEvent(event);
    // Settings are loaded first, because the radio button and list index read next come from them.
    loadSettings();
    if (m_builtIn->isChecked()) {
        showSample(m_formats->currentIndex());
    } else {
        m_formats->setCurrentIndex(-1);
        m_sample->clear();
    }
    // The payment date is not among the saved settings. It starts at today on every show.
    m_date->setNullableDate(QDate::currentDate());
    m_progress->setValue(0);
    m_result->clear();
}

void ImportWindow::hideEvent(QHideEvent* event) {
    saveSettings();
    shell::WorkstationWindow::hideEvent(event);
}

void ImportWindow::loadSettings() {
    settings::IniFile& ini = workstationSettings().file();
    for (QLineEdit* e : {m_startLine, m_separator, m_accountField, m_amountField, m_place})
        e->setText(ini.readString(kEdits, e->objectName(), QStringLiteral("0")));
    m_builtIn->setChecked(ini.readBool(kRadioButtons, m_builtIn->objectName(), false));
    m_own->setChecked(ini.readBool(kRadioButtons, m_own->objectName(), false));
    // A stored index outside the list is brought into range. With nine entries, say, a stored 12
    // becomes 8 and -5 becomes -1 (no entry). With an empty list both bounds are -1.
    m_formats->setCurrentIndex(std::clamp(ini.readInteger(kComboBoxes, m_formats->objectName(), 0), -1,
                                          int(m_formats->count()) - 1));
}

void ImportWindow::saveSettings() {
    settings::IniFile& ini = workstationSettings().file();
    // Texts with blanks at their ends (a blank separator) are written in double quotes.
    for (QLineEdit* e : {m_startLine, m_separator, m_accountField, m_amountField, m_place})
        ini.writeString(kEdits, e->objectName(), e->text());
    ini.writeBool(kRadioButtons, m_builtIn->objectName(), m_builtIn->isChecked());
    ini.writeBool(kRadioButtons, m_own->objectName(), m_own->isChecked());
    // -1 is written when no entry is chosen, as after chooseOwnLayout.
    ini.writeInteger(kComboBoxes, m_formats->objectName(), m_formats->currentIndex());
}

void ImportWindow::browse() {
    const QString chosen = dialogs().openFile(QStringLiteral("Открыть"), kFileFilter);
    // A cancelled dialog keeps the previous path, and that file's text is still re-read below.
    if (!chosen.isEmpty()) {
        m_path->setText(chosen);
        // The line and the bar of the previous file's import do not belong to this one.
        m_progress->setValue(0);
        m_result->clear();
    }
    // The text is re-read even for the same path, so changes made on disk since the last look are
    // shown. It is decoded the way the import decodes it.
    m_fileText->clear();
    QFile f(m_path->text());
    if (!m_path->text().isEmpty() && f.open(QIODevice::ReadOnly))
        m_fileText->setPlainText(decodePaymentText(f.readAll()));
}

void ImportWindow::showSample(int index) {
    m_sample->setPlainText(formatSample(index));
}

void ImportWindow::chooseOwnLayout() {
    m_formats->setCurrentIndex(-1);
    m_sample->clear();
}

void ImportWindow::runImport() {
    // Without a chosen file there is nothing to import, and nothing is reset.
    if (m_path->text().isEmpty())
        return;
    m_result->clear();
    // Read, parsed and transferred on a thread of its own over a connection of its own, so that
    // the windows keep painting; "Отмена" before the transfer is committed records nothing.
    struct Stopped {};
    // Everything the job needs is copied out of the widgets here, and the job's lambda reads only
    // these copies.
    const db::ConnectionSettings connection = workstation().session().settings();
    const QString path = m_path->text();
    const bool own = m_own->isChecked();
    // toInt gives 0 for empty or non-numeric text, so a cleared field arrives as 0.
    const CustomLayout custom{m_startLine->text().toInt(),    m_separator->text(),
                              m_accountField->text().toInt(), m_amountField->text().toInt(),
                              m_date->nullableDate(),         m_place->text()};
    // This is computed even when the own layout is checked; importFile uses it only when it is
    // not.
    const std::optional<Layout> listed =
        layoutForListItem(m_formats->currentIndex(), m_belarusPost->isChecked());
    ImportOutcome o;
    std::optional<ImportError> refused;
    std::optional<db::Error> failure;
    // The lambda fills o, refused and failure by reference, and they are read only after runJob
    // returns. It returns true only when the importer has finished.
    const ui::JobOutcome outcome = ui::runJob(
        this, QStringLiteral("Импорт"), QStringLiteral("Импорт файла %1").arg(path),
        [&](ui::JobControl& job) {
            try {
                db::Session session(connection);
                session.open();
                // The payers' rows in the lists are re-read once the transfer is committed.
                workstation().listenTo(session);
                PaymentImport importer(session);
                importer.setProgress([&job](int percent) {
                    // At 100 the payments are committed: too late to stop.
                    if (!job.step(percent, 100) && percent < 100)
                        throw Stopped{};
                });
                o = own ? importer.importCustom(path, custom) : importer.importFile(path, listed);
                return true;
            } catch (const Stopped&) {
                // Cancelled by the operator, who knows it: nothing was recorded, nothing to say.
            } catch (const ImportError& e) {
                refused = e;
            } catch (const db::Error& e) {
                failure = e;
            }
            return false;
        },
        [this](qint64 done, qint64) { m_progress->setValue(int(done)); });
    // Stopped leaves both refused and failure empty, so a cancel only resets the bar. A refused
    // file gets its detail under the bar and its message in a box; a database error is shown as
    // such.
    if (outcome != ui::JobOutcome::Done) {
        m_progress->setValue(0);
        if (refused) {
            m_result->setText(refused->detail());
            showFailure(refused->message());
        } else if (failure) {
            showError(*failure);
        }
        return;
    }
    // After Done the bar is set to full and the line reports the count and total from the
    // importer's outcome.
    m_progress->setValue(100);
    m_result->setText(
        QStringLiteral("Принято платежей: %1 на сумму %2").arg(o.count).arg(o.total.toString()));
    dialogs().message(ImportOutcome::caption(), ImportOutcome::message());
}

void ImportWindow::preview() {
    m_previewText->clear();
    QFile f(m_path->text());
    // An unreadable or unchosen file leaves the preview empty and says nothing.
    if (m_path->text().isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    const CustomLayout layout{m_startLine->text().toInt(),    m_separator->text(),
                              m_accountField->text().toInt(), m_amountField->text().toInt(),
                              m_date->nullableDate(),         m_place->text()};
    // The preview works from the raw bytes with the same layout values runImport would use. Its
    // lines are shown even when it also reports an error.
    const CustomPreview p = previewCustomLayout(f.readAll(), layout);
    m_previewText->setPlainText(p.lines.join(QLatin1Char('\n')));
    if (!p.error.isEmpty())
        showFailure(p.error);
}

} // namespace bank
