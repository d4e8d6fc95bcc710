// RegisterExportWindow "Экспорт": the subscriber register export window.
#include "export/windows/register_export_window.h"

#include "export/core/export_error.h"
#include "export/core/register_export.h"
#include "export/core/register_statement.h"
#include "export/windows/export_template_window.h"
#include "model/clock.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace bankexport {

// A tool window with a size grip; the city list is made here but opened on the first show, and the
// template window is its child.
RegisterExportWindow::RegisterExportWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm28"), QStringLiteral("Экспорт")) {
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    resize(720, 480);

    m_cities = new db::DataSet(workstation().session(), kCitiesStatement, this);
    // The combo's key, id_gorod, becomes the request's city in buildRegister.
    m_cities->setKeyField(QStringLiteral("id_gorod"));
    m_templateWindow =
        new ExportTemplateWindow(workstation().settings(), dialogs(), workstation().appDir(), this);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_sberbank = new QCheckBox(QStringLiteral("Сбербанк по умолчанию"), this);
    m_sberbank->setObjectName(QStringLiteral("CheckBox1"));
    top->addWidget(m_sberbank);
    top->addWidget(new QLabel(QStringLiteral("Выбор города"), this));
    m_city = new ui::DbLookupCombo(this);
    m_city->setObjectName(QStringLiteral("DBLookupComboboxEh1"));
    m_city->setLookup(m_cities, QStringLiteral("id_gorod"), QStringLiteral("city"));
    m_city->setMinimumWidth(160);
    // The filter lets Delete and Backspace clear the city choice.
    m_city->installEventFilter(this);
    top->addWidget(m_city);
    auto* setUp = new QPushButton(QStringLiteral("Настроить"), this);
    setUp->setObjectName(QStringLiteral("Button1"));
    auto* build = new QPushButton(QStringLiteral("Выгрузить"), this);
    build->setObjectName(QStringLiteral("BitBtn1"));
    auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
    save->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {setUp, build, save}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    // Only "Выгрузить" is default, so Enter in the window builds the register and never triggers
    // the other two buttons.
    build->setDefault(true);
    top->addStretch();
    layout->addLayout(top);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->hide();
    layout->addWidget(m_progress);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo2"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_memo, 1);

    connect(setUp, &QPushButton::clicked, this, [this] { this->dialogs().showModal(m_templateWindow); });
    connect(build, &QPushButton::clicked, this, &RegisterExportWindow::buildRegister);
    connect(save, &QPushButton::clicked, this, &RegisterExportWindow::saveRegister);
}

RegisterExportWindow::~RegisterExportWindow() {
    delete m_city; // before the city list it shows
    m_city = nullptr;
}

void RegisterExportWindow::showEvent(QShowEvent* event) {
    // Only shows the program requests, not spontaneous ones from the window system, re-apply the
    // colour and reload the template from settings. A failed city list is reported while the
    // window still opens.
    if (!event->spontaneous()) {
        applyWorkstationColor();
        m_templateWindow->loadFromSettings();
        try {
            if (!m_cities->isOpen())
                m_cities->open();
        } catch (const db::Error& e) {
            ui::showFailure(dialogs(), e);
        }
    }
    shell::WorkstationWindow::showEvent(event);
}

bool RegisterExportWindow::eventFilter(QObject* watched, QEvent* event) {
    // Delete or Backspace in the city box clears the choice: the whole register is exported.
    if (watched == m_city && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            m_city->setCurrentIndex(-1);
            // Returning true keeps the key from reaching the combo.
            return true;
        }
    }
    return shell::WorkstationWindow::eventFilter(watched, event);
}

void RegisterExportWindow::buildRegister() {
    // Months and charging mode come from the workstation settings at each build, so changes made
    // in the settings dialog apply without reopening.
    const settings::WorkstationSettings& s = workstationSettings();
    ExportRequest request;
    request.months = s.monthsPerNotice();
    request.mode = s.chargingInArrears() ? model::ChargingMode::InArrears : model::ChargingMode::InAdvance;
    // No choice, or a choice without a valid key, leaves city unset and the whole register is
    // exported.
    if (m_city->currentIndex() >= 0 && m_city->currentKey().isValid())
        request.city = m_city->currentKey().toInt();
    LayoutOptions& layout = request.layout;
    layout.layout = m_sberbank->isChecked() ? Layout::Sberbank : Layout::Template;
    layout.exportTemplate = m_templateWindow->exportTemplate();
    layout.date = model::Clock::today();
    db::DataSet& requisites = workstation().requisites();
    // Without an open requisites set on a row the INN stays empty.
    if (requisites.isOpen() && requisites.currentRow() >= 0)
        layout.inn = requisites.fieldValue(QStringLiteral("inn")).toString();

    m_progress->setValue(0);
    m_progress->show();
    try {
        const QString text =
            RegisterExport::build(workstation().session(), request, [this](int done, int total) {
                // The first call, with done 0, sets the range to the row count.
                if (done == 0)
                    m_progress->setRange(0, total);
                m_progress->setValue(done);
                // For 2500 rows this repaints at 0, 1000 and 2000.
                if (done % 1000 == 0)
                    m_progress->repaint(); // the building holds the event loop; show the bar moving
            });
        // m_text keeps the CR LF text for saving. The memo shows LF ends, and the chop removes the
        // "\n" left by the last line's end. After a failure both keep the previous register.
        m_text = text;
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        shown.chop(1); // the last line's end
        m_memo->setPlainText(shown);
    } catch (const ExportError& e) {
        dialogs().message(ui::kFailureCaption, e.message());
    } catch (const db::Error& e) {
        ui::showFailure(dialogs(), e);
    }
    // Reached after success and after either caught failure, so the bar never stays visible.
    m_progress->hide();
}

void RegisterExportWindow::saveRegister() {
    // An empty path means the dialog was cancelled.
    QString path = dialogs().saveFile(QString(), QStringLiteral("txt|*.txt|202|*.202"));
    if (path.isEmpty())
        return;
    // A name without a suffix gets ".txt": "reestr" becomes "reestr.txt", while "reestr.202" is
    // kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    path = QFileInfo(path).absoluteFilePath();
    try {
        // Writes the text of the last successful build.
        RegisterExport::save(path, m_text);
        dialogs().message(QStringLiteral("Успех"),
                          QStringLiteral("Реестр абонентов сохранен в файл ") + path);
    } catch (const ExportError& e) {
        dialogs().message(ui::kFailureCaption, e.message());
    }
}

} // namespace bankexport
