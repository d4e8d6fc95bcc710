// The account statement "Выписка по лицевому счёту" of the subscriber current in the main list.
#pragma once

#include "accountbook/core/account_statement.h"
#include "shell/base/workstation_window.h"

#include <optional>

class QLabel;
class QTableWidget;

namespace accountbook {

// Reads the statement when it opens; "Печать" shows it in the report preview (print, PDF),
// "Сохранить в PDF" writes it straight to a file.
class StatementWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit StatementWindow(const shell::ShellContext& context);
    ~StatementWindow() override;

    const std::optional<AccountStatement>& statement() const { return m_statement; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void readStatement();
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
};

} // namespace accountbook
