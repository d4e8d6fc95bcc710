// A core source that keeps to its layer: its own header and a used target's header in either
// form, QtCore, the standard and system C libraries.
#include "core/own.h"
#include "lower/used.h"

#include <QString>
#include <QtCore/QDate>
#include <core/own.h>
#include <lower/used.h>
#include <memory>
#include <sys/wait.h>
