// The archives window ArchivesWindow: the list of payment archives, opening the journal on the chosen one.
#pragma once

#include "shell/base/workstation_window.h"

#include <functional>
#include <memory>

class QLineEdit;

namespace db {
class DataSet;
}
namespace ui {
class DbLookupCombo;
}

namespace payments {

// The chosen archive's name goes into the hidden Edit1 when the list closes; "OK" opens the
// journal on it (on the current register when nothing was chosen), and when the journal closes
// the name is emptied and the window closes.
class ArchivesWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit ArchivesWindow(const shell::ShellContext& context);
    ~ArchivesWindow() override;

    // "OK" runs this with the archive name (empty for the current register); it returns when
    // the journal is closed.
    void setJournalOpener(std::function<void(const QString& archive)> open) {
        m_openJournal = std::move(open);
    }

    db::DataSet& archives() { return *m_archives; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void takeChoice();
    void openJournal();
    void reread();

    std::unique_ptr<db::DataSet> m_archives;
    ui::DbLookupCombo* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    std::function<void(const QString&)> m_openJournal;
};

} // namespace payments
