// The subscriber deletion dialog "Удаление абонента": deletes the main window's current subscriber.
#pragma once

#include "app/shell/workstation_window.h"

#include <memory>

class QShowEvent;
class QHideEvent;

namespace db {
class DataSet;
}

namespace subscribers {

// Names the account of the main window's current subscriber and asks; "ДА" deletes the
// subscriber with its payments of the current register at once, or, when a request still refers
// to it, says so and changes nothing. "НЕТ" (focused, the default) closes.
class TForm13 : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit TForm13(const shell::ShellContext& context);
    ~TForm13() override;

    db::DataSet& subscriber() { return *m_subscriber; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void deleteSubscriber();

    std::unique_ptr<db::DataSet> m_subscriber;
};

} // namespace subscribers
