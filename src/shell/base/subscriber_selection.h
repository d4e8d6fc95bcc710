// The subscribers highlighted in the main window's subscriber grid, as the windows that print or
// mail "the selected subscribers" reach them.
#pragma once

#include <QList>
#include <functional>

namespace shell {

// Linked by the composition root to the main window's grid: how to read the highlighted
// subscribers (accounts in grid order) and how to clear the highlight. Without a source nobody is
// selected and clearing does nothing.
struct SubscriberSelection {
    std::function<QList<qint64>()> read;
    std::function<void()> clear;

    QList<qint64> accounts() const { return read ? read() : QList<qint64>(); }
    void clearAll() const {
        if (clear)
            clear();
    }
};

} // namespace shell
