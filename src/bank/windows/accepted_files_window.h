// AcceptedFilesWindow: the bank files already imported, newest first; a name deleted here can be imported
// again.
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

namespace bank {

class AcceptedFilesWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit AcceptedFilesWindow(const shell::ShellContext& context);
    ~AcceptedFilesWindow() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search();
    // Deletes the current name; asks first when `ask`.
    void deleteCurrent(bool ask);

    std::unique_ptr<db::DataSet> m_files;
    ui::DbGrid* m_grid;
    QLineEdit* m_name;
};

} // namespace bank
