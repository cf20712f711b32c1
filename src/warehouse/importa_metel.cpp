/*
 * Runs the form that brings a Metel price list into the warehouse in two stages. A chosen file is
 * first loaded into the staging table Import.dbf, where the user picks rows in the grid, and the
 * picked rows are then exported to the article table with a brand, supplier and discount. The
 * constructor only builds controls and binds events; FormInitialize opens the tables and must do
 * so before the supplier list and grid are filled. Picks live in the SELEZIO field, while nSel
 * mirrors their number and decides whether the export group is usable. Handlers that change the
 * file, the picks or the brand finish with CheckStates, which enables or disables the buttons.
 */
#include "warehouse/importa_metel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>

#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/filedialog.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "warehouse/metel.h"

namespace warehouse {

namespace {

// The pick column: the form says what each cell shows and draws it.
class PickDelegate : public QStyledItemDelegate {
public:
    PickDelegate(ImportaMetel* form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        form_->DBBrowse1Column20DrawCell(painter, option, index);
    }

private:
    // Not owned. The delegate is a child of the grid, which is a child of this form, so it does
    // not outlive the form's widgets.
    ImportaMetel* form_;
};

// One grid column. The header is UTF-8 and may hold a line break for a two-line title; the field
// name is plain Latin-1.
struct Column {
    const char* header;
    const char* field;
    int width;  // characters the field shows
};

// The staging grid: the pick first, then the Metel record in its order.
const Column kColumns[] = {
    {"Seleziona x\nesportazione", "SELEZIO", 6},
    {"Marchio", "MARCHIO", 3},
    {"Codice produttore", "CODPROD", 16},
    {"Codice EAN", "CODEAN", 13},
    {"Descrizione prodotto", "DESCPROD", 43},
    {"Quantità\nconfezione", "QTACONF", 5},
    {"Multiplo\nordinazione", "QTAMULORD", 5},
    {"Minimo\nordinabile", "QTAMINORD", 5},
    {"Massimo\nordinabile", "QTAMAXORD", 6},
    {"Tempo\napprov.", "LEADTIME", 1},
    {"Prezzo\nacquisto", "PREZZO_G", 11},
    {"Prezzo\nvendita", "PREZZO_P", 11},
    {"Moltiplicatore\nprezzo", "MOLT_PREZ", 6},
    {"Codice\nvaluta", "CODVALUTA", 3},
    {"Unita\nmisura", "UNMISURA", 3},
    {"PRODCOMP", "PRODCOMP", 1},
    {"Stato\nprodotto", "STATOPRO", 1},
    {"Data ultima\nvariazione", "DATAULVA", 10},
    {"Famiglia\nsconto", "FASCONTO", 18},
    {"Famiglia\nstatistica", "FASTATIS", 18},
};

}  // namespace

// Builds the whole form without opening a table: the data sets only receive their OnCreate
// handlers here, and FormInitialize calls create() on them later. Controls are placed by fixed
// coordinates, which suits the fixed window size; those inside the group box are relative to that
// box.
ImportaMetel::ImportaMetel(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("ImportaMetel"));
    setWindowTitle(QStringLiteral("Importa Listini Metel"));
    // The main window is a bar at the top of the screen: centred on the screen.
    kit::CentreOnScreen(this);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(1010, 724);

