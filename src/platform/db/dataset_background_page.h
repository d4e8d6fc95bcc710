// A page of a data set's rows that a worker thread reads (see DataSet::fetchInBackground()).
#pragma once

#include "platform/db/dataset.h"

#include <optional>
#include <thread>

namespace db {

struct DataSet::BackgroundPage {
    std::thread worker;
    Result page;                // what the worker read
    std::optional<Error> error; // or why it could not
};

} // namespace db
