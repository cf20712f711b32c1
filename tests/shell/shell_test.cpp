// The main window: its menu, the start after login, the settings it reads,
// the design toggle, the dialogs and help, dragging, and the close sequence.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include "common/globals.h"
#include "doctools/zazovez.h"
#include "kit/processvalues.h"
#include "kit/dataset.h"
#include "kit/form.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "report/printsetup.h"
#include "report/report.h"
#include "shell/formshape.h"
#include "shell/installation.h"
#include "shell/help.h"
#include "shell/main_window.h"
#include "salesdocs/ddtdli.h"
#include "salesdocs/stampaddtdli.h"
#include "xbase/engine.h"
#include "xbase/intent.h"
#include "xbase/table.h"
#include "support/faults.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/program.h"
#include "support/qt_files.h"

namespace {

using shell::TForm1;

using support::readAll;
using support::writeFile;

// A program folder of its own, a login that lets "MARIO" in, and message
// boxes that answer from a script.
class MainWindowTest : public ::testing::Test {
protected:
    // Sets up the folder before the program start, then points the index files at the test's own
    // Indici folder. The login function comes last and replaces the real dialog for the length of
    // one test.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath(QStringLiteral("Indici"));
        QDir(dir_.path()).mkpath(QStringLiteral("Dati"));
        program_.start(dir_.path());
        xbase::Engine::global().setIndexDir(QFile::encodeName(path("Indici")).toStdString());
        // The previous function is kept because the new one holds a pointer to this fixture. It
        // counts the call, runs the test's own step, and sets the operator only if the login is to
        // succeed.
        previousLogin_ = shell::setLoginFunction([this](shell::MenuHost& host) {
            ++logins_;
            if (onLogin) onLogin(host);
            if (!loginSucceeds) return false;
            common::setCOPERATORE(QStringLiteral("MARIO"));
            return true;
        });
    }
    // Puts the former login function back before the fixture is destroyed, then deletes index
    // files that a test may have left with the global engine.
    void TearDown() override {
        shell::setLoginFunction(std::move(previousLogin_));
        xbase::Engine::global().deleteRunIndexFiles();
    }

    QString path(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }
    QString ini() const { return path(QStringLiteral("Velmaris.Ini")); }

    // Initialises the window as the program's start does (login included).
    bool start(TForm1& w) { return w.Show(); }

    QTemporaryDir dir_;
    support::EngineRestorer engine_;
    support::ProgramStart program_;
    support::ScriptedBoxes boxes_;
    shell::LoginFunction previousLogin_;
    // Runs inside the login, before its result is known. Tests use it to look at the program's
    // state at that moment or to change the rights of menu items.
    std::function<void(shell::MenuHost&)> onLogin;
    bool loginSucceeds = true;
    int logins_ = 0;
};

// --- the menu ------------------------------------------------------------------

struct Item {
    const char* parent;  // caption of the submenu holding it; empty on the bar
    // The name by which menuMember finds the item and by which the rights address it. It is empty
    // for items such as "VL2011" that cannot be looked up that way.
    const char* member;
    const char* caption;
    const char* status;
    // Name of the picture. The tests use it just to know whether the item must have an icon.
    const char* image;
    const char* handler;  // empty for a submenu
    bool enabled;         // in this build: the items whose form exists
};

