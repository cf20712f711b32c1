/*
 * Builds and runs the page that edits a job order's declaration of conformity. The constructor
 * creates the data sets, tabs and controls and connects their signals. Apri must run next: it
 * opens the tables, sets their orders, fills in the grids' columns and creates the PDF viewer.
 * SettaScope then narrows the tables to one job order and its declaration. The handlers share
 * lModifica: BtnModificaClick sets it, a complete Salva or an Annulla clears it, and it decides
 * which buttons and controls are enabled. Creating, deleting and printing are handed to the
 * functions of dichiarazione.h, with the data sets gathered by Archivi.
 */
#include "joborders/dichiarazione_form.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/globals.h"
#include "doctools/pdfview.h"
#include "joborders/commesse.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/filedialog.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/settings.h"

namespace joborders {

namespace {

const QString kNCommessa = QStringLiteral("N_COMMESSA");
const QString kNDich = QStringLiteral("N_DICH");
// The two line tables name their selection flag differently: SELEZ belongs to the material lines,
// SELEZIONE to the rule lines. They cannot be swapped.
const QString kSelez = QStringLiteral("SELEZ");
const QString kSelezione = QStringLiteral("SELEZIONE");

// A value no declaration carries: the lines of a job order without one.
QVariant chiave(long long n) { return QVariant::fromValue(xbase::Decimal(n > 0 ? n : 0)); }

// Choices shared by several fields of the schematic table. They are texts with a decimal comma,
// not numbers, and since lista makes its boxes editable a field may also hold a text that is not
// listed here.
const QStringList kCorrenti = {"16A", "20A", "24A", "32A", "50A", "63A", "80A", "100A", "125A"};
const QStringList kSezioni = {"2,5mmq", "4mmq", "6mmq", "7,5mmq", "10mmq", "12mmq", "16mmq"};
const QStringList kDifferenziali = {"10mA", "30mA", "100mA"};
const QStringList kPotere = {"3kA", "4,5kA", "6kA", "7,5kA", "10kA", "12kA"};
// The blank first entry lets the user go back to no degree by picking from the list.
const QStringList kGradiIp = {"", "IP20", "IP30", "IP40", "IP42", "IP43", "IP44", "IP55", "IP65", "IP66", "IP67"};

// The attachments: flag, path field, caption and where the dialog starts.
struct Allegato {
    const char* flag;
    const char* campo;
    const char* titolo;
    // A relative folder: cartellaDi passes it through kit::ResolvePath before a dialog starts
    // there.
    const char* cartella;
};
// The order here is the order of the rows on the page. The path field also serves as the key of
// oPath and as the end of two object names (PDF_PROGET gives oPath_PDF_PROGET and
// oVedi_PDF_PROGET), so it must differ from row to row.
const Allegato kAllegati[] = {
    {"ALL_PRO", "PDF_PROGET", "Progetto", "PDF/Conformita/Progetti/"},
    {"ALL_RELMAT", "PDF_MATERI", "Relazione tipologie materiali", "PDF/Conformita/Materiali/"},
    {"ALL_SCHEMA", "PDF_SCHEMA", "Schema dell'impianto", "PDF/Conformita/Schemi/"},
    {"ALL_PREDIC", "PDF_DICHPR", "Riferimenti a dichiarazione precedenti", "PDF/Conformita/Dichiarazioni/"},
    {"ALL_REQTE", "PDF_VISURA", "Copia certificato requisiti tecnico professionali", "PDF/Conformita/"},
    {"ALL_FACOL", "PDF_ALLFAC", "Allegati facoltativi", "PDF/Conformita/Facoltativi/"},
};

// Looks the path field up in kAllegati: PDF_SCHEMA gives PDF/Conformita/Schemi/. A field that is
// not in the table falls back to the common folder, so the dialog has a starting place in either
// case.
QString cartellaDi(const QString& campo) {
    for (const Allegato& a : kAllegati)
        if (campo == QLatin1String(a.campo)) return kit::ResolvePath(QString::fromLatin1(a.cartella));
    return kit::ResolvePath(QStringLiteral("PDF/Conformita/"));
}

// One line of a page of the schematic table: a list, a flag with its lists, or a typed value.
struct Voce {
    const char* etichetta;
    // With a flag the label becomes the caption of a check box, without one a plain label. Use an
    // empty string and not a null pointer for a missing flag or field: paginaSchema reads the
    // first character to tell.
    const char* flag;   // empty: none
    const char* campo;  // empty: none
    // Whether this is empty chooses the control: an edit for an empty list, a combo box otherwise.
    // kGradiIp counts as filled although its first entry is blank.
    QStringList voci = {};  // empty: a typed value
    // A second value on the same row, such as CORR_DIFF1 beside CORR_NOM1.
    const char* campo2 = "";
    QStringList voci2 = {};
};

// Constructs and names the data set without opening it; opening is left to Apri, where a failure
// can be handled table by table.
kit::TDbfDataSet* dataSet(QObject* owner, kit::TNtxDataSource* source, const QString& file, const char* name) {
    auto* d = new kit::TDbfDataSet(owner, source, file);
    d->setObjectName(QString::fromLatin1(name));
    return d;
}

// A label framed like an input field, for values that SettaScope writes and the user cannot type.
QLabel* valore(QWidget* parent, int width) {
    auto* l = new QLabel(parent);
    l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    l->setMinimumWidth(width);
    return l;
}

kit::TDBComboBox* lista(QWidget* parent, kit::TDbfDataSet* ds, const char* campo, const QStringList& voci) {
    auto* c = new kit::TDBComboBox(parent, ds, QString::fromLatin1(campo), voci);
    c->setEditable(true);  // a text typed in place of a choice is kept
    return c;
}

// The text of a mark's cell in the material grid; an unset mark leaves the cell blank.
QString segno(bool on) { return on ? QStringLiteral("\u2714") : QString(); }

}  // namespace

// The three data sets passed in stay the caller's: the page reads through them, and Chiudi leaves
// them open. The page's own eight are created here but not opened.
DichiarazioneConformita::DichiarazioneConformita(QWidget* pagina, kit::TDbfDataSet* commessa, kit::TDbfDataSet* righe,
                                                 kit::TDbfDataSet* articoli)
    : QWidget(pagina), oDbfCommessa(commessa), oDbfRighe(righe), oDbfArticoli(articoli) {
    setObjectName(QStringLiteral("oDichiarazione"));
    // The sources come before the data sets, which take one at construction: the job orders'
    // folder for the declaration's tables and the legend, Dati for the catalogue and the
    // registries.
    oNtxCommesse = new kit::TNtxDataSource(this, kCartellaCommesse);
    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oDbfConform = dataSet(this, oNtxCommesse, kConform, "oDbfConform");
    oDbfElenMat = dataSet(this, oNtxCommesse, kElenMat, "oDbfElenMat");
    oDbfElenNorme = dataSet(this, oNtxCommesse, kElenNorme, "oDbfElenNorme");
    oDbfTabSchema = dataSet(this, oNtxCommesse, kTabSchema, "oDbfTabSchema");
    oDbfLegenda = dataSet(this, oNtxCommesse, kLegenda, "oDbfLegenda");
    oDbfNormeDef = dataSet(this, oNtxDati, kNormeDef, "oDbfNormeDef");
    oDbfProgettisti = dataSet(this, oNtxDati, QStringLiteral("ANAGRA.DBF"), "oDbfProgettisti");
    oDbfRagione = dataSet(this, oNtxDati, QStringLiteral("RAGIONE.DBF"), "oDbfRagione");

    // pagina must arrive without a layout: Qt allows a widget one only, and this call installs it.
    auto* outer = new QVBoxLayout(pagina);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    // --- top: the job order and the declaration's number and date
    auto* top = new QGridLayout;
    oLblOggetto = valore(this, 300);
    oLblNDich = valore(this, 90);
    oDataDich = new kit::TDBDateEdit(this, oDbfConform, QStringLiteral("DATA_DICH"));
    oDataDich->setObjectName(QStringLiteral("oDataDich"));
    oDataDich->setFixedWidth(100);
    // "N. commessa:" and "Cliente:" stand above, in the workbench's own heading.
    top->addWidget(new QLabel(QStringLiteral("Oggetto :"), this), 0, 0);
    top->addWidget(oLblOggetto, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("N. dichiarazione:"), this), 0, 2);
    top->addWidget(oLblNDich, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("Data dichiarazione"), this), 0, 4);
    top->addWidget(oDataDich, 0, 5);
    // Column 6 holds nothing and takes the spare width, which keeps the fields together on the
    // left.
    top->setColumnStretch(6, 1);
    root->addLayout(top);

    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);
    oFolderDich = new QTabWidget(this);
    oFolderDich->setObjectName(QStringLiteral("oFolderDich"));
    // It takes what the buttons leave: the page must fit the workbench's width.
    oFolderDich->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    body->addWidget(oFolderDich, 1);

    // --- right: the buttons and the print parameters
    auto* destra = new QWidget(this);
    destra->setFixedWidth(170);
    auto* right = new QVBoxLayout(destra);
    right->setContentsMargins(0, 0, 0, 0);
    body->addWidget(destra);
    // Appends to the right-hand column, so the order of the calls is the order on screen. That is
    // why oBtnStampa is made after the print parameters have been added.
    auto pulsante = [destra, right](const QString& text, const char* name) {
        auto* b = new kit::TButton(text, destra);
        b->setObjectName(QString::fromLatin1(name));
        right->addWidget(b);
        return b;
    };
    oBtnNuova = pulsante(QStringLiteral("Nuova"), "oBtnNuova");
    oBtnModifica = pulsante(QStringLiteral("Modifica"), "oBtnModifica");
    oBtnSalva = pulsante(QStringLiteral("Salva"), "oBtnSalva");
    oBtnCancella = pulsante(QStringLiteral("Cancella"), "oBtnCancella");
    auto* stampa = new QGroupBox(QStringLiteral("Parametri stampa"), destra);
    auto* sl = new QGridLayout(stampa);
    // The entries must read as whole numbers: BtnStampaClick turns the chosen text into the number
    // of copies with toInt, which gives 0 for any other text.
    oCmbCopie = new kit::TComboBox(stampa, {"1", "2", "3", "4"});
    oCmbCopie->setObjectName(QStringLiteral("oCmbCopie"));
    oChkAnteprima = new kit::TCheckBox(QStringLiteral("Anteprima di stampa"), stampa);
    oChkAnteprima->setObjectName(QStringLiteral("oChkAnteprima"));
    oChkAnteprima->setChecked(true);
    oChkGeneraPdf = new kit::TCheckBox(QStringLiteral("Genera PDF"), stampa);
    oChkGeneraPdf->setObjectName(QStringLiteral("oChkGeneraPdf"));
    sl->addWidget(new QLabel(QStringLiteral("N. Copie:"), stampa), 0, 0);
    sl->addWidget(oCmbCopie, 0, 1);
    sl->addWidget(oChkAnteprima, 1, 0, 1, 2);
    sl->addWidget(oChkGeneraPdf, 2, 0, 1, 2);
    right->addWidget(stampa);
    oBtnStampa = pulsante(QStringLiteral("Stampa"), "oBtnStampa");
    right->addStretch(1);

    // Tabs stand in the order of these calls. PaginaMostrata goes back to index 0, so the first
    // call decides which page greets the user.
    auto pagina_ = [this](const QString& title) {
        auto* p = new QWidget(oFolderDich);
        oFolderDich->addTab(p, title);
        return p;
    };
    // A group made with editing on joins aGruppi, and AbilitaGruppi then enables or disables it
    // together with its children. Pass false when a child has to work outside editing; its other
    // controls must then be registered one by one.
    auto gruppo = [this](const QString& title, QWidget* parent, bool editing = true) {
        auto* g = new QGroupBox(title, parent);
        if (editing) aGruppi << g;
        return g;
    };

    // --- "Dati dichiarazione"
    {
        QWidget* p = pagina_(QStringLiteral("Dati dichiarazione"));
        auto* l = new QGridLayout(p);
        // One group holding one list over a field of the declaration, placed at the given cell. It
        // captures p and l by reference, so it can be used only inside this block.
        auto tipo = [&](const QString& title, const char* campo, const QStringList& voci, int row, int col) {
            QGroupBox* g = gruppo(title, p);
            auto* gl = new QVBoxLayout(g);
            gl->addWidget(lista(g, oDbfConform, campo, voci));
            l->addWidget(g, row, col);
        };
        tipo(QStringLiteral("Tipo attività su impianto elettrico"), "TIPO_ATT",
             {"Nuovo impianto", "Trasformazione", "Ampliamento", "Manutenzione straordinaria", "Altro"}, 0, 0);
        tipo(QStringLiteral("Uso edificio"), "TIPO_USO", {"Industriale", "Civile", "Commercio", "Altro"}, 0, 1);
        tipo(QStringLiteral("Tipo impianto realizzato"), "TIPO_IMP",
             {"Elettrico civile", "Elettrico industriale", "Quadro elettrico", "Fotovoltaico", "Antintrusione",
              "Videosorveglianza", "Rilevazione incendio", "Ricezione TV DTT", "Ricezione TV DTT SAT"},
             1, 0);
        QGroupBox* esec = gruppo(QStringLiteral("Tipo di esecuzione"), p);
        auto* el = new QVBoxLayout(esec);
        el->addWidget(new kit::TDBCheckBox(esec, oDbfConform, QStringLiteral("PROGE"), QStringLiteral("Rispettato il progetto")));
        el->addWidget(
            new kit::TDBCheckBox(esec, oDbfConform, QStringLiteral("NORMA"), QStringLiteral("Seguito la normativa tecnica")));
        // The rule grid and the filter box below it sit inside an editing group, so they are
        // disabled while the declaration is merely browsed.
        oDBNorme = new kit::TDBBrowse(esec);
        oDBNorme->setObjectName(QStringLiteral("oDBNorme"));
        el->addWidget(oDBNorme, 1);
        // Not bound to a field: it filters the grid, and its state is also passed on to the print.
        oChkSoloNorme = new kit::TCheckBox(QStringLiteral("Solo norme selezionate"), esec);
        oChkSoloNorme->setObjectName(QStringLiteral("oChkSoloNorme"));
        el->addWidget(oChkSoloNorme);
        l->addWidget(esec, 2, 0, 1, 2);
        l->setRowStretch(2, 1);
        // This box and the next stand on the page itself and not in an editing group, so
        // AbilitaGruppi does not reach them.
        l->addWidget(new kit::TDBCheckBox(p, oDbfConform, QStringLiteral("TIPOMAT"),
                                          QStringLiteral("Installato materiali conformi")),
                     3, 0, 1, 2);
        l->addWidget(new kit::TDBCheckBox(p, oDbfConform, QStringLiteral("SICUR"),
                                          QStringLiteral("Controllato l'impianto ai fine della sicurezza")),
                     4, 0, 1, 2);
    }

    // --- "Progettista"
    {
        QWidget* p = pagina_(QStringLiteral("Progettista"));
        auto* l = new QVBoxLayout(p);
        QGroupBox* g = gruppo(QStringLiteral("Progettista"), p);
        auto* gl = new QGridLayout(g);
        oNomeProg = new kit::TDBEdit(g, oDbfConform, QStringLiteral("NOME_PROG"));
        oNomeProg->setObjectName(QStringLiteral("oNomeProg"));
        oNomeProg->setToolTip(QStringLiteral("Inserire  Cognome, nome,titolo di studio"));
        // Empties the designer on the declaration; it deletes nothing from the registry listed
        // below.
        oBtnCancProgettista = new kit::TButton(QStringLiteral("Cancella"), g);
        oBtnCancProgettista->setObjectName(QStringLiteral("oBtnCancProgettista"));
        gl->addWidget(new QLabel(QStringLiteral("Nominativo:"), g), 0, 0);
        gl->addWidget(oNomeProg, 0, 1);
        gl->addWidget(oBtnCancProgettista, 0, 2);
        oDBProgettisti = new kit::TDBBrowse(g);
        oDBProgettisti->setObjectName(QStringLiteral("oDBProgettisti"));
        oDBProgettisti->setToolTip(QStringLiteral("doppio click sulla riga per selezionare il dato"));
        // A double click here picks the designer, so it must not open a cell editor as well.
        oDBProgettisti->setEditTriggers(QAbstractItemView::NoEditTriggers);
        gl->addWidget(oDBProgettisti, 1, 0, 1, 3);
        l->addWidget(g, 1);
    }

    // --- "Committente"
    {
        QWidget* p = pagina_(QStringLiteral("Committente"));
        auto* l = new QVBoxLayout(p);
        QGroupBox* g = gruppo(QStringLiteral("Dati immobile"), p);
        auto* gl = new QGridLayout(g);
        int r = 0;
        for (const auto& [label, field] : {std::pair{"Comune:", "LOC_CANTI"}, std::pair{"Indirizzo:", "IND_CANTI"},
                                           std::pair{"Scala:", "SCALA_CANT"}, std::pair{"Piano:", "PIANO_CANT"},
                                           std::pair{"Interno:", "INT_CANT"}}) {
            // These fields belong to the job order's record, not to the declaration. They stay
            // read-only even while the group around them is enabled for editing.
            auto* e = new kit::TDBEdit(g, oDbfCommessa, QString::fromLatin1(field));
            e->setAlwaysReadOnly(true);
            gl->addWidget(new QLabel(QString::fromUtf8(label), g), r, 0);
            gl->addWidget(e, r++, 1);
        }
        l->addWidget(g);
        l->addStretch(1);
    }

    // --- "Allegati obbligatori"
    {
        QWidget* p = pagina_(QStringLiteral("Allegati obbligatori"));
        auto* l = new QHBoxLayout(p);
        // Not disabled as a whole: "Visualizza Pdf" works whether or not the
        // declaration is being edited.
        QGroupBox* g = gruppo(QStringLiteral("Allegati obbligatori"), p, false);
        auto* gl = new QGridLayout(g);
        // Registers a control in aControlliAllegati, which AbilitaGruppi walks, because the group
        // itself is left out of aGruppi. It returns the widget so that it can be created,
        // registered and placed in one expression. The path fields and the view buttons do not go
        // through it.
        auto modifica = [this](QWidget* w) {
            aControlliAllegati << w;
            return w;
        };
        int r = 0;
        // Each attachment takes two grid rows: the check box, then the path with its button. The
        // first uses rows 0 and 1, the sixth rows 10 and 11, so the description's label lands on
        // row 12.
        for (const Allegato& a : kAllegati) {
            const QString campo = QString::fromLatin1(a.campo);
            gl->addWidget(modifica(new kit::TDBCheckBox(g, oDbfConform, QString::fromLatin1(a.flag), QString::fromUtf8(a.titolo))),
                          r++, 0, 1, 2);
            auto* path = new kit::TDBEdit(g, oDbfConform, campo);
            path->setObjectName(QStringLiteral("oPath_") + campo);
            // The path is put in by PathDblClick from the file dialog and not typed.
            path->setReadOnly(true);
            // eventFilter sees the double click and finds the field by looking this widget up in
            // oPath, so a path field needs both the filter and the insertion below.
            path->installEventFilter(this);
            oPath.insert(campo, path);
            auto* vedi = new kit::TButton(QStringLiteral("Visualizza Pdf"), g);
            vedi->setObjectName(QStringLiteral("oVedi_") + campo);
            // campo is captured by value: the loop's variable is gone by the time the button is
            // clicked.
            connect(vedi, &QPushButton::clicked, this, [this, campo] { VisualizzaPdfClick(campo); });
            gl->addWidget(path, r, 0);
            gl->addWidget(vedi, r++, 1);
        }
        auto* nomeAll = new kit::TDBEdit(g, oDbfConform, QStringLiteral("NOME_ALL"));
        // eventFilter recognises this edit by its object name, since it is not in oPath. Changing
        // the name here without changing it there stops the double click from opening the dialog.
        nomeAll->setObjectName(QStringLiteral("oNomeAll"));
        nomeAll->installEventFilter(this);
        gl->addWidget(new QLabel(QStringLiteral("Descrizione allegati facoltativi"), g), r++, 0, 1, 2);
        gl->addWidget(modifica(nomeAll), r++, 0, 1, 2);
        gl->addWidget(modifica(new kit::TDBCheckBox(g, oDbfConform, QStringLiteral("ALL_LEGEND"), QStringLiteral("Legenda"))), r++,
                      0);
        // The declaration's own legend, a field of Conform.Dbf. The text on the "Tracciati" page
        // is a different one, held in Legenda.Dbf.
        auto* leg = new kit::TDBMemo(g, oDbfConform, QStringLiteral("LEGENDA"));
        modifica(leg);
        leg->setMaximumHeight(70);
        gl->addWidget(leg, r++, 0, 1, 2);
        gl->addWidget(
            modifica(new kit::TDBCheckBox(g, oDbfConform, QStringLiteral("TAB_SCHEMA"), QStringLiteral("Tabella schemat."))), r++, 0);
        gl->setRowStretch(r, 1);
        l->addWidget(g, 0);
        // An empty frame until Apri creates the PDF viewer inside it.
        oPnlPdf = new QFrame(p);
        oPnlPdf->setObjectName(QStringLiteral("oPnlPdf"));
        oPnlPdf->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        oPnlPdf->setMinimumSize(300, 300);
        l->addWidget(oPnlPdf, 1);
    }

    // --- "Tipolog. materiali"
    {
        QWidget* p = pagina_(QStringLiteral("Tipolog. materiali"));
        auto* l = new QVBoxLayout(p);
        auto* radio = new QHBoxLayout;
        // Plain radio buttons, not bound to a field: mostraRelazione reads RELA_MAT into them, and
        // the click handlers connected further down write it.
        oRadCompleta = new QRadioButton(QStringLiteral("Relazione completa"), p);
        oRadSemplificata = new QRadioButton(QStringLiteral("Relazione semplificata"), p);
        radio->addWidget(oRadCompleta);
        radio->addWidget(oRadSemplificata);
        radio->addStretch(1);
        l->addLayout(radio);
        oDBMateriali = new kit::TDBBrowse(p);
        oDBMateriali->setObjectName(QStringLiteral("oDBMateriali"));
        // The material lines are not typed over here; a click on the selection column is what
        // changes them.
        oDBMateriali->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l->addWidget(oDBMateriali, 1);
        for (const auto& [field, text] :
             {std::pair{"COMPATIBIL", "L'impianto è compatibile con gli impianti preesistenti"},
              std::pair{"COMP_IDONE", "I componenti elettrici sono idonei rispetto all'ambiente di installazione"},
              std::pair{"INFO_COMPO", "Eventuali informazioni sul numero e caratteristiche degli apparecchi utilizzatori, "
                                      "essendo considerati rilevanti ai fini del buon funzionamento dell'impianto"}})
            l->addWidget(new kit::TDBCheckBox(p, oDbfConform, QString::fromLatin1(field), QString::fromUtf8(text)));
        auto memo = [&](const char* field) {
            auto* m = new kit::TDBMemo(p, oDbfConform, QString::fromLatin1(field));
            m->setMaximumHeight(44);
            l->addWidget(m);
        };
        memo("COMPO_INFO");
        l->addWidget(new kit::TDBCheckBox(p, oDbfConform, QStringLiteral("CE"), QStringLiteral("Marcatura CE")));
        l->addWidget(new kit::TDBCheckBox(p, oDbfConform, QStringLiteral("IMQ"), QStringLiteral("Marcatura IMQ")));
        l->addWidget(new kit::TDBCheckBox(p, oDbfConform, QStringLiteral("ALTRO_CERT"), QStringLiteral("Altra documentazione")));
        memo("CERT_ALTRO");
    }

    // --- "Tabella schematica": five inner pages over TabSchema
    {
        QWidget* p = pagina_(QStringLiteral("Tabella schematica"));
        auto* l = new QVBoxLayout(p);
        oFolderSchema = new QTabWidget(p);
        oFolderSchema->setObjectName(QStringLiteral("oFolderSchema"));
        l->addWidget(oFolderSchema);
        // Builds one inner page, a grid row per Voce. Column 0 has the flag or the label and the
        // values follow: the INT_DIFF row gets its check box in column 0, CORR_NOM1 in column 1
        // and CORR_DIFF1 in column 2.
        auto paginaSchema = [this](const QString& title, const std::vector<Voce>& voci) {
            auto* w = new QWidget(oFolderSchema);
            oFolderSchema->addTab(w, title);
            auto* gl = new QGridLayout(w);
            int r = 0;
            for (const Voce& v : voci) {
                int c = 0;
                if (*v.flag)
                    gl->addWidget(new kit::TDBCheckBox(w, oDbfTabSchema, QString::fromLatin1(v.flag), QString::fromUtf8(v.etichetta)),
                                  r, c);
                else
                    gl->addWidget(new QLabel(QString::fromUtf8(v.etichetta), w), r, c);
                ++c;
                for (const auto& [campo, lista_] : {std::pair{v.campo, v.voci}, std::pair{v.campo2, v.voci2}}) {
                    // A missing field takes no column. For POSA_TUBI, which has neither value, the
                    // row ends at its check box.
                    if (!*campo) continue;
                    QWidget* e = lista_.isEmpty()
                                     ? static_cast<QWidget*>(new kit::TDBEdit(w, oDbfTabSchema, QString::fromLatin1(campo)))
                                     : lista(w, oDbfTabSchema, campo, lista_);
                    e->setMinimumWidth(120);
                    gl->addWidget(e, r, c++);
                }
                ++r;
            }
            // Row r is now one past the last line and column 3 is past the last possible value, so
            // both are empty and take the spare space.
            gl->setRowStretch(r, 1);
            gl->setColumnStretch(3, 1);
        };
        paginaSchema(QStringLiteral("Dati generali"),
                     {{"Alimentazione :", "", "ALIM", {"da distributore pubblico"}},
                      {"Tensione nominale :", "", "TENS_NOM", {"230V", "400V"}},
                      {"Potenza contrattuale :", "", "POT_CONTR", {"3KW", "4,5KW", "6KW", "10KW"}},
                      {"Caduta di tensione :", "", "CAD_TENS", {"3%", "4%", "5%"}},
                      {"Corrente CC all''orig.:", "", "CORR_CC", {"3KA", "4,5KA", "6KA", "7,5KA", "10KA", "12KA"}},
                      {"Collegamento terra :", "", "TIPO_TERRA",
                       {"", "sistema TT", "sistema TN-C", "sistema TN-S", "sistema IT"}},
                      {"Grado isolamento dei contenitori - Esterno :", "", "IP_EST", kGradiIp},
                      {"Interno :", "", "IP_INT", kGradiIp},
                      {"Box :", "", "IP_BOX", kGradiIp}});
        paginaSchema(QStringLiteral("Circuiti distribuzione "),
                     {{"Massima corrente d'impiego :", "", "MAX_CORR1", kCorrenti},
                      {"Sezione dei conduttori (Cu) : ", "", "SEZ_CU1", kSezioni},
                      {"Corrente interruttori - differenziali", "INT_DIFF", "CORR_NOM1", kCorrenti, "CORR_DIFF1", kDifferenziali},
                      {"magnetotermici/differenziali", "INT_MAGDIF", "CORR_NOM2", kCorrenti, "CORR_DIFF2", kDifferenziali},
                      {"magnetotermici", "INT_MAGN", "CORR_MAGN", kCorrenti},
                      {"fusibili", "FUSE", "CORR_FUSE", kCorrenti},
                      {"Potere interruzione - magnetotermici/differenziali", "POT_MAGDIF", "KA_MAGDIF", kPotere},
                      {"magnetotermici", "POT_MAGN", "KA_MAGN", kPotere},
                      {"fusibili", "POT_FUSE", "KA_FUSE", kPotere},
                      {"Tipologia di posa - in tubi protettivi", "POSA_TUBI", ""},
                      {"in canali", "POSA_CANAL", ""},
                      {"cavi multipolari a vista", "POSA_VISTA", ""},
                      {"altro", "POSA_ALTRO", "ALTRO_POSA", {}}});
        // The same thirteen rows as the distribution page, on fields of their own. The names
        // cannot be derived by just adding an A: a DBF field name holds at most ten characters, so
        // POSA_CANAL, already ten long, becomes POSACANALA. Check a name against the table before
        // changing it.
        paginaSchema(QStringLiteral("Circuiti terminali"),
                     {{"Massima corrente d'impiego :", "", "MAX_CORR3", kCorrenti},
                      {"Sezione dei conduttori (Cu) : ", "", "SEZ_CU3", kSezioni},
                      {"Corrente interruttori - differenziali", "INT_DIFF_A", "CORR_NOM3", kCorrenti, "CORR_DIFF3", kDifferenziali},
                      {"magnetotermici/differenziali", "INTMAGDIFA", "CORR_NOM4", kCorrenti, "CORR_DIFF4", kDifferenziali},
                      {"magnetotermici", "INT_MAGNA", "CORR_MAGNA", kCorrenti},
                      {"fusibili", "FUSEA", "CORR_FUSEA", kCorrenti},
                      {"Potere interruzione - magnetotermici/differenziali", "POTMAGDIFA", "KAMAGDIFA", kPotere},
                      {"magnetotermici", "POT_MAGNA", "KAMAGNA", kPotere},
                      {"fusibili", "POT_FUSEA", "KA_FUSEA", kPotere},
                      {"Tipologia di posa - in tubi protettivi", "POSA_TUBIA", ""},
                      {"in canali", "POSACANALA", ""},
                      {"cavi multipolari a vista", "POSAVISTAA", ""},
                      {"altro", "POSAALTROA", "ALTROPOSAA", {}}});
        paginaSchema(QStringLiteral("Impianti ausiliari"),
                     {{"video/citofonico", "CITOFONO", ""},
                      {"antintrusione", "ANTIFURTO", ""},
                      {"TVCC", "TVCC", ""},
                      {"ricezione TV/SAT", "TV_SAT", ""},
                      {"telefonico", "TELEFONICO", ""},
                      {"rete dati", "RETE_DATI", ""},
                      {"rilevazione fumi", "FUMI", ""},
                      {"altri", "ALTRO_IMP", "IMP_AUX", {}}});
        // The empty lists are written out because the members are filled by position: H_PUNTA can
        // be given as the second field only after something stands in the place of the first
        // field's choices.
        paginaSchema(QStringLiteral("Impianto di terra"),
                     {{"Picchetti n.", "TER_PUNTA", "N_PUNTA", {}, "H_PUNTA", {}},
                      {"Corda rame mt.", "CU_CORDA", "MT_CORDA", {}, "SEZ_CORDA", {}},
                      {"Tondo acciaio mt.", "ACC_TONDO", "MT_TONDO", {}, "SEZ_TONDO", {}},
                      {"Collegamento ai ferri di armatura della fondazione", "COLL_ARMAT", ""},
                      {"Collegamento dei nodi equipotenziali", "COLL_NODI", ""},
                      {"Principali", "COLL_PRINC", ""},
                      {"Supplementari", "COLL_SUPPL", ""},
                      {"Locali bagno e doccia", "COLL_BAGNI", ""}});
    }

    // --- "Tracciati"
    {
        QWidget* p = pagina_(QStringLiteral("Tracciati"));
        auto* l = new QVBoxLayout(p);
        auto* f = new QTabWidget(p);
        auto* w = new QWidget(f);
        f->addTab(w, QStringLiteral("Legenda"));
        auto* wl = new QVBoxLayout(w);
        // Bound to Legenda.Dbf and not to the declaration, yet BtnModificaClick puts that record
        // in edit and Salva or Annulla ends it along with the declaration.
        auto* leg = new kit::TDBMemo(w, oDbfLegenda, QStringLiteral("LEGENDA"));
        leg->setObjectName(QStringLiteral("oLegendaPredefinita"));
        wl->addWidget(leg);
        l->addWidget(f);
    }

    connect(oBtnNuova, &QPushButton::clicked, this, &DichiarazioneConformita::BtnNuovaClick);
    connect(oBtnModifica, &QPushButton::clicked, this, &DichiarazioneConformita::BtnModificaClick);
    connect(oBtnSalva, &QPushButton::clicked, this, &DichiarazioneConformita::BtnSalvaClick);
    connect(oBtnCancella, &QPushButton::clicked, this, &DichiarazioneConformita::BtnCancellaClick);
    connect(oBtnStampa, &QPushButton::clicked, this, &DichiarazioneConformita::BtnStampaClick);
    connect(oChkSoloNorme, &QCheckBox::clicked, this, &DichiarazioneConformita::ChkSoloNormeClick);
    connect(oBtnCancProgettista, &QPushButton::clicked, this, &DichiarazioneConformita::BtnCancProgettistaClick);
    // Only the column is passed on. DBMaterialiClick flips the data set's current record, so it
    // relies on the grid having moved the data set to the clicked row; the rule grid works the
    // same way.
    connect(oDBMateriali, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { DBMaterialiClick(i.column()); });
    connect(oDBNorme, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { DBNormeClick(i.column()); });
    connect(oDBProgettisti, &QAbstractItemView::doubleClicked, this, [this] { DBProgettistiDblClick(); });
    // Writes the kind of report into RELA_MAT: 1 complete, 2 simplified, the values
    // mostraRelazione compares with. lModifica alone would not do: after a Salva refused for
    // another table the header may be back in Browse while the page is still editing.
    auto relazione = [this](int n) {
        if (lModifica && oDbfConform->state() != kit::DataSetState::Browse)
            oDbfConform->Put(QStringLiteral("RELA_MAT"), QVariant::fromValue(xbase::Decimal(n)));
    };
    // clicked and not toggled: Qt does not emit clicked for setChecked, so showing a record does
    // not write its value back.
    connect(oRadCompleta, &QRadioButton::clicked, this, [relazione] { relazione(1); });
    connect(oRadSemplificata, &QRadioButton::clicked, this, [relazione] { relazione(2); });
    connect(oDbfConform, &kit::TDbfDataSet::recordChanged, this, &DichiarazioneConformita::mostraRelazione);
}

