// The window every reference directory is made of: list, entry fields, "+", "-" and the change button.
#pragma once

#include "directories/core/directory_description.h"
#include "shell/base/workstation_window.h"

#include <QVector>
#include <memory>

class QLineEdit;

namespace db {
class DataSet;
class Result;
} // namespace db
namespace ui {
class DbGrid;
class DbLineEdit;
} // namespace ui

namespace directories {

// The operator types a new entry into the entry fields and presses "+" (BitBtn1); "-" (BitBtn2)
// deletes the selected row at once; the picture button (BitBtn3) lays edits bound to the selected
// row over the entry fields, and "+" then stores the change. The database refuses duplicates and
// rows still in use; the window turns the refusal into the directory's message. Each directory
// states only its description and, in a subclass, what its closing does besides the common steps.
class DirectoryWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    DirectoryWindow(const shell::ShellContext& context, DirectoryDescription description);
    ~DirectoryWindow() override;

    const DirectoryDescription& description() const { return m_description; }
    db::DataSet& list() { return *m_list; }

    // The buttons' actions.
    void add();
    void removeSelected();
    void startChange();

    // Whether the bound edits lie over the entry fields.
    bool changing() const;

protected:
    // Common closing steps: a pending change is discarded, the bound edits are hidden and the
    // other windows are told that the directories changed. Subclasses add theirs after.
    virtual void closingSteps();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void setBoundEditsVisible(bool visible);
    void clearEntries();
    QVariant entryValue(int field) const;
    // Why the texts of these edits (the entry fields, or the bound edits of a change) cannot be
    // stored, or an empty text: every amount must read exactly, every whole number lie in its range.
    QString unstorable(const QVector<QLineEdit*>& edits) const;
    void setLinkValue();
    // A stored change of a value that enters the charges: the subscribers who have it are
    // announced with their accounts, so the lists re-read just their rows.
    void announceTouchedSubscribers(const db::Result& returned);

    DirectoryDescription m_description;
    std::unique_ptr<db::DataSet> m_master, m_list;
    ui::DbGrid* m_masterGrid = nullptr;
    ui::DbGrid* m_grid = nullptr;
    QVector<QLineEdit*> m_entries;
    QVector<ui::DbLineEdit*> m_bound;
};

} // namespace directories
