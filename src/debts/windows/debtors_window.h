// The debtors list DebtorsWindow: debtors by city, street, entrance or minimum debt; debt notices and the
// list print.
#pragma once

#include "platform/db/params.h"
#include "shell/base/workstation_window.h"

#include <memory>

class QLabel;

namespace db {
class DataSet;
}
namespace shell {
class AddressNavigator;
}
namespace report {
class PageSource;
}
namespace notices {
class NoticeError;
}
namespace ui {
class DbGrid;
class MoneyLineEdit;
} // namespace ui

namespace debts {

// Every opening starts over: today's date, the minimum debt "0" and everybody who owes. A click
// in the city, street or entrance list narrows the list to it; "Выбрать" to those owing more
// than the typed minimum. A statement that fails leaves the list as it was.
class DebtorsWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit DebtorsWindow(const shell::ShellContext& context);
    ~DebtorsWindow() override;

    db::DataSet& debtors() { return *m_debtors; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    // Gives the list another statement; throws db::Error and keeps the old list then.
    void switchDebtors(const QString& sql, const db::Params& params, db::DataSet* master,
                       const QStringList& link);
    // Shows the failures the debtors list reports (a reading that broke) as "Ошибка".
    void followFailures();
    void cityClicked();
    void streetClicked();
    void entranceClicked();
    void chooseMinimum();
    // The debt notices of every debtor, prepared on a worker behind the progress window.
    void printNotices();
    // Says why the debt notices cannot be prepared (the template missing, or unreadable and why).
    void noticeFailure(const notices::NoticeError& e, const QString& templatePath);
    void printList();
    void showPreview(std::shared_ptr<const report::PageSource> pages, const QString& name);

    // The city, street and entrance grids over lists of their own.
    shell::AddressNavigator* m_address = nullptr;
    std::unique_ptr<db::DataSet> m_debtors;
    ui::DbGrid* m_grid = nullptr;
    ui::MoneyLineEdit* m_minimum = nullptr;
    QLabel* m_today = nullptr;
};

} // namespace debts