    oNtxDati = new kit::TNtxDataSource(this, QStringLiteral("Dati"));
    oDbfImport = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Import.dbf"));
    oDbfImport->setObjectName(QStringLiteral("oDbfImport"));
    // Has to be set before create() is called, since this handler opens the table and builds its
    // orders.
    oDbfImport->OnCreate = [this](kit::TDbfDataSet* ds) { DbfImportCreate(ds); };
    oDbfMagazzi = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("Magazzi.dbf"));
    oDbfMagazzi->setObjectName(QStringLiteral("oDbfMagazzi"));
    oDbfMagazzi->OnCreate = [this](kit::TDbfDataSet* ds) { DbfMagazziCreate(ds); };
    oDbfAnagra = new kit::TDbfDataSet(this, oNtxDati, QStringLiteral("ANAGRA.DBF"));
    oDbfAnagra->setObjectName(QStringLiteral("oDbfAnagra"));
    oDbfAnagra->OnCreate = [this](kit::TDbfDataSet* ds) { DbfAnagraCreate(ds); };

    // --- the file and the import
    oBtnBmp1 = new kit::TButton(QStringLiteral("Seleziona file Metel"), this);
    oBtnBmp1->setObjectName(QStringLiteral("oBtnBmp1"));
    oBtnBmp1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    oBtnBmp1->setGeometry(8, 8, 180, 28);
    oEdit2 = new kit::TEdit(this);
    oEdit2->setObjectName(QStringLiteral("oEdit2"));
    // The path is set by BtnBmp1Click alone, so the import button's state depends on a file having
    // been chosen there.
    oEdit2->setAlwaysReadOnly(true);
    oEdit2->setGeometry(196, 10, 560, 24);
    oCheckBox1 = new kit::TCheckBox(QStringLiteral("Elimina record di testata"), this);
    oCheckBox1->setObjectName(QStringLiteral("oCheckBox1"));
    oCheckBox1->setGeometry(772, 10, 230, 24);
    // On by default; BtnBmp2Click passes the state on to ImportaListino.
    oCheckBox1->setChecked(true);

    oBtnBmp2 = new kit::TButton(QStringLiteral("Importa records"), this);
    oBtnBmp2->setObjectName(QStringLiteral("oBtnBmp2"));
    oBtnBmp2->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    oBtnBmp2->setGeometry(8, 44, 180, 28);
    oLabelImportati = new QLabel(this);
    oLabelImportati->setObjectName(QStringLiteral("oLabelImportati"));
    oLabelImportati->setGeometry(196, 46, 300, 24);
    oCheckBox2 = new kit::TCheckBox(QStringLiteral("Attiva filtri"), this);
    oCheckBox2->setObjectName(QStringLiteral("oCheckBox2"));
    oCheckBox2->setGeometry(772, 46, 230, 24);

    // --- the staged rows
    oDBBrowse1 = new kit::TDBBrowse(this);
    oDBBrowse1->setObjectName(QStringLiteral("oDBBrowse1"));
    oDBBrowse1->setGeometry(8, 80, 994, 396);
    oDBBrowse1->setSortable(false);  // the rows stay in file order
    // The digit width of the form's font turns character counts into pixels, so the font must be
    // set before this point.
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (const Column& c : kColumns) {
        // As wide as the header's longer line or the field, whichever is wider.
        const QString header = QString::fromUtf8(c.header);
        qsizetype chars = c.width;
        for (const QString& line : header.split(QLatin1Char('\n'))) chars = std::max(chars, line.size());
        // For the pick column the field needs 6 characters but "esportazione" has 12, so the width
        // is 12 digits plus 14 pixels. For "Codice EAN" the field's 13 beats the header's 10.
        oDBBrowse1->AddColumn(header, QString::fromLatin1(c.field), {}, static_cast<int>(chars) * digit + 14);
    }
    // Column 0 must stay the SELEZIO entry of kColumns, as the delegate and the click handler
    // below both count on that position. The view does not take ownership of a delegate, hence the
    // grid as its parent.
    oDBBrowse1->setItemDelegateForColumn(0, new PickDelegate(this, oDBBrowse1));
    // Room for two text lines, because several headers are split in two.
    oDBBrowse1->horizontalHeader()->setMinimumHeight(2 * fontMetrics().height() + 8);

    oBtnBmp5 = new kit::TButton(QStringLiteral("Seleziona tutto"), this);
    oBtnBmp5->setObjectName(QStringLiteral("oBtnBmp5"));
    oBtnBmp5->setGeometry(8, 484, 150, 28);
    oBtnBmp6 = new kit::TButton(QStringLiteral("Annulla selezione"), this);
    oBtnBmp6->setObjectName(QStringLiteral("oBtnBmp6"));
    oBtnBmp6->setGeometry(166, 484, 150, 28);
    oBtnBmp3 = new kit::TButton(QStringLiteral("Svuota"), this);
    oBtnBmp3->setObjectName(QStringLiteral("oBtnBmp3"));
    oBtnBmp3->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    oBtnBmp3->setGeometry(324, 484, 150, 28);

    // --- the export
    oGroupBox1 = new QGroupBox(QStringLiteral("Esportazione verso magazzino"), this);
    oGroupBox1->setObjectName(QStringLiteral("oGroupBox1"));
    oGroupBox1->setGeometry(8, 520, 994, 196);
    oLabelSelezionati = new QLabel(oGroupBox1);
    oLabelSelezionati->setObjectName(QStringLiteral("oLabelSelezionati"));
    oLabelSelezionati->setGeometry(12, 24, 300, 22);

    auto label = [this](const QString& text, int y) {
        auto* l = new QLabel(text, oGroupBox1);
        l->setGeometry(12, y, 70, 24);
        return l;
    };
    QLabel* marca = label(QStringLiteral("Marca:"), 52);
    oEdit1 = new kit::TEdit(oGroupBox1);
    oEdit1->setObjectName(QStringLiteral("oEdit1"));
    oEdit1->setMaxLength(20);  // MARCA of the article
    oEdit1->setGeometry(86, 52, 200, 24);
    marca->setBuddy(oEdit1);
    QLabel* fornitore = label(QStringLiteral("Fornitore:"), 80);
    oComboBox1 = new kit::TComboBox(oGroupBox1);
    oComboBox1->setObjectName(QStringLiteral("oComboBox1"));
    oComboBox1->setGeometry(86, 80, 300, 24);
    fornitore->setBuddy(oComboBox1);
    QLabel* sconto = label(QStringLiteral("Sconto:"), 108);
    // The mask takes two digits, so the discount runs from 0 to 99.
    oMaskEdit1 = new kit::TMaskEdit(oGroupBox1, QStringLiteral("99"));
    oMaskEdit1->setObjectName(QStringLiteral("oMaskEdit1"));
    oMaskEdit1->setGeometry(86, 108, 40, 24);
    // Stored as a Decimal because BtnBmp4Click reads the value back as that type.
    oMaskEdit1->setValue(QVariant::fromValue(xbase::Decimal(0)));
    sconto->setBuddy(oMaskEdit1);
    oCheckBox3 = new kit::TCheckBox(QStringLiteral("Aggiorna i prezzi dei codici esistenti"), oGroupBox1);
    oCheckBox3->setObjectName(QStringLiteral("oCheckBox3"));
    oCheckBox3->setGeometry(12, 136, 380, 24);
    oMemo1 = new kit::TMemo(oGroupBox1);
    oMemo1->setObjectName(QStringLiteral("oMemo1"));
    oMemo1->setReadOnly(true);
    oMemo1->setGeometry(420, 22, 562, 162);
    oBtnBmp4 = new kit::TButton(QStringLiteral("Esporta records"), oGroupBox1);
    oBtnBmp4->setObjectName(QStringLiteral("oBtnBmp4"));
    oBtnBmp4->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    oBtnBmp4->setGeometry(12, 162, 170, 28);

    // Ties event names to methods; fireEvent later finds the handler by the same name. The
    // OnCheckState bindings at the end cover exactly the three controls that CheckStates asks.
    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(oBtnBmp1, OnClick, BtnBmp1Click);
    KIT_BIND(oBtnBmp2, OnClick, BtnBmp2Click);
    KIT_BIND(oBtnBmp3, OnClick, BtnBmp3Click);
    KIT_BIND(oBtnBmp5, OnClick, BtnBmp5Click);
    KIT_BIND(oBtnBmp6, OnClick, BtnBmp6Click);
    KIT_BIND(oBtnBmp4, OnClick, BtnBmp4Click);
    KIT_BIND(oDBBrowse1, OnDataClick, DBBrowse1Column20DataClick);
    KIT_BIND(oDBBrowse1, OnChange, DBBrowse1Change);
    KIT_BIND(oCheckBox2, OnChange, Checkbox2Change);
    KIT_BIND(oComboBox1, OnCreate, Combobox1Create);
    KIT_BIND(oEdit1, OnExit, Edit1Exit);
    KIT_BIND(oBtnBmp2, OnCheckState, BtnBmp2CheckState);
    KIT_BIND(oGroupBox1, OnCheckState, GroupBox1CheckState);
    KIT_BIND(oBtnBmp4, OnCheckState, BtnBmp4CheckState);

    // Only a click in the pick column toggles a row; clicks elsewhere just move within the grid.
    connect(oDBBrowse1, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == 0) kit::fireEvent(oDBBrowse1, QStringLiteral("OnDataClick"));
    });
    connect(oDBBrowse1, &kit::TDBBrowse::Change, this, [this] { kit::fireEvent(oDBBrowse1, QStringLiteral("OnChange")); });
    // The state conditions follow every move of the focus inside the form.
    focusLink_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The new focus widget is null when the focus leaves the application, and it may also
        // belong to another window; neither case concerns this form.
        if (now && now->window() == this) CheckStates();
    });
}

