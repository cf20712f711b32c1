/*
 * A rich-text editor window with menus, tool bars, ruler, search and table dialogs, plus a
 * function that runs it modally and returns the resulting file name. Commands change the text
 * through the edit control, and one refresh routine then reads the caret's format back into the
 * buttons and boxes. Loading and saving go through RTF, plain text or HTML, with the page layout
 * held by the printer object. Whatever would discard the text first asks about unsaved changes.
 * The process value CTESTO carries the file name in and out, and options and recent files are kept
 * in an ini file.
 */
#include "doctools/zazovez.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

#include "kit/previewcontrol.h"
#include "kit/filedialog.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/processvalues.h"
#include "kit/rtf.h"
#include "kit/settings.h"

namespace doctools {

namespace {

const QString kCaptionText = QString::fromLatin1(TZazoVez::kCaption);
// Parallel to kZoomPercents: SetZoom finds the text here and takes the percentage at the same
// index, so both arrays must keep the same length and order.
const char* const kZoomNames[] = {"500%", "200%", "150%", "100%", "75%", "50%", "25%", "10%"};
const int kZoomPercents[] = {500, 200, 150, 100, 75, 50, 25, 10};
const char* const kSizes[] = {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"};

// Pairs a menu text with its underline style; the style travels as an int through the action and
// RTFSetUnderline, which casts it back.
struct UnderlineChoice {
    const char* name;
    kit::Underline style;
};
const UnderlineChoice kUnderlines[] = {
    {"Linea continua", kit::Underline::Single},       {"Punti", kit::Underline::Dotted},
    {"Tratteggio", kit::Underline::Dash},             {"Tratteggio e punti", kit::Underline::DashDot},
    {"Tratteggio punto punto", kit::Underline::DashDotDot}, {"Ondulato", kit::Underline::Wave},
    {"Thick", kit::Underline::Thick}};

// Ties the number that RTFSetNumbering takes and remembers to the list style Qt draws. The names
// become menu entries.
struct NumberingChoice {
    const char* name;
    int style;  // numbering styles 2 to 6
    QTextListFormat::Style qt;
};
const NumberingChoice kNumberings[] = {{"Numeri", 2, QTextListFormat::ListDecimal},
                                       {"Lettere minuscole", 3, QTextListFormat::ListLowerAlpha},
                                       {"Lettere maiuscole", 4, QTextListFormat::ListUpperAlpha},
                                       {"Numeri romani minuscoli", 5, QTextListFormat::ListLowerRoman},
                                       {"Numeri romani maiuscoli", 6, QTextListFormat::ListUpperRoman}};

// Document units per centimetre.
constexpr double kPerCm = kit::kDocUnitsPerMm * 10;

QString iniPath() { return kit::CPATH() + QStringLiteral("ZazoVez.ini"); }

// The value is read as text so that a missing entry and one that is not a number both end in the
// default; "abc" gives def, not 0.
int iniInt(const kit::TIni& ini, const char* key, int def) {
    bool ok = false;
    const int v = ini.ReadString(QStringLiteral("OPTIONS"), QString::fromLatin1(key), QString::number(def)).toInt(&ok);
    return ok ? v : def;
}

}  // namespace

// The rich-edit control: the zoom by fractions of a point.
class RichEdit : public QTextEdit {
public:
    using QTextEdit::QTextEdit;
    using QTextEdit::zoomInF;
};

// ------------------------------------------------------------------ the ruler

class Ruler : public QWidget {
public:
    explicit Ruler(QWidget* parent) : QWidget(parent) { setFixedHeight(22); }
    // A factor, 1 for 100%; SetZoom sets it and must call update() for the scale to be redrawn.
    double zoom = 1;
    double leftMarginCm = 1.5;
    double rightMarginCm = 1.5;
    double widthCm = 18;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const double cm = kPerCm * zoom;
        const double x0 = 4;
        p.fillRect(QRectF(x0, 4, widthCm * cm, height() - 8), Qt::white);
        p.setPen(Qt::darkGray);
        QFont f = font();
        f.setPointSize(7);
        p.setFont(f);
        // One step is a quarter of a centimetre: a width of 18 cm gives steps 0 to 72, and step 8
        // is the label "2". Multiplying by the zoom keeps the scale in step with the enlarged
        // text.
        for (int i = 0; i <= static_cast<int>(widthCm * 4); ++i) {
            const double x = x0 + i * cm / 4;
            // Whole centimetres get 8 pixels, halves 5, quarters 3. Whole ones after zero show
            // their number in place of a line, so the 8 pixel line appears at 0 alone.
            const int h = i % 4 == 0 ? 8 : (i % 2 == 0 ? 5 : 3);
            if (i % 4 == 0 && i > 0) p.drawText(QPointF(x - 3, height() - 5), QString::number(i / 4));
            else p.drawLine(QPointF(x, height() / 2.0 - h / 2.0), QPointF(x, height() / 2.0 + h / 2.0));
        }
    }
};

// ------------------------------------------------------------------ window

TZazoVez::~TZazoVez() = default;

// The printer is made first because its page layout is the document's: LoadFile and saveTo read
// margins and size from it. Then the edit control, the menus and the bars are built, the options
// are applied to them, and only after that is a file loaded.
TZazoVez::TZazoVez(QWidget* parent) : QMainWindow(parent), printer_(std::make_unique<QPrinter>()) {
    // The page of a new document: A4, margins 2.5 and 1.5 cm.
    printer_->setPageSize(QPageSize(QPageSize::A4));
    // QMarginsF takes left, top, right, bottom: 25 mm at the sides, 15 mm above and below.
    printer_->setPageMargins(QMarginsF(25, 15, 25, 15), QPageLayout::Millimeter);
    // EditRichText keeps the window as a local variable, so closing must hide it and not delete
    // it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Title and icon belong to this window only: the program keeps its own.
    setWindowTitle(kCaptionText);
    setWindowIcon(QIcon::fromTheme(QStringLiteral("accessories-text-editor")));
    // It has to be a RichEdit, although the member is used as a plain text edit elsewhere: SetZoom
    // casts it back to reach zoomInF.
    oRTF = new RichEdit(this);
    oRTF->setAcceptRichText(true);
    QFont arial(QStringLiteral("Arial"));
    // These 10 points are the base SetZoom reckons with; another size here would make its
    // percentages wrong.
    arial.setPointSize(10);
    oRTF->document()->setDefaultFont(arial);
    oRTF->setFont(arial);
    auto* central = new QWidget(this);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    ruler_ = new Ruler(central);
    lay->addWidget(ruler_);
    lay->addWidget(oRTF);
    setCentralWidget(central);
    resize(800, 600);

    // BuildBars puts actions created by BuildMenu on the tool bars, so the menus come first.
    // LoadIni then needs both, as it checks the view actions and shows or hides the bars.
    BuildMenu();
    BuildBars();
    fileLabel_ = new QLabel(this);
    fileLabel_->setMinimumWidth(475);
    caretLabel_ = new QLabel(this);
    statusBar()->addWidget(fileLabel_);
    statusBar()->addWidget(caretLabel_);
    statusBar()->addWidget(new QLabel(QStringLiteral("Italiano"), this));

    LoadIni();
    // isVisibleTo tells whether the bar would show once the window does; isVisible would still be
    // false here, since the window has not been shown yet.
    aToolbar_->setChecked(mainBar_->isVisibleTo(this));
    RTFNewFile();
    // The starting file comes from the process value that EditRichText sets before it creates the
    // window. When it is empty, or the file cannot be read, the editor starts with the new
    // document made above.
    const QString start = kit::ProcessValues::get(QStringLiteral("CTESTO")).toString();
    if (!start.isEmpty()) LoadFile(start);
    // Connected after the first load, so filling the document does not trigger a refresh for each
    // change. The direct RTFChange call at the end brings the controls up to date.
    connect(oRTF, &QTextEdit::textChanged, this, &TZazoVez::RTFChange);
    connect(oRTF, &QTextEdit::cursorPositionChanged, this, &TZazoVez::RTFChange);
    connect(oRTF, &QTextEdit::currentCharFormatChanged, this, [this] { RTFChange(); });
    connect(oRTF, &QTextEdit::undoAvailable, this, [this] { RTFChange(); });
    connect(oRTF, &QTextEdit::redoAvailable, this, [this] { RTFChange(); });
    connect(oRTF, &QTextEdit::copyAvailable, this, [this] { RTFChange(); });
    RTFChange();
}

// Creates the actions and keeps as members those whose state RTFChange or LoadIni has to set
// later. The tool bars do not exist yet, so nothing here may touch them directly; the view toggles
// reach them at the time they are triggered.
void TZazoVez::BuildMenu() {
    // Returns the action so that the caller can keep it or make it checkable. An empty key
    // sequence leaves it without a shortcut.
    auto add = [this](QMenu* m, const QString& text, const QKeySequence& key, auto fn) {
        QAction* a = m->addAction(text);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    aNew_ = add(file, QStringLiteral("&New"), QKeySequence(QStringLiteral("Ctrl+U")), [this] { RTFNew(); });
    add(file, QStringLiteral("&Apri..."), QKeySequence(QStringLiteral("Ctrl+A")), [this] { RTFOpen(); });
    // Closing a document means going back to an empty one in the same window, hence the same call
    // as for a new document.
    aClose_ = add(file, QStringLiteral("&Chiudi"), {}, [this] { RTFNew(); });
    aSave_ = add(file, QStringLiteral("&Salva"), QKeySequence(QStringLiteral("Ctrl+G")), [this] { RTFSave(); });
    aSaveAs_ = add(file, QStringLiteral("Salva &con nome..."), {}, [this] { RTFSaveAs(); });
    file->addSeparator();
    aPrint_ = add(file, QStringLiteral("&Stampa..."), QKeySequence(QStringLiteral("Ctrl+P")), [this] {
        QPrintDialog d(printer_.get(), this);
        if (d.exec() == QDialog::Accepted) oRTF->document()->print(printer_.get());
    });
    // The preview asks for the pages through paintRequested, and may ask again after a change of
    // page layout, so the document is printed afresh to the given printer each time.
    aPreview_ = add(file, QStringLiteral("&Anteprima di stampa..."), {}, [this] {
        kit::TpreviewControl d(printer_.get(), this);
        connect(&d, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { oRTF->document()->print(p); });
        d.exec();
    });
    // The dialogs here and below work on the shared printer object, so an accepted choice holds
    // for later prints. The page size and margins also go into the RTF file that saveTo writes.
    add(file, QStringLiteral("Scegli stam&pante..."), {}, [this] {
        QPrintDialog d(printer_.get(), this);
        d.exec();
    });
    add(file, QStringLiteral("Pagina Set&up..."), {}, [this] {
        QPageSetupDialog d(printer_.get(), this);
        d.exec();
    });
    QAction* props = add(file, QStringLiteral("Proprietà..."), {}, [this] {
        const QFileInfo fi(file_);
        // A document not yet saved, or whose file has gone from disk, has no properties to show.
        if (file_.isEmpty() || !fi.exists()) return;
        kit::MSGINFO(QStringLiteral("%1\n%2 byte\nModificato il %3")
                         .arg(fi.absoluteFilePath())
                         .arg(fi.size())
                         .arg(fi.lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm"))),
                     QStringLiteral("Proprietà"), this);
    });
    Q_UNUSED(props);
    recentMenu_ = file->addMenu(QStringLiteral("File recenti"));
    file->addSeparator();
    add(file, QStringLiteral("E&sci"), {}, [this] { close(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Modifica"));
    aUndo_ = add(edit, QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), [this] { oRTF->undo(); });
    aRedo_ = add(edit, QStringLiteral("&Redo"), QKeySequence(QStringLiteral("Ctrl+Y")), [this] { oRTF->redo(); });
    edit->addSeparator();
    aCut_ = add(edit, QStringLiteral("&Taglia"), QKeySequence(QStringLiteral("Ctrl+X")), [this] { oRTF->cut(); });
    aCopy_ = add(edit, QStringLiteral("&Copia"), QKeySequence(QStringLiteral("Ctrl+C")), [this] { oRTF->copy(); });
    aPaste_ = add(edit, QStringLiteral("&Incolla"), QKeySequence(QStringLiteral("Ctrl+V")), [this] { oRTF->paste(); });
    // textCursor() returns a copy, but a copy edits the same document, so the selection is really
    // removed.
    aDelete_ = add(edit, QStringLiteral("&Elimina"), QKeySequence(Qt::Key_Delete),
                   [this] { oRTF->textCursor().removeSelectedText(); });
    // With this context the shortcut is active just while the menu itself has the focus. The
    // Delete key in the text stays with the edit control, which also removes the next character
    // when nothing is selected.
    aDelete_->setShortcutContext(Qt::WidgetShortcut);
    aSelectAll_ = add(edit, QStringLiteral("Seleziona &tutto"), QKeySequence(QStringLiteral("Ctrl+E")),
                      [this] { oRTF->selectAll(); });
    edit->addSeparator();
    aFind_ = add(edit, QStringLiteral("&Cerca..."), QKeySequence(QStringLiteral("Ctrl+B")), [this] { findDialog(false); });
    aReplace_ = add(edit, QStringLiteral("S&ostituisce..."), QKeySequence(QStringLiteral("Ctrl+L")),
                    [this] { findDialog(true); });
    // Find next has no menu entry; adding the action to the window is what makes F3 work.
    auto* again = new QAction(this);
    again->setShortcut(QKeySequence(Qt::Key_F3));
    connect(again, &QAction::triggered, this, [this] { RTFFindNext(); });
    addAction(again);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&Vista"));
    auto toggle = [&](const QString& text, std::function<void(bool)> fn) {
        QAction* a = view->addAction(text);
        a->setCheckable(true);
        // Set before the connect, so fn does not run now: the bars that some of these functions
        // show or hide are created later, by BuildBars.
        a->setChecked(true);
        connect(a, &QAction::toggled, this, fn);
        return a;
    };
    aToolbar_ = toggle(QStringLiteral("&Toolbar"), [this](bool on) { mainBar_->setVisible(on); });
    aFormatbar_ = toggle(QStringLiteral("Barra &formattazione"), [this](bool on) { formatBar_->setVisible(on); });
    aRuler_ = toggle(QStringLiteral("&Righello"), [this](bool on) { ruler_->setVisible(on); });
    aStatusbar_ = toggle(QStringLiteral("&Barra stato"), [this](bool on) { statusBar()->setVisible(on); });

    QMenu* ins = menuBar()->addMenu(QStringLiteral("&Inserisci"));
    add(ins, QStringLiteral("&File..."), {}, [this] {
        const QString f = kit::GetOpenFileName(this, QStringLiteral("Inserisce file"), cInitOpen_,
                                               QStringLiteral("Rich Text Format (*.rtf);;Text document (*.txt);;Tutti files (*.*)"));
        if (f.isEmpty()) return;
        // The file is read into a document of its own and copied in at the caret as a fragment, so
        // the open document keeps its file name and its other content.
        QTextDocument part;
        if (kit::loadRtfFile(f, part)) oRTF->textCursor().insertFragment(QTextDocumentFragment(&part));
    });
    add(ins, QStringLiteral("&Tabella..."), {}, [this] { insertTableDialog(); });
    add(ins, QStringLiteral("&Immagine..."), {}, [this] {
        const QString f = kit::GetOpenFileName(this, QStringLiteral("Inserisce immagine"), cInitOpen_,
                                               QStringLiteral("Immagini (*.png *.jpg *.jpeg *.bmp)"));
        if (f.isEmpty()) return;
        QFile in(f);
        if (!in.open(QIODevice::ReadOnly)) return;
        const QByteArray bytes = in.readAll();
        const QImage img = QImage::fromData(bytes);
        if (img.isNull()) return;
        // The document finds an image by its resource name, so each insertion needs its own; the
        // time in milliseconds supplies it.
        const QString name = QStringLiteral("img-%1").arg(QDateTime::currentMSecsSinceEpoch());
        // PNG and JPEG, known by their first bytes, are stored as the file's own bytes and so keep
        // their compression; another format, such as BMP, is stored as the decoded image.
        oRTF->document()->addResource(QTextDocument::ImageResource, QUrl(name),
                                      bytes.startsWith("\x89PNG") || bytes.startsWith("\xFF\xD8") ? QVariant(bytes)
                                                                                               : QVariant(img));
        QTextImageFormat fmt;
        fmt.setName(name);
        fmt.setWidth(img.width());
        fmt.setHeight(img.height());
        oRTF->textCursor().insertImage(fmt);
    });
    add(ins, QStringLiteral("&Data e Ora..."), {}, [this] { insertDateTime(); });

    QMenu* fmt = menuBar()->addMenu(QStringLiteral("F&ormattazione"));
    add(fmt, QStringLiteral("F&ont..."), {}, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, oRTF->currentFont(), this);
        if (ok) oRTF->setCurrentFont(f);
    });
    add(fmt, QStringLiteral("&Paragrafo..."), {}, [this] { paragraphDialog(); });
    // Uses the style last chosen, so the menu entry repeats what was picked from the bar's
    // numbering list.
    aNumbered_ = add(fmt, QStringLiteral("&Elenco numerato"), {}, [this] { RTFSetNumbering(numbering_); });
    aNumbered_->setCheckable(true);
    aBullet_ = add(fmt, QStringLiteral("Elenco &puntato"), {}, [this] { RTFSetBullet(); });
    aBullet_->setCheckable(true);
    add(fmt, QStringLiteral("&Colore Font..."), {}, [this] {
        const QColor c = QColorDialog::getColor(oRTF->textColor(), this);
        // An invalid colour means the dialog was cancelled, and the text is left alone.
        if (c.isValid()) applyChar([c](QTextCharFormat& f) { f.setForeground(c); });
    });
    add(fmt, QStringLiteral("&Evidenzia..."), {}, [this] {
        const QColor c = QColorDialog::getColor(Qt::yellow, this);
        if (c.isValid()) applyChar([c](QTextCharFormat& f) { f.setBackground(c); });
    });
    aSuper_ = add(fmt, QStringLiteral("&Apice"), {}, [this] { RTFSupScript(); });
    aSuper_->setCheckable(true);
    aSub_ = add(fmt, QStringLiteral("Pe&dice"), {}, [this] { RTFSubScript(); });
    aSub_->setCheckable(true);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    add(tools, QStringLiteral("&Statistiche..."), {}, [this] { statistics(); });
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Aiuto"));
    add(help, QStringLiteral("&Proprietà ZazoVez..."), {}, [this] { kit::MSGINFO(kCaptionText, kCaptionText, this); });

    // Keys of the format bar's toggles.
    auto key = [this](const char* k, std::function<void()> fn) {
        auto* a = new QAction(this);
        a->setShortcut(QKeySequence(QString::fromLatin1(k)));
        connect(a, &QAction::triggered, this, fn);
        addAction(a);
    };
    // These shortcuts have no checked state to go by, so the present weight or slant is read when
    // the key is pressed and turned round.
    key("Ctrl+N", [this] { applyChar([this](QTextCharFormat& f) {
            f.setFontWeight(oRTF->fontWeight() == QFont::Bold ? QFont::Normal : QFont::Bold); }); });
    key("Ctrl+K", [this] { applyChar([this](QTextCharFormat& f) { f.setFontItalic(!oRTF->fontItalic()); }); });
    // The shortcut asks for the fixed style 1, whereas the bar's button repeats the last style
    // chosen. RTFSetUnderline remembers it, so the button follows the shortcut too.
    key("Ctrl+S", [this] { RTFSetUnderline(1); });
}

// Reuses the menu's actions where members hold them, so enabling or checking one in RTFChange
// shows in the menu and on the bar together.
void TZazoVez::BuildBars() {
    mainBar_ = addToolBar(QStringLiteral("Toolbar"));
    mainBar_->setIconSize(QSize(22, 22));
    auto tool = [this](QToolBar* bar, const char* icon, const QString& tip, QAction* a) {
        a->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
        a->setToolTip(tip);
        bar->addAction(a);
    };
    tool(mainBar_, "document-new", QStringLiteral("Nuovo documento"), aNew_);
    auto* open = new QAction(this);
    connect(open, &QAction::triggered, this, [this] { RTFOpen(); });
    tool(mainBar_, "document-open", QStringLiteral("Apre il documento"), open);
    tool(mainBar_, "window-close", QStringLiteral("Chiudi documento"), aClose_);
    tool(mainBar_, "document-save", QStringLiteral("Salva il documento"), aSave_);
    mainBar_->addSeparator();
    tool(mainBar_, "document-print", QStringLiteral("Stampa"), aPrint_);
    tool(mainBar_, "document-print-preview", QStringLiteral("Anteprima di stampa"), aPreview_);
    tool(mainBar_, "edit-find", QStringLiteral("Cerca"), aFind_);
    mainBar_->addSeparator();
    tool(mainBar_, "edit-cut", QStringLiteral("Taglia"), aCut_);
    tool(mainBar_, "edit-copy", QStringLiteral("Copia"), aCopy_);
    tool(mainBar_, "edit-paste", QStringLiteral("Incolla"), aPaste_);
    tool(mainBar_, "edit-undo", QStringLiteral("Undo"), aUndo_);
    tool(mainBar_, "edit-redo", QStringLiteral("Redo"), aRedo_);
    zoomBox_ = new QComboBox(this);
    for (const char* z : kZoomNames) zoomBox_->addItem(QString::fromLatin1(z));
    zoomBox_->setCurrentText(QStringLiteral("100%"));
    // textActivated comes from a choice by the user and not from setCurrentText, so updating the
    // box from code does not change the zoom. The focus then returns to the text so that typing
    // can go on.
    connect(zoomBox_, &QComboBox::textActivated, this, [this](const QString& z) {
        SetZoom(z);
        oRTF->setFocus();
    });
    mainBar_->addWidget(zoomBox_);
    auto* table = new QAction(this);
    connect(table, &QAction::triggered, this, [this] { insertTableDialog(); });
    tool(mainBar_, "insert-table", QStringLiteral("Inserisce tabella"), table);
    auto* date = new QAction(this);
    connect(date, &QAction::triggered, this, [this] { insertDateTime(); });
    tool(mainBar_, "x-office-calendar", QStringLiteral("Inserisce data e ora"), date);

    addToolBarBreak();
    formatBar_ = addToolBar(QStringLiteral("Formattazione"));
    formatBar_->setIconSize(QSize(20, 20));
    fontBox_ = new QFontComboBox(this);
    fontBox_->setMaxVisibleItems(17);
    connect(fontBox_, &QComboBox::textActivated, this, [this](const QString& f) {
        // Choosing the family already in use changes nothing, which spares an undo step and a
        // modified document.
        if (f != oRTF->fontFamily()) applyChar([f](QTextCharFormat& c) { c.setFontFamilies({f}); });
        oRTF->setFocus();
    });
    formatBar_->addWidget(fontBox_);
    sizeBox_ = new QComboBox(this);
    for (const char* s : kSizes) sizeBox_->addItem(QString::fromLatin1(s));
    connect(sizeBox_, &QComboBox::textActivated, this, [this](const QString& s) {
        const double pt = s.toDouble();
        if (pt > 0 && pt != oRTF->fontPointSize()) applyChar([pt](QTextCharFormat& c) { c.setFontPointSize(pt); });
        oRTF->setFocus();
    });
    formatBar_->addWidget(sizeBox_);
    aBold_ = formatBar_->addAction(QIcon::fromTheme(QStringLiteral("format-text-bold")), QStringLiteral("Grassetto"));
    aBold_->setCheckable(true);
    // Connected to triggered, not toggled: RTFChange calls setChecked at each caret move, which
    // emits toggled. With that signal, merely moving the caret would reformat the text.
    connect(aBold_, &QAction::triggered, this, [this](bool on) {
        applyChar([on](QTextCharFormat& f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    });
    aItalic_ = formatBar_->addAction(QIcon::fromTheme(QStringLiteral("format-text-italic")), QStringLiteral("Corsivo"));
    aItalic_->setCheckable(true);
    connect(aItalic_, &QAction::triggered, this, [this](bool on) { applyChar([on](QTextCharFormat& f) { f.setFontItalic(on); }); });
    auto* ul = new QToolButton(this);
    ul->setPopupMode(QToolButton::MenuButtonPopup);
    aUnderline_ = new QAction(QIcon::fromTheme(QStringLiteral("format-text-underline")), QStringLiteral("Sottolineato"), this);
    aUnderline_->setCheckable(true);
    // The button repeats the last style, while an entry of its menu passes its own and so becomes
    // the last one.
    connect(aUnderline_, &QAction::triggered, this, [this] { RTFSetUnderline(underline_); });
    ul->setDefaultAction(aUnderline_);
    auto* ulMenu = new QMenu(ul);
    auto* ulGroup = new QActionGroup(ulMenu);
    for (const UnderlineChoice& u : kUnderlines) {
        QAction* a = ulMenu->addAction(QString::fromLatin1(u.name));
        a->setCheckable(true);
        a->setData(static_cast<int>(u.style));
        ulGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, u] { RTFSetUnderline(static_cast<int>(u.style)); });
    }
    ul->setMenu(ulMenu);
    formatBar_->addWidget(ul);
    formatBar_->addSeparator();
    // The group is exclusive, so checking one alignment unchecks the others, also when RTFChange
    // does it.
    auto* align = new QActionGroup(this);
    auto alignAction = [&](const char* icon, const QString& tip, Qt::Alignment a) {
        QAction* x = formatBar_->addAction(QIcon::fromTheme(QString::fromLatin1(icon)), tip);
        x->setCheckable(true);
        align->addAction(x);
        connect(x, &QAction::triggered, this, [this, a] { oRTF->setAlignment(a); });
        return x;
    };
    aLeft_ = alignAction("format-justify-left", QStringLiteral("Sinistra"), Qt::AlignLeft | Qt::AlignAbsolute);
    aCenter_ = alignAction("format-justify-center", QStringLiteral("Centra"), Qt::AlignHCenter);
    aRight_ = alignAction("format-justify-right", QStringLiteral("Destra"), Qt::AlignRight | Qt::AlignAbsolute);
    aJustify_ = alignAction("format-justify-fill", QStringLiteral("Giustificato"), Qt::AlignJustify);
    formatBar_->addSeparator();
    auto* num = new QToolButton(this);
    num->setPopupMode(QToolButton::MenuButtonPopup);
    auto* numAction = new QAction(QIcon::fromTheme(QStringLiteral("format-list-ordered")), QStringLiteral("Elenco numerato"), this);
    // This is a separate action from aNumbered_, so RTFChange does not disable it in a bulleted
    // list; the check inside RTFSetNumbering covers that case.
    connect(numAction, &QAction::triggered, this, [this] { RTFSetNumbering(numbering_); });
    num->setDefaultAction(numAction);
    auto* numMenu = new QMenu(num);
    for (const NumberingChoice& n : kNumberings) {
        QAction* a = numMenu->addAction(QString::fromLatin1(n.name));
        connect(a, &QAction::triggered, this, [this, n] { RTFSetNumbering(n.style); });
    }
    num->setMenu(numMenu);
    formatBar_->addWidget(num);
    aBullet_->setIcon(QIcon::fromTheme(QStringLiteral("format-list-unordered")));
    formatBar_->addAction(aBullet_);
    aSuper_->setIcon(QIcon::fromTheme(QStringLiteral("format-text-superscript")));
    aSub_->setIcon(QIcon::fromTheme(QStringLiteral("format-text-subscript")));
    formatBar_->addAction(aSuper_);
    formatBar_->addAction(aSub_);
}

// Each option has a default, so a first run without an ini file works. The menus and bars must
// exist already.
void TZazoVez::LoadIni() {
    const kit::TIni ini(iniPath());
    const QString s = QStringLiteral("OPTIONS");
    nFileOpen_ = iniInt(ini, "FileOpen", 1);
    cInitOpen_ = ini.ReadString(s, QStringLiteral("InitOpen"), kit::CPATH());
    nUnits_ = iniInt(ini, "Units", 1);
    lWordSel_ = ini.ReadBool(s, QStringLiteral("WordSel"), true);
    // The file holds wrap modes from 0 and the member from 1: a missing entry gives 2 + 1 = 3,
    // wrapping at a fixed width. SaveIni subtracts the 1 again, and both must change together.
    nWrap_ = iniInt(ini, "Wrap", 2) + 1;
    nMenuStyle_ = iniInt(ini, "MenuStyle", 1);
    recentFiles.clear();
    for (int i = 1; i <= 8; ++i) {
        // SaveIni writes unused slots as empty entries; skipping them keeps blank lines out of the
        // menu.
        const QString f = ini.ReadString(QStringLiteral("MRU"), QStringLiteral("File%1").arg(i));
        if (!f.isEmpty()) recentFiles << f;
    }
    fillRecentMenu();
    aToolbar_->setChecked(ini.ReadBool(s, QStringLiteral("Toolbar"), true));
    aFormatbar_->setChecked(ini.ReadBool(s, QStringLiteral("Formatbar"), true));
    aRuler_->setChecked(ini.ReadBool(s, QStringLiteral("Ruler"), true));
    aStatusbar_->setChecked(ini.ReadBool(s, QStringLiteral("Statusbar"), true));
    // setChecked emits toggled just when the state changes. The actions start checked, so an
    // option that is on would call nothing, and the visibility is therefore set outright.
    mainBar_->setVisible(aToolbar_->isChecked());
    formatBar_->setVisible(aFormatbar_->isChecked());
    ruler_->setVisible(aRuler_->isChecked());
    statusBar()->setVisible(aStatusbar_->isChecked());
    // 1 no wrap, 2 to the window, 3 to the ruler's margins.
    if (nWrap_ == 1) {
        oRTF->setLineWrapMode(QTextEdit::NoWrap);
    } else if (nWrap_ == 2) {
        oRTF->setLineWrapMode(QTextEdit::WidgetWidth);
    } else {
        oRTF->setLineWrapMode(QTextEdit::FixedPixelWidth);
        // 21 cm of paper less 1.5 cm on either side leaves 18 cm, the ruler's default width.
        oRTF->setLineWrapColumnOrWidth(static_cast<int>((21.0 - 1.5 - 1.5) * kPerCm));
    }
}

// Called from RTFExit once the exit is confirmed, so a cancelled exit writes no options.
void TZazoVez::SaveIni() {
    kit::TIni ini(iniPath());
    const QString s = QStringLiteral("OPTIONS");
    ini.WriteString(s, QStringLiteral("Language"), QStringLiteral("10"));
    ini.WriteString(s, QStringLiteral("FileOpen"), QString::number(nFileOpen_));
    ini.WriteString(s, QStringLiteral("InitOpen"), cInitOpen_);
    ini.WriteString(s, QStringLiteral("Units"), QString::number(nUnits_));
    ini.WriteBool(s, QStringLiteral("WordSel"), lWordSel_);
    ini.WriteString(s, QStringLiteral("Wrap"), QString::number(nWrap_ - 1));
    ini.WriteString(s, QStringLiteral("MenuStyle"), QString::number(nMenuStyle_));
    ini.WriteBool(s, QStringLiteral("Toolbar"), aToolbar_->isChecked());
    ini.WriteBool(s, QStringLiteral("Formatbar"), aFormatbar_->isChecked());
    ini.WriteBool(s, QStringLiteral("Ruler"), aRuler_->isChecked());
    ini.WriteBool(s, QStringLiteral("Statusbar"), aStatusbar_->isChecked());
    // value() returns an empty string past the end of the list, so with three recent files the
    // slots 4 to 8 are overwritten as empty and old names do not come back.
    for (int i = 1; i <= 8; ++i)
        ini.WriteString(QStringLiteral("MRU"), QStringLiteral("File%1").arg(i), recentFiles.value(i - 1));
}

// Keeps the list newest first, without duplicates and at most eight long, as the ini file has
// eight slots. With a, b, c in the list, adding c gives c, a, b. Names are compared as exact
// strings.
void TZazoVez::AddRecent(const QString& file) {
    if (file.isEmpty()) return;
    recentFiles.removeAll(file);
    recentFiles.prepend(file);
    while (recentFiles.size() > 8) recentFiles.removeLast();
    fillRecentMenu();
}

void TZazoVez::fillRecentMenu() {
    // The list is rebuilt whole, because both the order and the leading digits change when a file
    // is added.
    if (!recentMenu_) return;
    recentMenu_->clear();
    for (qsizetype i = 0; i < recentFiles.size(); ++i) {
        const QString f = recentFiles[i];
        // The digit after "&" becomes the entry's access key. The path is filled in last, so a
        // "%1" inside a file name is not taken for a placeholder.
        QAction* a = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(f));
        connect(a, &QAction::triggered, this, [this, f] {
            // LoadFile replaces the text without asking, so the question about unsaved changes has
            // to come first.
            if (RTFModify()) LoadFile(f);
        });
    }
    recentMenu_->setEnabled(!recentFiles.isEmpty());
}

// ------------------------------------------------------------------ state

void TZazoVez::RTFChange() {
    // Brings each button, box and menu entry in line with the caret and the document. It runs on
    // every signal of the edit control connected in the constructor, and after commands that
    // change formats, so it must read the text and not alter it.
    const QTextCharFormat f = oRTF->currentCharFormat();
    const bool text = !oRTF->document()->isEmpty();
    {
        // With their signals blocked, showing the caret's font and size cannot be taken for a
        // choice by the user.
        const QSignalBlocker b1(fontBox_), b2(sizeBox_);
        // Text without a family or size of its own reports it as empty or 0; the document's
        // default font then fills in, so the boxes show what is on screen.
        fontBox_->setCurrentText(oRTF->fontFamily().isEmpty() ? oRTF->document()->defaultFont().family() : oRTF->fontFamily());
        const double pt = oRTF->fontPointSize() > 0 ? oRTF->fontPointSize() : oRTF->document()->defaultFont().pointSizeF();
        sizeBox_->setCurrentText(QString::number(pt));
    }
    aBold_->setChecked(oRTF->fontWeight() >= QFont::Bold);
    aItalic_->setChecked(oRTF->fontItalic());
    aUnderline_->setChecked(kit::underlineOf(f) != kit::Underline::None);
    const Qt::Alignment a = oRTF->alignment();
    // Left is what remains when no other alignment is set, which also covers a paragraph with no
    // explicit alignment.
    aLeft_->setChecked(!(a & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)));
    aCenter_->setChecked(a & Qt::AlignHCenter);
    aRight_->setChecked(a & Qt::AlignRight);
    aJustify_->setChecked(a & Qt::AlignJustify);
    const QTextList* list = oRTF->textCursor().currentList();
    // A list with discs counts as bullets and one of another style as numbered. The two exclude
    // each other, so while one is on the other's action is disabled, matching the refusals in
    // RTFSetNumbering and RTFSetBullet.
    const bool bullets = list && list->format().style() == QTextListFormat::ListDisc;
    const bool numbered = list && !bullets;
    aNumbered_->setChecked(numbered);
    aBullet_->setChecked(bullets);
    aNumbered_->setEnabled(!bullets);
    aBullet_->setEnabled(!numbered);
    const bool sup = f.verticalAlignment() == QTextCharFormat::AlignSuperScript;
    const bool sub = f.verticalAlignment() == QTextCharFormat::AlignSubScript;
    aSuper_->setChecked(sup);
    aSub_->setChecked(sub);
    // Superscript and subscript share one property of the format, so the one in use has to be
    // switched off before the other can be chosen.
    aSuper_->setEnabled(!sub);
    aSub_->setEnabled(!sup);
    // These need some text to work on; in an empty document New and Close would also have nothing
    // to clear.
    for (QAction* x : {aPrint_, aPreview_, aNew_, aClose_, aSave_, aSaveAs_, aFind_, aReplace_, aSelectAll_})
        x->setEnabled(text);
    aUndo_->setEnabled(oRTF->document()->isUndoAvailable());
    aRedo_->setEnabled(oRTF->document()->isRedoAvailable());
    aCut_->setEnabled(oRTF->textCursor().hasSelection());
    aCopy_->setEnabled(oRTF->textCursor().hasSelection());
    aDelete_->setEnabled(oRTF->textCursor().hasSelection());
    aPaste_->setEnabled(oRTF->canPaste());
    ShowStatus();
}

void TZazoVez::ShowStatus() {
    fileLabel_->setText(kit::ProcessValues::get(QStringLiteral("CTESTO")).toString());
    const QTextCursor c = oRTF->textCursor();
    // Both numbers count from 1, and a line here is a paragraph: text wrapped over several screen
    // lines keeps the same number while the column goes on growing.
    caretLabel_->setText(QStringLiteral("Lin: %1   Col: %2").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1));
}