// --- opening --------------------------------------------------------------------

void DichiarazioneConformita::Apri() {
    // The flags are set before the table is opened. A table that fails to open does not stop the
    // others; its orders and filter are skipped, which is why later methods test lOpen() table by
    // table.
    auto open = [this](kit::TDbfDataSet* d) {
        d->lShared = true;
        d->lKeyExact = true;
        return kit::OpenOrWarn(d, window());
    };
    // The header is ordered on N_COMMESSA because SettaScope looks it up by job order; the three
    // tables below are ordered on N_DICH because they are looked up by declaration. The scope's
    // key must match the order chosen here.
    if (open(oDbfConform)) oDbfConform->CreateOrder(kNCommessa);
    if (open(oDbfElenMat)) oDbfElenMat->CreateOrder(kNDich);
    if (open(oDbfElenNorme)) oDbfElenNorme->CreateOrder(kNDich);
    if (open(oDbfTabSchema)) oDbfTabSchema->CreateOrder(kNDich);
    if (open(oDbfNormeDef)) {
        oDbfNormeDef->CreateOrder(QStringLiteral("IDNORMA"));
        // Through this data set only the catalogue rules with GRUPPO equal to 30 are seen.
        oDbfNormeDef->SetFilter(QStringLiteral("GRUPPO = ?"), {QVariant::fromValue(xbase::Decimal(kGruppoNorme))});
    }
    // No order or scope is set, so the first record is the one the "Tracciati" page shows and
    // BtnModificaClick edits.
    if (open(oDbfLegenda)) oDbfLegenda->GoTop();
    if (open(oDbfProgettisti)) {
        // The sequence numbers the orders: RAGSOC_AN becomes 1, the one chosen for the grid, and
        // CODICE_AN becomes 2, the one StampaDichiarazione expects for its designers. Swapping the
        // two calls breaks both.
        oDbfProgettisti->CreateOrder(QStringLiteral("RAGSOC_AN"));
        oDbfProgettisti->CreateOrder(QStringLiteral("CODICE_AN"));
        oDbfProgettisti->SetOrder(1);
        oDbfProgettisti->SetFilter(QStringLiteral("TIPO_AN = ?"), {QStringLiteral("P")});
    }
    open(oDbfRagione);

    oDBNorme->setDataSet(oDbfElenNorme);
    // The selection column must be added first in both grids: DBNormeClick and DBMaterialiClick
    // react to column 0 alone.
    oDBNorme->AddColumn(QStringLiteral("Seleziona"), kSelezione, {}, 70);
    // AddColumn returns the column's index, used to open just the rule's text to typing. What
    // changes is the declaration's own line, not the catalogue.
    const int testo = oDBNorme->AddColumn(QStringLiteral("Descrizione della norma"), QStringLiteral("DESC_NORMA"), {}, 520);
    oDBNorme->SetColumnEditable(testo);
    oDBMateriali->setDataSet(oDbfElenMat);
    oDBMateriali->AddColumn(QStringLiteral("Selezione"), kSelez, {}, 70);
    oDBMateriali->AddColumn(QStringLiteral("Descrizione"), QStringLiteral("DESCRI"), {}, 330);
    // Each mark is both the heading and the field name. The getter receives a record number and
    // reads the field of that record; campo is captured by value because the grid calls it after
    // the loop has ended.
    for (const char* m : {"CE", "IMQ", "RINA", "ENEC", "ALTRI"}) {
        const QString campo = QString::fromLatin1(m);
        oDBMateriali->AddColumn(
            campo, [this, campo](uint32_t r) { return segno(oDbfElenMat->GetAt(r, campo).toBool()); }, {}, 48);
    }
    oDBMateriali->AddColumn(QStringLiteral("Norma"), QStringLiteral("NORMA"), {}, 200);
    oDBProgettisti->setDataSet(oDbfProgettisti);
    oDBProgettisti->AddColumn(QStringLiteral("Nominativo"), QStringLiteral("RAGSOC_AN"), {}, 250);
    oDBProgettisti->AddColumn(QStringLiteral("Indirizzo"), QStringLiteral("VIA_AN"), {}, 200);
    oDBProgettisti->AddColumn(QStringLiteral("Località"), QStringLiteral("LOC_AN"), {}, 160);

    // Read once, here; each print passes on this value.
    lDesignRep = kit::VelmarisIni().Read(kit::VelmarisKeys::ReportDesign);
    // VisualizzaPdfClick uses the viewer without testing it, so Apri has to run before the page
    // takes clicks. A second call of Apri would put another viewer in the panel.
    oWebPdf = new doctools::TWebBrowser(oPnlPdf);
    AbilitaGruppi(false);
}

