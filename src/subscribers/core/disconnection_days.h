// "Было отключено" of the subscriber window while the operator ends and resumes a disconnection.
#pragma once

#include <QVariant>
#include <optional>

namespace subscribers {

// The days of the stored disconnection that the window adds to the shown earlier days when the
// operator clears "Отключен", so that the sum to be stored is seen at once, and takes back when the
// box is ticked again before storing. The shown figure is the field's value as typed (a number,
// or text with blanks around it); one that is no whole number is left alone.
class DisconnectionDays {
public:
    // Cleared: adds the stored disconnection's days within the charging period (`periodDays`, as
    // read with the record) to `shown`. Gives the figure to show, or nothing when it stays: the
    // days are added already, there are none, or `shown` or `periodDays` is no number.
    std::optional<qint64> end(const QVariant& shown, const QVariant& periodDays);
    // Ticked again: takes the added days back out of `shown`, never below 0. Gives the figure to
    // show, or nothing when nothing was added or `shown` is no number (the days count as taken
    // back either way).
    std::optional<qint64> resume(const QVariant& shown);
    // The earlier days as the store takes them: `shown` without the days added here, since the
    // store adds the ended disconnection's days itself from the stored row. A figure the
    // operator corrected after clearing the box is thereby stored as shown. `shown` unchanged
    // when nothing was added or it is no number.
    QVariant toStore(const QVariant& shown) const;

    // Another record: nothing added.
    void reset() { m_added = 0; }
    qint64 added() const { return m_added; }

private:
    qint64 m_added = 0;
};

} // namespace subscribers
