/*
 * Shows the rows of Reports.dbf in an editable grid and copies template files from the Report
 * folder into the records' STRUT_REP field. Data set and grid follow each other: choosing a row
 * moves the record, and a moved record selects its row and refreshes the text pane. A cell edit
 * goes from the model through its store callback to setCell, which writes the current record; a
 * newly chosen file is then loaded through a posted message, after the edit has ended.
 * FormInitialize must have opened the table before the handlers have any effect, and FormClose
 * packs it and saves the source setting.
 */
#include "shell/report_registry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

#include "common/globals.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/settings.h"
#include "report/report.h"
#include "shell/menuhost.h"

namespace shell {

namespace {

// These are the positions at which the constructor adds the columns to the model; setCell, the
// delegate and flags() rely on them, so a column put before them must change them too.
constexpr int kColName = 0;
constexpr int kColFile = 1;

// A template file's text as the registry keeps it: XML as text, and a
// compressed file byte for byte as the table holds its text.
QString readTemplateText(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives an empty text, which loadTemplate stores like any other,
    // and the row then shows "No" under "Attivo".
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = f.readAll();
    if (data.startsWith('<') || data.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(data);
    return kit::fromTable(std::string_view(data.constData(), static_cast<size_t>(data.size())));
}

// The "Nome File FR3" cells: a drop-down of the template files.
class FileChoiceDelegate : public QStyledItemDelegate {
public:
    // The list comes through a callback because the constructor installs the delegate before
    // FormInitialize has read the folder; it is asked for again whenever an editor is created.
    FileChoiceDelegate(std::function<QStringList()> choices, QObject* parent)
        : QStyledItemDelegate(parent), choices_(std::move(choices)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new QComboBox(parent);
        combo->addItems(choices_());
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        // MatchFixedString ignores case, so a cell holding ORDINI.FR3 finds ordini.fr3. A name
        // with no match gives -1 and falls back to entry 0, the blank one, since the empty string
        // sorts first.
        const int i = combo->findText(index.data(Qt::EditRole).toString().trimmed(), Qt::MatchFixedString);
        combo->setCurrentIndex(i < 0 ? 0 : i);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // Without a role argument setData uses Qt::EditRole, the one role RegistryModel::setData
        // accepts.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }

private:
    std::function<QStringList()> choices_;
};

// The grid and its record selector: Ins adds a row, Del deletes one.
class RegistryView : public QTableView {
public:
    using QTableView::QTableView;
    std::function<void()> onInsert;
    std::function<void()> onDelete;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Ins and Del act on rows only while no cell editor is open; in the editing state they go
        // to the base class like other keys.
        if (state() != QAbstractItemView::EditingState) {
            if (e->key() == Qt::Key_Insert && onInsert) return onInsert();
            if (e->key() == Qt::Key_Delete && onDelete) return onDelete();
        }
        QTableView::keyPressEvent(e);
    }
};

}  // namespace

// The registry's rows; the name and file cells are edited in place.
class RegistryModel : public kit::TDbfBrowseModel {
public:
    using TDbfBrowseModel::TDbfBrowseModel;
    // Set by the form, and returns whether the value was written. While it is empty setData
    // refuses edits, even though flags() marks the cells editable.
    std::function<bool(int row, int column, const QString& value)> store;

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = TDbfBrowseModel::flags(index);
        if (index.column() == kColName || index.column() == kColFile) f |= Qt::ItemIsEditable;
        return f;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // An editor asks for the edit role; answering with the display text makes it start from
        // what the cell shows.
        if (role == Qt::EditRole) role = Qt::DisplayRole;
        return TDbfBrowseModel::data(index, role);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !store) return false;
        return store(index.row(), index.column(), value.toString());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Vertical && role == Qt::DisplayRole) {
            // The arrow marks the data set's record, not the view's selection. The view does not
            // know when RecNo changes, so selectCurrentRow must announce the header change for the
            // arrow to move.
            const kit::TDbfDataSet* ds = dataSet();
            return ds && !ds->Eof() && recnoAt(section) == ds->RecNo() ? QStringLiteral("\u25B6") : QString();
        }
        return TDbfBrowseModel::headerData(section, o, role);
    }
};

