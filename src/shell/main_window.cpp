/*
 * Builds the main window, a frameless bar whose menu comes from one table, and opens the program's
 * forms from it. The constructor turns kMenu into actions, whose clicks are fired as named OnClick
 * events that reach the TForm1 handlers. FormInitialize then completes interrupted changes, runs
 * the login with this window as menu host, and reads the settings that depend on nobody's rights;
 * a refused login closes the window. Handlers usually show a modal form owned by the window, and
 * FormClose removes the run's index files and closes the tables.
 */
#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPageSetupDialog>
#include <QLinearGradient>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>

#include "common/globals.h"
#include "doctools/buildpdf.h"
#include "doctools/zazovez.h"
#include "masterdata/anagrafe.h"
#include "masterdata/ragionesociale.h"
#include "masterdata/service_form.h"
#include "masterdata/tables_form.h"
#include "purchasing/archivio_ordini.h"
#include "purchasing/archivio_richieste.h"
#include "purchasing/creaord.h"
#include "purchasing/crearich.h"
#include "purchasing/evadiordini.h"
#include "purchasing/gestione_richieste.h"
#include "purchasing/sottoscorta_form.h"
#include "quotes/archivio_form.h"
#include "quotes/elabora_form.h"
#include "salesdocs/archivio_fatture.h"
#include "salesdocs/crea_fatture.h"
#include "salesdocs/ddtdli.h"
#include "salesdocs/scadenzario.h"
#include "salesdocs/stampaddtdli.h"
#include "shell/about.h"
#include "shell/maintenance.h"
#include "shell/operators.h"
#include "staff/anagrafe_dipend.h"
#include "staff/scanimmagini.h"
#include "joborders/archivio_commesse.h"
#include "joborders/elabora_commessa.h"
#include "staff/presenze_form.h"
#include "warehouse/importa_metel.h"
#include "warehouse/magazzino.h"
#include "warehouse/movimenti.h"
#include "warehouse/vendacqu.h"
#include "kit/errorwindow.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/processvalues.h"
#include "kit/settings.h"
#include "report/printsetup.h"
#include "shell/config_form.h"
#include "shell/report_registry.h"
#include "shell/formshape.h"
#include "shell/help.h"
#include "shell/installation.h"
#include "shell/icons.h"
#include "shell/login.h"
#include "xbase/engine.h"
#include "xbase/intent.h"