// The order matters: entries are compared by position with menuItems(), and a submenu is followed
// at once by its own items. When a menu item is added, removed or moved, this table has to change
// in the same place.
const Item kItems[] = {
    {"", "", "VL2011", "", "Address", "Menu1Item1Click", true},
    {"", "ParSta", "Parametri Stampa", "", "Stampante", "", true},
    {"Parametri Stampa", "MenuPrint", "Imposta Stampante", "Imposta parametri e tipo stampante", "Stampante1",
     "MenuPrintClick", true},
    {"Parametri Stampa", "MenuPag", "Imposta Pagina", "Imposta margini e formato pagina", "Pagina", "MenuPagClick",
     true},
    {"", "GesArc", "Gestione Archivi", "", "OpenDoc", "", true},
    {"Gestione Archivi", "MenuMag", "Magazzino", "Archivio articoli gestiti nel magazzino materie prime",
     "Magazzino", "", true},
    {"Magazzino", "ArchivioMaga", "Archivio Magazzino", "Gestione archivio articoli", "Archivio",
     "ArchivioMagaClick", true},
    {"Magazzino", "ImportaMetel", "Importa Listino Metel", "Importazione listini da formato Metel", "Listino1",
     "ImportaMetelClick", true},
    {"Gestione Archivi", "", "Commesse", "Archivio commesse", "Commesse", "", true},
    {"Commesse", "MenuComm", "Archivio commesse", "Visualizza, modifica, stampa commessa", "Archivio2",
     "MenuCommClick", true},
    {"Commesse", "MenuElabComm", "Elabora commessa", "Elaborazione commessa e dichiarazione di conformità",
     "Elabora1", "MenuElabCommClick", true},
    {"Gestione Archivi", "MenuMov", "Movimenti", "Archivio movimenti da e verso magazzino", "Refresh",
     "MenuMovClick", true},
    {"", "GesPre", "Gestione preventivi", "", "Manodopera", "", true},
    {"Gestione preventivi", "NuovoPrev", "Archivio preventivi", "Creazione nuovo preventivo, modifica, stampa",
     "Preventivo", "NuovoPrevClick", true},
    {"Gestione preventivi", "ConfPrev", "Conferma preventivo", "Elaborazione preventivi accettati", "Conferma",
     "ConfPrevClick", true},
    {"", "GesVen", "Gestione Vendita", "", "Money", "", true},
    {"Gestione Vendita", "MenuDDT", "Ddt", "Crea, visualizza e stampa Documenti di Trasporto", "Aggiungi", "", true},
    {"Ddt", "MenuNuovoDDT", "Nuovo Ddt", "Crea nuovo DDT", "NewDoc", "MenuNuovoDDTClick", true},
    {"Ddt", "MenuArchDDT", "Archivio Ddt", "Visualizza, modifica e stampa DDT", "Archivio", "MenuArchDDTClick", true},
    {"Gestione Vendita", "MenuFattDiff", "Fatture / Note credito",
     "Crea, visualizza e stampa Fatture da DDT emessi o immediata", "Money", "", true},
    {"Fatture / Note credito", "MenuNuovaFatt", "Nuova fattura / nota credito", "Crea nuova fattura / nota credito",
     "Fattura", "MenuNuovaFattClick", true},
    {"Fatture / Note credito", "MenuArcFatt", "Archivio fatture / note credito",
     "Visualizza, modifica e stampa fatture / note credito", "Archivio3", "MenuArcFattClick", true},
    {"Gestione Vendita", "MenuScadenzario", "Scandenzario", "Gestione scadenzario pagamento ns. fatture", "Scadenze",
     "MenuScadenzarioClick", true},
    {"", "GesMat", "Gestione materiali", "", "Evadi", "", true},
    {"Gestione materiali", "MenuRich", "Richieste", "Gestione richiesta ed evasione materiali", "Richiesta", "",
     true},
    {"Richieste", "MenuRicMat", "Richiesta materiali", "Genera richieste materie prime", "", "Menu1Item4_1_1Click",
     true},
    {"Richieste", "MenuEvaRic", "Evasione richieste", "Elabora, evade, stampa richieste", "", "MenuEvadiRichieste",
     true},
    {"Richieste", "MenuArcRic", "Archivio richieste", "Archivio cronologico richieste", "", "MenuArcRicClick", true},
    {"Gestione materiali", "MenuOrd", "Ordini", "Gestione archivio ordini", "Ordine", "", true},
    {"Ordini", "EmissOrd", "Emissione manuale ordini", "Creazione ordine a fornitore", "", "EmissOrdClick", true},
    {"Ordini", "EmissAutOrd", "Sottoscorta", "Elenco materiale sottoscorta", "", "EmissAutOrdClick", true},
    {"Ordini", "EvadiOrdini", "Evasione ordini", "Evasione ordini da fornitore", "", "EvadiOrdiniClick", true},
    {"Ordini", "MenuArcOrdi", "Archivio ordini", "Visualizza, stampa ordini emessi", "", "MenuArcOrdiClick", true},
    {"Gestione materiali", "MenuVenAcq", "Carico/ Scarico", "Scarico e acquisto materie prime", "CaricoSca",
     "MenuVenAcqClick", true},
    {"", "Anagra", "Anagrafiche", "", "Parametri1", "", true},
    {"Anagrafiche", "MenuAz", "Azienda", "Gestione anagrafica azienda", "Azienda", "MenuAzClick", true},
    {"Anagrafiche", "MenuCli", "Clienti e Fornitori", "Archivio anagrafiche clienti e fornitori", "Clienti",
     "MenuCliClick", true},
    {"Anagrafiche", "MenuOpe", "Dipendenti", "Archivio dipendenti e operatori", "Dipend", "", true},
    {"Dipendenti", "MenuAnaDip", "Anagrafica", "Gestione anagrafica dipendenti", "Dipend1", "MenuAnaDipClick", true},
    {"Dipendenti", "MenuPresenze", "Presenze", "Inserimento presenze dipendenti", "Presenze", "MenuPresenzeClick",
     true},
    {"", "Tabell", "Tabelle", "", "Tabella", "", true},
    {"Tabelle", "MenuTabServ", "Servizio",
     "Gestione tabelle di servizio Aspetto dei beni, Causale, Vettori, Mano d'opera", "Setup", "MenuTabServClick",
     true},
    {"Tabelle", "MenuTabPar", "Parametri DDT/Fatture", "Gestione numerazione Ordini, Richieste, Ddt, Fatture",
     "Parametri", "MenuTabParClick", true},
    {"", "Utilit", "Utilità", "", "Modifica", "", true},
    {"Utilità", "MenuManutenzione", "Manutenzione", "Manutenzione archivi e configurazione applicativo", "Elabora",
     "", true},
    {"Manutenzione", "MenuBackup", "Backup", "Esegue una copia compressa degli archivi", "Backup", "MenuBackupClick",
     true},
    {"Manutenzione", "MenuCompatta", "Compatta archivi", "Elimina definitivamente i records cancellati", "zip",
     "MenuCompattaClick", true},
    {"Manutenzione", "MenuPosArc", "Configurazione", "Cartelle e messaggi predefiniti", "Config", "MenuPosArcClick",
     true},
    {"Utilità", "MenuAbilita", "Gestione Report", "Abilita la modifica dei tracciati di stampa", "Archivio1", "",
     true},
    {"Gestione Report", "MenuGesRep", "Gestione Tracciati", "Selezione dei tracciati di stampa", "DesignReport",
     "MenuGesRepClick", true},
    {"Gestione Report", "MenuAbilDesRep", "Abilita Design Report", "Abilta la modifica dei tracciati di stampa", "",
     "MenuAbilDesRepClick", true},
    {"Utilità", "MenuZazoVez", "ZazoVez", "Elaboratore di testi", "ZazoVez", "MenuZazoVezClick", true},
    {"Utilità", "MenuCancella", "Cancella archivi", "Cancellazione definitiva archivi", "Elimina",
     "MenuCancellaClick", true},
    {"Utilità", "MenuScanner", "Scansiona immagini", "Gestione scansione e archiviazione immagini", "Scanner",
     "MenuScannerClick", true},
    {"Utilità", "MenuPDF", "Manipolazione PDF", "Divide Unisce Compone e timbra file PDF", "Pdf", "MenuPDFClick",
     true},
    {"Utilità", "MenuOperatori", "Operatori", "Gestione abilitazione operatori applicativo", "Operatori",
     "MenuOperatoriClick", true},
    {"", "MenuChiudi", "Chiudi applicativo", "", "Esci", "MenuChiudiClick", true},
    {"", "", "?", "", "", "", true},
    {"?", "MenuDiritti", "Diritti", "", "", "MenuDirittiClick", true},
};

// The table's captions hold accented letters as UTF-8, for example "Utilità", so they must not be
// read as Latin-1.
QString q(const char* s) { return QString::fromUtf8(s); }

