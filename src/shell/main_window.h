#pragma once
// The main window: a thin borderless bar, cut from its picture and dragged
// by its body, that carries the whole menu. Every form of the program is
// opened from one of its menu handlers; closing it deletes this run's index
// files, closes every table still open and ends the program.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "kit/form.h"
#include "shell/menubar.h"
#include "shell/menuhost.h"

class QPageSetupDialog;
class QPrintDialog;
class QPrinter;

namespace shell {

inline constexpr const char* kMainCaption = "Gestione Magazzino Materie Prime";
inline constexpr const char* kClosingCaption = "Gestione Magazzino Materie Prime Cancellazione indici in corso...";

class TForm1 : public kit::TForm, public MenuHost {
    Q_OBJECT
public:
    explicit TForm1(QWidget* owner = nullptr);
    ~TForm1() override;

    // --- what the login and the configuration form reach
    QAction* menuMember(const QString& member) override;
    void setMenuStyle(int style) override;
    QWidget* window() override { return this; }
    int menuStyle() const { return menuStyle_; }

    // Every item of the menu, in menu order, submenus before their items.
    QList<QAction*> menuItems() const { return items_; }
    // Whether the item's form exists in this build: an item without one is
    // shown and stays disabled, whatever the operator's rights say.
    static bool hasForm(const QString& member);
    // Disables again the items that have no form (after the rights applied).
    void disableItemsWithoutForm();

    // --- events
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void FormLButtonDown(QObject* sender, int x, int y);
    void Menu1Item1Click(QObject* sender);
    void MenuPrintClick(QObject* sender);
    void MenuPagClick(QObject* sender);
    void MenuPosArcClick(QObject* sender);
    void ArchivioMagaClick(QObject* sender);
    void ImportaMetelClick(QObject* sender);
    void MenuZazoVezClick(QObject* sender);
    void MenuPDFClick(QObject* sender);
    void MenuMovClick(QObject* sender);
    void MenuScadenzarioClick(QObject* sender);
    void MenuCommClick(QObject* sender);
    void NuovoPrevClick(QObject* sender);
    void ConfPrevClick(QObject* sender);
    void MenuElabCommClick(QObject* sender);
    void MenuVenAcqClick(QObject* sender);
    void Menu1Item4_1_1Click(QObject* sender);
    void MenuPresenzeClick(QObject* sender);
    void MenuEvadiRichieste(QObject* sender);
    void MenuArcRicClick(QObject* sender);
    void MenuNuovoDDTClick(QObject* sender);
    void MenuArchDDTClick(QObject* sender);
    void MenuNuovaFattClick(QObject* sender);
    void MenuArcFattClick(QObject* sender);
    void EmissOrdClick(QObject* sender);
    void EmissAutOrdClick(QObject* sender);
    void EvadiOrdiniClick(QObject* sender);
    void MenuArcOrdiClick(QObject* sender);
    void MenuAzClick(QObject* sender);
    void MenuCliClick(QObject* sender);
    void MenuAnaDipClick(QObject* sender);
    void MenuScannerClick(QObject* sender);
    void MenuTabServClick(QObject* sender);
    void MenuTabParClick(QObject* sender);
    void MenuBackupClick(QObject* sender);
    void MenuCompattaClick(QObject* sender);
    void MenuCancellaClick(QObject* sender);
    void MenuOperatoriClick(QObject* sender);
    void MenuDirittiClick(QObject* sender);
    void MenuGesRepClick(QObject* sender);
    void MenuAbilDesRepClick(QObject* sender);
    void MenuChiudiClick(QObject* sender);

    MainMenu* oMenu1;
    QPrinter* printer() const { return printer_.get(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QPointer<QWidget> zazoVez_;  // the editor beside the program, while open
    void buildMenu();
    std::unique_ptr<QPrinter> printer_;
    QList<QAction*> items_;
    QHash<QString, QAction*> members_;
    int menuStyle_ = kDefaultMenuStyle;
};

// --- test seams

// The login the main window shows while it initialises; empty restores
// the real one (RunLogin). Returns the previous one.
using LoginFunction = std::function<bool(MenuHost& host)>;
LoginFunction setLoginFunction(LoginFunction fn);

// The printer and page-setup dialogs; each returns the dialog's result.
// Empty restores the real ones. Return the previous ones.
using PrinterDialogRun = std::function<int(QPrintDialog& dialog)>;
PrinterDialogRun setPrintDialogRun(PrinterDialogRun fn);
using PageSetupDialogRun = std::function<int(QPageSetupDialog& dialog)>;
PageSetupDialogRun setPageSetupDialogRun(PageSetupDialogRun fn);

}  // namespace shell
