// TForm19 "О программе": the about box.
#pragma once

#include "app/shell/workstation_window.h"

namespace accessories {

// A tool window centred on the main window: a picture, "Программа " and "Корвел V3.2", and a
// paragraph on what the program is for. It is closed with its close box (or Escape).
class TForm19 : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit TForm19(const shell::ShellContext& context);

    void open();
};

} // namespace accessories
