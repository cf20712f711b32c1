/*
 * Shows a quote's print options, section texts, notes and mail text in a window, and prints the
 * quote or makes its PDF from them. Opening fills the controls from the current header record; the
 * print button checks them, makes the rows ready, stores the options and only then runs the
 * report. The paths of the four section texts live in process values, which the views, the reload
 * after editing and the report all read, so a path change has to reach them too. Marking as
 * printed, joining the attachments and offering the file come after the report, depending on its
 * result. The header and rows belong to the caller and must stay on the same quote throughout.
 */
#include "quotes/stampa_preventivo_form.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <utility>

#include "common/globals.h"
#include "common/printreport.h"
#include "doctools/zazovez.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/filedialog.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/processvalues.h"
#include "kit/rtf.h"
#include "kit/settings.h"
#include "report/data.h"
#include "report/report.h"

namespace quotes {

namespace {

// The process values that hold the resolved section paths, in the order of the Sezione values,
// because the index is the enum value cast to int. The report receives variables under the same
// four names.
const char* const kValoriSezione[4] = {"CRICHFRONTE", "CRICHESCLU", "CRICHCONCLU", "CRICHALLEGA"};
// Labels of the five option boxes. The position is the only link between a label and its option:
// ReadAbilita, opzioni and the variable names in Stampa list them in this same order, so a new or
// moved entry has to change in all four places.
const char* const kOpzioniTesto[5] = {"Codice interno", "Codice fornitore", "Descrizione estesa", "Foto articolo",
                                      "Prezzo sulla riga"};

QString valoreSezione(int i) { return kit::ProcessValues::get(QString::fromLatin1(kValoriSezione[i])).toString(); }
void setValoreSezione(int i, const QString& v) { kit::ProcessValues::set(QString::fromLatin1(kValoriSezione[i]), v); }
// The section's one text, used for its tab, its check box and the question asked when it is empty.
QString pagina(int i) { return QString::fromLatin1(Info(kSezioni[static_cast<size_t>(i)]).pagina); }

}  // namespace

// Builds the controls and opens the company and customer tables, but reads nothing from the quote
// yet; that waits for FormInitialize. The two quote datasets are kept as pointers and are not
// opened here.
RistaPrev::RistaPrev(QWidget* owner, kit::TDbfDataSet* testata, kit::TDbfDataSet* righe, const QString& oggetto,
                     const QDate& dataPrev)
    : kit::TForm(owner), testata_(testata), righe_(righe), oggetto_(oggetto), data_(dataPrev) {
    setObjectName(QStringLiteral("RistaPrev"));
    setWindowTitle(QStringLiteral("Ristampa preventivo"));
    setFont(QFont(QStringLiteral("Verdana"), 8));
    // Gives each path an empty value when none exists yet, so later reads get a string. A value
    // already there is left alone, and ReadAbilita replaces all four when the form initializes.
    for (int i = 0; i < 4; ++i)
        if (!kit::ProcessValues::get(QString::fromLatin1(kValoriSezione[i])).isValid()) setValoreSezione(i, QString());

    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oDbfAzienda = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("RAGIONE.DBF"));
    oDbfCliente = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("ANAGRA.DBF"));
    oDbfAzienda->setObjectName(QStringLiteral("RAGIONE"));
    oDbfCliente->setObjectName(QStringLiteral("ANAGRA"));
    // The handlers are set before create() is called in the loop below, so that they are in place
    // when the tables are created. A table that cannot be opened is told to the user and the
    // window still comes up; later uses of the customer table therefore test lOpen().
    oDbfAzienda->OnCreate = [this](kit::TDbfDataSet* d) { kit::OpenOrWarn(d, this); };
    oDbfCliente->OnCreate = [this](kit::TDbfDataSet* d) {
        // The order by customer code is what the scope in FormInitialize works on, so it is made
        // only once the table is open.
        if (kit::OpenOrWarn(d, this)) d->CreateOrder(QStringLiteral("CODICE_AN"));
    };
    for (kit::TDbfDataSet* d : {oDbfAzienda, oDbfCliente}) {
        d->setAlertParent(this);
        d->create();
    }

    auto* root = new QVBoxLayout(this);
    oFolder = new QTabWidget(this);
    oFolder->setObjectName(QStringLiteral("oFolder"));
    // The sections become the first four tabs, in enum order. BtnInviaClick relies on this when it
    // uses a section index as a tab index; the notes and mail tabs must stay behind them.
    for (Sezione s : kSezioni) {
        const int i = static_cast<int>(s);
        auto* p = new QWidget(oFolder);
        auto* l = new QVBoxLayout(p);
        oView[i] = new QTextEdit(p);
        oView[i]->setReadOnly(true);
        oView[i]->setObjectName(QStringLiteral("oView%1").arg(i + 1));
        l->addWidget(oView[i], 1);
        oPath[i] = new QLineEdit(p);
        oPath[i]->setReadOnly(true);
        oPath[i]->setObjectName(QStringLiteral("oPath%1").arg(i + 1));
        l->addWidget(oPath[i]);
        auto* b = new QHBoxLayout;
        oBtnMod[i] = new kit::TButton(QStringLiteral("Modifica questo.."), p);
        oBtnApri[i] = new kit::TButton(QStringLiteral("Apri archivio.."), p);
        oBtnMod[i]->setObjectName(QStringLiteral("oBtnMod%1").arg(i + 1));
        oBtnApri[i]->setObjectName(QStringLiteral("oBtnApri%1").arg(i + 1));
        b->addStretch();
        b->addWidget(oBtnMod[i]);
        b->addWidget(oBtnApri[i]);
        l->addLayout(b);
        oFolder->addTab(p, QString::fromLatin1(Info(s).pagina));
        // The section is captured by value, since the loop variable is gone by the time the button
        // is clicked.
        connect(oBtnMod[i], &QPushButton::clicked, this, [this, s] { BtnModClick(s); });
        connect(oBtnApri[i], &QPushButton::clicked, this, [this, s] { BtnApriClick(s); });
    }
    oNote = new kit::TMemo(oFolder);
    oNote->setObjectName(QStringLiteral("oNote"));
    oFolder->addTab(oNote, QStringLiteral("Note preventivo"));
    oMail = new QTextEdit(oFolder);
    oMail->setObjectName(QStringLiteral("oMail"));
    oMail->setAcceptRichText(true);
    oFolder->addTab(oMail, QStringLiteral("Messaggio mail"));
    root->addWidget(oFolder, 1);

    auto* bottom = new QHBoxLayout;
    oBtnInvia = new kit::TButton(QStringLiteral("Stampa"), this);
    oBtnInvia->setObjectName(QStringLiteral("oBtnInvia"));
    oBtnInvia->setMinimumHeight(40);
    bottom->addWidget(oBtnInvia, 0, Qt::AlignTop);
    auto* grp = new QGroupBox(QStringLiteral("Impostazione per la creazione del documento"), this);
    auto* g = new QGridLayout(grp);
    oAnteprima = new kit::TCheckBox(QStringLiteral("Anteprima"), grp);
    oGenPdf = new kit::TCheckBox(QStringLiteral("Genera PDF"), grp);
    oAnteprima->setObjectName(QStringLiteral("oAnteprima"));
    oGenPdf->setObjectName(QStringLiteral("oGenPdf"));
    QStringList copie;
    for (int n = 1; n <= 10; ++n) copie << QString::number(n);
    oCopie = new kit::TComboBox(grp, copie);
    oCopie->setObjectName(QStringLiteral("oCopie"));
    oCopie->setCurrentIndex(0);
    g->addWidget(oAnteprima, 0, 0);
    g->addWidget(oGenPdf, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("N. copie :"), grp), 0, 2, Qt::AlignRight);
    g->addWidget(oCopie, 0, 3);
    for (int i = 0; i < 5; ++i) {
        oOpz[i] = new kit::TCheckBox(QString::fromUtf8(kOpzioniTesto[i]), grp);
        oOpz[i]->setObjectName(QStringLiteral("oOpz%1").arg(i + 1));
        // Three boxes to a grid row, starting under the first one: index 2 lands on row 1, column
        // 2, and index 4 on row 2, column 1. The sections then take row 3 and the attachments rows
        // 4 to 7.
        g->addWidget(oOpz[i], 1 + i / 3, i % 3);
    }
    for (int i = 0; i < 4; ++i) {
        oSez[i] = new kit::TCheckBox(pagina(i), grp);
        oSez[i]->setObjectName(QStringLiteral("oSez%1").arg(i + 1));
        g->addWidget(oSez[i], 3, i);
    }
    for (int i = 0; i < 4; ++i) {
        oLpdf[i] = new kit::TCheckBox(QStringLiteral("Allega PDF%1").arg(i + 1), grp);
        oPdf[i] = new QLineEdit(grp);
        oBtnPdf[i] = new kit::TButton(QStringLiteral("..."), grp);
        oBtnPdf[i]->setMaximumWidth(28);
        oLpdf[i]->setObjectName(QStringLiteral("oLpdf%1").arg(i + 1));
        oPdf[i]->setObjectName(QStringLiteral("oPdf%1").arg(i + 1));
        oBtnPdf[i]->setObjectName(QStringLiteral("oBtnPdf%1").arg(i + 1));
        g->addWidget(oLpdf[i], 4 + i, 0);
        g->addWidget(oPdf[i], 4 + i, 1, 1, 3);
        g->addWidget(oBtnPdf[i], 4 + i, 4);
        connect(oBtnPdf[i], &QPushButton::clicked, this, [this, i] { BtnPDFClick(i); });
    }
    bottom->addWidget(grp, 1);
    root->addLayout(bottom);

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(oBtnInvia, OnClick, BtnInviaClick);
}