// False means the form must stay open: the user chose to save and the save was refused. The tables
// are closed only once editing has ended, and the caller's data sets are not among them.
bool DichiarazioneConformita::Chiudi() {
    if (!ChiediSalvataggio()) return false;
    for (kit::TDbfDataSet* d : {oDbfConform, oDbfElenMat, oDbfElenNorme, oDbfTabSchema, oDbfNormeDef, oDbfLegenda,
                                oDbfProgettisti, oDbfRagione})
        d->setOpen(false);
    return true;
}

// Gathers pointers only, with no ownership and no test of what is open: a closed table is passed
// as it is, and the operations deal with it as dichiarazione.h describes.
ArchiviDichiarazione DichiarazioneConformita::Archivi() const {
    ArchiviDichiarazione a;
    a.dichiarazioni = oDbfConform;
    a.materiali = oDbfElenMat;
    a.norme = oDbfElenNorme;
    a.schema = oDbfTabSchema;
    a.catalogo = oDbfNormeDef;
    a.legenda = oDbfLegenda;
    a.righe = oDbfRighe;
    a.articoli = oDbfArticoli;
    a.parent = window();
    return a;
}

// --- the limits ------------------------------------------------------------------

bool DichiarazioneConformita::ChiediSalvataggio() {
    // True lets the caller go on: nothing was being edited, the changes were saved, or the user
    // answered no and Annulla dropped them. False comes only from a yes whose save failed.
    if (!lModifica) return true;
    // Leaving the page, the job order or the form: what was typed is not dropped unasked.
    if (kit::MSGYESNO(QStringLiteral("La dichiarazione di conformità è in modifica.\nSalvare le modifiche?"), {}, window()))
        return Salva();
    Annulla();
    return true;
}

