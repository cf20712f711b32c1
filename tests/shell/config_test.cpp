// The configuration form: folders, mail body templates and menu style,
// written back to Velmaris.Ini only where they changed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "common/globals.h"
#include "kit/controls.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "shell/config_form.h"
#include "shell/main_window.h"
#include "shell/menuhost.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/qt_files.h"

namespace {

using shell::PosizioneArchivi;

// Stands in for the main window and keeps the styles it is given in order, so a test can tell a
// style applied at once from one applied at the close, and a repeated choice from a single one.
// The two null results mean that a form opened on it gets no menu entry and no window from its
// host.
class RecordingHost : public shell::MenuHost {
public:
    QAction* menuMember(const QString&) override { return nullptr; }
    void setMenuStyle(int style) override { styles.push_back(style); }
    QWidget* window() override { return nullptr; }
    std::vector<int> styles;
};

using support::readAll;
using support::writeFile;

// A settings file with comments, odd spacing and sections of other forms:
// all of it must survive a close byte for byte.
const QByteArray kIni =
    "; Velmaris 2011\r\n"
    "[REPORT]\r\n"
    "DESIGN=.F.\r\n"
    "FR3 = .T. \r\n"
    "\r\n"
    "[PATH]\r\n"
    "IMM_MAGAZZINO=C:\\Velmaris\\Foto\r\n"
    "pdf_preventivi = /srv/pdf/prev\r\n"
    "PDF_DDT=/srv/pdf/ddt\r\n"
    "PDF_FATTURE=/srv/pdf/fatt\r\n"
    "DATI=/srv/dati\r\n"
    "[MENU]\r\n"
    "STILE=2\r\n"
    "[TARIFFE]\r\n"
    "VIAGGIO=0.45\r\n";

class ConfigFormTest : public ::testing::Test {
protected:
    // The folder must exist before cpath_ directs the program to it, since settings and templates
    // are looked up from there. Tracciati is created empty: a test that wants a template writes
    // it, and saving a new one needs the folder to be there.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        cpath_.start(dir_.path());
        QDir(dir_.path()).mkpath(QStringLiteral("Tracciati"));
    }
    QString path(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }
    QString ini() const { return path(QStringLiteral("Velmaris.Ini")); }

    // Declared first and so destroyed last: the folder is still there while the members after it
    // are taken down.
    QTemporaryDir dir_;
    support::Cpath cpath_;
    support::ScriptedBoxes boxes_;
    support::ScriptedFileDialogs dialogs;  // the folder dialog's answers, in order; none left: cancelled
    RecordingHost host;
};