// Lets the caller edit a copy of the caret's format, then merges the result into the selection and
// into the format for the next typed text. Without a selection just the typing format changes, so
// what is typed next takes it. The closing RTFChange updates the buttons.
void TZazoVez::applyChar(const std::function<void(QTextCharFormat&)>& change) {
    QTextCharFormat f;
    QTextCursor c = oRTF->textCursor();
    QTextCharFormat cur = c.charFormat();
    change(cur);
    f = cur;
    if (c.hasSelection()) c.mergeCharFormat(f);
    oRTF->mergeCurrentCharFormat(f);
    RTFChange();
}

// Choosing the style in use toggles underlining; another style underlines with it.
void TZazoVez::RTFSetUnderline(int style) {
    // The caret's format decides: with a wavy underline there, choosing wavy again gives None,
    // while choosing dashes gives dashes. The int must be a value of kit::Underline, since it is
    // cast unchecked.
    const kit::Underline now = kit::underlineOf(oRTF->currentCharFormat());
    const kit::Underline want = static_cast<kit::Underline>(style);
    const kit::Underline next = now == want ? kit::Underline::None : want;
    // Remembered even when the underline is being switched off, so the next click on the button
    // brings back the same style.
    underline_ = style;
    applyChar([next](QTextCharFormat& f) { kit::setUnderline(f, next); });
}