// Moves the page to a job order. The header is found by N_COMMESSA, and its N_DICH then keys the
// other three tables: with a declaration numbered 120, the scopes show the lines carrying 120.
// With none, dich stays 0 and the lines are scoped to a number no declaration carries, so the
// grids are empty. It also serves to read the page again after a creation or a delete.
void DichiarazioneConformita::SettaScope(long long numero) {
    if (!ChiediSalvataggio()) return;  // refused: still editing, with the values typed
    nCommessa = numero;
    // The subject is taken from the caller's current record. Nothing is looked up here, so the
    // caller must already stand on job order numero.
    const bool commessa = oDbfCommessa && oDbfCommessa->lOpen() && !oDbfCommessa->Eof() && numero > 0;
    // simplified turns line breaks and runs of spaces into single spaces, to fit a one-line label.
    oLblOggetto->setText(commessa ? oDbfCommessa->Text(QStringLiteral("OGGETTO_CO")).simplified() : QString());

    long long dich = 0;
    if (oDbfConform->lOpen()) {
        oDbfConform->ClearScope();
        oDbfConform->SetScope(chiave(numero));
        oDbfConform->GoTop();
        // End of file right after GoTop means that the scope is empty: this job order has no
        // declaration.
        if (!oDbfConform->Eof()) dich = oDbfConform->Num(kNDich).toLongLong();
    }
    oLblNDich->setText(dich > 0 ? QString::number(dich) : QString());
    // Runs after the header has been read, because dich is the key. A closed table is passed over
    // and the others are still positioned.
    for (kit::TDbfDataSet* d : {oDbfElenMat, oDbfElenNorme, oDbfTabSchema}) {
        if (!d->lOpen()) continue;
        d->ClearScope();
        d->SetScope(chiave(dich));
        d->GoTop();
    }
    for (kit::TDBBrowse* g : {oDBMateriali, oDBNorme}) g->Refresh();
    mostraRelazione();
    impostaPulsanti();
    AbilitaGruppi(false);
}

