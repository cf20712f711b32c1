/*
 * A dialog that gathers PDF files into a list, joins or splits them through pdftk, and can make a
 * stamp PDF from rich text. The table widget is the only store of the list: addRow writes a row
 * into it, and rows() reads it back for merging, splitting and reordering. The paths on the second
 * page are loaded from an ini file when the form is built and saved when it ends. cOutPDF holds
 * the last merged file, and SetButtons must run after each change to it or to the list, because it
 * derives what is enabled.
 */
#include "doctools/buildpdf.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "common/printreport.h"
#include "doctools/pdfview.h"
#include "doctools/zazovez.h"
#include "kit/filedialog.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/settings.h"

namespace doctools {

namespace {

const QString kTitle = QStringLiteral("Manipolazione file PDF");
const QString kFinalLabel = QStringLiteral("Nome PDF Finale");
const QStringList kParities{QStringLiteral("Tutte"), QStringLiteral("Pari"), QStringLiteral("Dispari")};
const QStringList kRotations{QStringLiteral("Nessuna"), QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("E"),
                             QStringLiteral("W"),       QStringLiteral("L"), QStringLiteral("R"), QStringLiteral("D")};

// The file name is joined straight on, so CPATH() has to end with a separator.
QString iniPath() { return kit::CPATH() + QStringLiteral("PDFMerge.Ini"); }

// An empty folder stays empty, since adding a slash would turn "not set" into the root; "/tmp/out"
// becomes "/tmp/out/".
QString withSeparator(const QString& folder) {
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

// Builds both pages, then loads the settings, and only then creates the stamp viewer and sets the
// buttons, since those last steps read the edit fields.
TBuildPDF::TBuildPDF(QWidget* owner) : kit::TForm(owner) {
    setWindowTitle(kTitle);
    resize(900, 560);
    auto* top = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    top->addWidget(tabs_);

    // --- page "PDF"
    auto* page = new QWidget(tabs_);
    auto* grid = new QGridLayout(page);
    // addRow() and rows() address these six columns by number, so a change to their order must be
    // made in all three places.
    oList = new QTableWidget(0, 6, page);
    oList->setHorizontalHeaderLabels({QStringLiteral("Nome File PDF"), QStringLiteral("Tot.\nPagine"),
                                      QStringLiteral("Pagine\nselezionate"), QStringLiteral("Pagine\nPari/Dispari"),
                                      QStringLiteral("Rotazione"), QStringLiteral("Password")});
    oList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    oList->setSelectionBehavior(QAbstractItemView::SelectRows);
    oList->setSelectionMode(QAbstractItemView::SingleSelection);
    oList->setToolTip(QStringLiteral("tasto destro per visualizzare il singolo PDF"));
    oList->setContextMenuPolicy(Qt::CustomContextMenu);
    // No menu appears: the request opens the file of the current row, and currentRow() is -1 when
    // there is none.
    connect(oList, &QWidget::customContextMenuRequested, this, [this] {
        const int r = oList->currentRow();
        if (r >= 0) QDesktopServices::openUrl(QUrl::fromLocalFile(oList->item(r, 0)->text()));
    });
    // The slot uses buttons and fields created further down. That works because the list has no
    // rows, and so no current cell to change, until the constructor is done.
    connect(oList, &QTableWidget::currentCellChanged, this, [this] { SetButtons(); });
    // The list spans six grid rows, one for each of the buttons placed beside it in column 1.
    grid->addWidget(oList, 0, 0, 6, 1);
    auto button = [&](const QString& text, int row, std::function<void()> fn) {
        auto* b = new QPushButton(text, page);
        connect(b, &QPushButton::clicked, this, fn);
        grid->addWidget(b, row, 1);
        return b;
    };
    oAdd = button(QStringLiteral("Aggiungi"), 0, [this] { AddFile(false); });
    oDelete = button(QStringLiteral("Elimina"), 1, [this] { DeleteRow(); });
    oInsert = button(QStringLiteral("Inserisci"), 2, [this] { AddFile(true); });
    oClear = button(QStringLiteral("Svuota"), 3, [this] { ClearList(); });
    oUp = button(QStringLiteral("Muovi su"), 4, [this] { MoveRow(-1); });
    oDown = button(QStringLiteral("Muovi giù"), 5, [this] { MoveRow(1); });

    auto* lower = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* pwRow = new QHBoxLayout;
    pwRow->addWidget(new QLabel(QStringLiteral("Password PDF iniziale:"), page));
    oPassword = new QLineEdit(page);
    oPassword->setEchoMode(QLineEdit::Password);
    pwRow->addWidget(oPassword);
    left->addLayout(pwRow);
    oProtect = new QCheckBox(QStringLiteral("Password protezione PDF finale"), page);
    left->addWidget(oProtect);
    protectGroup_ = new QGroupBox(QStringLiteral("Password protezione PDF finale"), page);
    auto* pg = new QGridLayout(protectGroup_);
    oMaster = new QLineEdit(protectGroup_);
    oUser = new QLineEdit(protectGroup_);
    oPrint = new QCheckBox(QStringLiteral("Abilitazione stampa"), protectGroup_);
    pg->addWidget(new QLabel(QStringLiteral("Password Master:"), protectGroup_), 0, 0);
    pg->addWidget(oMaster, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("Password utente:"), protectGroup_), 1, 0);
    pg->addWidget(oUser, 1, 1);
    pg->addWidget(oPrint, 2, 1);
    // toggled fires only on a change, so the starting state has to be set by hand to match the
    // unchecked box.
    protectGroup_->setEnabled(false);
    connect(oProtect, &QCheckBox::toggled, protectGroup_, &QWidget::setEnabled);
    left->addWidget(protectGroup_);
    lower->addLayout(left);
    auto* stampBox = new QGroupBox(QStringLiteral("Timbra PDF finale"), page);
    auto* sb = new QVBoxLayout(stampBox);
    oNoStamp = new QRadioButton(QStringLiteral("Nessun timbro"), stampBox);
    oStamp = new QRadioButton(QStringLiteral("Timbra"), stampBox);
    oBackground = new QRadioButton(QStringLiteral("Timbra sfondo"), stampBox);
    // The three radio buttons exclude each other through their shared parent, and one is checked
    // from the start, so Merge() finds a defined choice.
    oNoStamp->setChecked(true);
    sb->addWidget(oNoStamp);
    sb->addWidget(oStamp);
    sb->addWidget(oBackground);
    oMakeStamp = new QPushButton(QStringLiteral("Crea timbro"), stampBox);
    connect(oMakeStamp, &QPushButton::clicked, this, [this] { CreaTimbro(); });
    sb->addWidget(oMakeStamp);
    lower->addWidget(stampBox);
    auto* actions = new QVBoxLayout;
    auto action = [&](const QString& text, std::function<void()> fn) {
        auto* b = new QPushButton(text, page);
        connect(b, &QPushButton::clicked, this, fn);
        actions->addWidget(b);
        return b;
    };
    oMerge = action(QStringLiteral("Unisci/Modifica"), [this] { Merge(); });
    oSplit = action(QStringLiteral("Dividi"), [this] { Split(); });
    oView = action(QStringLiteral("Visualizza"), [this] { Visualizza(); });
    oPrintBtn = action(QStringLiteral("Stampa"), [this] { Stampa(); });
    lower->addLayout(actions);
    grid->addLayout(lower, 6, 0, 1, 2);
    oFinal = new QLabel(kFinalLabel, page);
    grid->addWidget(oFinal, 7, 0, 1, 2);
    tabs_->addTab(page, QStringLiteral("PDF"));

    // --- page "Parametri"
    auto* params = new QWidget(tabs_);
    auto* pgrid = new QGridLayout(params);
    auto setting = [&](const QString& label, int row, std::function<void(QLineEdit*)> choose) {
        // Each setting takes two grid rows, the label above its field and button: setting 3 uses
        // rows 6 and 7, which leaves row 8 to the viewer panel.
        pgrid->addWidget(new QLabel(label, params), row * 2, 0, 1, 2);
        auto* e = new QLineEdit(params);
        auto* b = new QPushButton(QStringLiteral("..."), params);
        b->setFixedWidth(32);
        // Both are captured by value, because the local names are gone by the time the button is
        // clicked.
        connect(b, &QPushButton::clicked, this, [e, choose] { choose(e); });
        pgrid->addWidget(e, row * 2 + 1, 0);
        pgrid->addWidget(b, row * 2 + 1, 1);
        return e;
    };
    oReader = setting(QStringLiteral("Path PDF reader da usare - es. C:\\Programmi\\Adobe\\..."), 0, [this](QLineEdit* e) {
        const QString f = kit::GetOpenFileName(this, QStringLiteral("PDF reader"), QStringLiteral("/usr/bin"), {});
        if (!f.isEmpty()) e->setText(f);
    });
    oStampFile = setting(QStringLiteral("Path file PDF da usare come timbro"), 1, [this](QLineEdit* e) {
        const QString f = kit::GetOpenFileName(this, QStringLiteral("Timbro"), QStringLiteral("PDF/Timbri"),
                                               QStringLiteral("PDF (*.pdf)"));
        if (f.isEmpty()) return;
        e->setText(f);
        // oPDF is created at the end of the constructor; the lambda reaches it through this when
        // clicked, after it has been set.
        oPDF->Navigate2(f);
    });
    oPdftk = setting(QStringLiteral("Path file PDFTK.exe"), 2, [this](QLineEdit* e) {
        const QString f = kit::GetOpenFileName(this, QStringLiteral("PDFTK"), QStringLiteral("/usr/bin"), {});
        // The user picks the program, but only its folder is kept: choosing /usr/bin/pdftk stores
        // "/usr/bin/".
        if (!f.isEmpty()) e->setText(withSeparator(QFileInfo(f).absolutePath()));
    });
    oFinalDir = setting(QStringLiteral("Path file PDF finali"), 3, [this](QLineEdit* e) {
        const QString f = kit::GetOpenFileName(this, QStringLiteral("PDF finali"), e->text(), {});
        // Any file picked in the wanted folder stands for the folder itself.
        if (!f.isEmpty()) e->setText(withSeparator(QFileInfo(f).absolutePath()));
    });
    auto* panel = new QFrame(params);
    panel->setFrameShape(QFrame::StyledPanel);
    pgrid->addWidget(panel, 8, 0, 1, 2);
    pgrid->setRowStretch(8, 1);
    tabs_->addTab(params, QStringLiteral("Parametri"));

    tabs_->setCurrentIndex(0);
    // Must come before the reader reminder and the stamp preview, which test the texts it loads.
    ReadIni();
    if (oReader->text().isEmpty())
        kit::MSGINFO(QStringLiteral("Ricorda! Per visualizzare o stampare il PDF generato, è necessario specificare la "
                                    "posizione del reader che si vuole usare.\nad es. "
                                    "C:\\Programmi\\Adobe\\Acrobat 7.0\\Reader\\AcroRd32.exe"),
                     kTitle, this);
    oPDF = new TWebBrowser(panel);
    if (!oStampFile->text().isEmpty()) oPDF->Navigate2(oStampFile->text());
    SetButtons();
}

void TBuildPDF::ReadIni() {
    const kit::TIni ini(iniPath());
    oReader->setText(ini.ReadString(QStringLiteral("READER"), QStringLiteral("DEFAULT")));
    oStampFile->setText(ini.ReadString(QStringLiteral("TIMBRO"), QStringLiteral("DEFAULT")));
    oPdftk->setText(ini.ReadString(QStringLiteral("PDFTK"), QStringLiteral("DEFAULT"), kit::CPATH()));
    oFinalDir->setText(ini.ReadString(QStringLiteral("PDFFINALE"), QStringLiteral("DEFAULT"),
                                      kit::CPATH() + QStringLiteral("PDF_MOD/")));
}

// Sections and key must match those in ReadIni(), or a saved path would not be found at the next
// start.
void TBuildPDF::WriteIni() {
    kit::TIni ini(iniPath());
    ini.WriteString(QStringLiteral("READER"), QStringLiteral("DEFAULT"), oReader->text());
    ini.WriteString(QStringLiteral("TIMBRO"), QStringLiteral("DEFAULT"), oStampFile->text());
    ini.WriteString(QStringLiteral("PDFTK"), QStringLiteral("DEFAULT"), oPdftk->text());
    ini.WriteString(QStringLiteral("PDFFINALE"), QStringLiteral("DEFAULT"), oFinalDir->text());
}

void TBuildPDF::done(int r) {
    // Written before the base class ends the form and whatever the result code, so cancelling
    // keeps changed paths as well.
    WriteIni();
    kit::TForm::done(r);
}

// Worked out from the field at each call, so a new folder counts at once without reopening the
// form.
QString TBuildPDF::pdftk() const { return PdftkProgram(oPdftk->text()); }

// pdftk's failure is told with its own words; nothing is announced after it.
bool TBuildPDF::failed(const PdftkRun& run) {
    // Returns true after showing the alert, so a caller can test and stop in one step. When pdftk
    // gave no text its exit code is shown, as in "codice 2".
    if (run.ok()) return false;
    kit::MSGALERT(QStringLiteral("PDFTK non ha eseguito l'operazione:\n") +
                      (run.error.isEmpty() ? QStringLiteral("codice %1").arg(run.exitCode) : run.error),
                  kTitle, this);
    return true;
}

// Works from the list, the current row, cOutPDF and the reader path alone, so it can be called at
// any time and repeated freely.
void TBuildPDF::SetButtons() {
    const int n = oList->rowCount();
    const int cur = oList->currentRow();
    for (QPushButton* b : {oMerge, oDelete, oInsert, oClear, oSplit}) b->setEnabled(n > 0);
    oUp->setEnabled(n > 0 && cur > 0);
    // With three rows, rows 0 and 1 can move down and row 2 cannot; with no current row cur is -1
    // and both move buttons are off.
    oDown->setEnabled(n >= 2 && cur >= 0 && cur < n - 1);
    // Viewing needs a merged file and a reader path, though the path only enables the buttons: the
    // file is opened through the desktop.
    const bool viewable = !cOutPDF.isEmpty() && !oReader->text().isEmpty();
    oView->setEnabled(viewable);
    oPrintBtn->setEnabled(viewable);
}

void TBuildPDF::addRow(int at, const PdfRow& r) {
    oList->insertRow(at);
    // Makes a cell the user cannot type in. File, page count and password use it, because they
    // come from examining the PDF.
    auto fixed = [](const QString& text) {
        auto* i = new QTableWidgetItem(text);
        i->setFlags(i->flags() & ~Qt::ItemIsEditable);
        return i;
    };
    oList->setItem(at, 0, fixed(r.file));
    oList->setItem(at, 1, fixed(QString::number(r.pages)));
    // A plain item, so the page selection can be edited in place, and rows() picks up what was
    // typed.
    oList->setItem(at, 2, new QTableWidgetItem(r.range));
    auto* parity = new QComboBox(oList);
    parity->addItems(kParities);
    // Selects the matching entry; a text that is not in the list leaves the first one, "Tutte",
    // selected.
    parity->setCurrentText(r.parity);
    oList->setCellWidget(at, 3, parity);
    auto* rotation = new QComboBox(oList);
    rotation->addItems(kRotations);
    rotation->setCurrentText(r.rotation);
    oList->setCellWidget(at, 4, rotation);
    // The cell shows one asterisk per character, while the password itself travels in the item's
    // user data, where rows() reads it.
    QTableWidgetItem* pw = fixed(QString(r.password.size(), QLatin1Char('*')));
    pw->setData(Qt::UserRole, r.password);
    oList->setItem(at, 5, pw);
}

// Reads the widgets afresh on each call, so edits to range, parity and rotation are included
// without any change handler.
std::vector<PdfRow> TBuildPDF::rows() const {
    std::vector<PdfRow> out;
    for (int i = 0; i < oList->rowCount(); ++i) {
        PdfRow r;
        r.file = oList->item(i, 0)->text();
        r.pages = oList->item(i, 1)->text().toInt();
        r.range = oList->item(i, 2)->text();
        // The cast is unchecked: it relies on addRow() having put a combo box in columns 3 and 4
        // of every row.
        r.parity = static_cast<QComboBox*>(oList->cellWidget(i, 3))->currentText();
        r.rotation = static_cast<QComboBox*>(oList->cellWidget(i, 4))->currentText();
        r.password = oList->item(i, 5)->data(Qt::UserRole).toString();
        out.push_back(r);
    }
    return out;
}

void TBuildPDF::AddFile(bool insert) {
    // Checked before the file dialog opens, so the user does not choose a file that would then be
    // refused.
    if (oList->rowCount() >= 26) {
        kit::MSGALERT(QStringLiteral("L'elenco contiene già 26 file PDF"), kTitle, this);
        return;
    }
    // Remembers which buttons are hidden during the choice, so exactly those come back at the end
    // whatever the outcome.
    const QList<QPushButton*> hidden = insert ? QList<QPushButton*>{oAdd, oClear, oDelete}
                                              : QList<QPushButton*>{oDelete, oInsert, oClear};
    for (QPushButton* b : hidden) b->hide();
    const QString file = kit::GetOpenFileName(this, QStringLiteral("Apri PDF"), QStringLiteral("PDF"),
                                              QStringLiteral("PDF (*.pdf)"));
    if (!file.isEmpty()) {
        // The password field applies to the file being added. It is cleared on success, and kept
        // with the focus set when the PDF turns out to be protected, so it can be corrected.
        const Examined e = ExaminePdf(pdftk(), file, oPassword->text(), work_.path());
        if (e.status == Examined::Added) {
            oPassword->clear();
            // Inserting puts the file below the current row, so with row 1 current it becomes row
            // 2; without a current row, or when adding, it goes to the end.
            const int at = insert && oList->currentRow() >= 0 ? oList->currentRow() + 1 : oList->rowCount();
            addRow(at, e.row);
            // The new row becomes current, so files inserted one after another keep the order in
            // which they were chosen.
            oList->setCurrentCell(at, 0);
            oList->setFocus();
        } else if (e.status == Examined::Protected) {
            kit::MSGALERT(QStringLiteral("Il PDF è protetto con una password"), kTitle, this);
            oPassword->setFocus();
        } else {
            // Wraps the text in a run with exit code -1 to reuse the pdftk alert.
            failed(PdftkRun{-1, e.error});
        }
    }
    for (QPushButton* b : hidden) b->show();
    SetButtons();
}

void TBuildPDF::DeleteRow() {
    if (oList->currentRow() >= 0) oList->removeRow(oList->currentRow());
    SetButtons();
}

void TBuildPDF::ClearList() {
    oList->setRowCount(0);
    // Forgetting the merged file also makes SetButtons() switch off viewing and printing; the PDF
    // on disk is not touched.
    cOutPDF.clear();
    oFinal->setText(kFinalLabel);
    SetButtons();
}

void TBuildPDF::MoveRow(int delta) {
    const int cur = oList->currentRow();
    const int to = cur + delta;
    // Covers no current row and both ends of the list: moving row 0 up gives -1 and does nothing.
    if (cur < 0 || to < 0 || to >= oList->rowCount()) return;
    // The combo boxes are cell widgets and do not move with items, so the list is read out,
    // swapped and rebuilt. The read must come before the rows are removed, since they are the only
    // copy.
    std::vector<PdfRow> all = rows();
    std::swap(all[static_cast<size_t>(cur)], all[static_cast<size_t>(to)]);
    oList->setRowCount(0);
    for (size_t i = 0; i < all.size(); ++i) addRow(static_cast<int>(i), all[i]);
    // The current cell follows the moved file, so repeated clicks carry it further.
    oList->setCurrentCell(to, 0);
    SetButtons();
}

void TBuildPDF::Merge() {
    if (oList->rowCount() == 0) return;
    const QString out = kit::GetSaveFileName(this, QStringLiteral("PDF finale"), oFinalDir->text(),
                                             QStringLiteral("PDF (*.pdf)"));
    if (out.isEmpty()) return;
    const QStringList protection = Protection(oProtect->isChecked(), oMaster->text(), oUser->text(), oPrint->isChecked());
    const Stamp stamp = oStamp->isChecked() ? Stamp::Stamp : oBackground->isChecked() ? Stamp::Background : Stamp::None;
    const PdftkRun run = MergePdf(pdftk(), rows(), out, stamp, oStampFile->text(), protection, work_.path());
    // failed() is tested first so that its alert appears, and the output file must also exist. On
    // failure cOutPDF keeps the earlier result, which can still be viewed.
    if (failed(run) || !QFileInfo(out).isFile()) {
        SetButtons();
        return;
    }
    // Set before SetButtons(), which enables viewing from it.
    cOutPDF = out;
    oFinal->setText(QFileInfo(out).fileName());
    SetButtons();
}

void TBuildPDF::Split() {
    const int cur = oList->currentRow() >= 0 ? oList->currentRow() : 0;
    // Has to stand before rows() is indexed, because cur falls back to 0 even when the list is
    // empty.
    if (oList->rowCount() == 0) return;
    if (!kit::MSGYESNO(QStringLiteral("Il documento selezionato verrà diviso in singole pagine!\nContinuare?"), kTitle, this))
        return;
    const PdfRow r = rows()[static_cast<size_t>(cur)];
    const QString chosen = kit::GetSaveFileName(this, QStringLiteral("Dividi"),
                                                withSeparator(oFinalDir->text()) + QFileInfo(r.file).fileName(),
                                                QStringLiteral("PDF (*.pdf)"));
    if (chosen.isEmpty()) return;
    // Tests the whole path, so a blank in a folder name is refused as well.
    if (chosen.contains(QLatin1Char(' '))) {
        kit::MSGALERT(QStringLiteral("Non sono ammessi spazi nel nome del file o della cartella di destinazione"), kTitle,
                      this);
        return;
    }
    // The returned flag is not needed, as nothing depends on success here: the pages do not become
    // cOutPDF, and viewing still opens the last merged file.
    failed(SplitPdf(pdftk(), r, chosen));
    SetButtons();
}

void TBuildPDF::Visualizza() {
    if (!cOutPDF.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(cOutPDF));
}

// The desktop has no "print" verb for a file: the PDF opens in the
// desktop's reader, which prints it.
void TBuildPDF::Stampa() {
    if (!cOutPDF.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(cOutPDF));
}

}  // namespace doctools

namespace doctools {

void TBuildPDF::CreaTimbro() {
    // The result is used as the path of a text file, and an empty one ends the action before a
    // target is asked for.
    const QString text = EditRichText(QString(), this);
    if (text.isEmpty()) return;
    const QString pdf = kit::GetSaveFileName(this, QStringLiteral("Timbro"), QStringLiteral("PDF/Timbri"),
                                             QStringLiteral("PDF (*.pdf)"));
    if (pdf.isEmpty()) return;
    MakeStamp(text, pdf);
}

// Copies the text to a fixed file name in the program folder, then runs the Timbro report with the
// PDF as its only output. Returns whether that PDF was written.
bool TBuildPDF::MakeStamp(const QString& text, const QString& pdf) {
    const QString copy = kit::CPATH() + QStringLiteral("tmbtmp.rtf");
    // When the text already is the working copy, the removal below would delete the source, so the
    // copying is skipped.
    if (QFileInfo(text).absoluteFilePath() != QFileInfo(copy).absoluteFilePath()) {
        // QFile::copy does not overwrite, so a copy left by an earlier stamp must go first.
        QFile::remove(copy);
        if (!QFile::copy(text, copy)) {
            kit::MSGALERT(QStringLiteral("Impossibile copiare il testo del timbro in %1").arg(copy), kTitle, this);
            return false;
        }
    }
    common::PrintRequest p;
    p.key = QStringLiteral("Timbro1");
    p.templateName = QStringLiteral("Timbro");
    p.prepare = [](report::Report&) { return true; };
    p.output = common::PrintOutput::None;
    // An explicit false keeps PrintReport from reading the design setting, which could otherwise
    // open the designer for a template from a file.
    p.design = false;
    p.parent = this;
    // The author is left empty, and PrintReport fills in the operator.
    p.pdf = common::PdfExport{pdf, QStringLiteral("Timbro"), QStringLiteral("Timbro"), {}, QStringLiteral("Velmaris")};
    // Also false when the template was not found or the preparation failed, since exported is set
    // only by the export step.
    return common::PrintReport(p).exported;
}

}  // namespace doctools
