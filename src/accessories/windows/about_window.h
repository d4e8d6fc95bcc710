// AboutWindow "О программе": the about box.
#pragma once

#include "shell/base/workstation_window.h"

namespace accessories {

// A tool window centred on the main window: a picture, "Программа " and "Корвел V" and the version (3.2), and
// a paragraph on what the program is for. It is closed with its close box (or Escape).
class AboutWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit AboutWindow(const shell::ShellContext& context);

    void open();
};

} // namespace accessories