// The caption of the submenu an item sits in; empty on the bar.
QString parentCaption(QAction* a) {
    // An action knows the objects it was added to. The bar is not a QMenu, so for an item on the
    // bar the loop finds nothing and a null string is returned, which compares equal to the empty
    // parent in the table.
    for (QObject* o : a->associatedObjects())
        if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
    return {};
}

void expectMenu(TForm1& w) {
    const QList<QAction*> items = w.menuItems();
    // Fatal, because the loop below uses one index for both lists and would read past the end of a
    // shorter one.
    ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(kItems)));
    for (size_t i = 0; i < std::size(kItems); ++i) {
        const Item& e = kItems[i];
        QAction* a = items[static_cast<qsizetype>(i)];
        SCOPED_TRACE(e.caption);
        EXPECT_EQ(a->text(), q(e.caption));
        EXPECT_EQ(a->objectName(), q(e.member));
        EXPECT_EQ(a->statusTip(), q(e.status));
        EXPECT_EQ(parentCaption(a), q(e.parent));
        // An item either opens a submenu or has a handler, not both. "MenuMag" has an empty
        // handler and so needs a menu; "ArchivioMaga" names a handler and must have none.
        EXPECT_EQ(a->menu() != nullptr, !*e.handler);
        EXPECT_EQ(kit::eventHandler(a, QStringLiteral("OnClick")), q(e.handler));
        EXPECT_EQ(a->isEnabled(), e.enabled);
        // Items without a member name cannot be looked up. For the others the lookup must return
        // this very action, which would also reveal two items sharing one name.
        if (*e.member) {
            EXPECT_EQ(w.menuMember(q(e.member)), a);
        }
    }
}

TEST_F(MainWindowTest, TheMenuHasEveryItemInOrderAndOnlyItemsWithAFormAreEnabled) {
    TForm1 w;
    // Compared before and after the start: the menu is complete as soon as the window is built,
    // and a login that touches no rights leaves it as it was.
    expectMenu(w);
    ASSERT_TRUE(start(w));
    expectMenu(w);
    EXPECT_EQ(w.menuMember(QStringLiteral("NoSuchItem")), nullptr);
    EXPECT_TRUE(w.menuMember(QStringLiteral("MenuAbilDesRep"))->isCheckable());
}

// The rights may disable an item; they never enable one whose form is missing.
TEST_F(MainWindowTest, RightsCannotEnableAnItemWithoutAForm) {
    // Acts as the rights of an operator: it switches on whatever it can reach by name and then
    // switches off one item.
    onLogin = [](shell::MenuHost& host) {
        for (const Item& e : kItems)
            if (QAction* a = *e.member ? host.menuMember(q(e.member)) : nullptr) a->setEnabled(true);
        host.menuMember(QStringLiteral("MenuPrint"))->setEnabled(false);
    };
    TForm1 w;
    ASSERT_TRUE(start(w));
    for (const Item& e : kItems) {
        if (!*e.member) continue;
        SCOPED_TRACE(e.member);
        // An item is expected to be enabled if the table says so and the login did not disable it.
        // MenuPrint is the one the login turned off, so it must have stayed off through the rest
        // of the start.
        const bool expected = e.enabled && QByteArray(e.member) != "MenuPrint";
        EXPECT_EQ(w.menuMember(q(e.member))->isEnabled(), expected);
    }
}

TEST_F(MainWindowTest, OnAnInstallationEveryItemWithAPictureShowsIt) {
    // Has to run before the window is built, since the icons are checked without a call to start
    // and so must be found during construction.
    const shell::InstallReport r = shell::layOutInstallation(
        dir_.path(), support::shippedCatalogue());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    TForm1 w;
    const QList<QAction*> items = w.menuItems();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(kItems)));
    for (size_t i = 0; i < std::size(kItems); ++i) {
        SCOPED_TRACE(kItems[i].caption);
        // Works in both directions: an item with a picture name must show an icon, and one without
        // a name must not have one.
        EXPECT_EQ(!items[static_cast<qsizetype>(i)]->icon().isNull(), *kItems[i].image != 0);
    }
    EXPECT_FALSE(w.windowIcon().isNull());
}

TEST_F(MainWindowTest, TheWindowIsABorderlessBarCutFromItsPicture) {
    // Found whatever the letter case of its folder and name.
    QImage shape(1040, 80, QImage::Format_RGB32);
    shape.fill(Qt::black);
    // Leaves a black border three pixels wide. Rows 3 to 76 and columns 3 to 1036 are coloured,
    // which makes 74 rows of 1034 pixels, the exact region expected as the mask below.
    for (int y = 3; y < 77; ++y)
        for (int x = 3; x < 1037; ++x) shape.setPixel(x, y, qRgb(30, 80, 200));
    QDir(dir_.path()).mkpath(QStringLiteral("RESOURCE"));
    ASSERT_TRUE(shape.save(path(QStringLiteral("RESOURCE/sagoma1.BMP")), "BMP"));
    TForm1 w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Gestione Magazzino Materie Prime"));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(w.isModal());
    // Position and size are already set by the constructor, while the mask and the operator's name
    // are checked after the start.
    EXPECT_EQ(w.geometry(), QRect(5, 5, 1040, 80));
    ASSERT_TRUE(start(w));
    EXPECT_EQ(w.mask(), QRegion(3, 3, 1034, 74));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Gestione Magazzino Materie Prime - Operatore : MARIO"));
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, WithoutItsPictureTheWindowStaysRectangular) {
    TForm1 w;
    ASSERT_TRUE(start(w));
    // An empty mask leaves a widget its full rectangle, so a missing picture costs the shape but
    // not the window.
    EXPECT_TRUE(w.mask().isEmpty());
}

// --- login refused, close -----------------------------------------------------

// Index files of this run (two orders on a table) and one of another run.
struct IndexFixture {
    // Declared before the table because members are destroyed in reverse order: the table holds a
    // pointer to the source and has to go first.
    std::unique_ptr<kit::TNtxDataSource> source;
    std::unique_ptr<kit::TDbfDataSet> table;
    std::vector<QString> ours;
    QString theirs;
};