// The controls go before the QObject does: no state check may reach them then.
ImportaMetel::~ImportaMetel() { disconnect(focusLink_); }

// ---------------------------------------------------------------- tables

void ImportaMetel::DbfImportCreate(kit::TDbfDataSet* ds) {
    ds->lKeyExact = true;
    ds->lShared = true;
    if (!kit::OpenOrWarn(ds, this)) return;
    // The order is not meant for display: FormInitialize switches back to order 0 once the picks
    // are counted.
    ds->CreateOrder(QStringLiteral("SELEZIO"));  // only to count the picked rows now
}

void ImportaMetel::DbfMagazziCreate(kit::TDbfDataSet* ds) {
    ds->lKeyExact = true;
    ds->lShared = true;
    if (!kit::OpenOrWarn(ds, this)) return;
    ds->CreateOrder(QStringLiteral("CODICE"));
    ds->CreateOrder(QStringLiteral("DESCRI"));
    // Two orders are created, and CODICE is made the current one explicitly rather than left to
    // whichever was created last.
    ds->SetOrder(QStringLiteral("CODICE"));
}

void ImportaMetel::DbfAnagraCreate(kit::TDbfDataSet* ds) {
    ds->lKeyExact = true;
    ds->lShared = true;
    if (!kit::OpenOrWarn(ds, this)) return;
    ds->CreateOrder(QStringLiteral("RAGSOC_AN"));
    // Set before Combobox1Create reads the names and before the export receives this data set, as
    // both are meant to work on records with TIPO_AN 'F'.
    ds->SetFilter(QStringLiteral("TIPO_AN == 'F'"));
}

