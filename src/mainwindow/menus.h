#pragma once

#include <QList>

class QAction;
class QMainWindow;
class QMenu;

namespace quillet {

// The menu bar's items, named as the handlers that serve them expect.
struct Menus
{
    QMenu* File = nullptr;
    QAction* New1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save = nullptr;
    QAction* Save_As = nullptr;
    QAction* Page_Setup = nullptr;
    QAction* Print1 = nullptr;
    QAction* Exit1 = nullptr;

    QMenu* Edit = nullptr;
    QAction* Undo = nullptr;
    QAction* Cut = nullptr;
    QAction* Copy = nullptr;
    QAction* Paste = nullptr;
    QAction* Delete = nullptr;
    QAction* Find = nullptr;
    QAction* Find_Next = nullptr;
    QAction* Replace = nullptr;
    QAction* Go_To = nullptr;
    QAction* Select_all = nullptr;
    QAction* Time_Date = nullptr;

    QMenu* Format = nullptr;
    QAction* Word_Wrap = nullptr;
    QAction* Font = nullptr;

    QMenu* View = nullptr;
    QAction* Status_Bar = nullptr;

    QMenu* Help = nullptr;
    QAction* View_Help = nullptr;
    QAction* About_Quillet = nullptr;

    QList<QAction*> itemsWithShortcuts() const;
};

// Builds the menu tree with its captions, access keys and shortcuts on the window's menu bar.
Menus buildMenus(QMainWindow& window);

// The help page: every command with its menu and key.
QString commandsHelpHtml(const Menus& menus);

} // namespace quillet
