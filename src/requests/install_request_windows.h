// Creates the service request windows once and registers their commands.
#pragma once

#include "app/shell/shell_context.h"

namespace requests {

class TForm38;
class TForm40;
class TForm41;
class TForm43;
class TForm44;

struct RequestWindows {
    TForm38* registration = nullptr;
    TForm40* journal = nullptr;
    TForm41* completion = nullptr;
    TForm44* editor = nullptr;
    TForm43* employees = nullptr;
};

RequestWindows installRequestWindows(const shell::ShellContext& ctx);

} // namespace requests
