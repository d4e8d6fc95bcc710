// Pages of a report that stop before one page until the test lets them go on, so that a test can
// act while a save or a print running on a worker is half way.
#pragma once

#include "platform/report/page_source.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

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
