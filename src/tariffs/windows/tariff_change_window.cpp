// The tariff change TariffChangeWindow.
#include "tariffs/windows/tariff_change_window.h"

#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/money/money.h"
#include "platform/settings/workstation_settings.h"
#include "platform/ui/background_job.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/money_line_edit.h"
#include "platform/ui/tab_order.h"
#include "platform/ui/upper_case_line_edit.h"
#include "shell/core/workstation.h"
#include "tariffs/core/tariff_change.h"
#include "tariffs/core/tariff_change_statements.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tariffs {

namespace {

// The tariffs' key, the master link field and the subscribers' parameter name.
const QString kTariffKey = QStringLiteral("id_tarifa");

// The titles are Cyrillic literals in UTF-8; the field names are plain ASCII.
ui::GridColumn column(const char* field, const char* title) {
    return ui::GridColumn(QString::fromLatin1(field), QString::fromUtf8(title));
}

} // namespace

// The subscriber set has no statement until the window is shown. Through the master link it
// follows the current tariff by id_tarifa.
TariffChangeWindow::TariffChangeWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm25"), QStringLiteral("Изменение тарифа")) {
    setCentredOnScreen(true);
    db::Session& session = workstation().session();
    m_tariffs = std::make_unique<db::DataSet>(session, TariffChangeStatements::kTariffs);
    m_tariffs->setKeyField(kTariffKey);
    m_subscribers = std::make_unique<db::DataSet>(session);
    m_subscribers->setKeyField(QStringLiteral("id_abonenta"));
    // A tariff of tens of thousands of subscribers shows its first screen first.
    m_subscribers->setPageRows(db::kListPageRows);
    m_subscribers->setMaster(m_tariffs.get(), {kTariffKey});
    build();
    // The window is never smaller than 900×560.
    setFixedSize(sizeHint().expandedTo(QSize(900, 560)));
}

// Members are destroyed before the base destructor deletes child widgets, so deleteWidgets runs
// here while the data sets the grids show still exist.
TariffChangeWindow::~TariffChangeWindow() {
    deleteWidgets();
}