namespace shell {

// --- test seams -----------------------------------------------------------------

namespace {

// Empty in a normal run, when the real login and the real dialogs are used. A function set here
// takes their place, so a test can answer without anyone at the screen.
LoginFunction g_login;
PrinterDialogRun g_printRun;
PageSetupDialogRun g_pageRun;

// Hands back the function that was in the slot, so that a test can restore it afterwards by
// passing it to the same setter. One template serves the three function types.
template <class F>
F swapSeam(F& slot, F fn) {
    F previous = std::move(slot);
    slot = std::move(fn);
    return previous;
}

}  // namespace

LoginFunction setLoginFunction(LoginFunction fn) { return swapSeam(g_login, std::move(fn)); }
PrinterDialogRun setPrintDialogRun(PrinterDialogRun fn) { return swapSeam(g_printRun, std::move(fn)); }
PageSetupDialogRun setPageSetupDialogRun(PageSetupDialogRun fn) { return swapSeam(g_pageRun, std::move(fn)); }

// --- the menu --------------------------------------------------------------------

namespace {

using Handler = void (TForm1::*)(QObject*);

// One row of the menu. A row has no link to its parent: depth and position in the table alone give
// the tree, so moving a row can move it to another submenu.
struct MenuItemDef {
    int depth;            // 0 on the bar
    const char* member;   // empty: the item has no member name
    const char* caption;
    const char* status;
    const char* image;    // empty: no picture
    const char* handler;  // the click method's name; empty for a submenu
    Handler method;       // nullptr: the item's form is not in this build
};

#define NOFORM(name) #name, nullptr
// One name fills two columns, the text and the method pointer, so they cannot drift apart:
// FORM(MenuPagClick) gives "MenuPagClick" and &TForm1::MenuPagClick.
#define FORM(name) #name, &TForm1::name

// The whole tree in menu order; a submenu's items follow it one level deeper.
const MenuItemDef kMenu[] = {
    {0, "", "VL2011", "", "Address", FORM(Menu1Item1Click)},
    {0, "ParSta", "Parametri Stampa", "", "Stampante", "", nullptr},
    {1, "MenuPrint", "Imposta Stampante", "Imposta parametri e tipo stampante", "Stampante1", FORM(MenuPrintClick)},
    {1, "MenuPag", "Imposta Pagina", "Imposta margini e formato pagina", "Pagina", FORM(MenuPagClick)},
    {0, "GesArc", "Gestione Archivi", "", "OpenDoc", "", nullptr},
    {1, "MenuMag", "Magazzino", "Archivio articoli gestiti nel magazzino materie prime", "Magazzino", "", nullptr},
    {2, "ArchivioMaga", "Archivio Magazzino", "Gestione archivio articoli", "Archivio", FORM(ArchivioMagaClick)},
    {2, "ImportaMetel", "Importa Listino Metel", "Importazione listini da formato Metel", "Listino1",
     FORM(ImportaMetelClick)},
    {1, "", "Commesse", "Archivio commesse", "Commesse", "", nullptr},
    {2, "MenuComm", "Archivio commesse", "Visualizza, modifica, stampa commessa", "Archivio2", FORM(MenuCommClick)},
    {2, "MenuElabComm", "Elabora commessa", "Elaborazione commessa e dichiarazione di conformità", "Elabora1",
     FORM(MenuElabCommClick)},
    {1, "MenuMov", "Movimenti", "Archivio movimenti da e verso magazzino", "Refresh", FORM(MenuMovClick)},
    {0, "GesPre", "Gestione preventivi", "", "Manodopera", "", nullptr},
    {1, "NuovoPrev", "Archivio preventivi", "Creazione nuovo preventivo, modifica, stampa", "Preventivo",
     FORM(NuovoPrevClick)},
    {1, "ConfPrev", "Conferma preventivo", "Elaborazione preventivi accettati", "Conferma", FORM(ConfPrevClick)},
    {0, "GesVen", "Gestione Vendita", "", "Money", "", nullptr},
    {1, "MenuDDT", "Ddt", "Crea, visualizza e stampa Documenti di Trasporto", "Aggiungi", "", nullptr},
    {2, "MenuNuovoDDT", "Nuovo Ddt", "Crea nuovo DDT", "NewDoc", FORM(MenuNuovoDDTClick)},
    {2, "MenuArchDDT", "Archivio Ddt", "Visualizza, modifica e stampa DDT", "Archivio", FORM(MenuArchDDTClick)},
    {1, "MenuFattDiff", "Fatture / Note credito", "Crea, visualizza e stampa Fatture da DDT emessi o immediata",
     "Money", "", nullptr},
    {2, "MenuNuovaFatt", "Nuova fattura / nota credito", "Crea nuova fattura / nota credito", "Fattura",
     FORM(MenuNuovaFattClick)},
    {2, "MenuArcFatt", "Archivio fatture / note credito", "Visualizza, modifica e stampa fatture / note credito",
     "Archivio3", FORM(MenuArcFattClick)},
    {1, "MenuScadenzario", "Scandenzario", "Gestione scadenzario pagamento ns. fatture", "Scadenze",
     FORM(MenuScadenzarioClick)},
    {0, "GesMat", "Gestione materiali", "", "Evadi", "", nullptr},
    {1, "MenuRich", "Richieste", "Gestione richiesta ed evasione materiali", "Richiesta", "", nullptr},
    {2, "MenuRicMat", "Richiesta materiali", "Genera richieste materie prime", "", FORM(Menu1Item4_1_1Click)},
    {2, "MenuEvaRic", "Evasione richieste", "Elabora, evade, stampa richieste", "", FORM(MenuEvadiRichieste)},
    {2, "MenuArcRic", "Archivio richieste", "Archivio cronologico richieste", "", FORM(MenuArcRicClick)},
    {1, "MenuOrd", "Ordini", "Gestione archivio ordini", "Ordine", "", nullptr},
    {2, "EmissOrd", "Emissione manuale ordini", "Creazione ordine a fornitore", "", FORM(EmissOrdClick)},
    {2, "EmissAutOrd", "Sottoscorta", "Elenco materiale sottoscorta", "", FORM(EmissAutOrdClick)},
    {2, "EvadiOrdini", "Evasione ordini", "Evasione ordini da fornitore", "", FORM(EvadiOrdiniClick)},
    {2, "MenuArcOrdi", "Archivio ordini", "Visualizza, stampa ordini emessi", "", FORM(MenuArcOrdiClick)},
    {1, "MenuVenAcq", "Carico/ Scarico", "Scarico e acquisto materie prime", "CaricoSca", FORM(MenuVenAcqClick)},
    {0, "Anagra", "Anagrafiche", "", "Parametri1", "", nullptr},
    {1, "MenuAz", "Azienda", "Gestione anagrafica azienda", "Azienda", FORM(MenuAzClick)},
    {1, "MenuCli", "Clienti e Fornitori", "Archivio anagrafiche clienti e fornitori", "Clienti", FORM(MenuCliClick)},
    {1, "MenuOpe", "Dipendenti", "Archivio dipendenti e operatori", "Dipend", "", nullptr},
    {2, "MenuAnaDip", "Anagrafica", "Gestione anagrafica dipendenti", "Dipend1", FORM(MenuAnaDipClick)},
    {2, "MenuPresenze", "Presenze", "Inserimento presenze dipendenti", "Presenze", FORM(MenuPresenzeClick)},
    {0, "Tabell", "Tabelle", "", "Tabella", "", nullptr},
    {1, "MenuTabServ", "Servizio", "Gestione tabelle di servizio Aspetto dei beni, Causale, Vettori, Mano d'opera",
     "Setup", FORM(MenuTabServClick)},
    {1, "MenuTabPar", "Parametri DDT/Fatture", "Gestione numerazione Ordini, Richieste, Ddt, Fatture", "Parametri",
     FORM(MenuTabParClick)},
    {0, "Utilit", "Utilità", "", "Modifica", "", nullptr},
    {1, "MenuManutenzione", "Manutenzione", "Manutenzione archivi e configurazione applicativo", "Elabora", "",
     nullptr},
    {2, "MenuBackup", "Backup", "Esegue una copia compressa degli archivi", "Backup", FORM(MenuBackupClick)},
    {2, "MenuCompatta", "Compatta archivi", "Elimina definitivamente i records cancellati", "zip",
     FORM(MenuCompattaClick)},
    {2, "MenuPosArc", "Configurazione", "Cartelle e messaggi predefiniti", "Config", FORM(MenuPosArcClick)},
    {1, "MenuAbilita", "Gestione Report", "Abilita la modifica dei tracciati di stampa", "Archivio1", "", nullptr},
    {2, "MenuGesRep", "Gestione Tracciati", "Selezione dei tracciati di stampa", "DesignReport",
     FORM(MenuGesRepClick)},
    {2, "MenuAbilDesRep", "Abilita Design Report", "Abilta la modifica dei tracciati di stampa", "",
     FORM(MenuAbilDesRepClick)},
    {1, "MenuZazoVez", "ZazoVez", "Elaboratore di testi", "ZazoVez", FORM(MenuZazoVezClick)},
    {1, "MenuCancella", "Cancella archivi", "Cancellazione definitiva archivi", "Elimina", FORM(MenuCancellaClick)},
    {1, "MenuScanner", "Scansiona immagini", "Gestione scansione e archiviazione immagini", "Scanner",
     FORM(MenuScannerClick)},
    {1, "MenuPDF", "Manipolazione PDF", "Divide Unisce Compone e timbra file PDF", "Pdf", FORM(MenuPDFClick)},
    {1, "MenuOperatori", "Operatori", "Gestione abilitazione operatori applicativo", "Operatori",
     FORM(MenuOperatoriClick)},
    {0, "MenuChiudi", "Chiudi applicativo", "", "Esci", FORM(MenuChiudiClick)},
    {0, "", "?", "", "", "", nullptr},
    {1, "MenuDiritti", "Diritti", "", "", FORM(MenuDirittiClick)},
};

#undef NOFORM
#undef FORM

constexpr int kMenuSize = static_cast<int>(sizeof kMenu / sizeof kMenu[0]);

// A row is a submenu when the next one lies deeper. "ParSta" at depth 0 is followed by "MenuPrint"
// at 1 and is one; "MenuPag" at 1 is followed by "GesArc" at 0 and is not. The last row never is,
// and the bound check keeps the read inside the table.
bool isSubmenu(int i) { return i + 1 < kMenuSize && kMenu[i + 1].depth > kMenu[i].depth; }

// A submenu has a form when one of its items has.
bool itemHasForm(int i) {
    if (!isSubmenu(i)) return kMenu[i].method != nullptr;
    // The scan covers the whole branch and ends at the first row as shallow as the start. Nested
    // submenus have no method themselves, so a branch counts through its final items: "GesArc" has
    // a form because "ArchivioMaga", two levels down, has one.
    for (int j = i + 1; j < kMenuSize && kMenu[j].depth > kMenu[i].depth; ++j)
        if (kMenu[j].method) return true;
    return false;
}

// The table's texts are UTF-8, which matters for accented captions such as "Utilità".
QString text(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// Answers from the table alone, without regard to the operator's rights or to whether the item is
// enabled. A name the table does not hold gives false.
bool TForm1::hasForm(const QString& member) {
    for (int i = 0; i < kMenuSize; ++i)
        if (member == text(kMenu[i].member)) return itemHasForm(i);
    return false;
}

// --- the window --------------------------------------------------------------------

TForm1::TForm1(QWidget* owner) : kit::TForm(owner), printer_(std::make_unique<QPrinter>()) {
    setObjectName(QStringLiteral("TForm1"));
    // Without a frame there is no title bar to drag; FormLButtonDown moves the window instead.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setModal(false);
    setWindowTitle(text(kMainCaption));
    setWindowIcon(menuIcon(QStringLiteral("Address")));
    setFont(QFont(QStringLiteral("Verdana"), 8));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 0xff));
    setPalette(pal);
    setGeometry(5, 5, 1040, 80);
    setFixedSize(1040, 80);

