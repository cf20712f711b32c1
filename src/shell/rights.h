#pragma once
// The operator's rights over the main menu: eight records per operator in
// OperAbil.Dbf, one per top-level group, whose flags MENU1..MENU11 enable or
// disable the menu items below. MENU12..MENU16 and every item not listed are
// never touched.

#include <QString>
#include <QStringList>
#include <span>

namespace kit {
class TDbfDataSet;
}

namespace shell {

class MenuHost;

struct MenuRight {
    int group;           // 1..8: the operator's record, in NICKOPER order
    int flag;            // n of the logical field MENUn
    const char* member;  // the main window's member
};

// The whole mapping, in group and flag order.
std::span<const MenuRight> menuRights();
// The members the mapping governs.
QStringList governedMembers();

// Enables (or disables) every governed item.
void setGovernedItems(MenuHost& host, bool enabled);

// Applies an operator's rights. Every governed item is enabled first, so a
// second name accepted in the same login inherits nothing from the first.
// The administrator keeps every item. A table operator: the records whose
// NICKOPER is the whole name (not a name that merely begins with it, which
// would hand out another operator's rights), in NICKOPER order, as groups
// 1..8; no record at all leaves every item enabled; a group beyond the
// operator's last record has its items disabled. A rights table that could
// not be opened grants a table operator nothing.
void ABILITAZIONI(MenuHost& host, kit::TDbfDataSet* operAbil, const QString& operatorName, bool isAdministrator);

}  // namespace shell