// ---------------------------------------------------------------- opening and closing

bool RistaPrev::FormInitialize(QObject*) {
    resize(744, 738);
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    ReadAbilita();
    oFolder->setCurrentIndex(PagFronte);
    oMail->setPlainText(CorpoMailPreventivi());
    kit::TIni ini = kit::VelmarisIni();
    lDesign_ = ini.Read(kit::VelmarisKeys::ReportDesign);
    // Preview and PDF generation are remembered in the settings file, not on the quote, so they
    // carry over from one quote to the next. FormClose writes them back.
    oAnteprima->setChecked(ini.Read(kit::VelmarisKeys::PrevTipoStampa));
    oGenPdf->setChecked(ini.Read(kit::VelmarisKeys::PrevGenPdf));
    if (oDbfCliente->lOpen() && testata_ && testata_->lOpen() && !testata_->Eof()) {
        const long long cod = testata_->Num(QStringLiteral("CODCLI")).toLongLong();
        // Both bounds are the same code, which narrows the table to the quote's customer. The
        // report and the mail then take the customer from the current record without searching
        // again.
        oDbfCliente->SetScope(QVariant(cod), QVariant(cod));
        oDbfCliente->GoTop();
    }
    return true;
}

// Fills the controls from the header and brings the section process values in line with it. It
// overwrites whatever was typed and not yet stored.
void RistaPrev::ReadAbilita() {
    const OpzioniStampa o = LeggiOpzioni(*testata_);
    for (int i = 0; i < 5; ++i) {
        const bool v[5] = {o.codInt, o.codFor, o.descEst, o.foto, o.prezzoRiga};
        oOpz[i]->setChecked(v[i]);
    }
    for (int i = 0; i < 4; ++i) {
        oLpdf[i]->setChecked(o.lpdf[i]);
        oPdf[i]->setText(o.pdf[i]);
    }
    oNote->setPlainText(o.note);
    for (Sezione s : kSezioni) {
        const int i = static_cast<int>(s);
        const QString stored = testata_->Eof() ? QString() : testata_->Text(QString::fromLatin1(Info(s).campo)).trimmed();
        // Without a stored path the process value is emptied as well, otherwise a path left by
        // another quote would still be loaded and printed. The box is cleared whatever the stored
        // flag says.
        if (stored.isEmpty()) {
            setValoreSezione(i, QString());
            oView[i]->clear();
            oPath[i]->clear();
            oSez[i]->setChecked(false);
            continue;
        }
        setValoreSezione(i, PercorsoMemorizzato(stored));
        QTextDocument* d = oView[i]->document();
        d->clear();
        kit::loadRtfFile(valoreSezione(i), *d);
        oPath[i]->setText(valoreSezione(i));
        // Tested after the load, because sezioneVuota looks at the view's document. A section
        // stored as ticked whose text turns out blank comes up unticked.
        oSez[i]->setChecked(o.sezioni[i] && !sezioneVuota(i));
    }
}