// Creates a table, opens it with two orders and adds a foreign index file, so that the tests can
// see which files a close deletes and which it leaves.
IndexFixture makeIndexes(const QString& programFolder) {
    IndexFixture f;
    xbase::Table::create(QFile::encodeName(programFolder + QStringLiteral("/Dati/anagra.dbf")).toStdString(),
                         {{"CODICE", 'C', 6}, {"RAGSOC", 'C', 30}});
    f.source = std::make_unique<kit::TNtxDataSource>(nullptr, QStringLiteral("Dati"));
    // Opened as "ANAGRA.DBF" although the file was created as "anagra.dbf", so the name has to be
    // found whatever its letter case.
    f.table = std::make_unique<kit::TDbfDataSet>(nullptr, f.source.get(), QStringLiteral("ANAGRA.DBF"));
    // Not a fatal assertion, because those can be used only in functions that return void, and
    // this one returns the fixture.
    EXPECT_TRUE(f.table->setOpen(true));
    f.table->CreateOrder(QStringLiteral("CODICE"), QStringLiteral("CODICE"));
    f.table->CreateOrder(QStringLiteral("RAGSOC"), QStringLiteral("RAGSOC"));
    // Asks the engine for the names it gave the files instead of building them here, since they
    // differ from run to run.
    for (const std::string& p : xbase::Engine::global().runIndexFiles()) f.ours.push_back(QFile::decodeName(p.c_str()));
    // Same folder, table and order as one of our own files, with another ending. Cleaning up by
    // table name would delete it; cleaning up by the list of this run does not.
    f.theirs = programFolder + QStringLiteral("/Indici/anagra_CODICE.altrohost-4242-1.ntx");
    writeFile(f.theirs, "another run's order");
    return f;
}

TEST_F(MainWindowTest, ClosingDeletesThisRunsIndexFilesWithTheirNamesInTheCaptionAndClosesTheTables) {
    IndexFixture idx = makeIndexes(dir_.path());
    // One file for each CreateOrder call. The caption check below depends on there being something
    // to delete.
    ASSERT_EQ(idx.ours.size(), 2u);
    for (const QString& f : idx.ours) {
        ASSERT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        // The files must lie in the folder the fixture gave the engine, not beside the table in
        // Dati.
        ASSERT_EQ(QFileInfo(f).absolutePath(), QFileInfo(path(QStringLiteral("Indici"))).absoluteFilePath());
    }
    TForm1 w;
    ASSERT_TRUE(start(w));
    QStringList captions;
    // Connected after the start, so the caption with the operator's name is not collected and the
    // list holds just what the close sets.
    QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& t) { captions << t; });
    int finished = 0;
    QObject::connect(&w, &QDialog::finished, [&] { ++finished; });

    w.menuMember(QStringLiteral("MenuChiudi"))->trigger();

    QStringList expected;
    // One caption per file, in the order the engine listed them. Each is built anew from the plain
    // title, so neither the operator's name nor the previous file name remains in it.
    for (const QString& f : idx.ours)
        expected << QStringLiteral("Gestione Magazzino Materie Prime Cancellazione indici in corso...") +
                        QFileInfo(f).fileName();
    EXPECT_EQ(captions, expected);
    for (const QString& f : idx.ours) EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_EQ(readAll(idx.theirs), QByteArray("another run's order"));
    // The fixture still owns the table object; the close has shut the file behind it without
    // destroying the object.
    EXPECT_FALSE(idx.table->lOpen());
    // Exactly one signal: a close that ran its sequence twice would give two.
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MainWindowTest, TheStartCompletesAChangeAKilledRunLeftBeforeTheLogin) {
    const std::string table = QFile::encodeName(path(QStringLiteral("Dati/Magazzi.dbf"))).toStdString();
    const std::string log = QFile::encodeName(path(QStringLiteral("Dati/MOVIME.DBF"))).toStdString();
    xbase::Table::create(table, {{"QTA_DISP", 'N', 10, 1}});
    xbase::Table::create(log, {{"QTA_SC", 'N', 10, 1}});
    {
        // A block of its own, so the table is closed again before the second engine opens it.
        auto t = xbase::Table::open(table, {false, false});
        ASSERT_NE(t->append(t->blankRecord()), 0u);
    }
    {
        // The run dies once its intent is written: neither record is.
        support::FaultVfs vfs;
        // A separate engine stands for the run that is killed. The global engine, which the window
        // uses later, has no part in the half-finished change.
        xbase::Engine dying;
        dying.setVfs(vfs);
        auto t = xbase::Table::open(table, {true, false}, dying);
        auto l = xbase::Table::open(log, {true, false}, dying);
        // The record is locked before its field is changed, and the change is then handed to the
        // intent rather than written at once.
        ASSERT_TRUE(t->lockRecord());
        t->put("QTA_DISP", xbase::Decimal(7));
        // Joins two changes, the new quantity in one table and a new record in the other, so that
        // either both are carried out or neither is.
        xbase::Intent change(dying);
        change.update(*t);
        xbase::Record m = l->blankRecord();
        m.set("QTA_SC", xbase::Decimal(7));
        change.append(*l, m);
        // Set just before the commit, so the writes that opened and prepared the tables are not
        // counted.
        vfs.faults.crashAtWrite = 1;
        // The commit counts as done once the intent is on disk, even though neither table was
        // written. From then on it is up to the next start to finish it.
        ASSERT_TRUE(change.commit());
    }
    // The intent file is still there, which proves that the window's start has something to
    // complete.
    ASSERT_EQ(QDir(path(QStringLiteral("Dati"))).entryList({QStringLiteral("*.int")}).size(), 1);
    // The checks sit inside the login on purpose. At that moment the quantity must already be 7,
    // the log must hold its one record and the intent file must be gone.
    onLogin = [&](shell::MenuHost&) {
        EXPECT_EQ(xbase::Table::open(table)->get("QTA_DISP").number(), xbase::Decimal(7));
        EXPECT_EQ(xbase::Table::open(log)->recordCount(), 1u);
        EXPECT_TRUE(QDir(path(QStringLiteral("Dati"))).entryList({QStringLiteral("*.int")}).isEmpty());
    };
    TForm1 w;
    ASSERT_TRUE(start(w));
    // Without this the test would also pass if the login, and the checks inside it, had not run.
    EXPECT_EQ(logins_, 1);
}