// Builds the controls and connects them, but opens nothing: the table is opened in FormInitialize,
// and handlers that may run earlier test lOpen first.
GestioneReports::GestioneReports(MenuHost* host, QWidget* owner) : kit::TForm(owner), host_(host) {
    setObjectName(QStringLiteral("GestioneReports"));
    setWindowTitle(QStringLiteral("Gestione reports"));
    // The main window is a bar at the top of the screen: centred on the screen.
    kit::CentreOnScreen(this);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(986, 676);

    source_ = new kit::TNtxDataSource(this, QStringLiteral("Report"));
    oDbfReports = new kit::TDbfDataSet(this, source_, QStringLiteral("Reports.dbf"));
    oDbfReports->setObjectName(QStringLiteral("oDbfReports"));
    // Exclusive use has to be chosen before the table is opened, and FormClose counts on it for
    // Pack, which rewrites the table.
    oDbfReports->lShared = false;

    auto* view = new RegistryView(this);
    oBrowse = view;
    oBrowse->setObjectName(QStringLiteral("oBrowse"));
    oBrowse->setGeometry(8, 8, 600, 660);
    oBrowse->setSelectionBehavior(QAbstractItemView::SelectRows);
    oBrowse->setSelectionMode(QAbstractItemView::SingleSelection);
    oBrowse->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    oBrowse->setProperty("kitOwnEnter", true);
    model_ = new RegistryModel(this);
    model_->addColumn({QStringLiteral("Nome Report"), QStringLiteral("NOME_REP"), {}, 220, {}});
    model_->addColumn({QStringLiteral("Nome File FR3"), QStringLiteral("FILE_FR3"), {}, 250, {}});
    // This column has no field behind it. It reads STRUT_REP of the row's own record by number, so
    // painting does not move the data set, and a text of blanks alone counts as "No".
    model_->addColumn({QStringLiteral("Attivo"), {}, {}, 60, [this](uint32_t recno) {
                           const bool active = !oDbfReports->GetAt(recno, QStringLiteral("STRUT_REP"))
                                                    .toString()
                                                    .trimmed()
                                                    .isEmpty();
                           return QVariant(active ? QStringLiteral("Si") : QStringLiteral("No"));
                       }});
    // The edited row need not be the current record, and setCell writes only to the current one,
    // so the data set is moved first. A record number of 0 means the row has no record, and the
    // edit is refused.
    model_->store = [this](int row, int column, const QString& value) {
        const uint32_t recno = model_->recnoAt(row);
        if (!recno || (oDbfReports->RecNo() != recno && !oDbfReports->GoTo(recno))) return false;
        return setCell(column, value);
    };
    oBrowse->setModel(model_);
    oBrowse->setItemDelegateForColumn(kColFile, new FileChoiceDelegate([this] { return files_; }, oBrowse));
    oBrowse->setColumnWidth(kColName, 220);
    oBrowse->setColumnWidth(kColFile, 250);
    oBrowse->setColumnWidth(2, 60);
    oBrowse->verticalHeader()->setDefaultSectionSize(20);
    oBrowse->verticalHeader()->setFixedWidth(22);
    view->onInsert = [this] { BtnNuovoClick(oBrowse); };
    view->onDelete = [this] { BrowseDelete(oBrowse); };
    // The selection model is the one setModel created, so this connection must come after it;
    // another setModel would replace that object and leave the connection on the old one.
    connect(oBrowse->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (reloading_) return;  // the view's own choice of row while the rows are mapped again
                const uint32_t recno = current.isValid() ? model_->recnoAt(current.row()) : 0;
                // The comparison with RecNo ends the circle: GoTo reports a changed record,
                // selectCurrentRow finds the row already current, and nothing moves again.
                if (recno && recno != oDbfReports->RecNo()) oDbfReports->GoTo(recno);
            });
    connect(oDbfReports, &kit::TDbfDataSet::recordChanged, this, [this] { BrowseChange(oBrowse); });
    connect(oDbfReports, &kit::TDbfDataSet::dataChanged, this, [this] { showCurrent(); });
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { reloading_ = true; });
    // A reset drops the view's current index, so the row is selected again from the data set's
    // record. The flag goes down first; the row handler may then run, but finds its record already
    // current and does nothing.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        reloading_ = false;
        selectCurrentRow();
    });

    const int x = 620;
    oBtnNuovo = new kit::TButton(QStringLiteral("Nuovo Report"), this);
    oBtnNuovo->setObjectName(QStringLiteral("oBtnNuovo"));
    oBtnNuovo->setGeometry(x, 8, 170, 28);

    oRadioGroup = new QGroupBox(this);
    oRadioGroup->setObjectName(QStringLiteral("oRadioGroup"));
    oRadioGroup->setGeometry(x, 46, 358, 66);
    oRadioFr3 = new QRadioButton(QStringLiteral("Usa tracciato FR3"), oRadioGroup);
    oRadioFr3->setObjectName(QStringLiteral("oRadioFr3"));
    oRadioFr3->setGeometry(12, 10, 300, 22);
    oRadioBlob = new QRadioButton(QStringLiteral("Usa tracciato Blob"), oRadioGroup);
    oRadioBlob->setObjectName(QStringLiteral("oRadioBlob"));
    oRadioBlob->setGeometry(12, 36, 300, 22);

    oChkCompressi = new QCheckBox(QStringLiteral("FR3 Compressi"), this);
    oChkCompressi->setObjectName(QStringLiteral("oChkCompressi"));
    oChkCompressi->setGeometry(x, 120, 200, 22);
    oChkCompressi->setChecked(true);

    oBtnAttivaTutti = new kit::TButton(QStringLiteral("Attiva tutti i reports"), this);
    oBtnAttivaTutti->setObjectName(QStringLiteral("oBtnAttivaTutti"));
    oBtnAttivaTutti->setGeometry(x, 150, 170, 28);
    oBtnAttivaSel = new kit::TButton(QStringLiteral("Attiva report selez."), this);
    oBtnAttivaSel->setObjectName(QStringLiteral("oBtnAttivaSel"));
    oBtnAttivaSel->setGeometry(x + 188, 150, 170, 28);

    oLblStruttura = new QLabel(QStringLiteral("Struttura report:"), this);
    oLblStruttura->setObjectName(QStringLiteral("oLblStruttura"));
    oLblStruttura->setGeometry(x, 190, 358, 20);
    oMemoStruttura = new QPlainTextEdit(this);
    oMemoStruttura->setObjectName(QStringLiteral("oMemoStruttura"));
    oMemoStruttura->setGeometry(x, 214, 358, 454);
    oMemoStruttura->setReadOnly(true);
    oMemoStruttura->setLineWrapMode(QPlainTextEdit::NoWrap);

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND(oBtnNuovo, OnClick, BtnNuovoClick);
    KIT_BIND(oBtnAttivaTutti, OnClick, BtnAttivaTuttiClick);
    KIT_BIND(oBtnAttivaSel, OnClick, BtnAttivaSelClick);
    // Brings the message posted by setCell back to FormMessage.
    KIT_BIND_MESSAGE(kit::WM_PRIVATE, FormMessage);
}