    oMenu1 = new MainMenu(this);
    oMenu1->setObjectName(QStringLiteral("oMenu1"));
    oMenu1->setGeometry(12, 7, 1016, 66);
    // buildMenu comes first: it fills items_, which disableItemsWithoutForm then reads by row
    // number.
    buildMenu();
    setMenuStyle(kDefaultMenuStyle);
    disableItemsWithoutForm();

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND(this, OnLButtonDown, FormLButtonDown);
}

TForm1::~TForm1() = default;

// Reads the table once, top to bottom, and leaves three views of the result: the top-level list
// for the bar, items_ by row number and members_ by name.
void TForm1::buildMenu() {
    // The open submenu of each depth while the table is read.
    std::vector<QMenu*> open;
    QList<QAction*> topLevel;
    for (int i = 0; i < kMenuSize; ++i) {
        const MenuItemDef& d = kMenu[i];
        // Cuts the path back to this row's parents, so that open.back() is the submenu the row
        // belongs to. After "ArchivioMaga" the path holds "GesArc" and "MenuMag"; "Commesse" at
        // depth 1 shortens it to "GesArc". A row may therefore lie at most one level below the row
        // before it: a larger step would add null menus to the path.
        open.resize(static_cast<size_t>(d.depth));
        QAction* a = nullptr;
        if (isSubmenu(i)) {
            // A top-level menu is owned by the window, a deeper one by the menu it is added to, so
            // nothing here needs deleting by hand.
            QMenu* m = d.depth == 0 ? new QMenu(text(d.caption), this) : open.back()->addMenu(text(d.caption));
            // A submenu is represented by its menu action, which lets the code below give it a
            // name, picture and status text, and lets it be disabled, like any other item.
            a = m->menuAction();
            open.push_back(m);
        } else {
            a = d.depth == 0 ? new QAction(text(d.caption), this) : open.back()->addAction(text(d.caption));
            // Items whose form is not in this build are bound by name all the same.
            auto run = [this, method = kMenu[i].method](QObject* sender, const QVariantList&) {
                // The method was captured by value, so the closure does not depend on the loop
                // variable once the loop is over.
                if (method) (this->*method)(sender);
                return QVariant();
            };
            // The click takes a detour through the named event rather than calling the method
            // directly: triggered fires "OnClick", and whatever is bound under that name runs.
            kit::bindEvent(a, QStringLiteral("OnClick"), text(d.handler), run);
            // Qt flips a checkable item before it emits triggered, so the flip is undone and the
            // handler sees the state from before the click. setChecked emits toggled, not
            // triggered, so this does not start over.
            connect(a, &QAction::triggered, this, [a] {
                // A checkable item's handler decides its check mark itself.
                if (a->isCheckable()) a->setChecked(!a->isChecked());
                kit::fireEvent(a, QStringLiteral("OnClick"));
            });
        }
        if (d.depth == 0) topLevel.push_back(a);
        a->setObjectName(text(d.member));
        if (*d.status) a->setStatusTip(text(d.status));
        if (*d.image) a->setIcon(menuIcon(text(d.image)));
        // Rows without a member name, such as "VL2011" and "Commesse", can be reached only through
        // items_.
        if (*d.member) members_.insert(text(d.member), a);
        // Exactly one entry per row, whatever its kind, so that items_[i] belongs to kMenu[i].
        // Skipping a row here would shift the items disableItemsWithoutForm turns off.
        items_.push_back(a);
    }
    items_.front()->setProperty("highlighted", true);  // "VL2011"
    // Only made checkable here; the mark itself is set from the settings after the login, in
    // FormInitialize.
    if (QAction* design = members_.value(QStringLiteral("MenuAbilDesRep"))) design->setCheckable(true);
    oMenu1->setItems(topLevel);
}

// Only ever disables, so it can be run again without undoing what the operator's rights have
// turned off.
void TForm1::disableItemsWithoutForm() {
    for (int i = 0; i < kMenuSize; ++i)
        if (!itemHasForm(i)) items_[i]->setEnabled(false);
}

// An unknown name gives nullptr, which callers have to allow for unless the name is a row of the
// table.
QAction* TForm1::menuMember(const QString& member) { return members_.value(member); }

void TForm1::setMenuStyle(int style) {
    // The guard belongs here because the style comes from a settings file that anyone may edit; a
    // number out of range falls back to the default.
    if (style < 0 || style >= kMenuStyleCount) style = kDefaultMenuStyle;
    menuStyle_ = style;
    oMenu1->setLook(style);
}

void TForm1::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The background picture: a blue bar with a lighter upper half.
    const QRect r = rect();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    // The stops at 0.42 and 0.43 lie less than a pixel apart on a bar 80 pixels high, so the two
    // blues meet in a sharp line at about row 33 instead of blending.
    g.setColorAt(0, QColor(0x3c, 0x78, 0xd2));
    g.setColorAt(0.42, QColor(0x1d, 0x4f, 0xa8));
    g.setColorAt(0.43, QColor(0x12, 0x3f, 0x92));
    g.setColorAt(1, QColor(0x0a, 0x2a, 0x6c));
    p.fillRect(r, g);
}