TEST_F(MainWindowTest, ALoginClosedWithoutSuccessClosesTheWindowAndEndsTheProgram) {
    IndexFixture idx = makeIndexes(dir_.path());
    loginSucceeds = false;
    TForm1 w;
    int finished = 0;
    QObject::connect(&w, &QDialog::finished, [&] { ++finished; });
    // Show answers false, which lets the caller know that the program is not to go on.
    EXPECT_FALSE(start(w));
    EXPECT_EQ(logins_, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(finished, 1);  // the program's loop ends on it
    // A refused login goes through the same clean-up as an ordinary close: our index files go, the
    // foreign one stays and the table is shut.
    for (const QString& f : idx.ours) EXPECT_FALSE(QFileInfo::exists(f));
    EXPECT_TRUE(QFileInfo::exists(idx.theirs));
    EXPECT_FALSE(idx.table->lOpen());
    EXPECT_EQ(w.windowTitle().indexOf(QStringLiteral("Operatore")), -1);
}

TEST_F(MainWindowTest, EscapeDoesNotCloseTheProgram) {
    TForm1 w;
    ASSERT_TRUE(start(w));
    int finished = 0;
    QObject::connect(&w, &QDialog::finished, [&] { ++finished; });
    // A QDialog rejects itself on Escape by default, which here would end the whole program. The
    // window has to swallow the key.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &esc);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(w.isVisible());
}

// --- settings ------------------------------------------------------------------

struct SettingsCase {
    const char* name;
    // Written to the file byte for byte, so a case can choose its own line ends and letter case.
    const char* ini;  // nullptr: no settings file
    bool design;
    bool fr3;
    // The style expected after reading, from 0 to 4. A missing key or a number out of range gives
    // 4.
    int style;
};

// The last two rows are easy to confuse: "STILE=9" is out of range and falls back to 4, but
// "STILE=" is present and empty, reads as 0 and is therefore a valid style.
const SettingsCase kSettings[] = {
    {"no settings file", nullptr, false, false, 4},
    {"no sections of ours", "[PATH]\r\nDATI=C:\\Velmaris\r\n", false, false, 4},
    {"every key set", "[REPORT]\r\nDESIGN=.T.\r\nFR3=.T.\r\n[MENU]\r\nSTILE=1\r\n", true, true, 1},
    {"single letter T, any case of names", "[report]\ndesign=T\nFr3=t\n[Menu]\nStile=2\n", true, true, 2},
    {"yes is not true", "[REPORT]\nDESIGN=yes\nFR3=.F.\n[MENU]\nSTILE=0\n", false, false, 0},
    {"a style out of range", "[MENU]\nSTILE=9\n", false, false, 4},
    {"an empty style reads as 0", "[MENU]\nSTILE=\n", false, false, 0},
};

TEST_F(MainWindowTest, TheThreeSettingsAreReadAfterLogin) {
    for (const SettingsCase& c : kSettings) {
        SCOPED_TRACE(c.name);
        // Removes the file of the previous case; otherwise the case without a file would read old
        // settings.
        QFile::remove(ini());
        if (c.ini) writeFile(ini(), c.ini);
        // Starts from the opposite value, so the start has to change the flag in every case for
        // the later check to hold.
        common::setLTRACCIATOFR3(!c.fr3);
        // Begins with the value that the check below rejects. If the login did not run, the
        // variable would keep it and the test would fail.
        bool atLogin = c.fr3;
        onLogin = [&](shell::MenuHost&) { atLogin = common::LTRACCIATOFR3(); };
        TForm1 w;
        ASSERT_TRUE(start(w));
        EXPECT_EQ(atLogin, !c.fr3);  // read after the login, not before
        EXPECT_EQ(w.menuMember(QStringLiteral("MenuAbilDesRep"))->isChecked(), c.design);
        EXPECT_EQ(common::LTRACCIATOFR3(), c.fr3);
        EXPECT_EQ(w.menuStyle(), c.style);
        // The window's own number and the look of its bar are held apart, so both are checked.
        EXPECT_EQ(w.oMenu1->look(), c.style);
        if (!c.ini) {
            EXPECT_FALSE(QFileInfo::exists(ini()));  // reading writes nothing
        }
    }
}

TEST_F(MainWindowTest, FiveDistinctMenuStylesAppliedToTheBarAndItsMenus) {
    TForm1 w;
    QStringList sheets;
    for (int s = 0; s < shell::kMenuStyleCount; ++s) {
        w.setMenuStyle(s);
        EXPECT_EQ(w.menuStyle(), s);
        // The bar is made of several rows, and a style that reached just the first would leave the
        // others in the old look.
        for (shell::MainMenuBar* row : w.oMenu1->rows()) EXPECT_EQ(row->look(), s);
        for (QAction* a : w.menuItems())
            if (a->menu() && parentCaption(a).isEmpty()) {
                // Only menus directly on the bar are compared here; submenus further down are
                // skipped by the test for an empty parent caption.
                EXPECT_EQ(a->menu()->styleSheet(), shell::menuStyleSheet(s));
            }
        sheets << shell::menuStyleSheet(s);
    }
    // If two styles shared a sheet, removing duplicates would leave fewer entries than there are
    // styles.
    sheets.removeDuplicates();
    EXPECT_EQ(sheets.size(), shell::kMenuStyleCount);
    EXPECT_EQ(shell::menuStyleName(0), QStringLiteral("Standard"));
    EXPECT_EQ(shell::menuStyleName(4), QStringLiteral("Office2007 esteso"));
}

// --- "Abilita Design Report" -----------------------------------------------------

const QByteArray kDesignIni = "; impostazioni\r\n[REPORT]\r\nDESIGN=.F.\r\nFR3=%1\r\n[MENU]\r\nSTILE=3\r\n";

TEST_F(MainWindowTest, DesignToggleIsRefusedWhileTemplatesComeFromTheRegistry) {
    // QByteArray::replace changes the array it is called on, so it works on a copy and the
    // constant keeps its placeholder for the next test.
    const QByteArray before = QByteArray(kDesignIni).replace("%1", ".F.");
    writeFile(ini(), before);
    TForm1 w;
    ASSERT_TRUE(start(w));
    QAction* design = w.menuMember(QStringLiteral("MenuAbilDesRep"));
    design->trigger();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].kind, kit::MsgKind::Alert);
    EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("ATTENZIONE!!"));
    EXPECT_EQ(boxes_.shown[0].text,
              QStringLiteral("La funzione si può abilitare solo nella modalità 'Usa Tracciato FR3'\n"
                             "<Gestione Report->Gestione Tracciati>"));
    // Triggering a checkable action flips its mark before the handler runs, so a refusal has to
    // set the mark back.
    EXPECT_FALSE(design->isChecked());
    // Compared byte for byte: a refused toggle must not rewrite the file, not even with the same
    // values.
    EXPECT_EQ(readAll(ini()), before);
}