// Sends the event straight to the widget. sendEvent returns when the handler has run, so the
// caller can check the result on the next line, and the event may live on the stack.
void doubleClick(QWidget* w) {
    const QPoint at(5, 5);
    QMouseEvent e(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The form is built but not shown, so captions and event bindings are checked as the constructor
// leaves them, before any settings are read.
TEST_F(ConfigFormTest, EveryControlWithItsCaptionAndEvent) {
    PosizioneArchivi f(host);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Posizione archivi"));
    EXPECT_EQ(f.size(), QSize(575, 392));
    const QStringList pages{"Cartelle predefinite", "Mail preventivo", "Mail ordine", "Mail fattura", "Aspetto menu"};
    ASSERT_EQ(f.oTabControl1->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i) EXPECT_EQ(f.oTabControl1->tabText(i), pages[i]);
    const QStringList labels{"Archivio immagini magazzino:", "Archivio PDF preventivi:", "Archivio PDF DDT:",
                             "Archivio PDF fatture:", "Archivio Dati:"};
    // The order ties three things together: box i belongs to caption i, to the label named oLabel
    // i+1 and to the handler Memo i+1 DblClick. The third box, for instance, is the DDT folder
    // with Memo3DblClick.
    kit::TEdit* boxes[] = {f.oMemo1, f.oMemo2, f.oMemo3, f.oMemo4, f.oMemo5};
    for (int i = 0; i < 5; ++i) {
        auto* label = f.findChild<QLabel*>(QStringLiteral("oLabel%1").arg(i + 1));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), labels[i]);
        EXPECT_EQ(label->buddy(), boxes[i]);
        EXPECT_EQ(kit::eventHandler(boxes[i], QStringLiteral("OnDblClick")),
                  QStringLiteral("Memo%1DblClick").arg(i + 1));
    }
    const QStringList styles{"Standard", "OfficeXp", "Office2003", "Office2007", "Office2007 esteso"};
    // The position of an entry is also the value stored as STILE: 0 is Standard and 4 is
    // Office2007 esteso. Changing the order would change what existing settings files mean.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.oRadio[static_cast<size_t>(i)]->text(), styles[i]);
    // The change event is bound to the group and not to the five buttons in it.
    EXPECT_EQ(kit::eventHandler(f.oRadioMenu1, QStringLiteral("OnChange")), QStringLiteral("RadioMenu1Change"));
    const std::pair<kit::TButton*, const char*> saves[] = {
        {f.oBtnSalvaPrev, "BtnSalvaPrevClick"},
        {f.oBtnSalvaOrd, "BtnSalvaOrdClick"},
        {f.oBtnSalvaFatt, "BtnSalvaFattClick"}};
    for (const auto& [button, handler] : saves) {
        EXPECT_EQ(button->text(), QStringLiteral("Salva"));
        EXPECT_EQ(kit::eventHandler(button, QStringLiteral("OnClick")), QString::fromLatin1(handler));
    }
    EXPECT_EQ(f.oBtnEsci->text(), QStringLiteral("Esci"));
    EXPECT_EQ(kit::eventHandler(&f, QStringLiteral("OnInitialize")), QStringLiteral("FormInitialize"));
    EXPECT_EQ(kit::eventHandler(&f, QStringLiteral("OnClose")), QStringLiteral("FormClose"));
}

TEST_F(ConfigFormTest, OpeningShowsTheFirstPageTheFoldersAndTheStyle) {
    writeFile(ini(), kIni);
    PosizioneArchivi f(host);
    // Moves away from the first page beforehand; otherwise page 0 after Show would prove nothing
    // about the opening.
    f.oTabControl1->setCurrentIndex(3);
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(f.oTabControl1->currentIndex(), 0);
    EXPECT_EQ(f.oMemo1->text(), QStringLiteral("C:\\Velmaris\\Foto"));
    // This line of the file has its key in small letters and blanks around the equals sign. The
    // key is found all the same and the value comes without the blanks.
    EXPECT_EQ(f.oMemo2->text(), QStringLiteral("/srv/pdf/prev"));
    EXPECT_EQ(f.oMemo3->text(), QStringLiteral("/srv/pdf/ddt"));
    EXPECT_EQ(f.oMemo4->text(), QStringLiteral("/srv/pdf/fatt"));
    EXPECT_EQ(f.oMemo5->text(), QStringLiteral("/srv/dati"));
    EXPECT_EQ(f.STILE, 2);
    EXPECT_TRUE(f.oRadio[2]->isChecked());
    EXPECT_TRUE(host.styles.empty());  // selecting the entry at opening changes nothing
    f.Close();
}

struct StyleCase {
    const char* name;
    // Compared with the file again after the close, so each case also checks that opening and
    // closing leaves the settings as they were.
    QByteArray ini;  // empty: no settings file
    int checked;     // -1: no entry
};

// A missing file and a missing section both fall back to entry 4. A value that is present but out
// of range does not: 7 leaves all five entries unselected, and it is still 7 in the file after the
// close.
TEST_F(ConfigFormTest, TheStyleEntryFollowsTheSetting) {
    const StyleCase cases[] = {
        {"no settings file", {}, 4},
        {"no [MENU] section", "[PATH]\r\nDATI=/d\r\n", 4},
        {"Standard", "[MENU]\r\nSTILE=0\r\n", 0},
        {"a value out of range selects none", "[MENU]\r\nSTILE=7\r\n", -1},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the file of the case before, so that the case without settings really starts
        // with none.
        QFile::remove(ini());
        if (!c.ini.isEmpty()) writeFile(ini(), c.ini);
        PosizioneArchivi f(host);
        ASSERT_TRUE(f.Show());
        for (int i = 0; i < 5; ++i) EXPECT_EQ(f.oRadio[static_cast<size_t>(i)]->isChecked(), i == c.checked) << i;
        f.Close();
        // Nothing changed, so nothing was written.
        EXPECT_EQ(readAll(ini()), c.ini);
    }
}