// Takes a snapshot of the controls in the form the header stores. Attachment paths are trimmed, so
// a path of blanks counts as none; the note is taken as plain text, exactly as typed.
OpzioniStampa RistaPrev::opzioni() const {
    OpzioniStampa o;
    o.codInt = oOpz[0]->isChecked();
    o.codFor = oOpz[1]->isChecked();
    o.descEst = oOpz[2]->isChecked();
    o.foto = oOpz[3]->isChecked();
    o.prezzoRiga = oOpz[4]->isChecked();
    for (int i = 0; i < 4; ++i) {
        o.sezioni[i] = oSez[i]->isChecked();
        o.lpdf[i] = oLpdf[i]->isChecked();
        o.pdf[i] = oPdf[i]->text().trimmed();
    }
    o.note = oNote->toPlainText();
    return o;
}

bool RistaPrev::WriteAbilita() { return ScriviOpzioni(*testata_, opzioni(), this); }

// Stores the options and the two settings once, however many times closing is reported: closed_ is
// set before the writing starts. The result of WriteAbilita is not looked at, so a refused lock
// does not keep the window open.
void RistaPrev::FormClose() {
    if (closed_) return;
    closed_ = true;
    WriteAbilita();
    kit::TIni ini = kit::VelmarisIni();
    ini.Write(kit::VelmarisKeys::PrevTipoStampa, oAnteprima->isChecked());
    ini.Write(kit::VelmarisKeys::PrevGenPdf, oGenPdf->isChecked());
}

