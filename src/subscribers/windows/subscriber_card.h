// The subscriber card: the subscriber the main window's search names, and its payment notice.
#pragma once

#include "platform/db/result.h"
#include "shell/base/workstation_window.h"

#include <QMap>

class QLabel;
class QPushButton;

namespace subscribers {

// Looks the search text up as a name, then as an account number. Found, the card ("Абонент")
// shows the account, name, street, house, building, apartment and phone, and "Извещение"
// shows the subscriber's notice in the preview; not found, it ("Ошибка") says so.
class SubscriberCard : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit SubscriberCard(const shell::ShellContext& context);
    ~SubscriberCard() override;

    // Looks the text up and shows the card.
    void openFor(const QString& text);
    bool found() const { return m_found.rowCount() > 0; }

private:
    void lookUp(const QString& text);
    void printNotice();

    db::Result m_found;
    QMap<QString, QLabel*> m_values; // by field
    QList<QWidget*> m_foundRows;     // the captions and values shown when found
    QLabel* m_notFound = nullptr;
    QPushButton* m_notice = nullptr;
};

} // namespace subscribers