// Three outcomes: choosing the remembered style again inside a list that has it takes paragraphs
// out of the list; another style restyles the existing list; outside a list a new one is created.
// Bulleted text is left as it is.
void TZazoVez::RTFSetNumbering(int style) {
    QTextCursor c = oRTF->textCursor();
    // A number that is not in the table falls back to decimal figures.
    QTextListFormat::Style qt = QTextListFormat::ListDecimal;
    for (const NumberingChoice& n : kNumberings)
        if (n.style == style) qt = n.qt;
    QTextList* list = c.currentList();
    if (list && list->format().style() == QTextListFormat::ListDisc) return;  // bullets on
    if (list && style == numbering_ && list->format().style() == qt) {
        // Counts down because each removal shifts the items after it. Without a selection the
        // caret's paragraph and those after it leave the list: with five items and the caret in
        // the third, items 4, 3 and 2 go, and 0 and 1 stay. With a selection all items go.
        for (int i = list->count() - 1; i >= 0; --i) {
            QTextBlock b = list->item(i);
            if (b.position() >= c.block().position() || c.hasSelection()) list->remove(b);
        }
        // A paragraph taken out of a list keeps the list's indent, so it is set back to the margin
        // here. The format is read after the removal, so that writing it back does not restore the
        // list membership.
        QTextBlockFormat bf = c.blockFormat();
        bf.setIndent(0);
        c.setBlockFormat(bf);
    } else if (list) {
        // Changing the format of the list itself renumbers all its items in the new style,
        // wherever the caret stands.
        QTextListFormat lf = list->format();
        lf.setStyle(qt);
        list->setFormat(lf);
    } else {
        QTextListFormat lf;
        lf.setStyle(qt);
        c.createList(lf);
    }
    // Kept for the menu entry and the bar button, which repeat the last style, and for the test
    // above that decides whether a second choice means removal.
    numbering_ = style;
    RTFChange();
}