void TForm1::keyPressEvent(QKeyEvent* e) {
    // Escape closes dialogs, not the program.
    if (e->key() == Qt::Key_Escape) {
        // Accepting the key ends its handling here; passed on, it would reach the dialog base
        // class, which closes on Escape.
        e->accept();
        return;
    }
    kit::TForm::keyPressEvent(e);
}

// --- events ------------------------------------------------------------------------

bool TForm1::FormInitialize(QObject*) {
    // Changes of several records left half-done by a killed run are completed
    // before anyone works; their names lie beside the tables they changed.
    for (const QString& folder : installationFolders())
        xbase::recoverIntents(QFile::encodeName(kit::ResolvePath(folder)).toStdString());
    SETFORMSHAPE(this, kit::ResolvePath(QStringLiteral("Resource\\Sagoma1.bmp")), qRgb(0, 0, 0));
    // The login is modal and runs inside the window's own initialisation, so the rest of this
    // method can count on an operator being set.
    const bool logged = g_login ? g_login(*this) : RunLogin(*this);
    if (!logged) {
        Close(kit::mrCancel);
        return false;
    }
    // Needed a second time because applying the operator's rights during the login may have
    // enabled items that have no form.
    disableItemsWithoutForm();
    setWindowTitle(windowTitle() + QStringLiteral(" - Operatore : ") + common::COPERATORE());
    const kit::TIni ini = kit::VelmarisIni();
    if (QAction* design = menuMember(QStringLiteral("MenuAbilDesRep")))
        design->setChecked(ini.Read(kit::VelmarisKeys::ReportDesign));
    common::setLTRACCIATOFR3(ini.Read(kit::VelmarisKeys::ReportFr3));
    // Text that is not a number reads as 0, which is itself a valid style. The range is tested on
    // the wide value before the cast: 4294967297 cut down to 32 bits would be 1 and pass as a
    // style.
    const long long style = ini.Read(kit::VelmarisKeys::MenuStile).toLongLong();
    setMenuStyle(style >= 0 && style < kMenuStyleCount ? static_cast<int>(style) : kDefaultMenuStyle);
    return true;
}

