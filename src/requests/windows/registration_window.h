// The request registration window "Добавление новой заявки" (RequestRegistrationWindow).
#pragma once

#include "requests/core/request_book.h"
#include "shell/base/workstation_window.h"

#include <memory>

class QPushButton;

namespace db {
class DataSet;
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
    // Choosing a part of the address re-reads the lists after it.
    void onCityChosen();
    void onStreetChosen();
    void onHouseChosen();
    void onBlockChosen();
    void onEntranceChosen();
    void chooseCurrentEntrance();
    // Chooses the row of the box's list whose field equals the value (NULL equal to NULL).
    static bool chooseRow(ui::DbLookupCombo* box, db::DataSet& list, const QString& field,
                          const QVariant& value);

    RequestBook m_book;
    RequestDraft m_draft;
    std::unique_ptr<db::DataSet> m_cities, m_streets, m_houses, m_blocks, m_entrances, m_apartments;
    ui::DbLookupCombo* m_cityBox = nullptr;
    ui::DbLookupCombo* m_streetBox = nullptr;
    ui::DbLookupCombo* m_houseBox = nullptr;
    ui::DbLookupCombo* m_blockBox = nullptr;
    ui::DbLookupCombo* m_entranceBox = nullptr;
    ui::DbLookupCombo* m_apartmentBox = nullptr;
    ui::DbDateEdit* m_date = nullptr;
    ui::DbMemo* m_text = nullptr;
    bool m_forCurrentEntrance = false;
};

} // namespace requests