// Works like the numbering, but switching off releases just the caret's paragraph; the others stay
// in the list. A numbered list is refused, so it has to be switched off first.
void TZazoVez::RTFSetBullet() {
    QTextCursor c = oRTF->textCursor();
    QTextList* list = c.currentList();
    if (list && list->format().style() != QTextListFormat::ListDisc) return;  // numbering on
    if (list) {
        list->remove(c.block());
        QTextBlockFormat bf = c.blockFormat();
        bf.setIndent(0);
        c.setBlockFormat(bf);
    } else {
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDisc);
        c.createList(lf);
    }
    RTFChange();
}

// Applies or removes the raised position depending on the caret's present format. Text that is now
// subscript is left alone, as in the menu, where the entry is disabled then.
void TZazoVez::RTFSupScript() {
    const bool on = oRTF->currentCharFormat().verticalAlignment() == QTextCharFormat::AlignSuperScript;
    if (oRTF->currentCharFormat().verticalAlignment() == QTextCharFormat::AlignSubScript) return;
    applyChar([on](QTextCharFormat& f) {
        f.setVerticalAlignment(on ? QTextCharFormat::AlignNormal : QTextCharFormat::AlignSuperScript);
    });
}

// The mirror image of RTFSupScript: a second call returns the text to the normal line, and
// superscript text is not touched.
void TZazoVez::RTFSubScript() {
    const bool on = oRTF->currentCharFormat().verticalAlignment() == QTextCharFormat::AlignSubScript;
    if (oRTF->currentCharFormat().verticalAlignment() == QTextCharFormat::AlignSuperScript) return;
    applyChar([on](QTextCharFormat& f) {
        f.setVerticalAlignment(on ? QTextCharFormat::AlignNormal : QTextCharFormat::AlignSubScript);
    });
}