GestioneReports::~GestioneReports() = default;

bool GestioneReports::FormInitialize(QObject*) {
    QDir dir(kit::ResolvePath(QStringLiteral("Report")));
    files_ = dir.entryList({QStringLiteral("*.fr3")}, QDir::Files);  // name filters ignore case
    // The blank entry lets a row have no file. It is added before the sort, which puts it first,
    // where the delegate expects its fallback.
    files_ << QString();
    files_.sort(Qt::CaseInsensitive);

    if (!kit::OpenOrWarn(oDbfReports, this)) return false;
    // The order number is kept because BtnAttivaTuttiClick leaves this order for record order and
    // must come back to it.
    orderNo_ = oDbfReports->CreateOrder(QStringLiteral("NOME_REP"));
    oDbfReports->SetOrder(orderNo_);
    oDbfReports->GoTop();
    // The model receives the data set only once it is open, ordered and on its first record, so
    // its rows are mapped in name order from the start.
    model_->setDataSet(oDbfReports);

    common::setLTRACCIATOFR3(kit::VelmarisIni().Read(kit::VelmarisKeys::ReportFr3));
    (common::LTRACCIATOFR3() ? oRadioFr3 : oRadioBlob)->setChecked(true);

    selectCurrentRow();
    showCurrent();
    return true;
}