// Returns both tab sets to their first page; the records and the editing state are left alone.
void DichiarazioneConformita::PaginaMostrata() {
    oFolderDich->setCurrentIndex(0);
    oFolderSchema->setCurrentIndex(0);
}

// Works from the header's current record, so it must be called after the scope has been set. Nuova
// needs a job order without a declaration, while Modifica, Cancella and Stampa need an existing
// one, so the two cases exclude each other. If any of the four tables is closed, those four
// buttons are off. Salva depends on lModifica alone.
void DichiarazioneConformita::impostaPulsanti() {
    const bool tabelle = oDbfConform->lOpen() && oDbfElenMat->lOpen() && oDbfElenNorme->lOpen() && oDbfTabSchema->lOpen();
    const bool esiste = tabelle && !oDbfConform->Eof() && !oDbfConform->IsEmpty();
    oBtnNuova->setEnabled(tabelle && !esiste && !lModifica && nCommessa > 0);
    oBtnModifica->setEnabled(esiste && !lModifica);
    oBtnCancella->setEnabled(esiste && !lModifica);
    oBtnStampa->setEnabled(esiste && !lModifica);
    oBtnSalva->setEnabled(lModifica);
}

// Covers the registered groups and attachment controls, plus the controls that stand outside both
// and are named here. A new editing control must enter one of the three ways, or it will not
// follow the editing state.
void DichiarazioneConformita::AbilitaGruppi(bool on) {
    for (QGroupBox* g : aGruppi) g->setEnabled(on);
    for (QWidget* w : aControlliAllegati) w->setEnabled(on);
    oDBMateriali->setEnabled(on);
    oDataDich->setEnabled(on);
    oRadCompleta->setEnabled(on);
    oRadSemplificata->setEnabled(on);
}

