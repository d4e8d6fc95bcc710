// The main window's commands: menu items, context-menu items and tool buttons.
#pragma once

#include <QString>
#include <QVector>

namespace app {

// One command of the main window. Items sharing an action name do the same thing (a menu item,
// its context-menu twin and its tool button).
struct Command {
    QString objectName;  // "N11", "BitBtn6"
    QString menu;        // main menu caption; "PopupMenu1"/"PopupMenu2" for the grids' context
                         // menus; "Panel1" for the tool buttons
    QString caption;     // item text; for a tool button, its hint
    QString action;      // what it does: "newEntrance", "refresh"...
};

class CommandMap {
public:
    static const QVector<Command>& all();
    static QStringList mainMenus(); // in menu-bar order
};

} // namespace app
