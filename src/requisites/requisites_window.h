// TForm22 "Реквизиты": the company requisites printed on notices and filled into contracts.
#pragma once

#include "app/shell/workstation_window.h"
#include "requisites/company_selection.h"

#include <QHash>
#include <memory>

class QLabel;
class QLineEdit;

namespace db {
class DataSet;
}

namespace requisites {

class TForm22 : public shell::WorkstationWindow {
    Q_OBJECT
public:
    TForm22(const shell::ShellContext& context, CompanySelection& selection);
    ~TForm22() override;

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

    CompanySelection& m_selection;
    std::unique_ptr<db::DataSet> m_list;
    QHash<QString, QLineEdit*> m_edits; // by field name
    QLabel* m_qrWarning = nullptr;
};

} // namespace requisites
