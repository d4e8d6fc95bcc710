#include "contracts/windows/contract_commands.h"

#include "contracts/core/contract_fields.h"
#include "contracts/core/contract_printer.h"
#include "platform/db/dataset.h"
#include "platform/settings/office_settings.h"
#include "platform/ui/guarded.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/window_stacking.h"
#include "shell/base/shell_context.h"
#include "shell/core/workstation.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

namespace contracts {

ContractCommands::ContractCommands(const shell::ShellContext& context, const CompanySelection& selection,
                                   office::OfficeOptions options)
    : m_context(context), m_selection(selection), m_office(std::move(options)) {}

void ContractCommands::printContract() {
    printContractOf(QVariantMap());
}

void ContractCommands::printContractOf(const QVariantMap& onScreen) {
    shell::Workstation& ws = m_context.workstation;
    // The subscriber window's subscriber as it shows it, when it asked for one.
    const QString templateFile = ws.contractTemplatePath();
    if (!onScreen.isEmpty()) {
        const QList<contracts::ContractField> fields =
            contracts::contractFieldsOf(ws.session(), onScreen, m_selection.companyId);
        report(runOffice([&](office::WordProcessor& wp) { return wp.newDocument(templateFile, fields); }));
        return;
    }
    const QVariant account = ws.subscribers().isOpen() && ws.subscribers().currentRow() >= 0
                                 ? ws.subscribers().fieldValue(QStringLiteral("id_abonenta"))
                                 : QVariant();
    if (!account.isValid())
        return; // no subscriber selected: nothing to print
    // A subscriber deleted on another workstation since the list was read is "Абонент N не найден".
    ui::guarded(m_context.dialogs, [&] {
        // Read here: the session belongs to this thread; only the office is waited for elsewhere.
        const QList<contracts::ContractField> fields =
            contracts::readContractFields(ws.session(), account.toLongLong(), m_selection.companyId);
        report(runOffice([&](office::WordProcessor& wp) { return wp.newDocument(templateFile, fields); }));
    });
}

void ContractCommands::editTemplate() {
    const QString templateFile = m_context.workstation.contractTemplatePath();
    report(runOffice([&](office::WordProcessor& wp) { return wp.openTemplate(templateFile); }));
}

namespace {

// The small window that says what is awaited while the office works. Escape and the close box
// cancel as its button does; it closes itself once the office work has ended, never before.
class OfficeWait : public QDialog {
public:
    explicit OfficeWait(std::atomic_bool& cancelled) : m_cancelled(cancelled) {
        setObjectName(QStringLiteral("OfficeWaitDialog"));
        setWindowTitle(QStringLiteral("LibreOffice"));
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        // Cancelling ends the office of the workstation's pipe with every document open in it: the
        // operator is told before choosing it.
        m_text = new QLabel(QStringLiteral("Ожидание ответа LibreOffice…"), this);
        m_text->setObjectName(QStringLiteral("WaitText"));
        auto* warning =
            new QLabel(QStringLiteral("«Отмена» закроет LibreOffice вместе со всеми открытыми в нём "
                                      "документами; несохранённые изменения в них будут потеряны."),
                       this);
        warning->setObjectName(QStringLiteral("CancelWarning"));
        warning->setWordWrap(true);
        m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
        m_cancel->setObjectName(QStringLiteral("CancelButton"));
        layout->addWidget(m_text);
        layout->addWidget(warning);
        setMinimumWidth(fontMetrics().averageCharWidth() * 60); // the warning on two or three lines
        layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
        connect(m_cancel, &QPushButton::clicked, this, &OfficeWait::reject);
    }

    // The office work has ended: the window may go.
    void finish() {
        m_finished = true;
        done(QDialog::Accepted);
    }

    void reject() override {
        if (m_finished) {
            QDialog::reject();
            return;
        }
        m_cancelled = true;
        m_cancel->setEnabled(false);
        m_text->setText(QStringLiteral("LibreOffice завершается…"));
    }

private:
    std::atomic_bool& m_cancelled;
    QLabel* m_text;
    QPushButton* m_cancel;
    bool m_finished = false;
};

} // namespace

office::OfficeResult
ContractCommands::runOffice(const std::function<office::OfficeResult(office::WordProcessor&)>& work) {
    std::atomic_bool cancelled{false};
    // The time-out as the workstation sets it now (dat.ini), else the program's own.
    office::OfficeOptions options = m_office.options();
    options.answerTimeoutSeconds =
        settings::officeAnswerTimeoutSeconds(m_context.workstation.settings(), options.answerTimeoutSeconds);
    office::WordProcessor wp(options);
    wp.setCancelCheck([&cancelled] { return cancelled.load(); });
    office::OfficeResult result;
    std::unique_ptr<QThread> thread(QThread::create([&] { result = work(wp); }));
    OfficeWait wait(cancelled);
    // Queued to this thread: the window is in its modal loop when it is told to go.
    QObject::connect(thread.get(), &QThread::finished, &wait, &OfficeWait::finish, Qt::QueuedConnection);
    thread->start();
    ui::execModal(wait);
    thread->wait();
    return result;
}

void ContractCommands::report(const office::OfficeResult& result) {
    if (result.status == office::OfficeResult::Status::Cancelled)
        return; // the operator asked for it
    // The document comes up in LibreOffice's window (or the viewer's): a window that stays on top
    // (the subscriber window) makes way for it instead of covering it.
    if (result.ok())
        ui::yieldToOtherProgram(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                  : QApplication::activeWindow());
    if (result.status == office::OfficeResult::Status::CannotStart)
        m_context.dialogs.message(ui::kFailureCaption, QStringLiteral("Ошибка при открытии Word"));
    else if (!result.ok())
        m_context.dialogs.message(ui::kFailureCaption, result.reason);
    else if (!result.viewerFile.isEmpty() &&
             !QDesktopServices::openUrl(QUrl::fromLocalFile(result.viewerFile)))
        m_context.dialogs.message(
            ui::kFailureCaption,
            QStringLiteral(
                "Договор сохранён в файл %1, но открыть его нечем. Установите программу просмотра PDF "
                "или LibreOffice Writer с окнами: sudo apt install libreoffice-writer")
                .arg(result.viewerFile));
}

} // namespace contracts
