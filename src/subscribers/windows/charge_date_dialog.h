// The charge date dialog: the date of the last notice printing, for the current entrance or for all.
#pragma once

#include "shell/base/workstation_window.h"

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

// Notice printing offers the dialog after a print: in the all-entrances form after a print for
// all subscribers, in the one-entrance form after any other, with the date set (which puts the
// current entrance's record into edit state).
class ChargeDateDialog : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit ChargeDateDialog(const shell::ShellContext& context);
    ~ChargeDateDialog() override;

    // Exactly one of the two forms is shown: the single entrance (Label1, BitBtn1) or all
    // entrances (Label3, BitBtn3).
    void setAllEntrancesMode(bool all);
    bool allEntrancesMode() const { return m_all; }
    // The date shown, written into the current entrance's record.
    void setChargeDate(const QDate& date);
    QDate chargeDate() const;

    // After notices were printed: the form the print needs (every print names its own, so a
    // form left by an earlier print never carries over), the date, and the dialog shown
    // modally; returns what the modal showing returns.
    int offer(bool allEntrances, const QDate& date);

    void storeForCurrent(); // BitBtn1
    void storeForAll();     // BitBtn3
    void cancelDate();      // BitBtn2 "Отмена"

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