void TariffChangeWindow::build() {
    m_tariffGrid = new ui::DbGrid(this);
    m_tariffGrid->setObjectName(QStringLiteral("DBGridEh1"));
    m_tariffGrid->setColumns({column("znachenie", "Значение"), column("opisanie", "Описание тарифа")});
    m_tariffGrid->setDataSet(m_tariffs.get());
    m_tariffGrid->setFitToWidth(true);

    QVector<ui::GridColumn> columns = {
        column("otkl", "Отключенные"),
        column("id_abonenta", "Лицевой счет"),
        column("fio", "ФИО абонента"),
        column("city", "Город"),
        column("street", "Улица"),
        column("n_dom_s_literoy", "№ дома"),
        column("korpus", "Корпус"),
        column("n_kvartiri", "№ квартиры"),
        column("n_kvartiri_liter", "Литера квартиры"),
        column("n_phone", "№ телефона"),
        column("znachenie", "Тариф руб."),
        column("znachl", "Льгота в %"),
        column("ssumma", "Оплачено руб."),
        column("xxx", "Долг"),
        column("data_zakld", "Начало начислений"),
    };
    // otkl is shown as a check mark. The last column, xxx (Долг), is selected but hidden.
    columns.first().checkMark = true;
    columns.last().visible = false;
    m_subscriberGrid = new ui::DbGrid(this);
    m_subscriberGrid->setObjectName(QStringLiteral("DBGridEh2"));
    m_subscriberGrid->setColumns(columns);
    m_subscriberGrid->setDataSet(m_subscribers.get());
    m_subscriberGrid->setFitToWidth(true);

    auto* valueLabel = new QLabel(QStringLiteral("Введите новое значение тарифа в рублях"), this);
    valueLabel->setObjectName(QStringLiteral("Label1"));
    m_value = new ui::MoneyLineEdit(this);
    m_value->setObjectName(QStringLiteral("DBEditEh1"));
    auto* descriptionLabel = new QLabel(QStringLiteral("Введите описание тарифа"), this);
    descriptionLabel->setObjectName(QStringLiteral("Label2"));
    m_description = new ui::UpperCaseLineEdit(this);
    m_description->setObjectName(QStringLiteral("DBEditEh2"));
    // The same 40-character limit that TariffChange::check enforces.
    m_description->setMaxLength(40);
    m_paidAhead = new QCheckBox(kPaidAheadCaption, this);
    m_paidAhead->setObjectName(QStringLiteral("CheckBox1"));
    m_save = new QPushButton(QStringLiteral("Сохранить"), this);
    m_save->setObjectName(QStringLiteral("BitBtn3"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // The progress bar and cancel button appear only during a run; see setRunning.
    m_progress->hide();
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("CancelRun"));
    m_cancel->hide();

    auto* edits = new QGridLayout;
    edits->addWidget(valueLabel, 0, 0);
    edits->addWidget(m_value, 1, 0);
    edits->addWidget(descriptionLabel, 2, 0);
    edits->addWidget(m_description, 3, 0);
    edits->addWidget(m_paidAhead, 4, 0);
    edits->addWidget(m_save, 5, 0, Qt::AlignLeft);
    edits->setRowStretch(6, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(m_tariffGrid, 1);
    top->addLayout(edits, 1);
    auto* run = new QHBoxLayout;
    run->addWidget(m_progress, 1);
    run->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_subscriberGrid, 1);
    layout->addLayout(run);
    // Enter presses "Сохранить".
    setDefaultButton(m_save);
    // The grids are made before the fields: Tab follows the screen instead.
    ui::setTabOrder({m_tariffGrid, m_value, m_description, m_paidAhead, m_save, m_subscriberGrid, m_cancel});

    // Both signals are needed, so the fields also follow the first row after the set is opened or
    // refreshed, not only after the operator moves.
    connect(m_tariffs.get(), &db::DataSet::currentRowChanged, this, &TariffChangeWindow::showCurrentTariff);
    connect(m_tariffs.get(), &db::DataSet::rowsReset, this, &TariffChangeWindow::showCurrentTariff);
    connect(m_save, &QPushButton::clicked, this, ui::guardedSlot(dialogs(), [this] { save(); }));
    // The click only raises a flag; the progress callback reads it between batches.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelRequested = true; });
    ui::showFailuresOf(dialogs(), m_subscribers.get(), &db::DataSet::failed, this);
}

void TariffChangeWindow::showCurrentTariff() {
    const int row = m_tariffs->isOpen() ? m_tariffs->currentRow() : -1;
    // With no tariff the fields are emptied rather than left showing the previous tariff's value.
    if (row < 0) {
        m_value->clear();
        m_description->clear();
        return;
    }
    const std::optional<money::Money> value = m_tariffs->money(row, QStringLiteral("znachenie"));
    m_value->setText(value ? value->toString() : QString());
    m_description->setText(m_tariffs->value(row, QStringLiteral("opisanie")).toString());
}

void TariffChangeWindow::showEvent(QShowEvent* event) {
    // Only a show the program asks for, not a restore, resets the paid-ahead box, gives the backup
    // warning and reopens both lists.
    if (!event->spontaneous()) {
        m_paidAhead->setChecked(false);
        dialogs().message(QStringLiteral("Внимание!!!"), kBackupWarning);
        m_subscribers->setSelectSql(TariffChangeStatements::subscribersOfTariff(
            workstation().chargingMode(), workstationSettings().monthsPerNotice()));
        ui::guarded(dialogs(), [this] {
            m_tariffs->open();
            // With no tariffs the parameter is null, and the list opens empty because id_tarifa =
            // null matches no row.
            m_subscribers->setParam(
                kTariffKey, m_tariffs->currentRow() >= 0 ? m_tariffs->fieldValue(kTariffKey) : QVariant());
            m_subscribers->open();
        });
        showCurrentTariff();
    }
    shell::WorkstationWindow::showEvent(event);
}

void TariffChangeWindow::hideEvent(QHideEvent* event) {
    // The lists are closed on hide, so the next show reads them afresh.
    if (!event->spontaneous()) {
        m_subscribers->close();
        m_tariffs->close();
    }
    shell::WorkstationWindow::hideEvent(event);
}

void TariffChangeWindow::reject() {
    // Escape during a run cancels the run; the window stays open with nothing changed.
    if (m_running) {
        m_cancelRequested = true;
        return;
    }
    shell::WorkstationWindow::reject();
}

// During a run the inputs are disabled, so the tariff and the typed values cannot change before
// the run ends.
void TariffChangeWindow::setRunning(bool running) {
    m_running = running;
    m_subscriberGrid->setVisible(!running);
    m_progress->setVisible(running);
    m_cancel->setVisible(running);
    for (QWidget* w : {static_cast<QWidget*>(m_tariffGrid), static_cast<QWidget*>(m_value),
                       static_cast<QWidget*>(m_description), static_cast<QWidget*>(m_paidAhead),
                       static_cast<QWidget*>(m_save)})
        w->setEnabled(!running);
}

void TariffChangeWindow::save() {
    // Guards against a second press during a run, and against saving with no tariff chosen.
    if (m_running || !m_tariffs->isOpen() || m_tariffs->currentRow() < 0)
        return;
    // Refuses before any server round trip, keeping what the operator typed.
    if (const std::optional<QString> refusal = TariffChange::check(m_value->text(), m_description->text())) {
        dialogs().message(ui::kFailureCaption, *refusal);
        return;
    }
    TariffChangeRequest request;
    request.tariff = m_tariffs->fieldValue(kTariffKey).toInt();
    request.value = m_value->text();
    // The description is always sent, even when it is unchanged, so it is stored trimmed and in
    // capitals.
    request.description = m_description->text();
    request.paidAhead = m_paidAhead->isChecked();

    TariffChange change(workstation().session());
    int count = 0;
    QDate today;
    // The count and date are read before the question; if either read fails, the question is never
    // asked.
    if (!ui::guarded(dialogs(), [&] {
            count = change.subscriberCount(request.tariff);
            today = change.serverToday();
        }))
        return;
    if (!dialogs().question(QStringLiteral("Внимание"), TariffChange::questionText(count, today)))
        return;

    m_cancelRequested = false;
    // At least 1, because a 0..0 range makes QProgressBar show a busy indicator instead of a
    // value.
    m_progress->setRange(0, qMax(count, 1));
    m_progress->setValue(0);
    setRunning(true);
    // The run is a job on a connection of its own (the session's settings and parameters), on a
    // worker behind the progress window: the windows keep painting, and "Отмена" (this window's
    // or the progress window's) stops it between batches with nothing stored. What it changed is
    // announced once it is committed, as the session's own changes are.
    std::optional<TariffChangeResult> result;
    std::optional<TariffChangeError> refused;
    std::optional<db::Error> failure;
    // The batch size and session are taken here for the job lambda, which runs on the worker.
    const int batchSize = m_batchSize;
    db::Session& session = workstation().session();
    ui::runJob(
        this, windowTitle(), QStringLiteral("Изменение тарифа…"),
        [&](ui::JobControl& job) {
            try {
                const std::unique_ptr<db::Session> own = session.openReader();
                // The run's own connection is listened to, so its changes are announced after
                // commit like the session's.
                workstation().listenTo(*own);
                // A statement kept waiting (rows another workstation holds) is cancelled on the
                // server; between batches the run asks the progress.
                job.setInterrupt([cancel = own->cancelHandle()] { cancel.cancel(); });
                TariffChange run(*own);
                run.setBatchSize(batchSize);
                // A job cancelled before it started leaves result empty and becomes a cancel
                // below.
                if (!job.cancelled())
                    result = run.run(request, [&](int done, int total) {
                        // Returning false makes TariffChange throw Cancelled at the next batch.
                        return job.step(done, total) && !m_cancelRequested;
                    });
            } catch (const TariffChangeError& e) {
                refused = e;
            } catch (const db::Error& e) {
                failure = e;
            }
            job.setInterrupt({});
            // A cancel that came back as a db::Error, such as a server-side statement interrupted
            // by the handle, is reported as a cancel, and the error is dropped on the next line.
            if (!result && !refused && (job.cancelled() || m_cancelRequested))
                refused = TariffChangeError(TariffChangeError::Kind::Cancelled, TariffChange::kCancelledText);
            if (refused && refused->kind() == TariffChangeError::Kind::Cancelled)
                failure.reset();
            return result.has_value();
        },
        [this](qint64 done, qint64 total) {
            // The total can grow during the run (runOnce takes the larger count), so the maximum
            // is set again each time.
            m_progress->setMaximum(int(qMax<qint64>(total, 1)));
            m_progress->setValue(int(done));
        });
    if (refused) {
        dialogs().message(refused->kind() == TariffChangeError::Kind::Cancelled ? QStringLiteral("Внимание")
                                                                                : ui::kFailureCaption,
                          refused->message());
    } else if (failure) {
        // The unique key of the tariffs, said in the operator's words.
        if (failure->isUniqueViolation())
            dialogs().message(ui::kFailureCaption, TariffChange::kDuplicateText);
        else
            showError(*failure);
    }
    // The window is unlocked only after the message, so nothing can be typed while it is shown.
    setRunning(false);
    // A run refused or cancelled changed nothing: the lists and the value typed stay.
    if (!result)
        return;
    // The id is kept so the refreshed tariff list lands back on the changed tariff.
    const QVariant tariff = request.tariff;
    ui::guarded(dialogs(), [&] {
        m_tariffs->refresh();
        m_tariffs->locate(kTariffKey, tariff);
        m_subscribers->refresh();
    });
    // Shows the value as stored and the description in capitals.
    showCurrentTariff();
    {
        // With 100 subscribers, of whom 3 have periods starting after today, this reads "Закрыт
        // период начислений у 97 абонентов из 100".
        dialogs().message(QStringLiteral("Успех"),
                          QStringLiteral("Тариф изменен. Закрыт период начислений у %1 абонентов из %2.")
                              .arg(result->closed)
                              .arg(result->subscribers));
    }
}

} // namespace tariffs