bool TForm1::FormClose(QObject*) {
    // Removing the index files can take a moment, so the caption names the file being dealt with.
    // It is built afresh from kClosingCaption each time and does not grow.
    xbase::Engine::global().deleteRunIndexFiles([this](const std::string& file) {
        const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(file))).fileName();
        setWindowTitle(text(kClosingCaption) + name);
    });
    kit::closeOpenTables();
    return true;  // nothing vetoes the close
}

// The event gives coordinates within the window, while dragging needs screen coordinates, hence
// mapToGlobal.
void TForm1::FormLButtonDown(QObject*, int x, int y) { dragWindow(this, mapToGlobal(QPoint(x, y))); }

void TForm1::Menu1Item1Click(QObject*) { showHelp(this); }

void TForm1::MenuPrintClick(QObject*) {
    // The dialog starts from the printer every print uses, and what it sets
    // is kept for every later print of the run.
    report::applyPrintSetup(*printer_);
    // The dialog works directly on printer_, which lives as long as the window, so the choices are
    // still there to be read after it closes.
    QPrintDialog oPrintDlg1(printer_.get(), this);
    oPrintDlg1.setWindowTitle(QStringLiteral("Imposta Stampante"));
    oPrintDlg1.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    oPrintDlg1.setPrintRange(QAbstractPrintDialog::CurrentPage);  // "all pages" is not preselected
    // Its button sets the printer; it prints nothing.
    for (QDialogButtonBox* box : oPrintDlg1.findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("Imposta"));
    int result;
    if (g_printRun) {
        result = g_printRun(oPrintDlg1);
    } else {
        kit::CentreOnScreen(&oPrintDlg1);
        result = oPrintDlg1.exec();
    }
    // A cancelled dialog hands nothing on, and later prints keep the setup they had.
    if (result == QDialog::Accepted) report::takePrinterChoice(*printer_);
}

