// The completion dialog "Выполнение заявки" (CompletionDialog) and the request text editor "Редактор"
// (RequestTextEditor).
#pragma once

#include "requests/core/request_book.h"
#include "shell/base/workstation_window.h"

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
class CompletionDialog : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit CompletionDialog(const shell::ShellContext& context);
    ~CompletionDialog() override;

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
class RequestTextEditor : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit RequestTextEditor(const shell::ShellContext& context);
    ~RequestTextEditor() override;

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
