// The calendar window: colours, size, and today on every activation.
#include "accessories/windows/calendar_window.h"

#include "billing/clock.h"
#include "platform/ui/dialogs.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QTableView>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace accessories {

namespace {

// The maroon fills the navigation bar and the grey fills the day cells.
const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kGrey(0xC0, 0xC0, 0xC0);

} // namespace

CalendarWindow::CalendarWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm7"), QStringLiteral("Календарь")) {
    setWindowFlags(windowFlags() | Qt::Tool);
    setCentredOnScreen(true);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("MonthCalendar1"));
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Window and Base are both white, and autofill paints the background, so no system colour
    // shows around the month.
    QPalette white = m_calendar->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    m_calendar->setPalette(white);
    m_calendar->setAutoFillBackground(true);
    // The title: the navigation bar (painted in its highlight colours) in maroon with white text.
    if (auto* title = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette p = title->palette();
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Highlight})
            p.setColor(role, kMaroon);
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText})
            p.setColor(role, Qt::white);
        // Without autofill the bar's Window colour would not be painted, and the maroon would show
        // only on its buttons.
        title->setPalette(p);
        title->setAutoFillBackground(true);
    }
    // The month: the days on grey.
    if (auto* days = m_calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
        QPalette p = days->palette();
        p.setColor(QPalette::Base, kGrey);
        // AlternateBase is also grey, so alternating rows cannot show a second colour.
        p.setColor(QPalette::AlternateBase, kGrey);
        days->setPalette(p);
    }
    // The weekday names keep a white background, so only the day cells are grey.
    QTextCharFormat headers = m_calendar->headerTextFormat();
    headers.setBackground(Qt::white);
    m_calendar->setHeaderTextFormat(headers);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_calendar);
    resize(667, 446);
}

void CalendarWindow::open() {
    dialogs().showModal(this);
}

void CalendarWindow::showToday() {
    const QDate today = billing::Clock::today();
    // Both the selection and the page are set: today is selected and its month is the one shown,
    // even after the user has turned to another month.
    m_calendar->setSelectedDate(today);
    m_calendar->setCurrentPage(today.year(), today.month());
}

bool CalendarWindow::event(QEvent* event) {
    // WindowActivate comes each time the window gains focus, so a calendar left on another month
    // returns to today; the event still goes to the base class.
    if (event->type() == QEvent::WindowActivate)
        showToday();
    return shell::WorkstationWindow::event(event);
}

void CalendarWindow::showEvent(QShowEvent* event) {
    // Today is set before the base showEvent, so the first paint already shows it.
    showToday();
    shell::WorkstationWindow::showEvent(event);
}

} // namespace accessories
