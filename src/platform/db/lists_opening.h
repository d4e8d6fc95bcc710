// Lists opened on rows a worker reads, so that the thread owning them goes on meanwhile.
#pragma once

#include "platform/db/error.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace db {

class DataSet;
class Session;

// Reads the statements of data sets that are not open yet on a worker thread, on a connection of
// its own in one read-only snapshot, and opens each on its rows (DataSet::openOn()) when all have
// come, masters before their details: the thread that owns them turns its event loop meanwhile.
// A detail whose master is among them is read with the link values of the master's first row, as
// open() lands a list on its first row; one whose master is not, with the master's current row as
// it is at the start. When the reading fails, none is opened and `done` gets the error; else
// `done` gets none (or the error of a list opened the usual way, below). A data set opened by
// other means meanwhile keeps its rows; one whose statement was changed meanwhile, or whose
// master was opened by other means, is opened the usual way (DataSet::open()) instead.
class ListsOpening : public QObject {
public:
    using Done = std::function<void(const std::optional<Error>& failure)>;
    // Starts the reading; the data sets must outlive it, or be closed and gone before it ends.
    ListsOpening(Session& session, const QList<DataSet*>& sets, Done done, QObject* parent = nullptr);
    // Waits for the worker (it uses the session's connection settings); nothing is opened then.
    ~ListsOpening() override;
    ListsOpening(const ListsOpening&) = delete;
    ListsOpening& operator=(const ListsOpening&) = delete;

    // The rows have not been taken yet.
    bool isReading() const { return m_reading; }

private:
    void onRead();

    struct Read;
    std::unique_ptr<Read> m_read;
    Done m_done;
    bool m_reading = true;
    std::thread m_worker;
};

} // namespace db
