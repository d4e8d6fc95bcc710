// A core source that includes, in angle brackets, a header of a target its layer does not use.
#include <QString>
#include <upper/window.h>
