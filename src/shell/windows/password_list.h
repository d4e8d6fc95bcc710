// TForm20 "Пароль": the administrator's list of operator passwords.
#pragma once

#include "shell/base/workstation_window.h"

#include <memory>

class QLineEdit;

namespace db {
class DataSet;
}
namespace ui {
class DbGrid;
}

namespace shell {

class Workstation;

class PasswordList : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit PasswordList(const shell::ShellContext& context);
    ~PasswordList() override;

    // The list behind the grid, keyed on id_parol. It is re-read each time the window is shown;
    // each time the window hides, its pending edits are cancelled and it is closed.
    db::DataSet& passwords() { return *m_list; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void add();
    void removeSelected();

    std::unique_ptr<db::DataSet> m_list;
    ui::DbGrid* m_grid;
    QLineEdit* m_edit;
};

} // namespace shell