// The pairs in replaced are whole lines without their line end. stylesSet lists the calls the host
// must receive, in order, which can be more than what ends up in the file.
struct WriteCase {
    const char* name;
    std::function<void(PosizioneArchivi&)> edit;
    std::vector<std::pair<QByteArray, QByteArray>> replaced;  // lines of the file that change
    std::vector<int> stylesSet;
};

TEST_F(ConfigFormTest, ClosingWritesOnlyWhatChangedAndKeepsEveryOtherByte) {
    const WriteCase cases[] = {
        {"nothing changed", [](PosizioneArchivi&) {}, {}, {}},
        {"a folder", [](PosizioneArchivi& f) { f.oMemo3->setText(QStringLiteral("/nuova/ddt")); },
         {{"PDF_DDT=/srv/pdf/ddt", "PDF_DDT=/nuova/ddt"}}, {}},
        {"a folder whose line has blanks", [](PosizioneArchivi& f) { f.oMemo2->setText(QStringLiteral("/p")); },
         {{"pdf_preventivi = /srv/pdf/prev", "pdf_preventivi = /p"}}, {}},
        {"a folder changed and changed back",
         [](PosizioneArchivi& f) {
             // What counts at the close is the difference from the value read at opening, not
             // whether the box was edited. Set to /altrove and back to /srv/dati, the file stays
             // untouched.
             f.oMemo5->setText(QStringLiteral("/altrove"));
             f.oMemo5->setText(QStringLiteral("/srv/dati"));
         },
         {}, {}},
        {"the style", [](PosizioneArchivi& f) { f.oRadio[0]->click(); }, {{"STILE=2", "STILE=0"}}, {0}},
        {"the style chosen twice, back to the first",
         [](PosizioneArchivi& f) {
             // Each click reaches the host, so it records 4 and then 2. The file already says 2
             // and needs no change.
             f.oRadio[4]->click();
             f.oRadio[2]->click();
         },
         {}, {4, 2}},
        {"two folders and the style",
         [](PosizioneArchivi& f) {
             f.oMemo1->setText(QStringLiteral("C:\\Foto"));
             f.oMemo4->setText(QStringLiteral("/f"));
             f.oRadio[3]->click();
         },
         {{"IMM_MAGAZZINO=C:\\Velmaris\\Foto", "IMM_MAGAZZINO=C:\\Foto"},
          {"PDF_FATTURE=/srv/pdf/fatt", "PDF_FATTURE=/f"},
          {"STILE=2", "STILE=3"}},
         {3}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(ini(), kIni);
        // The host is shared by all cases, and styles left from the previous one would count
        // against this one.
        host.styles.clear();
        PosizioneArchivi f(host);
        ASSERT_TRUE(f.Show());
        c.edit(f);
        EXPECT_EQ(host.styles, c.stylesSet);  // at once, before the close
        f.oBtnEsci->click();
        EXPECT_FALSE(f.isVisible());
        QByteArray expected = kIni;
        for (const auto& [from, to] : c.replaced) {
            // Guards the table of cases: replace does nothing when the text is not found, and a
            // mistyped line would then quietly expect an unchanged file.
            ASSERT_TRUE(expected.contains(from + "\r\n"));
            // The line end is part of the search so that a value is matched to its end and not as
            // the beginning of a longer one.
            expected.replace(from + "\r\n", to + "\r\n");
        }
        EXPECT_EQ(readAll(ini()), expected);
    }
}

TEST_F(ConfigFormTest, AFolderChangedWithoutASettingsFileAddsOnlyThatKey) {
    PosizioneArchivi f(host);
    ASSERT_TRUE(f.Show());
    // Without a setting the box shows a default, Foto under the program's folder. Defaults are not
    // written at the close: the file created below holds the edited key and no other.
    EXPECT_EQ(f.oMemo1->text(), QFileInfo(path(QStringLiteral("Foto"))).filePath());
    f.oMemo1->setText(QStringLiteral("/foto"));
    f.Close();
    // Line ends are levelled first, so the test does not settle which kind a new settings file
    // gets.
    EXPECT_EQ(readAll(ini()).replace("\r\n", "\n"), QByteArray("[PATH]\nIMM_MAGAZZINO=/foto\n"));
}

// The close box of the window, with the real main window as owner.
TEST_F(ConfigFormTest, StandardChosenThenTheCloseBox) {
    writeFile(ini(), kIni);
    shell::TForm1 main;
    // The main window is passed twice, as menu host and as owner. It is declared before the form
    // so that the form is destroyed first; a Qt parent destroyed earlier would try to delete a
    // child that lives on the stack.
    PosizioneArchivi f(main, &main);
    ASSERT_TRUE(f.Show());
    f.oRadio[0]->click();
    // The style reaches the main window and its menu at the click, while the form is still open.
    EXPECT_EQ(main.menuStyle(), 0);
    EXPECT_EQ(main.oMenu1->look(), 0);
    // The window's own close, where the other tests use Close or the Esci button. The changed
    // style must be written on this way out too.
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(readAll(ini()), QByteArray(kIni).replace("STILE=2", "STILE=0"));
}

TEST_F(ConfigFormTest, DoubleClickOnAFolderBoxOpensTheFolderDialog) {
    writeFile(ini(), kIni);
    PosizioneArchivi f(host);
    ASSERT_TRUE(f.Show());
    // One answer for each double click. The empty one stands for a cancelled dialog and must leave
    // the box as it was.
    dialogs.answers = {QString(), QStringLiteral("/scelta/ddt")};
    doubleClick(f.oMemo3);  // cancelled
    EXPECT_EQ(f.oMemo3->text(), QStringLiteral("/srv/pdf/ddt"));
    doubleClick(f.oMemo3);
    EXPECT_EQ(f.oMemo3->text(), QStringLiteral("/scelta/ddt"));
    // The dialog opens at the folder shown in the box. Both calls start from the same one because
    // the first was cancelled.
    EXPECT_EQ(dialogs.dirs(), (QStringList{QStringLiteral("/srv/pdf/ddt"), QStringLiteral("/srv/pdf/ddt")}));
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[0].kind, QStringLiteral("folder"));
    EXPECT_EQ(dialogs.asked[0].caption, QStringLiteral("Seleziona cartella"));
    f.Close();
    EXPECT_EQ(readAll(ini()), QByteArray(kIni).replace("PDF_DDT=/srv/pdf/ddt", "PDF_DDT=/scelta/ddt"));
}

