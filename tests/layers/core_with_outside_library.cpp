// A core source that includes the database client library's header.
#include "core/own.h"

#include <libpq-fe.h>