void DichiarazioneConformita::mostraRelazione() {
    const long long n = oDbfConform->lOpen() && !oDbfConform->Eof() ? oDbfConform->Num(QStringLiteral("RELA_MAT")).toLongLong() : 0;
    oRadCompleta->setChecked(n == 1);
    oRadSemplificata->setChecked(n == 2);
}

// --- the buttons -----------------------------------------------------------------

void DichiarazioneConformita::BtnNuovaClick() {
    if (lModifica || nCommessa <= 0) return;
    // GiaEsistente can come back although Nuova was enabled: the button reflects the last
    // SettaScope, and another workstation may have made the declaration since.
    const RisultatoNuova r = NuovaDichiarazione(Archivi(), nCommessa, QDate::currentDate());
    if (r.esito == EsitoNuova::GiaEsistente)
        kit::MSGINFO(QStringLiteral("La commessa ha già una dichiarazione di conformità"), {}, window());
    // Called whatever the outcome, so that a declaration made elsewhere in the meantime appears
    // too and the buttons follow.
    SettaScope(nCommessa);
    // Only a declaration created here goes straight into editing. This must come after SettaScope,
    // which places the header's data set on the new record.
    if (r) BtnModificaClick();
}

void DichiarazioneConformita::BtnModificaClick() {
    if (lModifica || !oDbfConform->lOpen() || oDbfConform->Eof()) return;
    if (!oDbfConform->Edit()) return;  // told by the table layer
    // Only the header's Edit decides whether editing starts. If the schematic table or the legend
    // refuses, it stays in Browse and Salva passes over it.
    if (oDbfTabSchema->lOpen() && !oDbfTabSchema->Eof()) oDbfTabSchema->Edit();
    if (oDbfLegenda->lOpen() && !oDbfLegenda->Eof()) oDbfLegenda->Edit();
    // Set before impostaPulsanti, which reads it to turn Salva on and the other buttons off.
    lModifica = true;
    AbilitaGruppi(true);
    impostaPulsanti();
    oDataDich->setFocus(Qt::OtherFocusReason);
}

