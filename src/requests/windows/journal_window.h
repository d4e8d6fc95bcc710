// The request journal "Просмотр заявок" (RequestJournalWindow).
#pragma once

#include "requests/core/journal_filter.h"
#include "requests/core/request_book.h"
#include "shell/base/workstation_window.h"

#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QMenu;

namespace db {
class DataSet;
}
namespace shell {
class AddressNavigator;
}
namespace ui {
class DbDateEdit;
class DbGrid;
class DbLookupCombo;
} // namespace ui

namespace requests {

class CompletionDialog;
class RequestTextEditor;

// Lists the requests, narrowed by a click on a city, street or entrance, by an apartment, by the
// request number or by the filter panel (executor, status, entry dates). Its context menu marks
// a request done (through the completion dialog), prints its work order or the selected
// requests as a table, opens the text editor and deletes a request.
class RequestJournalWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    RequestJournalWindow(const shell::ShellContext& context, CompletionDialog* completion,
                         RequestTextEditor* editor);
    ~RequestJournalWindow() override;

    void open();
    db::DataSet& requestList() { return *m_requests; }

    // The filter panel's buttons and the context menu.
    void findByNumber();
    void applyFilter();
    void reset();
    void completeCurrent();
    void printCurrent();
    void printSelected();
    void editCurrent();
    void deleteCurrent();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    QWidget* buildAddressPanel();
    QWidget* buildFilterPanel();
    void buildMenu();
    void applyColumnVisibility();
    // Gives the list the statement and re-reads it; nothing, or a failure, leaves it empty.
    void showRequests(const std::optional<RequestListStatement>& statement);
    void rereadRequests();
    std::optional<int> currentRequest() const;

    void onCityClicked();
    void onStreetClicked();
    void onEntranceClicked();
    void showRequestsOfCurrent(const db::DataSet& list, const QString& field, const QString& statement);
    void onApartmentChosen(const QVariant& account);

    CompletionDialog* m_completion;
    RequestTextEditor* m_editor;
    RequestBook m_book;
    // The city, street and entrance grids and the apartment box, over lists of their own.
    shell::AddressNavigator* m_address = nullptr;
    std::unique_ptr<db::DataSet> m_requests, m_employees;
    ui::DbGrid* m_requestGrid = nullptr;
    ui::DbLookupCombo* m_employeeBox = nullptr;
    QLineEdit* m_number = nullptr;
    ui::DbDateEdit* m_from = nullptr;
    ui::DbDateEdit* m_to = nullptr;
    QComboBox* m_status = nullptr;
    QMenu* m_menu = nullptr;
};

} // namespace requests