// Follows the same course as MenuPrintClick, but passes on only the page layout; the choice of
// printer is not touched.
void TForm1::MenuPagClick(QObject*) {
    report::applyPrintSetup(*printer_);
    QPageSetupDialog oPageSetupDlg1(printer_.get(), this);
    oPageSetupDlg1.setWindowTitle(QStringLiteral("Imposta Pagina"));
    int result;
    if (g_pageRun) {
        result = g_pageRun(oPageSetupDlg1);
    } else {
        kit::CentreOnScreen(&oPageSetupDlg1);
        result = oPageSetupDlg1.exec();
    }
    if (result == QDialog::Accepted) report::takePageChoice(printer_->pageLayout());
}

// The window is passed twice: once for the form to work with, once as its owner.
void TForm1::MenuPosArcClick(QObject*) {
    PosizioneArchivi form(*this, this);
    form.ShowModal();
}

// The pattern of the plain handlers: the form lives on the stack, ShowModal returns when it is
// closed, and it is destroyed on the way out. Nothing may keep a pointer to it after that.
void TForm1::ArchivioMagaClick(QObject*) {
    warehouse::Magazzino form(this);
    form.ShowModal();
}

// The editor runs beside the program as a second top-level window.
void TForm1::MenuZazoVezClick(QObject*) {
    // One editor at a time: a second click brings the open one to the front. As WA_DeleteOnClose
    // deletes the editor and nothing here resets zazoVez_, the pointer has to become null by
    // itself when that happens.
    if (zazoVez_) {
        zazoVez_->raise();
        zazoVez_->activateWindow();
        return;
    }
    // Cleared only for a new editor; an editor already open returns above and keeps its text.
    kit::ProcessValues::set(QStringLiteral("CTESTO"), QString());
    // With no owner it is a window in its own right, and unlike the modal forms it is not
    // destroyed as a child of this one.
    zazoVez_ = new doctools::TZazoVez(nullptr);
    zazoVez_->setAttribute(Qt::WA_DeleteOnClose, true);
    zazoVez_->show();
}

