// The charge date dialog: the date of the last notice printing, for the current entrance or for all.
#pragma once

#include "app/shell/workstation_window.h"

#include <QDate>
#include <memory>

namespace db {
class DataSet;
}
namespace ui {
class DbDateEdit;
}

class QPushButton;

namespace subscribers {

// Notice printing sets the dialog's date (which puts the current entrance's record into edit
// state) and shows it; printing for all subscribers first switches it to the all-entrances form,
// where it stays until that form's "ОК" is pressed.
class TForm26 : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit TForm26(const shell::ShellContext& context);
    ~TForm26() override;

    // Exactly one of the two forms is shown: the single entrance (Label1, BitBtn1) or all
    // entrances (Label3, BitBtn3).
    void setAllEntrancesMode(bool all);
    bool allEntrancesMode() const { return m_all; }
    // The date shown, written into the current entrance's record.
    void setChargeDate(const QDate& date);
    QDate chargeDate() const;

    void storeForCurrent();  // BitBtn1
    void storeForAll();      // BitBtn3
    void cancelDate();       // BitBtn2 "Отмена"

    db::DataSet& record() { return *m_record; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followCurrentEntrance();

    std::unique_ptr<db::DataSet> m_record;
    ui::DbDateEdit* m_date = nullptr;
    QWidget *m_singleLabel = nullptr, *m_allLabel = nullptr;
    QPushButton *m_singleOk = nullptr, *m_allOk = nullptr;
    bool m_all = false;
};

} // namespace subscribers