// Saves before the base class ends the dialog, whether it was accepted or cancelled; leaving
// without printing therefore also stores the options.
void RistaPrev::done(int r) {
    FormClose();
    kit::TForm::done(r);
}

// ---------------------------------------------------------------- sections

bool RistaPrev::sezioneVuota(int i) const { return oView[i]->document()->toPlainText().trimmed().isEmpty(); }

// Reloads the views from the paths in the process values. The document is cleared first so that a
// section without a path shows nothing. Ticks are left as they are: a section emptied in the
// editor keeps its tick until the print button asks about it.
void RistaPrev::caricaSezioni() {
    for (int i = 0; i < 4; ++i) {
        QTextDocument* d = oView[i]->document();
        d->clear();
        const QString f = valoreSezione(i);
        if (!f.isEmpty()) kit::loadRtfFile(f, *d);
    }
}

// Replaces the quote's copy of the section with the chosen model. ScegliModello does the copying
// and stores the path on the header; only when it returns a path are the process value, the path
// box and the view changed, so a refusal leaves the window as it was.
void RistaPrev::BtnApriClick(Sezione s) {
    const int i = static_cast<int>(s);
    const QString chosen = kit::GetOpenFileName(this, QString(), CartellaModelli(s),
                                                QString::fromLatin1(Info(s).filtro) + QStringLiteral(" (*.rtf *.RTF)"));
    if (chosen.isEmpty()) return;
    const QString copia = ScegliModello(*testata_, s, chosen, this);
    if (copia.isEmpty()) return;
    setValoreSezione(i, copia);
    oPath[i]->setText(copia);
    QTextDocument* d = oView[i]->document();
    d->clear();
    kit::loadRtfFile(copia, *d);
    // Choosing a text ticks its section for print. A blank model does not untick it; that is left
    // to the question in BtnInviaClick.
    if (!sezioneVuota(i)) oSez[i]->setChecked(true);
}

// Hands the path to the editor through the process value CTESTO. It is taken from the header
// rather than from the path box, and is empty when the section has no text of its own.
void RistaPrev::BtnModClick(Sezione s) {
    kit::ProcessValues::set(QStringLiteral("CTESTO"), PercorsoSezione(*testata_, s));
    LANCIAZAZOVEZ();
}

