// Where each command of the main window is placed: menu items, context-menu items, tool buttons.
#pragma once

#include "app/shell/command_id.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace shell {

// One place of a command. Several places may carry one id (a menu item, its context-menu twin
// and its tool button); their captions may differ, the command is the same.
struct CommandPlacement {
    QString objectName; // "N11", "BitBtn6"
    QString menu;       // a main-menu caption, kSubscriberMenu, kEntranceMenu or kToolPanel
    QString caption;    // item text; for a tool button, its hint
    CommandId id;
};

class CommandMap {
public:
    static inline const QString kSubscriberMenu = QStringLiteral("PopupMenu1"); // subscriber grid
    static inline const QString kEntranceMenu = QStringLiteral("PopupMenu2");   // entrance grid
    static inline const QString kToolPanel = QStringLiteral("Panel1");          // bottom tool buttons

    // Every placement, menus in menu-bar order, then the context menus, then the tool buttons.
    static const QVector<CommandPlacement>& all();
    static QStringList mainMenus(); // in menu-bar order
    // The places of one command, in map order.
    static QVector<CommandPlacement> placementsOf(CommandId id);
    // The first place of a command: it names the command's QAction and gives its text.
    static const CommandPlacement& primary(CommandId id);
};

} // namespace shell
