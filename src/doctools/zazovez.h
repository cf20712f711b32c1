#pragma once
// The rich-text editor "ZazoVez 1.0 It": stand-alone from the main menu, and
// for the forms that hand it a text and take the file back through the
// process-wide value CTESTO.

#include <QMainWindow>
#include <QString>
#include <QTextCharFormat>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPrinter;
class QComboBox;
class QLabel;
class QTextEdit;
class QToolBar;
class QToolButton;

namespace doctools {

class Ruler;

// The hand-over: CTESTO names the file to open (empty: a new document); once
// the editor has closed, CTESTO holds the file the document was last opened
// or saved as, empty when it never was. Shown modally; the file name back.
QString EditRichText(const QString& file, QWidget* parent = nullptr);

class TZazoVez : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "ZazoVez 1.0 It";

    explicit TZazoVez(QWidget* parent = nullptr);
    ~TZazoVez() override;

    QTextEdit* oRTF = nullptr;
    QString fileName() const { return file_; }

    // The operations the menus call, callable without a window's events.
    bool RTFModify();
    void RTFNew();
    void RTFNewFile();
    bool RTFOpen();
    bool RTFSave();
    bool RTFSaveAs();
    bool RTFConverter();
    bool RTFExit();
    bool LoadFile(const QString& path);
    void RTFFindNext();
    bool RTFInsertTable(int columns, int rows, double widthCm, double heightCm);
    void SetZoom(const QString& choice);
    void RTFSetUnderline(int style);
    void RTFSetNumbering(int style);
    void RTFSetBullet();
    void RTFSupScript();
    void RTFSubScript();

    // The name a save dialog's answer is saved as: the file name (never its
    // folders) in capitals, with ".rtf" or ".txt" when it has no dot.
    static QString SaveName(const QString& chosen, bool rtfType);

    // The recent files, newest first.
    QStringList recentFiles;
    void AddRecent(const QString& file);

    // The last search.
    QString findText;
    bool findBackward = false, findWholeWord = false, findCase = false;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildMenu();
    void BuildBars();
    void RTFChange();
    void LoadIni();
    void SaveIni();
    void ShowStatus();
    void applyChar(const std::function<void(QTextCharFormat&)>& change);
    void findDialog(bool replace);
    void insertTableDialog();
    void paragraphDialog();
    void statistics();
    void insertDateTime();
    bool saveTo(const QString& path, bool rtf);

    void fillRecentMenu();

    std::unique_ptr<QPrinter> printer_;
    QMenu* recentMenu_ = nullptr;
    QString file_;
    bool rtfFormat_ = true;
    bool converted_ = false;  // loaded through a converter (HTML)
    QString lastSearchSet_;
    int underline_ = 1;
    int numbering_ = 2;
    int zoomPercent_ = 100;
    // settings
    int nFileOpen_ = 1;
    QString cInitOpen_;
    int nUnits_ = 1;
    bool lWordSel_ = true;
    int nWrap_ = 3;
    int nMenuStyle_ = 1;

    QToolBar* mainBar_ = nullptr;
    QToolBar* formatBar_ = nullptr;
    Ruler* ruler_ = nullptr;
    QComboBox* fontBox_ = nullptr;
    QComboBox* sizeBox_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QLabel* caretLabel_ = nullptr;
    QAction *aNew_ = nullptr, *aClose_ = nullptr, *aSave_ = nullptr, *aSaveAs_ = nullptr, *aPrint_ = nullptr,
            *aPreview_ = nullptr, *aFind_ = nullptr, *aReplace_ = nullptr, *aSelectAll_ = nullptr;
    QAction *aUndo_ = nullptr, *aRedo_ = nullptr, *aCut_ = nullptr, *aCopy_ = nullptr, *aPaste_ = nullptr,
            *aDelete_ = nullptr;
    QAction *aBold_ = nullptr, *aItalic_ = nullptr, *aUnderline_ = nullptr, *aNumbered_ = nullptr,
            *aBullet_ = nullptr, *aSuper_ = nullptr, *aSub_ = nullptr;
    QAction *aLeft_ = nullptr, *aCenter_ = nullptr, *aRight_ = nullptr, *aJustify_ = nullptr;
    QAction *aToolbar_ = nullptr, *aFormatbar_ = nullptr, *aRuler_ = nullptr, *aStatusbar_ = nullptr;
};

}  // namespace doctools