TEST_F(MainWindowTest, DesignToggleTwiceReturnsToTheFirstState) {
    const QByteArray before = QByteArray(kDesignIni).replace("%1", ".T.");
    writeFile(ini(), before);
    TForm1 w;
    ASSERT_TRUE(start(w));
    QAction* design = w.menuMember(QStringLiteral("MenuAbilDesRep"));
    ASSERT_FALSE(design->isChecked());
    design->trigger();
    EXPECT_TRUE(design->isChecked());
    // The first toggle changes the one value and keeps the rest of the file, including the remark
    // line, the order of the sections and the CR LF line ends.
    EXPECT_EQ(readAll(ini()), QByteArray(before).replace("DESIGN=.F.", "DESIGN=.T."));
    design->trigger();
    EXPECT_FALSE(design->isChecked());
    // The second toggle writes ".F." again, which gives back the original bytes.
    EXPECT_EQ(readAll(ini()), before);
    EXPECT_TRUE(boxes_.shown.empty());
}

// --- dialogs, help -----------------------------------------------------------------

TEST_F(MainWindowTest, PrinterAndPageDialogsWorkOnTheWindowsPrinter) {
    TForm1 w;
    ASSERT_TRUE(start(w));
    int printRuns = 0, pageRuns = 0;
    // Stands in for running the dialog, which would otherwise wait for a user. The result 0 is
    // that of a rejected dialog.
    auto previousPrint = shell::setPrintDialogRun([&](QPrintDialog& d) {
        ++printRuns;
        EXPECT_EQ(d.printer(), w.printer());
        EXPECT_NE(d.printRange(), QAbstractPrintDialog::AllPages);
        return 0;
    });
    auto previousPage = shell::setPageSetupDialogRun([&](QPageSetupDialog& d) {
        ++pageRuns;
        EXPECT_EQ(d.printer(), w.printer());
        return 0;
    });
    w.menuMember(QStringLiteral("MenuPrint"))->trigger();
    w.menuMember(QStringLiteral("MenuPag"))->trigger();
    // Restored before the test ends, because the replacements refer to its local counters.
    shell::setPrintDialogRun(std::move(previousPrint));
    shell::setPageSetupDialogRun(std::move(previousPage));
    // The checks on the printer sit inside the replacements, so the counts are needed to prove
    // that they ran.
    EXPECT_EQ(printRuns, 1);
    EXPECT_EQ(pageRuns, 1);
}

// The page sizes in a PDF's MediaBoxes, in points.
QList<QSizeF> mediaBoxes(const QByteArray& pdf) {
    QList<QSizeF> out;
    // Matches boxes that start at 0 0 and captures width and height. Reading the file as Latin-1
    // gives one character per byte, so binary parts of the PDF cannot upset the search.
    static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    for (auto m = box.globalMatch(QString::fromLatin1(pdf)); m.hasNext();) {
        const auto hit = m.next();
        out << QSizeF(hit.captured(1).toDouble(), hit.captured(2).toDouble());
    }
    return out;
}

