// The streets window "Улицы": streets of the city selected in the upper list.
#pragma once

#include "directories/directory_window.h"

namespace directories {

class TForm6 : public DirectoryWindow {
    Q_OBJECT
public:
    explicit TForm6(const shell::ShellContext& context);

protected:
    void closingSteps() override;
};

} // namespace directories