// ---------------------------------------------------------------- events

bool ImportaMetel::FormInitialize(QObject*) {
    // The tables come first: the combo box event below reads supplier names from oDbfAnagra, and
    // the count of picks reads oDbfImport. A table that fails to open does not stop the form, so
    // later steps test lOpen() where they touch the table directly.
    oDbfImport->create();
    oDbfMagazzi->create();
    oDbfAnagra->create();
    kit::fireEvent(oComboBox1, QStringLiteral("OnCreate"));

    oMemo1->clear();
    // Picks are stored in the table and may remain from earlier use, so the number is counted
    // rather than assumed to be 0.
    nSel = ContaSelezionati(oDbfImport);
    if (oDbfImport->lOpen()) {
        oDbfImport->SetOrder(0);  // the grid shows the file's order
        oDbfImport->GoTop();
    }
    // Attached only after the order and position are settled, so the grid starts at the first
    // record in file order.
    oDBBrowse1->setDataSet(oDbfImport);
    showCounts();
    showSelected();
    CheckStates();
    return true;
}

// Fills the supplier list with partner names, stripped of the padding that fixed-width fields
// carry. With the partner table closed the list is simply empty.
void ImportaMetel::Combobox1Create(QObject*) {
    QStringList names;
    if (oDbfAnagra->lOpen()) {
        for (const auto& row : oDbfAnagra->table()->copyToList({"RAGSOC_AN"}))
            names << kit::TrimRight(kit::fromTable(row[0].text()));
    }
    oComboBox1->SetItems(names);
    // Nothing is preselected, so the first supplier in the list is not taken by accident.
    oComboBox1->setCurrentIndex(-1);
}