// What "Imposta Stampante" and "Imposta Pagina" set is what the next prints
// use: here the printer dialog's print to a file and an A5 landscape page.
TEST_F(MainWindowTest, ThePrinterAndPageSetFromTheMenuReachEveryLaterPrint) {
    TForm1 w;
    ASSERT_TRUE(start(w));
    const QString pdf = path(QStringLiteral("stampa.pdf"));
    QString okText;
    // Plays the user: it notes the caption of the OK button, chooses a PDF file as the target and
    // accepts the dialog.
    auto previousPrint = shell::setPrintDialogRun([&](QPrintDialog& d) {
        for (QDialogButtonBox* b : d.findChildren<QDialogButtonBox*>())
            if (QPushButton* ok = b->button(QDialogButtonBox::Ok)) okText = ok->text();
        d.printer()->setOutputFormat(QPrinter::PdfFormat);
        d.printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
    // Sets a page that differs from the report's own A4, so the size of the printed page tells
    // which of the two was used.
    auto previousPage = shell::setPageSetupDialogRun([&](QPageSetupDialog& d) {
        d.printer()->setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape,
                                               QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        return int(QDialog::Accepted);
    });
    w.menuMember(QStringLiteral("MenuPrint"))->trigger();
    w.menuMember(QStringLiteral("MenuPag"))->trigger();
    shell::setPrintDialogRun(std::move(previousPrint));
    shell::setPageSetupDialogRun(std::move(previousPage));
    EXPECT_EQ(okText, QStringLiteral("Imposta")) << "the button sets, it does not print";

    // A print afterwards, straight to the printer as a print site without a dialog does.
    report::Report r;
    // The report asks for A4, yet the page set from the menu has to win.
    const int page = r.addPage(QStringLiteral("A4"));
    r.addText(page, QRectF(0, 0, 100, 10), QStringLiteral("Prova di stampa"));
    ASSERT_TRUE(r.prepare()) << r.errorText().toStdString();
    EXPECT_TRUE(r.print(1, false));
    const QList<QSizeF> pages = mediaBoxes(readAll(pdf));
    // The setup is shared by the whole program. It is cleared before the fatal check below, so a
    // failure there does not pass the PDF target on to later tests.
    report::setPrintSetup({});
    ASSERT_EQ(pages.size(), 1);
    // In points, 210 / 25.4 * 72 gives 595.3 and 148 / 25.4 * 72 gives 419.5. An upright A4 page
    // is 595.3 wide too, so it is the height that tells the two apart.
    EXPECT_NEAR(pages[0].width(), 595.3, 1.0);  // A5 landscape: 210 x 148 mm
    EXPECT_NEAR(pages[0].height(), 419.5, 1.0);

    // Cancelled dialogs change nothing.
    report::setPrintSetup({});
    // The dialog's printer is changed and then the dialog is rejected. The setup must stay empty,
    // which means it is taken over on acceptance and not while the dialog is being used.
    previousPrint = shell::setPrintDialogRun([&](QPrintDialog& d) {
        d.printer()->setOutputFileName(pdf);
        return int(QDialog::Rejected);
    });
    w.menuMember(QStringLiteral("MenuPrint"))->trigger();
    shell::setPrintDialogRun(std::move(previousPrint));
    EXPECT_TRUE(report::printSetup().outputFileName.isEmpty());
    // No page was set either, so later prints go back to the page each report asks for.
    EXPECT_FALSE(report::printSetup().page.has_value());
}

// The guide the installation ships, in a window beside the main window; a
// missing guide is said.
TEST_F(MainWindowTest, HelpShowsTheInstalledGuideAndSaysWhenThereIsNone) {
    TForm1 w;
    ASSERT_TRUE(start(w));
    // The first item on the bar, "VL2011", is the one that opens the guide. It has no member name,
    // so it is reached by position.
    QAction* help = w.menuItems().front();
    help->trigger();  // not there yet
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.startsWith(QStringLiteral("La guida del programma non è installata")));
    EXPECT_EQ(w.findChild<shell::HelpWindow*>(), nullptr);

    const QByteArray guide = readAll(support::sourceFile(QStringLiteral("installation/Help/VL2011.html")));
    // Guards against an empty source file, with which the later checks would fail for an unclear
    // reason.
    ASSERT_FALSE(guide.isEmpty());
    // Written in another letter case than the shipped name, so the guide has to be found
    // regardless of case.
    writeFile(path(QStringLiteral("HELP/vl2011.HTML")), guide);
    // Drops the message about the missing guide; the check below then concerns the second click
    // alone.
    boxes_.shown.clear();
    help->trigger();
    auto* shown = w.findChild<shell::HelpWindow*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->isModal()) << "the guide stays open beside the forms";
    EXPECT_TRUE(shown->browser()->toPlainText().contains(QStringLiteral("Login operatore")));
    help->trigger();  // once more: the same window
    // A second click must reuse the window that is already open rather than add another child to
    // the main window.
    EXPECT_EQ(w.findChildren<shell::HelpWindow*>().size(), 1);
    shown->close();
}

// --- dragging ----------------------------------------------------------------------

void send(QWidget* to, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons) {
    // Follows Qt's rule for mouse events: a move has no causing button and reports the held ones
    // in buttons, while a press or release names the left button. The global position is worked
    // out from where the widget is at the time of the call.
    QMouseEvent e(type, local, to->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}

TEST_F(MainWindowTest, PressingTheBodyOrTheBarsEmptyPartDragsTheWindow) {
    TForm1 w;
    ASSERT_TRUE(start(w));
    shell::MainMenuBar* lastRow = w.oMenu1->rows().back();
    // Twenty pixels from the right edge, at half height. The assertion that follows makes sure
    // that no item lies there, since a press on an item would open it instead of dragging.
    const QPoint emptyOfRow(lastRow->width() - 20, lastRow->height() / 2);
    ASSERT_EQ(lastRow->actionAt(emptyOfRow), nullptr);
    struct Where {
        const char* name;
        QWidget* widget;
        QPoint at;
    } places[] = {{"the window's margin", &w, QPoint(4, 40)}, {"the bar beside its items", lastRow, emptyOfRow}};
    for (const Where& p : places) {
        SCOPED_TRACE(p.name);
        // Read anew for each place, because the first drag has already moved the window. The name
        // hides the fixture's start function inside the loop.
        const QPoint start = w.pos();
        send(p.widget, QEvent::MouseButtonPress, p.at, Qt::LeftButton);
        ASSERT_TRUE(shell::draggingWindow());
        // The move is sent to the window even when the press was on the bar. The target is the
        // press point on the screen plus (25, 12), turned into the window's coordinates, and send
        // turns it back into a screen position.
        send(&w, QEvent::MouseMove, w.mapFromGlobal(p.widget->mapToGlobal(p.at) + QPoint(25, 12)), Qt::LeftButton);
        // The window must move by exactly the pointer's distance, wherever it was taken hold of.
        EXPECT_EQ(w.pos(), start + QPoint(25, 12));
        // Ends the drag; otherwise the state would carry over to the next place.
        send(&w, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::NoButton);
        EXPECT_FALSE(shell::draggingWindow());
    }
}

}  // namespace

namespace {

// The modal form an item opened: its class and owner, taken from the event
// loop that shows it, and closed there.
struct Opened {
    QString className;
    // Compared with the main window, to show that the form was opened over it and not as a window
    // on its own.
    QWidget* owner = nullptr;
};

// Triggering the item does not return until the modal form is closed, so the form has to be
// examined and closed from a timer that runs inside its own event loop. If the item opens nothing,
// the class name comes back empty.
Opened openFrom(QAction* item, QWidget* mainWindow) {
    Opened seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* form = qobject_cast<kit::TForm*>(QApplication::activeModalWidget());
        // Skips the ticks at which no form is up yet or the active one is the main window itself,
        // which must not be closed.
        if (!form || form == mainWindow) return;
        // Keeps the first form seen. Later ticks no longer overwrite it, but still reject whatever
        // modal form is active, so a follow-up form cannot leave the test hanging.
        if (seen.className.isEmpty()) {
            seen.className = QString::fromLatin1(form->metaObject()->className());
            seen.owner = form->parentWidget();
        }
        form->reject();
    });
    poll.start();
    item->trigger();
    return seen;
}

}  // namespace

