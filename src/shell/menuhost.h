#pragma once
// What the login and the configuration form reach on the main window.

#include <QString>

class QAction;
class QWidget;

namespace shell {

class MenuHost {
public:
    virtual ~MenuHost() = default;
    // A menu item by its member name ("GesArc", "MenuCompatta"); nullptr when unknown.
    virtual QAction* menuMember(const QString& member) = 0;
    // The menu drawing style, 0 "Standard" .. 4 "Office2007 esteso".
    virtual void setMenuStyle(int style) = 0;
    virtual QWidget* window() = 0;
};

}  // namespace shell