void ImportaMetel::BtnBmp1Click(QObject*) {
    const QString filters = QStringLiteral("Tutti i file (*);;File txt (*.txt)");
    // Where the last list came from; the first time, the user's own folder, where lists arrive.
    const QString chosen = QDir::fromNativeSeparators(oEdit2->text().trimmed());
    // The edit shows native separators while Qt's path functions want forward slashes, hence the
    // conversion above. A previous choice of /home/u/listini/a.txt makes the dialog open in
    // /home/u/listini.
    const QString start = chosen.isEmpty() ? QDir::homePath() : QFileInfo(chosen).absolutePath();
    const QString file = kit::GetOpenFileName(this, QString(), start, filters);
    // A cancelled dialog returns an empty name and leaves the earlier choice in place.
    if (!file.isEmpty()) oEdit2->setText(QDir::toNativeSeparators(file));
    CheckStates();
}

// Stages the chosen file, then brings grid, counts and buttons in line with the table. The grid is
// refreshed before showCounts, which takes its number from the grid's rows and not from the
// import's result.
void ImportaMetel::BtnBmp2Click(QObject*) {
    const QString file = QDir::fromNativeSeparators(oEdit2->text());
    if (file.isEmpty()) return;
    const std::optional<uint32_t> staged = ImportaListino(oDbfImport, file, oCheckBox1->isChecked());
    oDBBrowse1->Refresh();
    // A completed import is taken to leave no row picked. When it returns nothing, the picks are
    // counted afresh, since the table may still hold earlier ones.
    nSel = staged ? 0 : ContaSelezionati(oDbfImport);
    showSelected();
    showCounts();
    oDbfImport->GoTop();
    CheckStates();
}

// The picks are counted again after emptying instead of being set to 0, so the number stays true
// if rows are still there.
void ImportaMetel::BtnBmp3Click(QObject*) {
    SvuotaListino(oDbfImport);
    nSel = ContaSelezionati(oDbfImport);
    showSelected();
    showCounts();
    CheckStates();
}

// Picks rows in bulk and takes the new count from ImpostaSelezione itself. The grid is disabled
// while the data set is being worked through, so the user cannot click a row meanwhile, and the
// position then returns to the top.
void ImportaMetel::BtnBmp5Click(QObject*) {
    oDBBrowse1->setEnabled(false);
    nSel = ImpostaSelezione(oDbfImport, true);
    oDbfImport->GoTop();
    oDBBrowse1->setEnabled(true);
    showSelected();
    CheckStates();
}

// The counterpart of BtnBmp5Click: the same steps, with the picks cleared.
void ImportaMetel::BtnBmp6Click(QObject*) {
    oDBBrowse1->setEnabled(false);
    nSel = ImpostaSelezione(oDbfImport, false);
    oDbfImport->GoTop();
    oDBBrowse1->setEnabled(true);
    showSelected();
    CheckStates();
}

// Toggles the current row and adjusts nSel by one instead of counting the table again. With 3
// picked, a new pick gives 4 and an unpick gives 2. An empty result means no row was toggled, and
// the count stays.
void ImportaMetel::DBBrowse1Column20DataClick(QObject*) {
    const std::optional<bool> picked = InvertiSelezione(oDbfImport);
    if (picked) {
        if (*picked)
            ++nSel;
        else if (nSel > 0)
            --nSel;
    }
    showSelected();
    // The pick cell is drawn by the delegate straight from the table, so the view needs a repaint
    // to show the new state.
    oDBBrowse1->viewport()->update();
    CheckStates();
}

// Reads by record number, because the cell being drawn is usually not in the current row.
QString ImportaMetel::DBBrowse1Column20GetData(QObject*, uint32_t recno) {
    const bool picked = oDbfImport->GetAt(recno, QStringLiteral("SELEZIO")).toBool();
    return kit::Transform(picked);
}