// The choice must match an entry of kZoomNames exactly, percent sign included; other text changes
// nothing.
void TZazoVez::SetZoom(const QString& choice) {
    for (size_t i = 0; i < std::size(kZoomNames); ++i) {
        if (choice != QLatin1String(kZoomNames[i])) continue;
        // From 100 to 150 the step is 10 * 50 / 100 = +5 points, and from there to 75 it is 10 *
        // -75 / 100 = -7.5. Steps are relative to the zoom in use, so zoomPercent_ must be stored
        // after each one or the next would start from the wrong size.
        const int want = kZoomPercents[i];
        // The base font is 10 points: the zoom moves it by the difference.
        static_cast<RichEdit*>(oRTF)->zoomInF(static_cast<float>(10.0 * (want - zoomPercent_) / 100.0));
        zoomPercent_ = want;
        ruler_->zoom = want / 100.0;
        ruler_->update();
        // Needed for calls from code, such as RTFNewFile's return to 100%, where the box still
        // shows the old value.
        const QSignalBlocker b(zoomBox_);
        zoomBox_->setCurrentText(choice);
        return;
    }
}

// ------------------------------------------------------------------ files

bool TZazoVez::RTFModify() {
    // True means the caller may replace or close the document; false means it must stop and leave
    // everything as it is. An unmodified document passes without a question.
    if (!oRTF->document()->isModified()) return true;
    const int answer = kit::TMessageBox(QStringLiteral("Il file è stato modificato. Vuoi salvare le modifiche?"),
                                        kCaptionText, {QStringLiteral("Sì"), QStringLiteral("No"), QStringLiteral("Annulla")},
                                        this);
    // The answer is the position of the button: 0 saves, 1 goes on without saving, and Annulla,
    // like another result, stops the caller.
    bool agreed = answer == 1;
    // A yes counts as agreement only if the save succeeds. A refused conversion, a cancelled file
    // dialog or a failed write thus keeps the document open, and the changes are not lost.
    if (answer == 0) agreed = !file_.isEmpty() ? RTFConverter() && saveTo(file_, rtfFormat_) : RTFSaveAs();
    if (agreed) AddRecent(file_);
    return agreed;
}