void TForm1::MenuPDFClick(QObject*) {
    doctools::TBuildPDF form(this);
    form.ShowModal();
}

void TForm1::ImportaMetelClick(QObject*) {
    warehouse::ImportaMetel form(this);
    form.ShowModal();
}

void TForm1::MenuVenAcqClick(QObject*) {
    warehouse::VendAcqu form(this);
    form.ShowModal();
}

void TForm1::MenuAnaDipClick(QObject*) {
    staff::AnagrafeDipend form(this);
    form.ShowModal();
}

void TForm1::MenuScannerClick(QObject*) {
    staff::ScanImmagini form(this);
    form.ShowModal();
}

void TForm1::MenuCommClick(QObject*) {
    joborders::ArchivioCommesse form(this);
    form.ShowModal();
}

// Despite its name this opens the archive of quotes, where the menu text also places the creation
// of a new one.
void TForm1::NuovoPrevClick(QObject*) {
    quotes::ArchivioPreventivi form(this);
    form.ShowModal();
}

void TForm1::ConfPrevClick(QObject*) {
    quotes::ElaboraPreventivi form(this);
    form.ShowModal();
}

void TForm1::MenuElabCommClick(QObject*) {
    joborders::ElaboraCommesse form(this);
    form.ShowModal();
}

void TForm1::MenuPresenzeClick(QObject*) {
    staff::Presenze form(this);
    form.ShowModal();
}

// Bound to the item "MenuRicMat"; the method's name does not follow the member's as others do.
// Renaming it means changing the table row too.
void TForm1::Menu1Item4_1_1Click(QObject*) {
    purchasing::CreaRich form(this);
    form.ShowModal();
}

void TForm1::MenuEvadiRichieste(QObject*) {
    purchasing::Richieste form(this);
    form.ShowModal();
}

void TForm1::MenuArcRicClick(QObject*) {
    purchasing::ArchivioRichieste form(this);
    form.ShowModal();
}

void TForm1::MenuNuovoDDTClick(QObject*) {
    salesdocs::DDTDLI form(this);
    // The archive is offered only to an operator whose rights open it.
    QAction* archive = menuMember(QStringLiteral("MenuArchDDT"));
    // Settled once, before the form is shown. When the item is disabled ApriArchivio stays empty,
    // which tells the form there is no archive to offer.
    if (archive && archive->isEnabled())
        form.ApriArchivio = [this](long long numero) {
            // On the heap because it is shown without waiting and must outlive this call; closing
            // it frees it. The document is looked for only after Show().
            auto* archivio = new salesdocs::StampaDDTDLI(this);
            archivio->setAttribute(Qt::WA_DeleteOnClose, true);
            archivio->Show();
            archivio->VaiADocumento(numero);
        };
    form.ShowModal();
}

void TForm1::MenuArchDDTClick(QObject*) {
    salesdocs::StampaDDTDLI form(this);
    form.ShowModal();
}