// --- mail templates -------------------------------------------------------------------

// Windows-1252: 0xE8 is "è", 0x80 the euro sign.
const QByteArray kPrev = "Gentile cliente,\r\nin allegato il preventivo richiesto (\x80).\r\nCordiali saluti\r\n";
// Ends its lines with a bare LF where kPrev uses CR LF. The saving test relies on this difference
// to show that each file keeps its own kind.
const QByteArray kOrd = "Spett.le fornitore,\nsi trasmette l'ordine.\n";

TEST_F(ConfigFormTest, TemplatesAreLoadedAsPlainText) {
    writeFile(path(QStringLiteral("Tracciati/mailprev.txt")), kPrev);
    writeFile(path(QStringLiteral("Tracciati/mailord.txt")), kOrd);
    PosizioneArchivi f(host);
    ASSERT_TRUE(f.Show());
    // The editor holds Unicode text with plain newlines: the byte 0x80 arrives as the euro sign
    // and each CR LF as one line break. Saving has to turn both back.
    EXPECT_EQ(f.oMemoPrev->toPlainText(),
              QString::fromUtf8("Gentile cliente,\nin allegato il preventivo richiesto (€).\nCordiali saluti\n"));
    EXPECT_EQ(f.oMemoOrd->toPlainText(), QStringLiteral("Spett.le fornitore,\nsi trasmette l'ordine.\n"));
    EXPECT_EQ(f.oMemoFatt->toPlainText(), QString());  // no file
    f.Close();
}

