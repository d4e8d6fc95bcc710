// The employees window "Сотрудники" (EmployeesWindow).
#pragma once

#include "requests/core/employee_book.h"
#include "shell/base/workstation_window.h"

#include <memory>

class QComboBox;
class QLineEdit;

namespace db {
class DataSet;
}
namespace ui {
class DbGrid;
class DbLineEdit;
} // namespace ui

namespace requests {

// "+" adds the employee typed with the status chosen. The picture button lays a data-bound name
// and status over the entry fields; "+" then stores the selected employee's new name and status
// (so one who leaves is marked "Уволен" and keeps the requests carried out). "-" deletes the
// employee with the requests they carried out, after a warning.
class EmployeesWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit EmployeesWindow(const shell::ShellContext& context);
    ~EmployeesWindow() override;

    void open();
    db::DataSet& list() { return *m_list; }

    // BitBtn1 "+", BitBtn2 "-", BitBtn3 (rename).
    void add();
    void remove();
    void startRename();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setRenaming(bool on);
    void storeRename();
    void reread();

    EmployeeBook m_book;
    std::unique_ptr<db::DataSet> m_list;
    ui::DbGrid* m_grid = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_status = nullptr;
    ui::DbLineEdit* m_renameName = nullptr;
    QComboBox* m_renameStatus = nullptr;
    bool m_renaming = false;
};

} // namespace requests
