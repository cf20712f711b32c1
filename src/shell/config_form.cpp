/*
 * Edits the default folders, three mail texts and the menu style. Initialising loads the settings
 * and the template files into the controls and remembers the folder and style values as read;
 * closing writes back only those that differ from them. The mail texts take another path: each is
 * written by its own save button, and closing does not store an edited one. A style picked by the
 * user is applied to the host window at once, but reaches the settings only on closing.
 */
#include "shell/config_form.h"

#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/filedialog.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/settings.h"
#include "shell/main_window.h"
#include "shell/menuhost.h"

namespace shell {

namespace {

// The position ties key, label and box together: entry i here belongs to kFolderLabels[i] and
// boxes_[i]. Reordering one list alone would show and store a folder under another's name.
const std::array<kit::IniFolder, 5> kFolderKeys{
    kit::VelmarisKeys::PathImmMagazzino, kit::VelmarisKeys::PathPdfPreventivi, kit::VelmarisKeys::PathPdfDdt,
    kit::VelmarisKeys::PathPdfFatture, kit::VelmarisKeys::PathDati};

const char* const kFolderLabels[5] = {"Archivio immagini magazzino:", "Archivio PDF preventivi:",
                                      "Archivio PDF DDT:", "Archivio PDF fatture:", "Archivio Dati:"};

QString templatePath(const char* file) {
    return kit::ResolvePath(QStringLiteral("Tracciati/") + QString::fromLatin1(file));
}

}  // namespace

PosizioneArchivi::PosizioneArchivi(MenuHost& host, QWidget* owner) : kit::TForm(owner), host_(host) {
    setObjectName(QStringLiteral("PosizioneArchivi"));
    setWindowTitle(QStringLiteral("Posizione archivi"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(575, 392);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    oTabControl1 = new QTabWidget(this);
    oTabControl1->setObjectName(QStringLiteral("oTabControl1"));
    oTabControl1->addTab(folderPage(), QStringLiteral("Cartelle predefinite"));
    oTabControl1->addTab(mailPage(oMemoPrev, oBtnSalvaPrev), QStringLiteral("Mail preventivo"));
    oTabControl1->addTab(mailPage(oMemoOrd, oBtnSalvaOrd), QStringLiteral("Mail ordine"));
    oTabControl1->addTab(mailPage(oMemoFatt, oBtnSalvaFatt), QStringLiteral("Mail fattura"));
    oTabControl1->addTab(stylePage(), QStringLiteral("Aspetto menu"));
    layout->addWidget(oTabControl1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    oBtnEsci = new kit::TButton(QStringLiteral("Esci"), this);
    oBtnEsci->setObjectName(QStringLiteral("oBtnEsci"));
    oBtnEsci->setMinimumWidth(90);
    oBtnEsci->nModalResult = kit::mrOk;
    oBtnEsci->setCancel(true);
    buttons->addWidget(oBtnEsci);
    layout->addLayout(buttons);

    oMemoPrev->setObjectName(QStringLiteral("oMemoPrev"));
    oMemoOrd->setObjectName(QStringLiteral("oMemoOrd"));
    oMemoFatt->setObjectName(QStringLiteral("oMemoFatt"));
    oBtnSalvaPrev->setObjectName(QStringLiteral("oBtnSalvaPrev"));
    oBtnSalvaOrd->setObjectName(QStringLiteral("oBtnSalvaOrd"));
    oBtnSalvaFatt->setObjectName(QStringLiteral("oBtnSalvaFatt"));
    // Filled only after the mail pages are built, because it copies the editor pointers that
    // mailPage sets. The save buttons use fixed positions: 0 for mailprev.txt, 1 for mailord.txt,
    // 2 for mailfatt.txt. The flag is a starting value that loadTemplate replaces.
    templates_ = {Template{"mailprev.txt", oMemoPrev, true}, Template{"mailord.txt", oMemoOrd, true},
                  Template{"mailfatt.txt", oMemoFatt, true}};

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND(oMemo1, OnDblClick, Memo1DblClick);
    KIT_BIND(oMemo2, OnDblClick, Memo2DblClick);
    KIT_BIND(oMemo3, OnDblClick, Memo3DblClick);
    KIT_BIND(oMemo4, OnDblClick, Memo4DblClick);
    KIT_BIND(oMemo5, OnDblClick, Memo5DblClick);
    KIT_BIND(oBtnSalvaPrev, OnClick, BtnSalvaPrevClick);
    KIT_BIND(oBtnSalvaOrd, OnClick, BtnSalvaOrdClick);
    KIT_BIND(oBtnSalvaFatt, OnClick, BtnSalvaFattClick);
    KIT_BIND(oRadioMenu1, OnChange, RadioMenu1Change);
    // Only the user's choice changes the style, not the entry selected at opening.
    connect(radioGroup_, &QButtonGroup::idClicked, this,
            [this] { kit::fireEvent(oRadioMenu1, QStringLiteral("OnChange")); });
}

PosizioneArchivi::~PosizioneArchivi() = default;

QWidget* PosizioneArchivi::folderPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(12, 16, 12, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(QString::fromUtf8(kFolderLabels[i]), page);
        label->setObjectName(QStringLiteral("oLabel%1").arg(i + 1));
        auto* box = new kit::TEdit(page);
        box->setObjectName(QStringLiteral("oMemo%1").arg(i + 1));
        box->setToolTip(QStringLiteral("Doppio clic per scegliere la cartella"));
        label->setBuddy(box);
        grid->addWidget(label, i, 0);
        grid->addWidget(box, i, 1);
        // The array serves the loops that load and store the folders; oMemo1 to oMemo5 below point
        // to the same boxes for the double-click events.
        boxes_[static_cast<size_t>(i)] = box;
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(5, 1);
    oMemo1 = boxes_[0];
    oMemo2 = boxes_[1];
    oMemo3 = boxes_[2];
    oMemo4 = boxes_[3];
    oMemo5 = boxes_[4];
    return page;
}

// Hands the new editor and button back through the two reference parameters, so one builder serves
// all three mail pages. The caller gives them their object names, since this function does not
// know which page it builds.
QWidget* PosizioneArchivi::mailPage(kit::TMemo*& editor, kit::TButton*& save) {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(12, 10, 12, 10);
    v->addWidget(new QLabel(QStringLiteral("Messaggio"), page));
    editor = new kit::TMemo(page);
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    v->addWidget(editor, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    save = new kit::TButton(QStringLiteral("Salva"), page);
    save->setMinimumWidth(90);
    row->addWidget(save);
    v->addLayout(row);
    return page;
}

QWidget* PosizioneArchivi::stylePage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(12, 12, 12, 12);
    oRadioMenu1 = new QGroupBox(page);
    oRadioMenu1->setObjectName(QStringLiteral("oRadioMenu1"));
    auto* radios = new QVBoxLayout(oRadioMenu1);
    radios->setSpacing(8);
    radioGroup_ = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        auto* r = new QRadioButton(menuStyleName(i), oRadioMenu1);
        r->setObjectName(QStringLiteral("oRadio%1").arg(i + 1));
        // The button's id is the style number itself, so checkedId can go straight into STILE.
        // FormInitialize indexes oRadio with kMenuStyleCount as its bound, so the number of
        // buttons made here must keep up with that constant.
        radioGroup_->addButton(r, i);
        radios->addWidget(r);
        oRadio[static_cast<size_t>(i)] = r;
    }
    auto* row = new QHBoxLayout;
    row->addWidget(oRadioMenu1);
    row->addStretch();
    v->addLayout(row);
    v->addStretch();
    return page;
}

// --- events ----------------------------------------------------------------------

bool PosizioneArchivi::FormInitialize(QObject*) {
    kit::CentreOnScreen(this);  // the owner is a thin bar that it would cover
    oTabControl1->setCurrentIndex(0);
    const kit::TIni ini = kit::VelmarisIni();
    for (size_t i = 0; i < boxes_.size(); ++i) {
        readFolders_[i] = ini.Read(kFolderKeys[i]);
        boxes_[i]->setText(readFolders_[i]);
    }
    const long long stile = ini.Read(kit::VelmarisKeys::MenuStile).toLongLong();
    // The range is checked before narrowing to int: 4294967296 would otherwise be cut to 0 and
    // pass for the first style. A value such as -3 becomes -1; text that is no number has already
    // become 0 in toLongLong.
    readStile_ = stile >= 0 && stile < kMenuStyleCount ? static_cast<int>(stile) : -1;  // -1: none of ours
    // Starting equal to readStile_ means an unknown style left alone is not written back on
    // closing: both stay at -1.
    STILE = readStile_;
    for (Template& t : templates_) loadTemplate(t);
    // Any other value selects none.
    radioGroup_->setExclusive(false);
    // A button group that is exclusive does not let its checked button be unchecked, so
    // exclusivity is lifted around this loop and restored after it. Without that, a choice from an
    // earlier opening could stay marked.
    for (QRadioButton* r : oRadio) r->setChecked(false);
    radioGroup_->setExclusive(true);
    if (STILE >= 0 && STILE < kMenuStyleCount) oRadio[static_cast<size_t>(STILE)]->setChecked(true);
    return true;
}

// Compares with the values read at opening and leaves unchanged entries untouched in the settings.
// With style 1 read, picking 3 and then 1 again writes nothing, while ending on 3 writes 3. The
// result the form closes with is not looked at, so there is no way here to leave and drop the
// changes.
bool PosizioneArchivi::FormClose(QObject*) {
    kit::TIni ini = kit::VelmarisIni();
    for (size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->text() != readFolders_[i]) ini.Write(kFolderKeys[i], boxes_[i]->text());
    if (STILE != readStile_) ini.Write(kit::VelmarisKeys::MenuStile, STILE);
    return true;
}

void PosizioneArchivi::chooseFolder(kit::TEdit* box) {
    const QString chosen = kit::GetExistingDirectory(this, QStringLiteral("Seleziona cartella"), box->text());
    // An empty result means no folder was chosen, and the box keeps its text. A chosen one goes
    // only into the box; FormClose stores it.
    if (!chosen.isEmpty()) box->setText(chosen);
}

void PosizioneArchivi::Memo1DblClick(QObject*) { chooseFolder(oMemo1); }
void PosizioneArchivi::Memo2DblClick(QObject*) { chooseFolder(oMemo2); }
void PosizioneArchivi::Memo3DblClick(QObject*) { chooseFolder(oMemo3); }
void PosizioneArchivi::Memo4DblClick(QObject*) { chooseFolder(oMemo4); }
void PosizioneArchivi::Memo5DblClick(QObject*) { chooseFolder(oMemo5); }

void PosizioneArchivi::BtnSalvaPrevClick(QObject*) { saveTemplate(templates_[0]); }
void PosizioneArchivi::BtnSalvaOrdClick(QObject*) { saveTemplate(templates_[1]); }
void PosizioneArchivi::BtnSalvaFattClick(QObject*) { saveTemplate(templates_[2]); }

void PosizioneArchivi::RadioMenu1Change(QObject*) {
    const int chosen = radioGroup_->checkedId();
    // checkedId is -1 when no button is checked, which must not reach the host as a style.
    if (chosen < 0) return;
    STILE = chosen;
    host_.setMenuStyle(STILE);
}

// --- the templates -----------------------------------------------------------------

void PosizioneArchivi::loadTemplate(Template& t) {
    QFile f(templatePath(t.file));
    // Opened without the Text flag so that carriage returns survive for the line-ending test.
    // "a\r\nb" sets crlf, "a\nb" clears it, and a text without line feeds sets it. A file that
    // cannot be opened counts as empty: the editor is blank and crlf is set.
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    // A file with bare line feeds is saved with bare line feeds again.
    t.crlf = bytes.contains("\r\n") || !bytes.contains('\n');
    QString body = kit::fromTable(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.editor->setPlainText(body);
}

void PosizioneArchivi::saveTemplate(const Template& t) {
    QString body = t.editor->toPlainText();
    // The editor returns bare line feeds, so each one becomes a pair here. The file is again
    // opened without the Text flag, which on Windows would add a second carriage return.
    if (t.crlf) body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const std::string bytes = kit::toTable(body);
    const QString path = templatePath(t.file);
    // Written beside and renamed over it, so a failed save keeps the old file.
    QSaveFile f(path);
    const auto size = static_cast<qint64>(bytes.size());
    // The order matters: commit, which replaces the old file, is reached only after every encoded
    // byte was accepted. If an earlier step fails, the QSaveFile is destroyed uncommitted and its
    // temporary file is dropped. The editor keeps its text, so the user can try again.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), size) != size || !f.commit())
        kit::MSGALERT(QStringLiteral("Impossibile salvare il file ") + QFileInfo(path).fileName(), {}, this);
}

}  // namespace shell
