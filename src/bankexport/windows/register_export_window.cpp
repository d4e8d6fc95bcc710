// RegisterExportWindow "Экспорт": the subscriber register export window.
#include "bankexport/windows/register_export_window.h"

#include "bankexport/core/export_error.h"
#include "bankexport/core/register_export.h"
#include "bankexport/core/register_statement.h"
#include "bankexport/windows/export_template_window.h"
#include "billing/clock.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/ui/background_job.h"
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
#include <optional>

namespace bankexport {

// The city list is only created here; showEvent opens it, so building the window runs no query.
// The template window is a child of this window, so it lives as long as this window does.
RegisterExportWindow::RegisterExportWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm28"), QStringLiteral("Экспорт")) {
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    resize(720, 480);

    // The key field id_gorod is what m_city->currentKey() returns, and buildRegister puts that
    // value into request.city.
    m_cities = new db::DataSet(workstation().session(), kCitiesStatement, this);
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
    // The combo shows the city column and keys by id_gorod. Index -1 means no city is chosen, and
    // buildRegister reads that as the whole register.
    m_city->setLookup(m_cities, QStringLiteral("id_gorod"), QStringLiteral("city"));
    m_city->setMinimumWidth(160);
    // With this filter installed, eventFilter sees the combo's key presses before the combo
    // handles them.
    m_city->installEventFilter(this);
    top->addWidget(m_city);
    auto* setUp = new QPushButton(QStringLiteral("Настроить"), this);
    setUp->setObjectName(QStringLiteral("Button1"));
    auto* build = new QPushButton(QStringLiteral("Выгрузить"), this);
    build->setObjectName(QStringLiteral("BitBtn1"));
    auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
    save->setObjectName(QStringLiteral("BitBtn2"));
    // Auto-default is off on every button, so Enter runs only "Выгрузить", the one default button,
    // whatever button has focus.
    for (QPushButton* b : {setUp, build, save}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    build->setDefault(true);
    top->addStretch();
    layout->addLayout(top);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar stays hidden except while buildRegister runs a job.
    m_progress->hide();
    layout->addWidget(m_progress);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo2"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_memo, 1);

    // The template window is shown modally; the next build reads its template through
    // exportTemplate().
    connect(setUp, &QPushButton::clicked, this, [this] { this->dialogs().showModal(m_templateWindow); });
    connect(build, &QPushButton::clicked, this, &RegisterExportWindow::buildRegister);
    connect(save, &QPushButton::clicked, this, &RegisterExportWindow::saveRegister);
}

// Qt destroys children in the order they were added, and m_cities was added before the combo.
// Nulling the pointer keeps eventFilter from comparing against a deleted object.
RegisterExportWindow::~RegisterExportWindow() {
    delete m_city; // before the city list it shows
    m_city = nullptr;
}

// Only shows the application asked for get this work; shows from the window system, such as
// restoring from minimised, skip it. The template is reloaded on every such show. The city list is
// queried once, because isOpen stops later shows from reopening it.
void RegisterExportWindow::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        applyWorkstationColor();
        m_templateWindow->loadFromSettings();
        ui::guarded(dialogs(), [&] {
            if (!m_cities->isOpen())
                m_cities->open();
        });
    }
    shell::WorkstationWindow::showEvent(event);
}

bool RegisterExportWindow::eventFilter(QObject* watched, QEvent* event) {
    // Delete or Backspace in the city box clears the choice: the whole register is exported.
    if (watched == m_city && event->type() == QEvent::KeyPress) {
        // Returning true consumes the key, so the combo does not also act on it; every other event
        // goes to the base filter.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            m_city->setCurrentIndex(-1);
            return true;
        }
    }
    return shell::WorkstationWindow::eventFilter(watched, event);
}