void RistaPrev::LANCIAZAZOVEZ() {
    doctools::EditRichText(kit::ProcessValues::get(QStringLiteral("CTESTO")).toString(), this);
    // A text saved under another name stays out of the quote: the views
    // reload the quote's own files.
    caricaSezioni();
}

void RistaPrev::BtnPDFClick(int i) {
    const QString chosen = kit::GetOpenFileName(this, QString(), kit::ResolvePath(QStringLiteral("Preven/Allegati")),
                                                QStringLiteral("Fronte (*.pdf *.PDF)"));
    if (chosen.isEmpty()) return;
    // Kept without the drive letter, so that a workstation which maps the folder to another letter
    // can still find it; PercorsoMemorizzato resolves it when the file is needed. The path reaches
    // the header only when the options are written, and the tick is left to the user.
    oPdf[i]->setText(kit::WithoutDrive(chosen));
}

// ---------------------------------------------------------------- printing

void RistaPrev::BtnInviaClick(QObject*) {
    if (oggetto_.trimmed().isEmpty()) {
        kit::MSGALERT(QStringLiteral("Attenzione non è stato specificato alcun 'OGGETTO'"), {}, this);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        // Asks about every blank section, ticked or not. Yes unticks it and goes on to the next;
        // no opens its tab and stops the print.
        if (!sezioneVuota(i)) continue;
        if (kit::MSGYESNO(pagina(i) + QStringLiteral(" vuoto confermi?"), {}, this)) {
            oSez[i]->setChecked(false);
            continue;
        }
        oFolder->setCurrentIndex(i);
        oView[i]->setFocus();
        return;
    }
    for (int i = 0; i < 4; ++i) {
        const QString p = oPdf[i]->text().trimmed();
        if (p.isEmpty()) {
            // An empty path cannot be attached, so its tick goes. A path that is filled in must
            // exist even when its box is not ticked, since it is stored on the header all the
            // same.
            oLpdf[i]->setChecked(false);
            continue;
        }
        if (!QFileInfo(PercorsoMemorizzato(p)).isFile()) {
            kit::MSGALERT(QStringLiteral("File ") + p + QStringLiteral(" non trovato!"), {}, this);
            oPdf[i]->setFocus();
            return;
        }
    }
    // Asked before anything is deleted. With quantities 5, 0 and 2 the count is 1 and the title
    // says one row; after a yes, PreparaRighe deletes that row and numbers the others "001" and
    // "002". With no such row the question is skipped.
    if (const int n = RigheDaCancellare(*testata_, *righe_); n > 0)
        if (!kit::MSGYESNO(QStringLiteral("Le righe con q.tà richiesta a zero saranno cancellate! Vuoi continuare?"),
                           QStringLiteral("Avviso ! N.%1 righe nulle").arg(n), this))
            return;
    if (!PreparaRighe(*testata_, *righe_, data_)) return;  // a refused lock, told
    // The options go to the header before the report runs, and a refusal stops the print. The rows
    // have been prepared by then; printing again simply numbers and totals them anew.
    if (!WriteAbilita()) return;
    Stampa();
}

