// The overview "Сводка": payments, debts, debtors and the collection rate as charts, by city.
#pragma once

#include "accountbook/core/overview_figures.h"
#include "shell/base/workstation_window.h"

#include <QVariant>
#include <QVector>
#include <functional>

class QChart;
class QComboBox;
class QLabel;
class QPaintDevice;
class QTabWidget;
class QThread;
class QTimer;

namespace accountbook {

class ChartPage;

// Reads the figures anew each time it opens and whenever another city is chosen, on a thread of
// its own behind a progress window with "Отмена" (a cancelled count keeps the figures shown). The
// debts and current charges come as last taken, at once, with the moment they were taken shown;
// then a worker takes them anew and the window shows them when they come. "Печать", "Сохранить"
// (PDF or PNG by the file's suffix) and "Экспорт в Excel" work on the page shown.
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
    // Reads the figures of the city chosen, the debts as last taken; then, unless told not to,
    // has them taken anew.
    void refresh(bool takeAfter = true);
    void showFigures(const OverviewFigures& figures);
    // The chart of a page drawn from the figures shown (the page takes it).
    QChart* chartOf(int page) const;
    // Gives a page its chart when it has none of the figures shown yet.
    void showChart(int page);
    // Gives the next page without one its chart, and the one after in the next turn of the
    // event loop.
    void showNextChart();
    // Takes the debts anew on a thread and connection of its own, then shows the figures of the
    // city chosen then if it is still chosen; one taking at a time.
    void takeDebtsAnew();
    void showTakenAt(const QString& note = QString());
    // Draws the page on the device under its heading; figures that arrive meanwhile wait.
    void renderPage(ChartPage* page, QPaintDevice& device);
    void printPage();
    void savePage();
    void exportPage();
    QString heading(const ChartPage* page) const;

    QComboBox* m_city = nullptr;
    QLabel* m_takenAt = nullptr;
    QThread* m_taking = nullptr;
    std::function<void()> m_cancelTaking;
    bool m_rendering = false;
    std::function<void()> m_afterRendering;
    QTabWidget* m_tabs = nullptr;
    QVector<ChartPage*> m_pages;
    QVector<bool> m_chartDue; // pages whose charts are not yet of the figures shown
    QTimer* m_chartTimer = nullptr;
    OverviewFigures m_figures;
    QVariant m_shownCity; // the city m_figures are of
};

} // namespace accountbook