void TZazoVez::RTFNew() {
    if (RTFModify()) RTFNewFile();
}

// Clears the text and the state tied to a file without asking, so callers run RTFModify first
// where changes could be lost. The printer's page layout is kept.
void TZazoVez::RTFNewFile() {
    oRTF->clear();
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial")});
    f.setFontPointSize(10);
    f.setForeground(Qt::black);
    // Set after clear(), so that the first typed characters take this format in the emptied
    // document.
    oRTF->setCurrentCharFormat(f);
    file_.clear();
    rtfFormat_ = true;
    converted_ = false;
    // The steps above can mark the document as changed; resetting the flag keeps an untouched new
    // document from asking to be saved.
    oRTF->document()->setModified(false);
    if (zoomPercent_ != 100) SetZoom(QStringLiteral("100%"));
    RTFChange();
}

// Replaces the document without asking about changes. The file is read in full before RTFNewFile
// clears the text, so a file that cannot be opened leaves the current document in place and
// returns false.
bool TZazoVez::LoadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    RTFNewFile();
    statusBar()->showMessage(QStringLiteral("ZazoVez sta aprendo file %1...").arg(QFileInfo(path).absoluteFilePath()));
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("htm") || ext == QLatin1String("html")) {
        oRTF->setHtml(QString::fromUtf8(bytes));
        // HTML can be read but saveTo does not write it, so the first save has to pass through
        // RTFConverter.
        converted_ = true;
    } else {
        kit::RtfPage page;
        // The page starts from the printer's layout; readRtf may alter it, and the result goes
        // back to the printer, so printing and a later save use the same page.
        page.size = printer_->pageLayout().pageSize().size(QPageSize::Millimeter);
        page.margins = printer_->pageLayout().margins(QPageLayout::Millimeter);
        kit::readRtf(bytes, *oRTF->document(), &page);
        printer_->setPageSize(QPageSize(page.size, QPageSize::Millimeter));
        printer_->setPageMargins(page.margins, QPageLayout::Millimeter);
        // Either the content or the extension is enough: RTF text in a ".txt" file is saved as RTF
        // again, and so is an ".rtf" file that holds plain text. Everything else is saved as plain
        // text.
        rtfFormat_ = kit::isRtf(bytes) || ext == QLatin1String("rtf");
    }
    // Has to come after RTFNewFile, which empties the name.
    file_ = path;
    AddRecent(path);
    oRTF->document()->setModified(false);
    statusBar()->clearMessage();
    RTFChange();
    return true;
}

bool TZazoVez::RTFOpen() {
    // The question comes before the file dialog, so cancelling it opens nothing. Cancelling the
    // dialog itself still keeps the document as it was.
    if (!RTFModify()) return false;
    const QString f = kit::GetOpenFileName(this, QStringLiteral("Apri file"), cInitOpen_,
                                           QStringLiteral("Rich Text Format (*.rtf);;HTML document(*.htm);;"
                                                          "Text document (*.txt);;Tutti files (*.*)"));
    if (f.isEmpty()) return false;
    // The next dialogs start in this folder, and SaveIni keeps it for the next session.
    cInitOpen_ = QFileInfo(f).absolutePath();
    return LoadFile(f);
}

// A document read through a converter is not written back in its format;
// refusing the conversion is a cancel: nothing is saved and the document stays.
bool TZazoVez::RTFConverter() {
    if (!converted_) return true;
    if (!kit::MSGYESNO(QStringLiteral("ZazoVez non può salvare il documento nel corrente formato.\n"
                                      "Il documento deve essere convertito in Rich Text Format."),
                       kCaptionText, this))
        return false;
    // The file name is changed as well as the format: "/doc/a.b.htm" becomes "/doc/a.b.rtf",
    // because completeBaseName drops just the last suffix. The HTML file itself is not
    // overwritten.
    const QFileInfo fi(file_);
    file_ = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".rtf");
    // Cleared so that later saves of the same document go straight to the RTF file without asking
    // again.
    converted_ = false;
    rtfFormat_ = true;
    return true;
}

// A document without a name goes to the dialog. Otherwise the conversion must come before saveTo,
// because it may change both file_ and rtfFormat_, the two arguments.
bool TZazoVez::RTFSave() {
    if (file_.isEmpty()) return RTFSaveAs();
    if (!RTFConverter()) return false;
    return saveTo(file_, rtfFormat_);
}

