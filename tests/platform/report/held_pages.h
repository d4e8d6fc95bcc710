// Pages of a report that stop before one page until the test lets them go on, so that a test can
// act while a save or a print running on a worker is half way.
#pragma once

#include "platform/report/page_source.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

class HeldPages : public report::PageSource {
public:
    // `count` pages; the page of index `held` is laid out (off the GUI thread) only after the test
    // releases `go`, and `reached` is released when the worker gets there.
    HeldPages(int count, int held) : m_count(count), m_held(held) {}

    mutable QSemaphore reached, go;

    int pageCount() const override { return m_count; }
    QPageLayout pageLayout() const override {
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    }
    report::PageDisplayList page(int index) const override {
        if (index == m_held && QThread::currentThread() != qApp->thread()) {
            reached.release();
            go.acquire();
        }
        report::PageDisplayList page;
        report::DisplayItem text;
        text.kind = report::DisplayItem::Kind::Text;
        text.rect = QRectF(10, 10, 100, 10);
        text.text = QStringLiteral("Страница %1").arg(index + 1);
        page.items.push_back(text);
        return page;
    }

private:
    int m_count;
    int m_held;
};

// Watches a print or save of held pages from the GUI thread's event loop: once the job's
// progress window is up and the worker has reached the held page, it clicks the window's
// "Отмена" when asked to cancel, and lets the worker go on. Stopping the watch (or its end) lets
// the worker go on in any case, so that no thread is left waiting.
class HeldPageWatch {
public:
    HeldPageWatch(HeldPages& pages, bool cancel) : m_pages(pages) {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, cancel] {
            auto* job = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (m_clicked || !job || job->objectName() != QStringLiteral("JobProgress") ||
                !m_pages.reached.tryAcquire())
                return;
            if (cancel)
                QTest::mouseClick(job->findChild<QPushButton*>(QStringLiteral("CancelButton")),
                                  Qt::LeftButton);
            m_clicked = true;
            m_pages.go.release();
        });
        m_timer.start(20);
    }
    ~HeldPageWatch() { stop(); }
    HeldPageWatch(const HeldPageWatch&) = delete;
    HeldPageWatch& operator=(const HeldPageWatch&) = delete;

    void stop() {
        if (!m_timer.isActive())
            return;
        m_timer.stop();
        if (!m_clicked)
            m_pages.go.release();
    }
    // Whether the worker reached the held page while the progress window was up.
    bool reachedWhileShown() const { return m_clicked; }

private:
    HeldPages& m_pages;
    QTimer m_timer;
    bool m_clicked = false;
};
