// A core source that keeps to its layer: its own header, a used target's header, QtCore.
#include "core/own.h"
#include "lower/used.h"

#include <QString>
#include <QtCore/QDate>
#include <memory>