// Builds the request from the workstation settings, the city, the check box, the template, today's
// date and the INN, then runs the build as a job.
void RegisterExportWindow::buildRegister() {
    const settings::WorkstationSettings& s = workstationSettings();
    ExportRequest request;
    request.months = s.monthsPerNotice();
    request.mode =
        s.chargingInArrears() ? billing::ChargingMode::InArrears : billing::ChargingMode::InAdvance;
    // With no city chosen (index -1) or an invalid key, request.city stays unset and every city is
    // exported.
    if (m_city->currentIndex() >= 0 && m_city->currentKey().isValid())
        request.city = m_city->currentKey().toInt();
    LayoutOptions& layout = request.layout;
    layout.layout = m_sberbank->isChecked() ? Layout::Sberbank : Layout::Template;
    layout.exportTemplate = m_templateWindow->exportTemplate();
    layout.date = billing::Clock::today();
    db::DataSet& requisites = workstation().requisites();
    // The INN is taken only when the requisites dataset is open and positioned on a row; otherwise
    // layout.inn keeps its default.
    if (requisites.isOpen() && requisites.currentRow() >= 0)
        layout.inn = requisites.fieldValue(QStringLiteral("inn")).toString();

    // Read and built on a thread of its own, over a connection of its own, so that the windows
    // keep painting and "Отмена" can stop it; the memo changes only when the register is whole.
    struct Stopped {};
    const db::ConnectionSettings connection = workstation().session().settings();
    // The worker fills text, refusal or failure by reference; they are read only after runJob has
    // returned its outcome.
    QString text, refusal;
    std::optional<db::Error> failure;
    // A range of 0..0 makes the bar show a busy indicator until the first progress report gives it
    // a real range.
    m_progress->setRange(0, 0);
    m_progress->setValue(0);
    m_progress->show();
    const ui::JobOutcome outcome = ui::runJob(
        this, QStringLiteral("Экспорт"), QStringLiteral("Выгрузка реестра абонентов"),
        [&](ui::JobControl& job) {
            try {
                db::Session session(connection);
                session.open();
                // When job.step returns false (the operator cancelled), throwing Stopped unwinds
                // out of RegisterExport::build, so text is never assigned.
                text = RegisterExport::build(session, request, [&job](int done, int total) {
                    if (!job.step(done, total))
                        throw Stopped{};
                });
                return true;
            } catch (const Stopped&) {
                // Cancelled by the operator, who knows it: no register, nothing to say.
            } catch (const ExportError& e) {
                refusal = e.message();
            } catch (const db::Error& e) {
                failure = e;
            }
            // Each failure path returns false. Whichever of refusal and failure was set tells the
            // code after the job which message to show.
            return false;
        },
        [this](qint64 done, qint64 total) {
            m_progress->setRange(0, int(total));
            m_progress->setValue(int(done));
        });
    m_progress->hide();
    // Only a finished job replaces m_text, so a cancelled or failed build leaves the previous
    // register for "Сохранить".
    if (outcome == ui::JobOutcome::Done) {
        m_text = text;
        QString shown = text;
        // m_text keeps CR LF for the file, while the memo gets LF. For example, "a\r\nb\r\n"
        // becomes "a\nb\n", and the chop leaves "a\nb", with no empty last line.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        shown.chop(1); // the last line's end
        m_memo->setPlainText(shown);
    } else if (!refusal.isEmpty()) {
        dialogs().message(ui::kFailureCaption, refusal);
    } else if (failure) {
        ui::showFailure(dialogs(), *failure);
    }
}

void RegisterExportWindow::saveRegister() {
    QString path = dialogs().saveFile(QString(), QStringLiteral("txt|*.txt|202|*.202"));
    if (path.isEmpty())
        return;
    // A name without a suffix gets ".txt": "reestr" becomes "reestr.txt", while "reestr.202" is
    // kept as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    path = QFileInfo(path).absoluteFilePath();
    ui::guarded(dialogs(), [&] {
        RegisterExport::save(path, m_text);
        // The success message runs only if save returned without throwing, and it shows the
        // absolute path.
        dialogs().message(QStringLiteral("Успех"),
                          QStringLiteral("Реестр абонентов сохранен в файл ") + path);
    });
}

} // namespace bankexport
