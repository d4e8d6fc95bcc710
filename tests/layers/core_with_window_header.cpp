// A core source that includes a header of a target its layer does not use.
#include "core/own.h"
#include "upper/window.h"
