// MailingWindow "Рассылка квитанций": the notices of a choice of subscribers, each mailed as a PDF.
#pragma once

#include "mailing/core/notice_mailing.h"
#include "shell/base/administrator_mode.h"
#include "shell/base/subscriber_selection.h"
#include "shell/base/workstation_window.h"

#include <atomic>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;
class QTreeWidget;

namespace mailing {

class MailSettingsDialog;

// What the mailing window reaches through the composition root.
struct MailingLinks {
    shell::SubscriberSelection selection; // "Выделенные абоненты": the main window's highlighted ones
    // The mail settings open only in administrator mode; none: never.
    const shell::AdministratorMode* administrator = nullptr;
};

// The choice of the notice window (the current entrance of the main window, a city, everybody,
// the subscribers highlighted in the main window) and how many of them have an address. "Отправить"
// mails them off the GUI thread with a progress bar; "Отмена" stops after the message in hand.
// Every result goes to the list as it comes (sent, skipped and why, failed and why), and the
// mailing date of each subscriber whose message the server accepted is stored at once. The
// window cannot be closed while it sends: Escape cancels first. "Настройки почты" (administrator
// only) opens the settings dialog.
class MailingWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    MailingWindow(const shell::ShellContext& context, MailSettingsDialog* settingsDialog, MailingLinks links);
    ~MailingWindow() override;

    bool isSending() const { return m_thread != nullptr; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    notices::NoticeRequest request() const;
    // The plan of the choice, read and laid out on a worker with a connection of its own behind
    // the progress window (the busy cursor at once, the window after half a second); "Отмена"
    // breaks the statement off. Nothing when cancelled; throws what the preparation threw.
    std::optional<MailingPlan> planApart();
    void recount();
    void send();
    void cancel();
    void told(const LetterResult& result);
    void finished();
    void setSending(bool sending);
    bool administrator() const { return m_links.administrator && m_links.administrator->isOn(); }

    MailSettingsDialog* m_settingsDialog;
    MailingLinks m_links;
    QRadioButton* m_entrance = nullptr;
    QRadioButton* m_city = nullptr;
    QComboBox* m_cities = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_selected = nullptr;
    QCheckBox* m_again = nullptr;
    QLabel* m_count = nullptr;
    QProgressBar* m_progress = nullptr;
    QTreeWidget* m_results = nullptr;
    QLabel* m_totalsLabel = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_settings = nullptr;
    QPushButton* m_close = nullptr;

    QThread* m_thread = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    QList<Letter> m_letters; // of the mailing in hand
    QList<bool> m_told;
    MailingTotals m_totals;
};

} // namespace mailing
