// The tariff change TariffChangeWindow "Изменение тарифа": a tariff's new value, stored after its
// subscribers' periods are closed.
#pragma once

#include "shell/base/workstation_window.h"

#include <atomic>
#include <memory>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace db {
class DataSet;
}
namespace ui {
class DbGrid;
class MoneyLineEdit;
} // namespace ui

namespace tariffs {

// The run goes through TariffChange: the value is checked first, the operator confirms the
// number of subscribers and the date, and a progress bar with "Отмена" replaces the subscriber
// list while the run lasts (Escape cancels too). A refused or cancelled run changes nothing.
class TariffChangeWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit TariffChangeWindow(const shell::ShellContext& context);
    ~TariffChangeWindow() override;

    db::DataSet& tariffs() { return *m_tariffs; }
    db::DataSet& subscribers() { return *m_subscribers; }
    bool isRunning() const { return m_running; }
    // Subscribers closed per statement of the run (progress steps).
    void setBatchSize(int size) { m_batchSize = size; }

    static inline const QString kBackupWarning =
        QStringLiteral("Перед изменением тарифа ОБЯЗАТЕЛЬНО сделайте резервную копию базы и проверьте "
                       "корректность системной даты!!!");
    static inline const QString kPaidAheadCaption = QStringLiteral(
        "Для абонентов, оплативших абонплату заранее, установить дату начала начислений абонплаты по новому "
        "тарифу с момента окончания оплаченного периода.");

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void showCurrentTariff();
    void save(); // BitBtn3 "Сохранить"
    void setRunning(bool running);

    std::unique_ptr<db::DataSet> m_tariffs, m_subscribers;
    ui::DbGrid *m_tariffGrid = nullptr, *m_subscriberGrid = nullptr;
    ui::MoneyLineEdit* m_value = nullptr;
    QLineEdit* m_description = nullptr;
    QCheckBox* m_paidAhead = nullptr;
    QPushButton *m_save = nullptr, *m_cancel = nullptr;
    QProgressBar* m_progress = nullptr;
    int m_batchSize = 2000;
    bool m_running = false;
    std::atomic<bool> m_cancelRequested{false}; // read by the run's worker
};

} // namespace tariffs
