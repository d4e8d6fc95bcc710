// The subscriber deletion dialog "Удаление абонента": deletes the main window's current subscriber.
#pragma once

#include "shell/base/workstation_window.h"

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
class SubscriberDeleteDialog : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit SubscriberDeleteDialog(const shell::ShellContext& context);
    ~SubscriberDeleteDialog() override;

    db::DataSet& subscriber() { return *m_subscriber; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void deleteSubscriber();

    std::unique_ptr<db::DataSet> m_subscriber;
};

} // namespace subscribers