// Asks each child control that implements kit::Committable to hand its value over, so that a text
// still held in a control is in the record before Salva updates the tables.
void DichiarazioneConformita::committa() {
    for (QWidget* w : findChildren<QWidget*>())
        if (auto* c = dynamic_cast<kit::Committable*>(w)) c->commit();
}

// True means that nothing is left to save, including when the page was not being edited.
bool DichiarazioneConformita::Salva() {
    if (!lModifica) return true;
    committa();
    // Each one kept in editing when its lock is refused, to save again.
    bool ok = true;
    // Update stands before ok, so a refusal on one table does not keep the next from being saved.
    // If the schematic table is refused, the legend is still tried; the next Salva finds the saved
    // ones in Browse and retries just the refused one.
    for (kit::TDbfDataSet* d : {oDbfConform, oDbfTabSchema, oDbfLegenda})
        if (d->lOpen() && d->state() != kit::DataSetState::Browse) ok = d->Update() && ok;
    // lModifica stays true and the controls stay enabled, so the user can save again with the
    // values typed.
    if (!ok) return false;
    lModifica = false;
    impostaPulsanti();
    AbilitaGruppi(false);
    return true;
}

// Cancels the three data sets BtnModificaClick puts in edit. The material and rule lines are not
// among them: a selection is flipped at the click under the line's own lock, so Annulla does not
// take it back.
void DichiarazioneConformita::Annulla() {
    for (kit::TDbfDataSet* d : {oDbfConform, oDbfTabSchema, oDbfLegenda})
        if (d->lOpen()) d->Cancel();
    lModifica = false;
    impostaPulsanti();
    AbilitaGruppi(false);
}

