// A core source that reaches for QtWidgets.
#include "core/own.h"

#include <QString>
#include <QWidget>