// Paints one pick cell in three layers: the item background, a check box, then the text beside it.
// PickDelegate calls it for column 0, whatever the number in its name.
void ImportaMetel::DBBrowse1Column20DrawCell(QPainter* painter, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) {
    QStyleOptionViewItem opt = option;
    opt.text.clear();
    QStyle* st = oDBBrowse1->style();
    // Draws only the background, including the selection colour; the box and text follow on top.
    st->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, oDBBrowse1);
    // A grid row is a position on screen, so it has to be turned into a record number before the
    // field can be read.
    const uint32_t recno = oDBBrowse1->browseModel()->recnoAt(index.row());
    const QString text = DBBrowse1Column20GetData(oDBBrowse1, recno);
    QStyleOptionViewItem check = opt;
    const int side = st->pixelMetric(QStyle::PM_IndicatorWidth, &opt, oDBBrowse1);
    // The box starts 4 pixels from the left edge and is centred vertically. With a 16-pixel box it
    // covers pixels 4 to 20, and the text below starts at 26, leaving a gap of 6.
    check.rect = QRect(opt.rect.left() + 4, opt.rect.center().y() - side / 2, side, side);
    // The tick depends on Transform giving exactly "Si" for true; other text draws an empty box.
    // The enabled flag is carried over so that the box greys out with the grid.
    check.state = (opt.state & QStyle::State_Enabled) | (text == QLatin1String("Si") ? QStyle::State_On : QStyle::State_Off);
    st->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, oDBBrowse1);
    const QRect textRect = opt.rect.adjusted(side + 10, 0, -2, 0);
    // The pen is changed next, and the same painter goes on to draw other cells, so its state is
    // put back afterwards.
    painter->save();
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
    painter->restore();
}

void ImportaMetel::DBBrowse1Change(QObject*) { showCounts(); }

// Shows or hides the filter bar. The row count is refreshed because the rows in the grid may
// differ with filters on and off.
void ImportaMetel::Checkbox2Change(QObject*) {
    // Off, "Seleziona tutto" picks every row.
    oDBBrowse1->switchFilterBar(oCheckBox2->isChecked());
    showCounts();
}

// The brand decides whether the export button is usable, so the states are checked as soon as the
// field is left.
bool ImportaMetel::Edit1Exit(QObject*) {
    CheckStates();
    return true;
}

// Collects the export settings from the controls, runs the export and shows its log, one entry per
// line. The memo is cleared first so that an earlier log is not mistaken for this run's.
void ImportaMetel::BtnBmp4Click(QObject*) {
    oMemo1->clear();
    ParametriEsportazione p;
    p.brand = oEdit1->text().trimmed();
    // The supplier is passed on by name, as shown in the list; with no choice made the text is
    // empty.
    p.supplier = oComboBox1->currentText();
    p.discount = static_cast<int>(oMaskEdit1->Value().value<xbase::Decimal>().toLongLong());
    p.updateExisting = oCheckBox3->isChecked();
    const EsitoEsportazione r = EsportaInMagazzino(oDbfImport, oDbfMagazzi, oDbfAnagra, p);
    oMemo1->setPlainText(r.log.join(QLatin1Char('\n')));
    CheckStates();
}

// Import needs a file path; blanks alone do not count.
bool ImportaMetel::BtnBmp2CheckState(QObject*) { return !oEdit2->text().trimmed().isEmpty(); }

// The whole export group depends on at least one picked row.
bool ImportaMetel::GroupBox1CheckState(QObject*) { return nSel != 0; }

bool ImportaMetel::BtnBmp4CheckState(QObject*) { return !oEdit1->text().trimmed().isEmpty(); }

// Asks each of the three controls for its OnCheckState answer and enables it accordingly. It only
// reads state, so it can be called at any time, but nSel must already be up to date.
void ImportaMetel::CheckStates() {
    auto state = [](QObject* control) {
        return kit::fireEvent(control, QStringLiteral("OnCheckState"), {}, true).toBool();
    };
    oBtnBmp2->setEnabled(state(oBtnBmp2));
    oGroupBox1->setEnabled(state(oGroupBox1));
    // The button sits inside the group box, and Qt keeps children of a disabled parent disabled.
    // Export therefore needs both a picked row and a brand, though this check looks at the brand
    // alone.
    oBtnBmp4->setEnabled(state(oBtnBmp4));
}

// Shows the rows the grid has now, so the number follows the grid and not the last import.
void ImportaMetel::showCounts() {
    oLabelImportati->setText(QStringLiteral("Records importati: ") + QString::number(oDBBrowse1->RowCount()));
}

// Shows nSel as it stands; callers update it first.
void ImportaMetel::showSelected() {
    oLabelSelezionati->setText(QStringLiteral("N. record selezionati: ") + QString::number(nSel));
}

}  // namespace warehouse
