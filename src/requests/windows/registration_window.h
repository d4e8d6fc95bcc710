// The request registration window "Добавление новой заявки" (RequestRegistrationWindow).
#pragma once

#include "requests/core/request_book.h"
#include "shell/base/workstation_window.h"

#include <memory>

class QPushButton;

namespace db {
class DataSet;
}
namespace shell {
class AddressPicker;
}
namespace ui {
class DbDateEdit;
class DbLookupCombo;
class DbMemo;
} // namespace ui

namespace requests {

// The operator chooses city, street, house, block and entrance (each list narrowed by the one
// before), perhaps an apartment, types the text and stores the request. It is stored once;
// "Печать" stores it if need be and shows its work order. "Новая" starts the next request with
// the address kept.
class RequestRegistrationWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit RequestRegistrationWindow(const shell::ShellContext& context);
    ~RequestRegistrationWindow() override;

    // Main menu "Регистрация заявки": a new request, the address to be chosen.
    void openNew();
    // "Ввести заявку" of the entrance list: a new request with the address of the main window's
    // current entrance already chosen.
    void openForCurrentEntrance();

    // BitBtn1, Button1, BitBtn2.
    bool store();
    void print();
    void startNew();

    std::optional<int> storedRequest() const { return m_draft.storedId(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void rereadAll();
    // The entrance chosen (or none) re-reads the apartments.
    void onEntranceChosen();
    void chooseCurrentEntrance();

    RequestBook m_book;
    RequestDraft m_draft;
    shell::AddressPicker* m_address = nullptr;
    std::unique_ptr<db::DataSet> m_apartments;
    ui::DbLookupCombo* m_apartmentBox = nullptr;
    ui::DbDateEdit* m_date = nullptr;
    ui::DbMemo* m_text = nullptr;
    bool m_forCurrentEntrance = false;
};

} // namespace requests
