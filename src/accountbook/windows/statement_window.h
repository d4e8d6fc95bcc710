// The account statement "Выписка по лицевому счёту" of the subscriber current in the main list.
#pragma once

#include "accountbook/core/account_statement.h"
#include "shell/base/workstation_window.h"

#include <optional>

class QLabel;
class QTableWidget;

namespace accountbook {

// Reads the statement when it opens, on a worker behind the progress window; "Печать" shows it
// in the report preview (print, PDF), "Сохранить в PDF" writes it straight to a file.
class StatementWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit StatementWindow(const shell::ShellContext& context);
    ~StatementWindow() override;

    const std::optional<AccountStatement>& statement() const { return m_statement; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Reads the account's statement (none: no subscriber) and shows it.
    void readStatement(std::optional<qint64> account);
    void showStatement();
    void preview();
    void savePdf();
    QString templatePath() const;

    QLabel* m_heading = nullptr;
    QLabel* m_summary = nullptr;
    QTableWidget* m_lines = nullptr;
    QTableWidget* m_closed = nullptr;
    QLabel* m_earlierLabel = nullptr;
    QTableWidget* m_earlier = nullptr;
    std::optional<AccountStatement> m_statement;
    bool m_reading = false;       // the statement is on its way
    bool m_readCancelled = false; // its reading was cancelled
    quint64 m_readRound = 0;      // counts the showings: a reading asked for earlier is not made
};

} // namespace accountbook
