// The payments journal PaymentsJournalWindow: payments by address, name, account, place and dates, deletion,
// printing.
#pragma once

#include "payments/core/journal_statements.h"
#include "shell/base/workstation_window.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;

namespace db {
class DataSet;
}
namespace shell {
class AddressNavigator;
}
namespace ui {
class DbDateEdit;
class DbGrid;
} // namespace ui

namespace payments {

// The window keeps its statements between openings (a filter chosen once is still in force the
// next time) as long as it is opened on the same payments: opened on an archive it lists the
// whole archive, and opened on the current register after an archive it starts from its first
// statements again. Typed filter values are bound parameters.
class PaymentsJournalWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit PaymentsJournalWindow(const shell::ShellContext& context);
    ~PaymentsJournalWindow() override;

    // The archive the next opening shows (its name, such as 11_2016), or empty for the current
    // register. Throws std::invalid_argument for a text that is not an archive name.
    void setArchiveSuffix(const QString& suffix);
    const QString& archiveSuffix() const { return m_statements.archiveSuffix(); }

    db::DataSet& payments() { return *m_payments; }

    static QString archiveUnchangedText() { return QStringLiteral("Архив платежей не изменяется"); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildGrids();
    void openLists();
    void closeLists();
    // Gives the payments list another statement; throws db::Error and keeps the old list then.
    void switchPayments(const QString& sql, const db::Params& params, db::DataSet* master,
                        const QStringList& link);
    void firstStatements();
    void updateSummary(bool total = true);
    void applyColumnSettings();

    void cityClicked();
    void streetClicked();
    void entranceClicked();
    void apartmentChosen();
    void nameFilter();
    void combinedFilter();
    // Empties the name, account, date and place filters (what the list shows stays).
    void clearFilterFields();
    void reset();
    void removePayment();
    void print();

    JournalStatements m_statements;
    QString m_nextSuffix;
    // The city, street and entrance grids and the apartment box, over lists of their own.
    shell::AddressNavigator* m_address = nullptr;
    std::unique_ptr<db::DataSet> m_places, m_payments;

    ui::DbGrid* m_grid = nullptr;
    QLineEdit *m_name = nullptr, *m_account = nullptr, *m_total = nullptr;
    QComboBox* m_place = nullptr;
    ui::DbDateEdit *m_from = nullptr, *m_to = nullptr;
    QLabel* m_rows = nullptr;
};

} // namespace payments