// Upper-cases the file name but not the folder, and adds an extension if the name has no dot:
// "/tmp/lettera" as RTF gives "/tmp/LETTERA.RTF", while "/tmp/nota.v2" gives "/tmp/NOTA.V2".
QString TZazoVez::SaveName(const QString& chosen, bool rtfType) {
    const QFileInfo fi(chosen);
    QString name = fi.fileName().toUpper();
    if (!name.contains(QLatin1Char('.'))) name += rtfType ? QStringLiteral(".RTF") : QStringLiteral(".TXT");
    // Cutting the name off the end keeps the folder exactly as chosen, with its separator; a bare
    // name leaves it empty.
    const QString folder = chosen.left(chosen.size() - fi.fileName().size());
    return folder + name;
}

bool TZazoVez::RTFSaveAs() {
    const QString chosen = kit::GetSaveFileName(this, QStringLiteral("Salva il file"), cInitOpen_,
                                                QStringLiteral("Rich Text Format (*.rtf);;Text document (*.txt);;Tutti files (*.*)"));
    if (chosen.isEmpty()) return false;
    // The kit's dialog gives back the file; its type is the file's: text for
    // ".txt", else RTF (the first type).
    const bool rtf = QFileInfo(chosen).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) != 0;
    const QString name = SaveName(chosen, rtf);
    // Name, format and recent list change after a successful write, so a failure leaves the
    // document tied to its earlier file.
    if (!saveTo(name, rtf)) return false;
    file_ = name;
    rtfFormat_ = rtf;
    converted_ = false;
    AddRecent(name);
    // ShowStatus takes the name for the status bar from this value, so it has to be set before
    // that call.
    kit::ProcessValues::set(QStringLiteral("CTESTO"), name);
    ShowStatus();
    return true;
}

// Writes the document in the given format and reports failures to the user itself, so callers just
// pass the result on. It does not set file_ or the format; that is up to them.
bool TZazoVez::saveTo(const QString& path, bool rtf) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        kit::MSGALERT(QStringLiteral("Impossibile salvare il file %1").arg(path), kCaptionText, this);
        return false;
    }
    // The page size and margins chosen for the printer are handed to the RTF writer; plain text
    // has no place for them.
    kit::RtfPage page;
    page.size = printer_->pageLayout().pageSize().size(QPageSize::Millimeter);
    page.margins = printer_->pageLayout().margins(QPageLayout::Millimeter);
    const QByteArray bytes = rtf ? kit::writeRtf(*oRTF->document(), &page) : kit::writePlainText(*oRTF->document());
    // The data may still sit in a buffer after write(), so flush() is checked as well before the
    // document is marked as saved.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        kit::MSGALERT(QStringLiteral("Impossibile salvare il file %1").arg(path), kCaptionText, this);
        return false;
    }
    oRTF->document()->setModified(false);
    return true;
}

// Asks about unsaved changes first and about leaving second; a no to either keeps the window open
// with nothing written to the ini file.
bool TZazoVez::RTFExit() {
    if (!RTFModify()) return false;
    if (!kit::MSGYESNO(QStringLiteral("Uscire dall'applicazione?"), kCaptionText, this)) return false;
    SaveIni();
    // This is the result EditRichText returns. It is empty for a document that was not saved under
    // a name.
    kit::ProcessValues::set(QStringLiteral("CTESTO"), file_);
    return true;
}

void TZazoVez::closeEvent(QCloseEvent* e) {
    // An ignored event keeps the window visible, and with it the waiting loop in EditRichText.
    if (RTFExit()) e->accept();
    else e->ignore();
}

// ------------------------------------------------------------------ dialogs

void TZazoVez::RTFFindNext() {
    // The search settings are members shared with the dialog, so F3 repeats the last search after
    // the dialog has closed. Before a first search the text is empty and nothing happens.
    if (findText.isEmpty()) return;
    QTextDocument::FindFlags flags;
    if (findBackward) flags |= QTextDocument::FindBackward;
    if (findWholeWord) flags |= QTextDocument::FindWholeWords;
    if (findCase) flags |= QTextDocument::FindCaseSensitively;
    // A match is selected and becomes the starting point for the next call. Without a match the
    // caret stays where it is, and there is no wrap to the other end.
    oRTF->find(findText, flags);
}

