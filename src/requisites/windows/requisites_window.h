// RequisitesWindow "Реквизиты": the company requisites printed on notices and filled into contracts.
#pragma once

#include "contracts/windows/company_selection.h"
#include "shell/base/workstation_window.h"

#include <QHash>
#include <memory>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace db {
class DataSet;
}

namespace ui {
class DbGrid;
}

namespace requisites {

class RequisitesWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    RequisitesWindow(const shell::ShellContext& context, contracts::CompanySelection& selection);
    ~RequisitesWindow() override;

    db::DataSet& companies() { return *m_list; }
    // Opens the list on its first company (start-up, and each show while it is closed).
    void openList();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void build();
    void save();
    void add();
    void removeCompany();
    void followCurrentRow();
    void showQrWarning();
    // "Изменения": the journal of the money settings, the newest first, shown under the list.
    void showChanges();
    static constexpr int kChangesShown = 500;

    contracts::CompanySelection& m_selection;
    std::unique_ptr<db::DataSet> m_list;
    QHash<QString, QLineEdit*> m_edits; // by field name
    QLabel* m_qrWarning = nullptr;
    ui::DbGrid* m_grid = nullptr;
    QTableWidget* m_changes = nullptr;
};

} // namespace requisites