// Unlike the folders, templates are not written at the close. One edit has a file behind it and
// the other has none, so neither an overwritten file nor a newly created one would go unnoticed.
TEST_F(ConfigFormTest, EditsWithoutSalvaAreDiscarded) {
    writeFile(path(QStringLiteral("Tracciati/mailprev.txt")), kPrev);
    PosizioneArchivi f(host);
    ASSERT_TRUE(f.Show());
    f.oMemoPrev->setPlainText(QStringLiteral("cambiato"));
    f.oMemoFatt->setPlainText(QStringLiteral("nuovo"));
    f.Close();
    EXPECT_EQ(readAll(path(QStringLiteral("Tracciati/mailprev.txt"))), kPrev);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Tracciati/mailfatt.txt"))));
}

TEST_F(ConfigFormTest, SalvaReplacesOnlyItsOwnTemplate) {
    writeFile(path(QStringLiteral("Tracciati/mailprev.txt")), kPrev);
    writeFile(path(QStringLiteral("Tracciati/mailord.txt")), kOrd);
    PosizioneArchivi f(host);
    ASSERT_TRUE(f.Show());
    // All three editors get the same text, so differences between the saved files come from the
    // files already there. The è must be stored as the single byte 0xE8 and not as the two bytes
    // of UTF-8.
    const QString body = QString::fromUtf8("Buongiorno,\nè pronto il preventivo.\n");
    f.oMemoPrev->setPlainText(body);
    f.oMemoOrd->setPlainText(body);
    f.oMemoFatt->setPlainText(body);
    f.oBtnSalvaPrev->click();  // the file's CR LF kept
    f.oBtnSalvaOrd->click();   // the file's bare LF kept
    f.oBtnSalvaFatt->click();  // a new file: Windows line ends
    // An edit made after saving is lost at the close: the file keeps the text it had when the
    // button was clicked.
    f.oMemoPrev->setPlainText(QStringLiteral("dopo il salvataggio"));
    f.Close();
    EXPECT_EQ(readAll(path(QStringLiteral("Tracciati/mailprev.txt"))),
              QByteArray("Buongiorno,\r\n\xe8 pronto il preventivo.\r\n"));
    EXPECT_EQ(readAll(path(QStringLiteral("Tracciati/mailord.txt"))),
              QByteArray("Buongiorno,\n\xe8 pronto il preventivo.\n"));
    EXPECT_EQ(readAll(path(QStringLiteral("Tracciati/mailfatt.txt"))),
              QByteArray("Buongiorno,\r\n\xe8 pronto il preventivo.\r\n"));
    EXPECT_TRUE(boxes_.shown.empty());
}

// A template that cannot be written (its name is taken by a folder) is reported.
TEST_F(ConfigFormTest, ATemplateThatCannotBeSavedIsReported) {
    // A folder under the template's name makes the write fail whatever the permissions of the user
    // running the test.
    QDir(dir_.path()).mkpath(QStringLiteral("Tracciati/mailfatt.txt"));
    PosizioneArchivi f(host);
    ASSERT_TRUE(f.Show());
    f.oMemoFatt->setPlainText(QStringLiteral("nuovo"));
    f.oBtnSalvaFatt->click();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Impossibile salvare il file mailfatt.txt"));
    // The failed save must not remove or replace what holds the name. The message gives the bare
    // file name, without its path.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Tracciati/mailfatt.txt"))).isDir());
    f.Close();
}

}  // namespace