// Prints or previews through one request, optionally with a PDF export, then deals with the
// outcome. Rows and options must already be prepared by BtnInviaClick.
void RistaPrev::Stampa() {
    cFilePdf.clear();
    const long long numero = testata_->Num(QStringLiteral("N_PREV")).toLongLong();
    const int rev = static_cast<int>(testata_->Num(QStringLiteral("REV_PREV")).toLongLong());
    const QString titolo = QStringLiteral("P%1_%2").arg(numero).arg(rev);
    // One snapshot serves both the report and the choice of attachments, so the two agree even if
    // a control changes in between.
    const OpzioniStampa o = opzioni();

    common::PrintRequest p = common::FormPrint(this, QStringLiteral("RistampaPreventivo1"), QStringLiteral("RistPrev"));
    p.parent = this;
    p.design = lDesign_;
    // Text that is not a number converts to 0, which the lower bound turns into one copy.
    p.copies = std::max(1, oCopie->currentText().toInt());
    p.output = oAnteprima->isChecked() ? common::PrintOutput::Preview : common::PrintOutput::Print;
    p.printDialog = false;
    QString file;
    // The PDF is an addition to the print or preview, not a replacement for it. If the old file
    // cannot be removed, p.pdf stays unset: the report still runs, and the function returns after
    // it without offering a file.
    if (oGenPdf->isChecked()) {
        QDir().mkpath(CartellaPdfPreventivi());
        file = QDir(CartellaPdfPreventivi()).filePath(NomePdfPreventivo(numero, rev));
        // An older PDF of the same quote must not pass for this one.
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            kit::MSGALERT(QStringLiteral("Impossibile sostituire il file %1: il PDF non è stato generato").arg(file), {},
                          this);
            file.clear();
        } else {
            p.pdf = common::PdfExport{file, titolo, oggetto_.trimmed(), QString(), QStringLiteral("Velmaris")};
        }
    }
    kit::TDbfDataSet* testata = testata_;
    kit::TDbfDataSet* righe = righe_;
    const QString oggetto = oggetto_;
    const QDate dataPrev = data_;
    // Options, title and date are captured by value, so the report does not depend on the local
    // variables. The company and customer tables are reached through this, so the window must
    // outlive the run.
    p.prepare = [this, testata, righe, o, oggetto, dataPrev](report::Report& rep) {
        rep.setDataSet(QStringLiteral("ElenPrev"), testata);
        rep.setDataSet(QStringLiteral("RIGHE"), righe);
        rep.setDataSet(QStringLiteral("RAGIONE"), oDbfAzienda);
        rep.setDataSet(QStringLiteral("ANAGRA"), oDbfCliente);
        rep.setVariable(QStringLiteral("NPREV"), testata->Num(QStringLiteral("N_PREV")).toLongLong());
        rep.setVariable(QStringLiteral("REVPREV"), testata->Num(QStringLiteral("REV_PREV")).toLongLong());
        rep.setVariable(QStringLiteral("DATAPREV"), dataPrev.toString(QStringLiteral("dd/MM/yyyy")));
        rep.setVariable(QStringLiteral("OGGETTO"), oggetto.trimmed());
        rep.setVariable(QStringLiteral("NOTE"), o.note);
        const char* const opz[5] = {"OPZ_CODINT", "OPZ_CODFOR", "OPZ_DESCEST", "OPZ_FOTO", "OPZ_PREZZORIGA"};
        const bool v[5] = {o.codInt, o.codFor, o.descEst, o.foto, o.prezzoRiga};
        for (int i = 0; i < 5; ++i) rep.setVariable(QString::fromLatin1(opz[i]), v[i]);
        const char* const sez[4] = {"OPZ_FRONTE", "OPZ_ESCLU", "OPZ_CONCLU", "OPZ_ALLEGA"};
        // The front page gets a dataset of its own and the other three sections share a second
        // one, in enum order. With the front page and the conclusions ticked, FRONTE and SEZIONI
        // hold one file each; with the front page alone, SEZIONI is empty and at its end from the
        // start.
        auto fronte = std::make_shared<QStringList>(), sezioni = std::make_shared<QStringList>();
        for (int i = 0; i < 4; ++i) {
            rep.setVariable(QString::fromLatin1(sez[i]), o.sezioni[i]);
            // An unticked section passes an empty path, so neither its variable nor the datasets
            // below bring its text into the print.
            const QString f = o.sezioni[i] ? valoreSezione(i) : QString();
            rep.setVariable(QString::fromLatin1(kValoriSezione[i]), f);
            if (!f.isEmpty()) (i == 0 ? fronte : sezioni)->append(f);
        }
        // The ticked sections as rows, so that each runs over its own sheets.
        for (const auto& [name, files] : {std::pair{QStringLiteral("FRONTE"), fronte}, std::pair{QStringLiteral("SEZIONI"), sezioni}}) {
            // The callbacks share this one position, and holding it and the list through shared
            // pointers keeps both alive after prepare returns. With two files, first gives 0 and
            // two calls of next give 2, where eof becomes true; prior stops at 0, and a read past
            // the end yields an empty string.
            auto at = std::make_shared<qsizetype>(0);
            report::UserDataSet u;
            u.fields = {QStringLiteral("FILE")};
            u.first = [at] { *at = 0; };
            u.next = [at] { ++*at; };
            u.prior = [at] { *at = std::max<qsizetype>(0, *at - 1); };
            u.eof = [at, files] { return *at >= files->size(); };
            u.value = [at, files](const QString&) { return *at < files->size() ? QVariant(files->at(*at)) : QVariant(QString()); };
            rep.setUserDataSet(name, u);
        }
        return true;
    };
    // Taken before the report starts, so that FileNuovo can tell a PDF written by this run from an
    // earlier one.
    const QDateTime start = QDateTime::currentDateTime();
    const common::PrintResult r = common::PrintReport(p);
    // Depends on the print alone and comes before the PDF checks, so a failed export does not
    // leave a printed quote unmarked.
    if (r.printed) Stampato();
    if (!p.pdf || !r.prepared) return;
    if (!r.exported || !FileNuovo(file, start)) {
        kit::MSGALERT(QStringLiteral("Il PDF %1 non è stato generato").arg(titolo), {}, this);
        return;
    }
    // Collected in box order, 1 to 4, which is the order they follow the quote in the joined PDF.
    // Paths are resolved here because pdftk needs files as this workstation sees them.
    QStringList allegati;
    for (int i = 0; i < 4; ++i)
        if (o.lpdf[i] && !o.pdf[i].isEmpty()) allegati << PercorsoMemorizzato(o.pdf[i]);
    if (allegati.isEmpty()) {
        offri(file, QStringLiteral("PDF ") + titolo, false);
        return;
    }
    // The joined file has its own name, P57_2.pdfAll.pdf for quote 57 revision 2, so the plain
    // P57_2.pdf stays beside it. If joining fails the reason is shown and the plain one is not
    // offered.
    const QString out = QDir(CartellaPdfPreventivi()).filePath(NomePdfConAllegati(numero, rev));
    QString error;
    if (!UnisciPdf(file, allegati, out, &error)) {
        kit::MSGALERT(QStringLiteral("Il PDF con allegati %1 non è stato generato:\n%2").arg(titolo, error), {}, this);
        return;
    }
    offri(out, QStringLiteral("PDF con allegati ") + titolo, true);
}

