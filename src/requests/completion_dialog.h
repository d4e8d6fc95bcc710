// The completion dialog "Выполнение заявки" (TForm41) and the request text editor "Редактор" (TForm44).
#pragma once

#include "app/shell/workstation_window.h"
#include "requests/request_book.h"

#include <memory>

namespace db {
class DataSet;
}
namespace ui {
class DbDateEdit;
class DbLookupCombo;
class DbMemo;
} // namespace ui

namespace requests {

// Shows the request with today as its completion date; "Сохранить" marks it carried out with
// the date, the executor (an employee who works, or nobody) and what was done, and closes.
class TForm41 : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit TForm41(const shell::ShellContext& context);
    ~TForm41() override;

    void openFor(int requestId);
    // Button1 "Сохранить".
    void save();

signals:
    // The request was stored: the journal re-reads its list.
    void requestChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    RequestBook m_book;
    int m_requestId = 0;
    std::unique_ptr<db::DataSet> m_request, m_employees;
    ui::DbDateEdit* m_date = nullptr;
    ui::DbLookupCombo* m_employee = nullptr;
    ui::DbMemo* m_whatWasDone = nullptr;
};

// Corrects the text of a request; "Сохранить" stores it and the editor stays open.
class TForm44 : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit TForm44(const shell::ShellContext& context);
    ~TForm44() override;

    void openFor(int requestId);
    // BitBtn1 "Сохранить".
    void save();

signals:
    // The editor closed: the journal re-reads its list.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    RequestBook m_book;
    int m_requestId = 0;
    std::unique_ptr<db::DataSet> m_request;
    ui::DbMemo* m_text = nullptr;
};

} // namespace requests
