// The reads a data set hands to worker threads: a further page (see DataSet::fetchInBackground())
// and a read of the statement anew (see DataSet::startRead()).
#pragma once

#include "platform/db/dataset.h"
#include "platform/db/paged_reader.h"

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace db {

struct DataSet::BackgroundPage {
    std::thread worker;
    Result page;                // what the worker read
    std::optional<Error> error; // or why it could not
};

// The statement read anew by a worker: its first page through a reader (every page, and their
// order, when the data set is sorted). The worker touches nothing of the data set: it is handed
// the statement and the bindings, and the data set takes what it read when it has come.
struct DataSet::PendingRead {
    std::thread worker;
    std::unique_ptr<PagedReader> reader;
    QString sql;
    Params bindings;
    int pageRows = 0;
    QString sortText;
    Landing landing;
    Result rows;        // what the worker read
    QVector<int> order; // their order under sortText, when `sorted`
    bool sorted = false;
    std::optional<Error> error; // or why it could not
    // A newer read superseded this one (or the data set is going): the worker stops between
    // pages and lets its reader go; what it read is dropped.
    std::atomic<bool> dropped{false};
};

} // namespace db