// The result needs no handling: a refused save leaves the page in editing with Salva still
// enabled.
void DichiarazioneConformita::BtnSalvaClick() { Salva(); }

void DichiarazioneConformita::BtnCancellaClick() {
    if (lModifica || !oDbfConform->lOpen() || oDbfConform->Eof()) return;
    if (!kit::MSGYESNO(QStringLiteral("Vuoi cancellare la dichiarazione selezionata?"), {}, window())) return;
    CancellaDichiarazione(Archivi(), oDbfConform->Num(kNDich).toLongLong());
    // Read again whatever the outcome, since a line held by another workstation keeps the header
    // in place; the page and its buttons then show what the delete left.
    SettaScope(nCommessa);
}

void DichiarazioneConformita::BtnStampaClick() {
    if (lModifica || !oDbfConform->lOpen() || oDbfConform->Eof()) return;
    StampaDichiarazione s;
    // The window, not this page, is given as the owner of the data sets the report template reads.
    s.form = window();
    s.archivi = Archivi();
    s.progettisti = oDbfProgettisti;
    s.numero = oDbfConform->Num(kNDich).toLongLong();
    s.copie = oCmbCopie->currentText().toInt();
    s.anteprima = oChkAnteprima->isChecked();
    s.generaPdf = oChkGeneraPdf->isChecked();
    // Stampa prints only the selected rules in either case; this tells it which filter the grid
    // had, to be put back afterwards.
    s.soloNormeSelezionate = oChkSoloNorme->isChecked();
    s.design = lDesignRep;
    Stampa(s);
    // Stampa narrows the lines while it runs, so both grids are drawn again over the data sets it
    // has restored.
    oDBMateriali->Refresh();
    oDBNorme->Refresh();
}

void DichiarazioneConformita::ChkSoloNormeClick() {
    if (!oDbfElenNorme->lOpen()) return;
    // The filter adds to the scope set by SettaScope: the grid still shows only this declaration's
    // rules.
    if (oChkSoloNorme->isChecked())
        oDbfElenNorme->SetFilter(QStringLiteral("SELEZIONE = .T."));
    else
        oDbfElenNorme->ClearFilter();
    // The current record may be one the filter now hides; going to the top lands on a visible one,
    // or at the end when no rule is selected.
    oDbfElenNorme->GoTop();
    oDBNorme->Refresh();
}

void DichiarazioneConformita::DBMaterialiClick(int column) {
    // Outside editing, or on a column other than the selection, a click changes nothing.
    if (!lModifica || column != 0) return;
    InvertiSelezione(*oDbfElenMat, kSelez);
    oDBMateriali->Refresh();
}

void DichiarazioneConformita::DBNormeClick(int column) {
    if (!lModifica || column != 0) return;
    // With "Solo norme selezionate" on, a rule deselected here no longer passes the grid's filter.
    InvertiSelezione(*oDbfElenNorme, kSelezione);
    oDBNorme->Refresh();
}

void DichiarazioneConformita::DBProgettistiDblClick() {
    if (!lModifica || !oDbfProgettisti->lOpen() || oDbfProgettisti->Eof()) return;
    // Code and name go in together. The name is stored as text on the declaration, so a later
    // change in the registry does not alter it. Both wait in the record being edited until Salva.
    oDbfConform->Put(QStringLiteral("COD_PROG"), QVariant::fromValue(oDbfProgettisti->Num(QStringLiteral("CODICE_AN"))));
    oDbfConform->Put(QStringLiteral("NOME_PROG"), oDbfProgettisti->Text(QStringLiteral("RAGSOC_AN")));
}

void DichiarazioneConformita::BtnCancProgettistaClick() {
    if (!lModifica) return;
    // Code and name are emptied together, so that the declaration does not keep the code of a
    // designer whose name is gone.
    oDbfConform->Put(QStringLiteral("COD_PROG"), QVariant::fromValue(xbase::Decimal(0)));
    oDbfConform->Put(QStringLiteral("NOME_PROG"), QString());
}

void DichiarazioneConformita::PathDblClick(const QString& campo) {
    if (!lModifica) return;
    // The dialog starts in the attachment's own folder. An empty answer means that no file was
    // chosen, and the path already stored is kept.
    const QString file =
        kit::GetOpenFileName(window(), QString(), kit::DialogStartFolder(cartellaDi(campo)), QStringLiteral("Pdf (*.pdf)"));
    if (!file.isEmpty()) oDbfConform->Put(campo, file);
}

void DichiarazioneConformita::VisualizzaPdfClick(const QString& campo) {
    // Needs a current record but not editing, so an attachment can be looked at in either state.
    // An empty path clears the viewer; otherwise the PDF shown before would seem to belong to this
    // field.
    const QString file = oDbfConform->lOpen() && !oDbfConform->Eof() ? oDbfConform->Text(campo) : QString();
    if (file.isEmpty())
        oWebPdf->Clear();
    else
        oWebPdf->Navigate2(file);
}

// Acts on double clicks only and passes each event to the base class, so the control still gets
// its own double click. A path field is recognised through oPath, whose key is the field to fill.
bool DichiarazioneConformita::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick) {
        for (auto it = oPath.cbegin(); it != oPath.cend(); ++it)
            if (it.value() == o) PathDblClick(it.key());
        // The description's edit opens the dialog too, but the file goes into PDF_ALLFAC; the
        // description itself is not changed.
        if (o->objectName() == QLatin1String("oNomeAll")) PathDblClick(QStringLiteral("PDF_ALLFAC"));
    }
    return QWidget::eventFilter(o, e);
}

}  // namespace joborders
