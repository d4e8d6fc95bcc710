// A core source that includes, in angle brackets, a header of a program found from the source root.
#include <tools/helper/helper.h>