// The rich-text editor is the one item that opens beside the program: a
// top-level window of its own, not modal, started on an empty text.
TEST_F(MainWindowTest, TheEditorOpensBesideTheProgramOnAnEmptyText) {
    TForm1 w;
    ASSERT_TRUE(start(w));
    // An old path left by an earlier use. The item has to clear it, or the editor would start on
    // that file instead of an empty text.
    kit::ProcessValues::set(QStringLiteral("CTESTO"), QStringLiteral("/vecchio/testo.rtf"));
    QAction* item = w.menuMember(QStringLiteral("MenuZazoVez"));
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QList<doctools::TZazoVez*> open;
    // The editor has no parent, so a search among the main window's children would not find it;
    // the program's top-level windows are searched instead.
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<doctools::TZazoVez*>(t); e && e->isVisible()) open << e;
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->parentWidget(), nullptr);
    EXPECT_FALSE(open[0]->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(open[0]->oRTF->document()->isEmpty());
    EXPECT_TRUE(kit::ProcessValues::get(QStringLiteral("CTESTO")).toString().isEmpty());
    item->trigger();  // once more: the same window
    int visible = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (qobject_cast<doctools::TZazoVez*>(t) && t->isVisible()) ++visible;
    EXPECT_EQ(visible, 1);
    // Answers the question that closing the editor may ask, so that the close goes through.
    boxes_.answer(1);  // leave
    // Becomes null when the editor is destroyed, which a plain pointer could not show.
    QPointer<doctools::TZazoVez> editor = open[0];
    editor->close();
    // Objects released with deleteLater are destroyed by the event loop. None is running here, so
    // the pending deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
}

TEST_F(MainWindowTest, EachItemWithAFormOpensItModallyOverTheMainWindow) {
    // Lays out a complete installation first, since the forms opened below work on its files.
    const shell::InstallReport r = shell::layOutInstallation(
        dir_.path(), support::shippedCatalogue());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    TForm1 w;
    ASSERT_TRUE(start(w));
    // Pairs a menu member with the class name as Qt reports it, namespace included. A form that is
    // renamed or moved to another namespace needs its row changed here.
    const std::pair<const char*, const char*> forms[] = {
        {"ArchivioMaga", "warehouse::Magazzino"},
        {"ImportaMetel", "warehouse::ImportaMetel"},
        {"MenuMov", "warehouse::Movimenti"},
        {"MenuScadenzario", "salesdocs::ScadenzarioFatture"},
        {"MenuRicMat", "purchasing::CreaRich"},
        {"MenuArcRic", "purchasing::ArchivioRichieste"},
        {"MenuNuovoDDT", "salesdocs::DDTDLI"},
        {"MenuArchDDT", "salesdocs::StampaDDTDLI"},
        {"MenuNuovaFatt", "salesdocs::Fatture"},
        {"MenuArcFatt", "salesdocs::StampaFatture"},
        {"EmissOrd", "purchasing::CreaOrd"},
        {"EvadiOrdini", "purchasing::EvadiOrdini"},
        {"MenuArcOrdi", "purchasing::ArchivioOrdini"},
        {"NuovoPrev", "quotes::ArchivioPreventivi"},
        {"ConfPrev", "quotes::ElaboraPreventivi"},
        {"MenuAz", "masterdata::RagioneSociale"},
        {"MenuCli", "masterdata::Anagrafe"},
        {"MenuTabServ", "masterdata::Tabelle"},
        {"MenuTabPar", "masterdata::ArchivioServizio"},
        {"MenuBackup", "shell::Backup"},
        {"MenuOperatori", "shell::Operatori"},
        {"MenuDiritti", "shell::About"},
        {"MenuPDF", "doctools::TBuildPDF"},
        {"MenuPresenze", "staff::Presenze"},
        {"MenuAnaDip", "staff::AnagrafeDipend"},
        {"MenuScanner", "staff::ScanImmagini"},
    };
    for (const auto& [member, className] : forms) {
        SCOPED_TRACE(member);
        QAction* item = w.menuMember(QString::fromLatin1(member));
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->isEnabled());
        // The form is already closed again when this returns, so the next item starts with the
        // main window alone.
        const Opened o = openFrom(item, &w);
        EXPECT_EQ(o.className, QString::fromLatin1(className));
        EXPECT_EQ(o.owner, &w);
    }
}

// After an empty header the transport-document form offers its archive only
// to an operator whose rights open the archive, and opens it beside the
// program, not modal.
TEST_F(MainWindowTest, TheNewDocumentFormOffersTheArchiveOnlyWithItsRight) {
    const shell::InstallReport r = shell::layOutInstallation(dir_.path(), support::shippedCatalogue());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    TForm1 w;
    ASSERT_TRUE(start(w));
    QAction* nuovo = w.menuMember(QStringLiteral("MenuNuovoDDT"));
    QAction* archivio = w.menuMember(QStringLiteral("MenuArchDDT"));
    ASSERT_TRUE(nuovo && archivio && nuovo->isEnabled());
    // Opens the new-document form, notes whether it was given a way to open the archive, and
    // closes it. With openIt it also takes up the offer, as the operator would.
    auto offered = [&](bool openIt) {
        bool seen = false, offer = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* form = qobject_cast<salesdocs::DDTDLI*>(QApplication::activeModalWidget());
            // The timer may fire again before the form is gone; the flag keeps the offer from
            // being read or taken up twice.
            if (!form || seen) return;
            seen = true;
            offer = static_cast<bool>(form->ApriArchivio);
            if (offer && openIt) {
                // Copied before the form is closed, so the call after reject does not depend on a
                // member of a form that is on its way out.
                const auto open = form->ApriArchivio;
                form->reject();
                open(2026000001);
            } else {
                form->reject();
            }
        });
        poll.start();
        nuovo->trigger();
        // Without this check, a form that did not open at all would look the same as a form that
        // makes no offer.
        EXPECT_TRUE(seen);
        return offer;
    };
    // Disabling the archive's menu item stands for an operator without that right; the form must
    // then have no archive function at all.
    archivio->setEnabled(false);
    EXPECT_FALSE(offered(false));
    archivio->setEnabled(true);
    EXPECT_TRUE(offered(true));
    // Found among the main window's children: the archive belongs to the main window and outlives
    // the document form from which it was opened.
    salesdocs::StampaDDTDLI* opened = w.findChild<salesdocs::StampaDDTDLI*>();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_FALSE(opened->isModal());
    opened->close();
}