void TForm1::MenuNuovaFattClick(QObject*) {
    salesdocs::Fatture form(this);
    // The archive is offered only to an operator whose rights open it.
    form.archivioConsentito = [this] {
        // Asked anew whenever the form calls it, in contrast to the delivery notes above, where
        // the answer is fixed on opening.
        QAction* archive = menuMember(QStringLiteral("MenuArcFatt"));
        return archive && archive->isEnabled();
    };
    form.apriArchivio = [this](long long numero, bool notaCredito) {
        auto* archivio = new salesdocs::StampaFatture(this);
        archivio->setAttribute(Qt::WA_DeleteOnClose, true);
        // The starting document goes in before Show(), so that it is in place when the form
        // initialises. Setting it later would be too late for anything read at that point.
        archivio->nDocumentoIniziale = numero;
        archivio->lNotaCreditoIniziale = notaCredito;
        archivio->Show();
    };
    form.ShowModal();
}

void TForm1::MenuArcFattClick(QObject*) {
    salesdocs::StampaFatture form(this);
    form.ShowModal();
}

void TForm1::EmissOrdClick(QObject*) {
    purchasing::CreaOrd form(this);
    form.ShowModal();
}

// Opens purchasing::Ordini, the form behind the menu's "Sottoscorta"; the archive of orders is a
// different class, reached through MenuArcOrdiClick.
void TForm1::EmissAutOrdClick(QObject*) {
    purchasing::Ordini form(this);
    form.ShowModal();
}

void TForm1::EvadiOrdiniClick(QObject*) {
    purchasing::EvadiOrdini form(this);
    form.ShowModal();
}

void TForm1::MenuArcOrdiClick(QObject*) {
    purchasing::ArchivioOrdini form(this);
    form.ShowModal();
}

void TForm1::MenuMovClick(QObject*) {
    warehouse::Movimenti form(this);
    form.ShowModal();
}

void TForm1::MenuScadenzarioClick(QObject*) {
    salesdocs::ScadenzarioFatture form(this);
    form.ShowModal();
}

void TForm1::MenuAzClick(QObject*) {
    masterdata::RagioneSociale form(this);
    form.ShowModal();
}

void TForm1::MenuCliClick(QObject*) {
    masterdata::Anagrafe form(this);
    form.ShowModal();
}

void TForm1::MenuTabServClick(QObject*) {
    masterdata::Tabelle form(this);
    form.ShowModal();
}

// The class names can mislead: ArchivioServizio belongs to the numbering parameters, while the
// "Servizio" item opens Tabelle.
void TForm1::MenuTabParClick(QObject*) {
    masterdata::ArchivioServizio form(this);
    form.ShowModal();
}

void TForm1::MenuBackupClick(QObject*) {
    Backup form(this);
    form.ShowModal();
}

void TForm1::MenuCompattaClick(QObject*) {
    Compatta form(this);
    form.ShowModal();
}

void TForm1::MenuCancellaClick(QObject*) {
    CancellaArchivi form(this);
    form.ShowModal();
}

void TForm1::MenuOperatoriClick(QObject*) {
    Operatori form(this);
    form.ShowModal();
}

void TForm1::MenuDirittiClick(QObject*) {
    About form(this);
    form.ShowModal();
}

// With no active window in the program, activeWindow() is null and the form opens without an
// owner.
void TForm1::MenuGesRepClick(QObject*) {
    // Owned by whichever window is active.
    GestioneReports form(this, QApplication::activeWindow());
    form.ShowModal();
}

void TForm1::MenuAbilDesRepClick(QObject*) {
    QAction* design = menuMember(QStringLiteral("MenuAbilDesRep"));
    // Design mode is refused unless FR3 layouts are in use. The check mark needs no repair, since
    // the click has already been undone before this handler runs.
    if (!common::LTRACCIATOFR3()) {
        kit::MSGALERT(QStringLiteral("La funzione si può abilitare solo nella modalità 'Usa Tracciato FR3'\n"
                                     "<Gestione Report->Gestione Tracciati>"),
                      QStringLiteral("ATTENZIONE!!"), this);
        return;
    }
    // The real toggle: an unmarked item becomes marked, and the new state is written at once, so
    // it holds at the next start even if this run ends abruptly.
    design->setChecked(!design->isChecked());
    kit::TIni ini = kit::VelmarisIni();
    ini.Write(kit::VelmarisKeys::ReportDesign, design->isChecked());
}

// Closes with mrOk where a refused login gives mrCancel.
void TForm1::MenuChiudiClick(QObject*) { Close(kit::mrOk); }

}  // namespace shell