// One dialog serves both search and replace; the replace buttons exist just in the second case.
// The lambdas hold references to local variables, which is sound because exec() keeps this
// function running while the dialog can emit signals.
void TZazoVez::findDialog(bool replace) {
    QDialog d(this);
    d.setWindowTitle(replace ? QStringLiteral("Sostituisce") : QStringLiteral("Cerca"));
    auto* form = new QFormLayout(&d);
    auto* what = new QLineEdit(findText, &d);
    auto* with = new QLineEdit(&d);
    auto* whole = new QCheckBox(QStringLiteral("Parola intera"), &d);
    auto* cs = new QCheckBox(QStringLiteral("Maiuscole/minuscole"), &d);
    auto* back = new QCheckBox(QStringLiteral("Indietro"), &d);
    whole->setChecked(findWholeWord);
    cs->setChecked(findCase);
    back->setChecked(findBackward);
    form->addRow(QStringLiteral("Trova:"), what);
    if (replace) form->addRow(QStringLiteral("Sostituisci con:"), with);
    form->addRow(whole);
    form->addRow(cs);
    form->addRow(back);
    auto* buttons = new QDialogButtonBox(&d);
    QPushButton* next = buttons->addButton(QStringLiteral("Trova successivo"), QDialogButtonBox::ActionRole);
    QPushButton* one = replace ? buttons->addButton(QStringLiteral("Sostituisci"), QDialogButtonBox::ActionRole) : nullptr;
    QPushButton* all = replace ? buttons->addButton(QStringLiteral("Sostituisci tutto"), QDialogButtonBox::ActionRole) : nullptr;
    buttons->addButton(QStringLiteral("Chiudi"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    // Copies the fields into the members; each button calls it first, because RTFFindNext reads
    // the members and not the dialog.
    auto take = [&] {
        findText = what->text();
        findWholeWord = whole->isChecked();
        findCase = cs->isChecked();
        findBackward = back->isChecked();
    };
    connect(next, &QPushButton::clicked, &d, [&] {
        take();
        RTFFindNext();
    });
    if (one)
        connect(one, &QPushButton::clicked, &d, [&] {
            take();
            // Replaces just when the selection is the searched text, so the first click may merely
            // find a match and the second replace it and move to the next. Case counts only if the
            // box is checked.
            if (oRTF->textCursor().selectedText().compare(findText, findCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
                oRTF->textCursor().insertText(with->text());
            RTFFindNext();
        });
    if (all)
        connect(all, &QPushButton::clicked, &d, [&] {
            take();
            // Starting at the top and searching forward covers the whole document. Each search
            // resumes after the inserted text, so replacing "a" with "aa" comes to an end. An
            // empty search text skips the loop.
            oRTF->moveCursor(QTextCursor::Start);
            findBackward = false;
            QTextDocument::FindFlags flags;
            if (findWholeWord) flags |= QTextDocument::FindWholeWords;
            if (findCase) flags |= QTextDocument::FindCaseSensitively;
            while (!findText.isEmpty() && oRTF->find(findText, flags)) oRTF->textCursor().insertText(with->text());
        });
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    d.exec();
    // Read once more after closing, so that options changed without pressing a search button still
    // hold for F3.
    take();
}

// Returns false after showing the reason when a value is out of range, and nothing is inserted
// then. The checks are made here so that they hold for each caller, not just the dialog.
bool TZazoVez::RTFInsertTable(int columns, int rows, double widthCm, double heightCm) {
    auto refuse = [this](const QString& text) {
        kit::MSGALERT(text, kCaptionText, this);
        return false;
    };
    if (columns < 1 || columns > 63) return refuse(QStringLiteral("Il numero deve essere compreso fra 1 e 63."));
    if (rows < 1 || rows > 32767) return refuse(QStringLiteral("Il numero deve essere compreso fra 1 e 32767."));
    // The small tolerance accepts limits such as 0.3 that a double cannot hold exactly and that
    // may arrive slightly below or above.
    if (widthCm < 0.3 - 1e-9 || widthCm > 5 + 1e-9)
        return refuse(QStringLiteral("Il valore deve essere compreso fra 0,3 cm e 5,0 cm."));
    if (heightCm < 0.3 - 1e-9 || heightCm > 5 + 1e-9)
        return refuse(QStringLiteral("Il valore deve essere compreso fra 0,3 cm e 5,0 cm."));
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // With collapsed borders and no spacing, neighbouring cells share one line instead of showing
    // two.
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(2);
    QList<QTextLength> widths;
    // Each column needs its own constraint: three columns of 2 cm give three fixed lengths of 2 *
    // kPerCm document units.
    for (int c = 0; c < columns; ++c) widths << QTextLength(QTextLength::FixedLength, widthCm * kPerCm);
    tf.setColumnWidthConstraints(widths);
    oRTF->textCursor().insertTable(rows, columns, tf);
    return true;
}

void TZazoVez::insertTableDialog() {
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Inserisce tabella"));
    auto* form = new QFormLayout(&d);
    auto* cols = new QSpinBox(&d);
    // The range is wider than the allowed 1 to 63 on purpose of the check in RTFInsertTable: a
    // value such as 70 can be entered and is answered with the message that names the limits.
    cols->setRange(0, 99999);
    cols->setValue(2);
    auto* rows = new QSpinBox(&d);
    rows->setRange(0, 99999);
    rows->setValue(2);
    auto* w = new QDoubleSpinBox(&d);
    w->setRange(0, 99);
    w->setValue(1);
    w->setSuffix(QStringLiteral(" cm"));
    auto* h = new QDoubleSpinBox(&d);
    h->setRange(0, 99);
    h->setValue(0.5);
    h->setSuffix(QStringLiteral(" cm"));
    form->addRow(QStringLiteral("N. di colonne"), cols);
    form->addRow(QStringLiteral("N. di righe"), rows);
    form->addRow(QStringLiteral("Larghezza Colonne"), w);
    form->addRow(QStringLiteral("Altezza righe"), h);
    auto* buttons = new QDialogButtonBox(&d);
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &d, [&] {
        // The dialog closes when the table was inserted; after a refusal it stays open with the
        // values, ready to be corrected.
        if (RTFInsertTable(cols->value(), rows->value(), w->value(), h->value())) d.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    d.exec();
}

void TZazoVez::paragraphDialog() {
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Paragrafo"));
    auto* form = new QFormLayout(&d);
    // The fields start from the paragraph at the caret, even if the selection covers paragraphs
    // with other settings.
    const QTextBlockFormat bf = oRTF->textCursor().blockFormat();
    // Shows a length in document units as centimetres with one decimal. The range is set before
    // the value, so a margin beyond it appears as the nearest limit.
    auto spin = [&](double lo, double hi, double v) {
        auto* s = new QDoubleSpinBox(&d);
        s->setRange(lo, hi);
        s->setDecimals(1);
        s->setSingleStep(0.1);
        s->setSuffix(QStringLiteral(" cm"));
        s->setValue(v / kPerCm);
        return s;
    };
    auto* left = spin(0, 5, bf.leftMargin());
    auto* right = spin(0, 5, bf.rightMargin());
    auto* first = spin(-5, 5, bf.textIndent());
    auto* before = spin(0, 5, bf.topMargin());
    auto* after = spin(0, 5, bf.bottomMargin());
    auto* spacing = new QComboBox(&d);
    spacing->addItems({QStringLiteral("Singola"), QStringLiteral("1.5 Linee"), QStringLiteral("Doppia"),
                       QStringLiteral("2.5 Linee"), QStringLiteral("Tripla")});
    // Turns a percentage into a list position: 150 gives 50 / 50 + 0.5 = 1.5, cut to 1, which is
    // "1.5 Linee". The clamp holds 80 at the first entry and 400 at the last. Other kinds of line
    // height leave the first entry selected.
    if (bf.lineHeightType() == QTextBlockFormat::ProportionalHeight)
        spacing->setCurrentIndex(std::clamp(static_cast<int>((bf.lineHeight() - 100) / 50 + 0.5), 0, 4));
    form->addRow(QStringLiteral("Sinistra"), left);
    form->addRow(QStringLiteral("Destra"), right);
    form->addRow(QStringLiteral("Prima linea"), first);
    form->addRow(QStringLiteral("Precedente"), before);
    form->addRow(QStringLiteral("Prossimo"), after);
    form->addRow(QStringLiteral("Spaziatura linee"), spacing);
    auto* buttons = new QDialogButtonBox(&d);
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted) return;
    // Starts empty and holds just the properties of this dialog, so merging it leaves alignment
    // and list membership of the selected paragraphs alone.
    QTextBlockFormat nf;
    nf.setLeftMargin(left->value() * kPerCm);
    nf.setRightMargin(right->value() * kPerCm);
    nf.setTextIndent(first->value() * kPerCm);
    nf.setTopMargin(before->value() * kPerCm);
    nf.setBottomMargin(after->value() * kPerCm);
    // The reverse of the calculation above: position 3 gives 100 + 150 = 250 percent.
    nf.setLineHeight(100 + 50 * spacing->currentIndex(), QTextBlockFormat::ProportionalHeight);
    oRTF->textCursor().mergeBlockFormat(nf);
}

void TZazoVez::insertDateTime() {
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Data e Ora"));
    auto* lay = new QVBoxLayout(&d);
    auto* list = new QListWidget(&d);
    // Taken once, so the four forms in the list show the same moment; the chosen one goes in as
    // plain text and does not update later.
    const QDateTime now = QDateTime::currentDateTime();
    QLocale it(QLocale::Italian);
    list->addItems({now.toString(QStringLiteral("dd/MM/yyyy")), it.toString(now.date(), QLocale::LongFormat),
                    now.toString(QStringLiteral("HH:mm:ss")), now.toString(QStringLiteral("dd/MM/yyyy HH:mm"))});
    list->setCurrentRow(0);
    lay->addWidget(list);
    auto* buttons = new QDialogButtonBox(&d);
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() == QDialog::Accepted && list->currentItem()) oRTF->textCursor().insertText(list->currentItem()->text());
}

void TZazoVez::statistics() {
    const QTextCursor c = oRTF->textCursor();
    const QTextDocument* doc = oRTF->document();
    const int lines = doc->blockCount();
    // Qt counts the paragraph mark at the end of the document too, so an empty text reports 1 and
    // is shown as 0. The marks between paragraphs remain in the count.
    const int chars = doc->characterCount() - 1;
    int selLines = 0;
    // Counts the paragraphs the selection touches: from the second to the fourth is 3 - 1 + 1 = 3.
    // Without a selection it stays 0, where the formula would give 1.
    if (c.hasSelection())
        selLines = doc->findBlock(c.selectionEnd()).blockNumber() - doc->findBlock(c.selectionStart()).blockNumber() + 1;
    kit::MSGINFO(QStringLiteral("Numero di linee: %1\nNumeri di caratteri: %2\nPosizione cursore: %3\n"
                                "Caratteri selezionati: %4\nLinee selezionate: %5")
                     .arg(lines)
                     .arg(chars)
                     .arg(c.selectionStart() + 1)
                     .arg(c.selectionEnd() - c.selectionStart())
                     .arg(selLines),
                 QStringLiteral("Statistiche"), this);
}

// ------------------------------------------------------------------ hand-over

QString EditRichText(const QString& file, QWidget* parent) {
    // Set before the editor is created, because its constructor reads the value to know which file
    // to load. An empty name starts a new document.
    kit::ProcessValues::set(QStringLiteral("CTESTO"), file);
    TZazoVez editor(parent);
    // Modality has to be set before show() to take effect; it keeps the other windows from taking
    // input while the loop below processes events.
    editor.setWindowModality(Qt::ApplicationModal);
    editor.show();
    // Ends when the window hides, which it does only through a confirmed exit.
    QEventLoop loop;
    while (editor.isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    // By now RTFExit has replaced the value with the name the document had on leaving, which
    // differs from the one passed in after a save under another name or a conversion.
    return kit::ProcessValues::get(QStringLiteral("CTESTO")).toString();
}

}  // namespace doctools