bool GestioneReports::FormClose(QObject*) {
    if (!oDbfReports->lOpen()) return true;  // never opened: nothing to write
    const bool fr3 = oRadioFr3->isChecked();
    common::setLTRACCIATOFR3(fr3);
    // An edit still in progress is dropped, not stored, so that Pack starts from a table in the
    // browse state.
    if (oDbfReports->state() != kit::DataSetState::Browse) oDbfReports->Cancel();
    oDbfReports->Pack();
    kit::TIni ini = kit::VelmarisIni();
    ini.Write(kit::VelmarisKeys::ReportFr3, fr3);
    if (!fr3) {
        // Design mode needs templates from files.
        ini.Write(kit::VelmarisKeys::ReportDesign, false);
        // The menu item is unchecked along with the setting, so the main window does not go on
        // showing design mode as on. Without a host only the setting is written.
        if (host_)
            if (QAction* design = host_->menuMember(QStringLiteral("MenuAbilDesRep"))) design->setChecked(false);
    }
    oDbfReports->setOpen(false);
    return true;
}

void GestioneReports::BrowseChange(QObject*) {
    selectCurrentRow();
    showCurrent();
}

// The empty record is stored at once and then named in place, so leaving the name editor without
// typing still leaves a blank row in the registry.
void GestioneReports::BtnNuovoClick(QObject*) {
    if (!oDbfReports->lOpen()) return;
    if (!oDbfReports->AddNew() || !oDbfReports->Update()) return;
    selectCurrentRow();
    // The grid is in name order and the new name is blank, so the row is looked up by record
    // number, not taken to be the last one.
    const int row = model_->rowOf(oDbfReports->RecNo());
    if (row >= 0) {
        oBrowse->setFocus();
        oBrowse->edit(model_->index(row, kColName));
    }
}

// False covers three cases: no current record, the question answered with no, and a delete that
// the data set refused.
bool GestioneReports::BrowseDelete(QObject*) {
    if (!oDbfReports->lOpen() || oDbfReports->Eof() || oDbfReports->RecNo() == 0) return false;
    if (!kit::MSGYESNO(QStringLiteral("Vuoi cancellare dall'elenco il report selezionato?"), {}, this)) return false;
    return oDbfReports->Delete();
}

bool GestioneReports::setCell(int column, const QString& value) {
    if (column != kColName && column != kColFile) return false;
    if (!oDbfReports->lOpen() || oDbfReports->Eof()) return false;
    const QString field = column == kColName ? QStringLiteral("NOME_REP") : QStringLiteral("FILE_FR3");
    if (!oDbfReports->Edit()) return false;
    // If the value or the record cannot be written, the edit is cancelled, so the record is not
    // left in edit state for the next operation to run into.
    if (!oDbfReports->Put(field, value) || !oDbfReports->Update()) {
        oDbfReports->Cancel();
        return false;
    }
    if (column == kColFile) {
        // Load once the grid has finished storing the choice.
        chosenRecno_ = oDbfReports->RecNo();
        // 2 is the one wParam that FormMessage acts on. The record number is remembered because
        // the current record may have changed by the time the message arrives.
        PostMessage(kit::WM_PRIVATE, 2);
    }
    return true;
}

void GestioneReports::FormMessage(QObject*, qint64 wParam, qint64) {
    if (wParam != 2 || !chosenRecno_ || !oDbfReports->lOpen()) return;
    const uint32_t recno = chosenRecno_;
    // Cleared before the load, so a further message without a new choice does nothing.
    chosenRecno_ = 0;
    // Goes back to the row whose file was chosen; if that record can no longer be reached, no
    // other row gets its template.
    if (oDbfReports->RecNo() != recno && !oDbfReports->GoTo(recno)) return;
    loadTemplate();
}

