// The overview "Сводка": payments, debts, debtors and the collection rate as charts, by city.
#pragma once

#include "accountbook/core/overview_figures.h"
#include "shell/base/workstation_window.h"

#include <QVector>

class QComboBox;
class QTabWidget;

namespace accountbook {

class ChartPage;

// Reads the figures anew each time it opens and whenever another city is chosen, on a thread of
// its own behind a progress window with "Отмена" (a cancelled count keeps the figures shown). "Печать",
// "Сохранить" (PDF or PNG by the file's suffix) and "Экспорт в Excel" work on the page shown.
class OverviewWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit OverviewWindow(const shell::ShellContext& context);
    ~OverviewWindow() override;

    const OverviewFigures& figures() const { return m_figures; }
    ChartPage* currentPage() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void readCities();
    void refresh();
    void printPage();
    void savePage();
    void exportPage();
    QString heading(const ChartPage* page) const;

    QComboBox* m_city = nullptr;
    QTabWidget* m_tabs = nullptr;
    QVector<ChartPage*> m_pages;
    OverviewFigures m_figures;
};

} // namespace accountbook