// Remembers the file and asks what to do with it. The answer is the button's index: 0 opens it in
// the system's viewer, 2 prepares the mail, and any other value leaves the file on disk and does
// nothing more.
void RistaPrev::offri(const QString& file, const QString& testo, bool conAllegati) {
    cFilePdf = file;
    const int b = kit::TMessageBox(testo + QStringLiteral("\nGenerato con successo!"), QString(),
                                   {QStringLiteral("Visualizza"), QStringLiteral("Esci"), QStringLiteral("Allega a email")},
                                   this);
    if (b == 0) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    } else if (b == 2) {
        const long long numero = testata_->Num(QStringLiteral("N_PREV")).toLongLong();
        const int rev = static_cast<int>(testata_->Num(QStringLiteral("REV_PREV")).toLongLong());
        // These stay empty when the customer table is closed or has no record for the code, and
        // the mail is still prepared.
        QString ragSoc, email;
        if (oDbfCliente->lOpen() && !oDbfCliente->Eof()) {
            ragSoc = oDbfCliente->Text(QStringLiteral("RAGSOC_AN"));
            email = oDbfCliente->Text(QStringLiteral("EMAIL"));
        }
        // The attachment gets a name made for the recipient, for instance 57_2All.pdf with
        // attachments or 57_2.pdf without, while the file on disk keeps its own. The body is the
        // text now in the mail tab, including the user's changes, passed as plain text.
        MailPreventivo(file, NomeAllegatoMail(numero, rev, conAllegati), oMail->toPlainText(), ragSoc, email, this);
    }
}

// Sends the ticked attachments to the printer first and then marks the header and rows. The
// marking does not wait on the result of the attachments, so it is done even when one of them
// could not be sent.
void RistaPrev::Stampato() {
    StampaAllegati(opzioni());
    SegnaPreventivoStampato(*testata_, *righe_);
}

}  // namespace quotes
