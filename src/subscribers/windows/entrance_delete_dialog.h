// The entrance deletion dialog "Удаление подъезда": deletes the main window's current entrance.
#pragma once

#include "shell/base/workstation_window.h"

#include <memory>

namespace db {
class DataSet;
}

namespace subscribers {

// "Да" deletes the current entrance; the database refuses while subscribers live there, and the
// refusal is shown. "Нет" (focused when the dialog opens) leaves it.
class EntranceDeleteDialog : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit EntranceDeleteDialog(const shell::ShellContext& context);
    ~EntranceDeleteDialog() override;

    void deleteEntrance(); // Button1 "Да"

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<db::DataSet> m_record;
    bool m_deleted = false;
};

} // namespace subscribers