void GestioneReports::BtnAttivaSelClick(QObject*) {
    if (oDbfReports->lOpen() && !oDbfReports->Eof()) loadTemplate();
}

void GestioneReports::BtnAttivaTuttiClick(QObject*) {
    if (!oDbfReports->lOpen()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Every row once, from the first in record order.
    oDbfReports->SetOrder(0);
    // loadTemplate works on the current record and must leave it current, or Skip would miss rows
    // or repeat them.
    for (oDbfReports->GoTop(); !oDbfReports->Eof(); oDbfReports->Skip()) loadTemplate();
    // Name order is restored and the grid returns to its first row; the row that was current
    // before the run is not kept.
    oDbfReports->SetOrder(orderNo_);
    oDbfReports->GoTop();
    QApplication::restoreOverrideCursor();
    selectCurrentRow();
    showCurrent();
}

// Replaces STRUT_REP of the current record with the text of its file. With no file name, an
// unreadable file or a template the engine rejects, the text stays empty and is stored all the
// same, which clears the old template. Callers make sure there is a current record. Qt stacks
// override cursors, so the pair here nests correctly inside that of BtnAttivaTuttiClick.
void GestioneReports::loadTemplate() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString file = oDbfReports->Text(QStringLiteral("FILE_FR3")).trimmed();
    const QString temp = kit::ResolvePath(QStringLiteral("Report/temp.fr3"));
    QString text;
    if (!file.isEmpty()) {
        const QString path = kit::ResolvePath(QStringLiteral("Report/") + file);
        if (oChkCompressi->isChecked()) {
            // Through the engine, which writes it back as plain text.
            report::Report r;
            // Loading, switching compression off and saving to temp.fr3 gives readTemplateText
            // plain text to read. If loading or saving fails, the temporary file is not read.
            if (r.loadFromFile(path)) {
                r.setCompressed(false);
                if (r.saveToFile(temp)) text = readTemplateText(temp);
            }
        } else {
            text = readTemplateText(path);
        }
    }
    // When the record cannot be put in edit state its stored template stays as it was; a refused
    // Put cancels the edit.
    if (oDbfReports->Edit()) {
        if (oDbfReports->Put(QStringLiteral("STRUT_REP"), text))
            oDbfReports->Update();
        else
            oDbfReports->Cancel();
    }
    showCurrent();
    // The temporary name is the same for every row, so the file is removed after each load and
    // cannot be taken for the next row's result.
    if (QFileInfo::exists(temp)) QFile::remove(temp);
    QApplication::restoreOverrideCursor();
}

void GestioneReports::showCurrent() {
    // At the end of the table there is no record to read, so the label keeps only its caption and
    // the pane is emptied.
    const bool row = oDbfReports->lOpen() && !oDbfReports->Eof();
    oLblStruttura->setText(QStringLiteral("Struttura report: ") +
                           (row ? oDbfReports->Text(QStringLiteral("FILE_FR3")).trimmed() : QString()));
    const QString text = row ? oDbfReports->Text(QStringLiteral("STRUT_REP")) : QString();
    // setPlainText sends the pane back to its top, so an unchanged text is left alone and the
    // reader keeps their place.
    if (oMemoStruttura->toPlainText() != text) oMemoStruttura->setPlainText(text);
}

void GestioneReports::selectCurrentRow() {
    if (!oDbfReports->lOpen()) return;
    const int row = oDbfReports->Eof() ? -1 : model_->rowOf(oDbfReports->RecNo());
    QItemSelectionModel* sel = oBrowse->selectionModel();
    // With no row for the record, the selection is left as it is.
    if (row < 0) return;
    // Keeps the column of the current cell, so moving between records does not throw the user back
    // to the first column.
    const QModelIndex index = model_->index(row, oBrowse->currentIndex().isValid() ? oBrowse->currentIndex().column() : 0);
    if (sel->currentIndex().row() != row)
        sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Has the row markers redrawn, since the arrow follows RecNo. With five rows this covers
    // sections 0 to 4; an empty grid gives 0 to 0, not -1.
    emit model_->headerDataChanged(Qt::Vertical, 0, std::max(0, model_->rowCount() - 1));
}

}  // namespace shell
