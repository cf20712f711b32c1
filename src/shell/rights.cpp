/*
 * Keeps the table that ties main window actions to numbered flags, and switches those actions on
 * or off. ABILITAZIONI enables them all, then walks the operator's records in NICKOPER order, one
 * per group, and sets each group's actions from its flags. The other functions give the table out
 * or apply one state to the whole of it.
 */
#include "shell/rights.h"

#include <QAction>
#include <functional>

#include "kit/dataset.h"
#include "kit/format.h"
#include "shell/menuhost.h"

namespace shell {

using kit::TrimRight;

namespace {

// Each row reads group, flag, member: {3, 2, "NuovoPrev"} makes NuovoPrev follow MENU2 of the
// operator's third record.
constexpr MenuRight kRights[] = {
    {1, 1, "ParSta"},      {1, 2, "MenuPrint"},     {1, 3, "MenuPag"},

    {2, 1, "GesArc"},      {2, 2, "MenuMag"},       {2, 3, "MenuComm"},     {2, 4, "MenuMov"},

    {3, 1, "GesPre"},      {3, 2, "NuovoPrev"},     {3, 3, "ConfPrev"},

    {4, 1, "GesVen"},      {4, 2, "MenuDDT"},       {4, 3, "MenuFattDiff"}, {4, 4, "MenuScadenzario"},

    {5, 1, "GesMat"},      {5, 2, "MenuRich"},      {5, 3, "MenuRicMat"},   {5, 4, "MenuEvaRic"},
    {5, 5, "MenuArcRic"},  {5, 6, "MenuOrd"},       {5, 7, "EmissOrd"},     {5, 8, "EmissAutOrd"},
    {5, 9, "EvadiOrdini"}, {5, 10, "MenuArcOrdi"},  {5, 11, "MenuVenAcq"},

    {6, 1, "Anagra"},      {6, 2, "MenuAz"},        {6, 3, "MenuCli"},      {6, 4, "MenuOpe"},

    {7, 1, "Tabell"},      {7, 2, "MenuTabServ"},   {7, 3, "MenuTabPar"},

    {8, 1, "Utilit"},      {8, 2, "MenuCompatta"},  {8, 3, "MenuAbilita"},  {8, 4, "MenuZazoVez"},
    {8, 5, "MenuCancella"}, {8, 6, "MenuScanner"},  {8, 7, "MenuPDF"},      {8, 8, "MenuOperatori"},
};

// Must equal the highest group in kRights; actions of a group beyond it would stay enabled
// whatever the records say.
constexpr int kGroups = 8;

void setMember(MenuHost& host, const char* member, bool enabled) {
    // A member the window does not have is passed over.
    if (QAction* a = host.menuMember(QString::fromLatin1(member))) a->setEnabled(enabled);
}

void setGroup(MenuHost& host, int group, const std::function<bool(int flag)>& flag) {
    for (const MenuRight& r : kRights)
        if (r.group == group) setMember(host, r.member, flag(r.flag));
}

}  // namespace

std::span<const MenuRight> menuRights() { return kRights; }

QStringList governedMembers() {
    QStringList out;
    for (const MenuRight& r : kRights) out << QString::fromLatin1(r.member);
    return out;
}

void setGovernedItems(MenuHost& host, bool enabled) {
    for (const MenuRight& r : kRights) setMember(host, r.member, enabled);
}

void ABILITAZIONI(MenuHost& host, kit::TDbfDataSet* operAbil, const QString& operatorName, bool isAdministrator) {
    setGovernedItems(host, true);
    if (isAdministrator) return;
    const int field = operAbil ? operAbil->FieldIndex(QStringLiteral("NICKOPER")) : -1;
    // Rights that could not be read are no rights.
    if (field < 0) {
        setGovernedItems(host, false);
        return;
    }
    const QString name = TrimRight(operatorName);
    if (name.isEmpty()) return;
    // The whole padded field: an exact key, not a prefix.
    const QString key = kit::FieldKey(operAbil, QStringLiteral("NICKOPER"), name);
    if (key.isEmpty()) return;

    operAbil->SetOrder(QStringLiteral("NICKOPER"));
    if (!operAbil->Seek(key)) return;
    for (int group = 1; group <= kGroups; ++group) {
        // The operator's records lie together in this order. With three of them, groups 1 to 3
        // read their flags; at group 4 the record is another name's or the end, so own is false,
        // Skip stops, and groups 4 to 8 are disabled.
        const bool own = !operAbil->Eof() && operAbil->Text(QStringLiteral("NICKOPER")) == name;
        setGroup(host, group, [&](int flag) {
            return own && operAbil->Bool(QStringLiteral("MENU%1").arg(flag));
        });
        if (own) operAbil->Skip(1);
    }
}

}  // namespace shell
