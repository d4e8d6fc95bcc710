// Where each command of the main window is placed: menu items, context-menu items, tool buttons.
#pragma once

#include "shell/base/command_id.h"

#include <QKeySequence>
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

    // The key that runs the command in the main window, shown beside its menu item; empty for
    // the commands without one.
    static QKeySequence shortcut(CommandId id);

    // A main menu's title with its access key marked ("&Файл"), the keys of the menu bar distinct.
    static QString menuTitle(const QString& menu);
    // The text of a menu or context-menu item with its access key marked: the first letter of one
    // of its words where that letter is still free in its menu, else another free letter. A tool
    // button's hint is returned as it is.
    static QString menuText(const CommandPlacement& place);
    // The text as shown, without the access key mark ("&&" is a literal "&").
    static QString withoutAccessKey(const QString& text);
};

} // namespace shell
