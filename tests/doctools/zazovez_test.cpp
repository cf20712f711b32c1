/*
 * Exercises the rich text editor: opening and saving, the questions on leaving, tables, lists,
 * character styles, recent files and print preview. The process value CTESTO carries the file name
 * in and out, so a test sets it before building an editor and reads it after saving or leaving.
 * Message box answers are queued ahead as button numbers and used up in the order the questions
 * appear. Saved files are loaded into a fresh document and compared as text. Settings live in the
 * temporary folder, which lets a second editor pick up what the first one stored.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QTimer>
#include <QToolBar>

#include "doctools/zazovez.h"
#include "kit/previewcontrol.h"
#include "kit/processvalues.h"
#include "kit/rtf.h"
#include "support/forms.h"
#include "support/installation.h"

namespace {

const QString kExit = QStringLiteral("Uscire dall'applicazione?");

struct EditorTest : ::testing::Test {
    QTemporaryDir tmp;
    support::Cpath cpath{tmp.path()};
    support::ScriptedBoxes boxes;
    support::ScriptedFileDialogs dialogs;
    // CTESTO belongs to the process and outlives a test. A name left by an earlier one would make
    // the next editor open that file.
    EditorTest() { kit::ProcessValues::set(QStringLiteral("CTESTO"), QString()); }
    QString ctesto() const { return kit::ProcessValues::get(QStringLiteral("CTESTO")).toString(); }
};

TEST_F(EditorTest, AnEmptyTextClosedWithoutSavingComesBackEmpty) {
    // EditRichText returns only when the editor is closed, so the close is queued first and runs
    // from the event loop inside the call. The visible editor is looked up among the top-level
    // windows because the test has no pointer to it.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<doctools::TZazoVez*>(w); e && e->isVisible()) e->close();
    });
    boxes.answer(1);  // yes, leave
    const QString back = doctools::EditRichText(QString());
    EXPECT_TRUE(back.isEmpty());
    EXPECT_TRUE(ctesto().isEmpty());
    // An untouched text brings up only the question about leaving, not the one about saving.
    EXPECT_EQ(boxes.texts(), QStringList{kExit});
    // Leaving writes the settings; the first run's defaults.
    const QString ini = QFile::exists(tmp.filePath(QStringLiteral("ZazoVez.ini")))
                            ? QString::fromLatin1([&] {
                                  QFile f(tmp.filePath(QStringLiteral("ZazoVez.ini")));
                                  f.open(QIODevice::ReadOnly);
                                  return f.readAll();
                              }())
                            : QString();
    EXPECT_TRUE(ini.contains(QStringLiteral("Wrap=2")));
    EXPECT_TRUE(ini.contains(QStringLiteral("Units=1")));
}

TEST_F(EditorTest, ANameWithoutDotSavedAsRtfTakesCapitalsAndTheExtensionOnTheFileNameOnly) {
    // The folder name has a dot and the file name has none. A search for a dot over the whole path
    // would take the extension as present and leave out .RTF.
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("a.b")));
    doctools::TZazoVez editor;
    editor.oRTF->setPlainText(QStringLiteral("x"));
    dialogs.answers << tmp.filePath(QStringLiteral("a.b/x"));
    ASSERT_TRUE(editor.RTFSaveAs());
    const QString saved = tmp.filePath(QStringLiteral("a.b/X.RTF"));
    EXPECT_EQ(editor.fileName(), saved);
    EXPECT_EQ(ctesto(), saved);
    QTextDocument back;
    ASSERT_TRUE(kit::loadRtfFile(saved, back));
    EXPECT_EQ(back.toPlainText(), QStringLiteral("x"));
    // The listing shows that the capital name is the only file written, with no second one under
    // the name as typed.
    EXPECT_EQ(QDir(tmp.filePath(QStringLiteral("a.b"))).entryList(QDir::Files), QStringList{QStringLiteral("X.RTF")});

    // Leaving hands the saved file back.
    boxes.answer(1);
    EXPECT_TRUE(editor.RTFExit());
    EXPECT_EQ(ctesto(), saved);
}

TEST_F(EditorTest, SaveNamesFollowTheRuleOnTheFileNameOnly) {
    // The name is put in capitals and gets .RTF or .TXT only if it has no dot: nota becomes
    // NOTA.TXT, while v2.testo keeps its own extension and becomes V2.TESTO even when saving as
    // RTF. Folders keep their case.
    struct Case {
        const char* chosen;
        bool rtf;
        const char* saved;
    } cases[] = {
        {"/d/a.b/x", true, "/d/a.b/X.RTF"},
        {"/d/a.b/nota", false, "/d/a.b/NOTA.TXT"},
        {"/d/cartella/lettera.rtf", true, "/d/cartella/LETTERA.RTF"},
        {"/d/Una.Cartella/v2.testo", true, "/d/Una.Cartella/V2.TESTO"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doctools::TZazoVez::SaveName(QString::fromLatin1(c.chosen), c.rtf), QString::fromLatin1(c.saved))
            << c.chosen;
}

TEST_F(EditorTest, AFileOpenedFromCtestoIsRewrittenInPlace) {
    const QString file = tmp.filePath(QStringLiteral("Sezione.rtf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1\\ansi Testo {\\b iniziale}\\par}");
    f.close();
    // Has to be set before the editor is built, because the constructor opens the file named here.
    kit::ProcessValues::set(QStringLiteral("CTESTO"), file);
    doctools::TZazoVez editor;
    EXPECT_EQ(editor.oRTF->toPlainText(), QStringLiteral("Testo iniziale"));
    editor.oRTF->moveCursor(QTextCursor::End);
    editor.oRTF->insertPlainText(QStringLiteral(" aggiunto"));
    ASSERT_TRUE(editor.RTFSave());
    QTextDocument back;
    ASSERT_TRUE(kit::loadRtfFile(file, back));
    EXPECT_EQ(back.toPlainText(), QStringLiteral("Testo iniziale aggiunto"));
    // The text has just been saved, so one answer is enough: the question about leaving.
    boxes.answer(1);
    EXPECT_TRUE(editor.RTFExit());
    EXPECT_EQ(ctesto(), file);
}

// Refusing the conversion of a document read through a converter is a cancel:
// nothing is written and the document stays as it is, still to save.
TEST_F(EditorTest, ARefusedConversionSavesNothingAndKeepsTheDocument) {
    const QString file = tmp.filePath(QStringLiteral("pagina.htm"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><p>Pagina <b>web</b></p></body></html>");
    f.close();
    doctools::TZazoVez editor;
    ASSERT_TRUE(editor.LoadFile(file));
    editor.oRTF->moveCursor(QTextCursor::End);
    editor.oRTF->insertPlainText(QStringLiteral(" modificata"));
    // Answers are button positions, so their meaning depends on the box: 0 is no in this
    // two-button question, but yes in the three-button one about saving.
    boxes.answer(0);  // no, do not convert
    EXPECT_FALSE(editor.RTFSave());
    EXPECT_TRUE(editor.oRTF->document()->isModified());
    EXPECT_EQ(editor.oRTF->toPlainText(), QStringLiteral("Pagina web modificata"));
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("pagina.rtf"))));

    // Leaving: save? yes -> the conversion refused again -> the editor stays.
    boxes.answer(0);  // "Sì" of the three buttons
    boxes.answer(0);  // no conversion
    EXPECT_FALSE(editor.RTFExit());
    // The exit question comes after a successful save, so a refused conversion must end the
    // attempt before it is asked.
    EXPECT_FALSE(boxes.texts().contains(kExit));

    // Accepting writes RTF beside it.
    boxes.answer(1);
    ASSERT_TRUE(editor.RTFSave());
    QTextDocument back;
    // The RTF takes the name of the page with another extension: pagina.htm is saved as
    // pagina.rtf.
    ASSERT_TRUE(kit::loadRtfFile(tmp.filePath(QStringLiteral("pagina.rtf")), back));
    EXPECT_EQ(back.toPlainText(), QStringLiteral("Pagina web modificata"));
}

TEST_F(EditorTest, CancellingTheSaveQuestionKeepsTheEditorOpen) {
    doctools::TZazoVez editor;
    // The editor has to be on screen, since the test tells a refused close from an accepted one by
    // its visibility.
    support::showActive(&editor);
    editor.oRTF->insertPlainText(QStringLiteral("bozza"));
    boxes.answer(2);  // "Annulla"
    editor.close();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.oRTF->toPlainText(), QStringLiteral("bozza"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Il file è stato modificato. Vuoi salvare le modifiche?")});
    // No without saving, then yes to leave.
    boxes.answer(1);
    boxes.answer(1);
    editor.close();
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(EditorTest, TablesOutOfRangeAreRefusedWithTheirMessage) {
    doctools::TZazoVez editor;
    // Each case breaks one limit and keeps the other values valid, so the message shows which
    // check fired: 64 columns is one over 63, 0 rows one under 1, width 5.1 just above 5.0 and
    // height 0.2 just below 0.3.
    struct Case {
        int cols, rows;
        double w, h;
        const char* message;
    } cases[] = {
        {64, 2, 1, 0.5, "Il numero deve essere compreso fra 1 e 63."},
        {2, 0, 1, 0.5, "Il numero deve essere compreso fra 1 e 32767."},
        {2, 2, 5.1, 0.5, "Il valore deve essere compreso fra 0,3 cm e 5,0 cm."},
        {2, 2, 1, 0.2, "Il valore deve essere compreso fra 0,3 cm e 5,0 cm."},
    };
    for (const Case& c : cases) {
        // Without this the texts of earlier cases would pile up and the comparison with a single
        // message would fail.
        boxes.shown.clear();
        EXPECT_FALSE(editor.RTFInsertTable(c.cols, c.rows, c.w, c.h));
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.message)}) << c.message;
    }
    // A refused table must leave no trace in the document, so the table found further down can
    // only come from the accepted call.
    EXPECT_TRUE(editor.oRTF->document()->isEmpty());
    // 63 columns is the upper limit itself and must be accepted.
    EXPECT_TRUE(editor.RTFInsertTable(63, 2, 1, 0.5));
    // Qt keeps a table as a child frame of the root frame, so one inserted table means one child.
    const QList<QTextFrame*> frames = editor.oRTF->document()->rootFrame()->childFrames();
    ASSERT_EQ(frames.size(), 1);
    ASSERT_NE(qobject_cast<QTextTable*>(frames[0]), nullptr);
    EXPECT_EQ(qobject_cast<QTextTable*>(frames[0])->columns(), 63);
}

TEST_F(EditorTest, NumberingAndBulletsAndSuperAndSubscriptExcludeEachOther) {
    doctools::TZazoVez editor;
    editor.oRTF->setPlainText(QStringLiteral("voce"));
    // Style 2 is the decimal one, as the check on the list format shows.
    editor.RTFSetNumbering(2);
    ASSERT_NE(editor.oRTF->textCursor().currentList(), nullptr);
    EXPECT_EQ(editor.oRTF->textCursor().currentList()->format().style(), QTextListFormat::ListDecimal);
    const QList<QAction*> actions = editor.findChildren<QAction*>();
    // Actions are found by their visible text, with the ampersand that marks the shortcut letter,
    // so renaming a menu entry makes the lookup return null.
    auto action = [&](const QString& text) -> QAction* {
        for (QAction* a : actions)
            if (a->text() == text) return a;
        return nullptr;
    };
    ASSERT_NE(action(QStringLiteral("Elenco &puntato")), nullptr);
    EXPECT_FALSE(action(QStringLiteral("Elenco &puntato"))->isEnabled());
    editor.RTFSetBullet();  // refused while numbering is on
    EXPECT_EQ(editor.oRTF->textCursor().currentList()->format().style(), QTextListFormat::ListDecimal);
    editor.RTFSetNumbering(2);  // the same style again: off
    EXPECT_EQ(editor.oRTF->textCursor().currentList(), nullptr);
    EXPECT_TRUE(action(QStringLiteral("Elenco &puntato"))->isEnabled());

    editor.oRTF->selectAll();
    editor.RTFSupScript();
    EXPECT_FALSE(action(QStringLiteral("Pe&dice"))->isEnabled());
    // The disabled action does not stop a direct call, so the method must refuse by itself; the
    // text stays superscript.
    editor.RTFSubScript();
    EXPECT_EQ(editor.oRTF->currentCharFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
}

TEST_F(EditorTest, ChoosingTheUnderlineStyleInUseTogglesIt) {
    doctools::TZazoVez editor;
    editor.oRTF->setPlainText(QStringLiteral("testo"));
    editor.oRTF->selectAll();
    // Three steps: a style on plain text is applied, a different one replaces it, and the one
    // already in use is removed. Wave, then Dotted, then Dotted again ends at None.
    editor.RTFSetUnderline(static_cast<int>(kit::Underline::Wave));
    EXPECT_EQ(kit::underlineOf(editor.oRTF->currentCharFormat()), kit::Underline::Wave);
    editor.RTFSetUnderline(static_cast<int>(kit::Underline::Dotted));
    EXPECT_EQ(kit::underlineOf(editor.oRTF->currentCharFormat()), kit::Underline::Dotted);
    editor.RTFSetUnderline(static_cast<int>(kit::Underline::Dotted));
    EXPECT_EQ(kit::underlineOf(editor.oRTF->currentCharFormat()), kit::Underline::None);
}

TEST_F(EditorTest, TheEditorChangesNeitherTheProgramsTitleNorItsIcon) {
    // Set to a known value first, and read again after the editor is destroyed, so a change made
    // while it is built or torn down would show.
    QApplication::setApplicationDisplayName(QStringLiteral("Velmaris 2011"));
    {
        doctools::TZazoVez editor;
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("ZazoVez 1.0 It"));
    }
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("Velmaris 2011"));
}

}  // namespace

namespace {

TEST_F(EditorTest, ASavedDocumentKeepsItsPageAndJoinsTheRecentFilesKeptAtExit) {
    const QString file = tmp.filePath(QStringLiteral("lettera.rtf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // RTF measures are in twips, 1440 to the inch. The width 8391 / 1440 * 25.4 is 148 mm, the
    // left margin 1134 gives 20 mm and the right margin 567 gives 10 mm, the figures checked after
    // saving.
    f.write("{\\rtf1\\ansi\\paperw8391\\paperh11906\\margl1134\\margr567\\margt850\\margb850 Lettera\\par}");
    f.close();
    {
        // This editor is gone before the file is read and the second one is built, so the recent
        // file can reach the new editor only through what was stored on leaving.
        doctools::TZazoVez editor;
        ASSERT_TRUE(editor.LoadFile(file));
        editor.oRTF->moveCursor(QTextCursor::End);
        editor.oRTF->insertPlainText(QStringLiteral(" firmata"));
        ASSERT_TRUE(editor.RTFSave());
        EXPECT_EQ(editor.recentFiles.value(0), file);
        boxes.answer(1);
        ASSERT_TRUE(editor.RTFExit());
    }
    kit::RtfPage page;
    QTextDocument back;
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Reads with a page argument because the plain load gives back only the document, not the
    // paper size and margins.
    kit::readRtf(in.readAll(), back, &page);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("Lettera firmata"));
    EXPECT_NEAR(page.size.width(), 148, 0.1);  // A5, as the file had it
    EXPECT_NEAR(page.margins.left(), 20, 0.1);
    EXPECT_NEAR(page.margins.right(), 10, 0.1);

    doctools::TZazoVez again;
    EXPECT_EQ(again.recentFiles.value(0), file);
}

}  // namespace

namespace {

TEST_F(EditorTest, ThePreviewEndsWithStampaAndAnnullaAndAnnullaPrintsNothing) {
    doctools::TZazoVez editor;
    editor.oRTF->setPlainText(QStringLiteral("Testo da stampare"));
    QAction* preview = nullptr;
    for (QAction* a : editor.findChildren<QAction*>())
        if (a->text() == QStringLiteral("&Anteprima di stampa...")) preview = a;
    ASSERT_TRUE(preview);
    // Starts at true so that the false expected at the end has to come from the cancelled preview
    // and not from an unset value.
    kit::ProcessValues::set(QStringLiteral("LSTAMPATO"), true);
    QStringList lastTwo;
    bool shown = false;
    // Registered before the trigger, as the preview holds the call until it is closed. The
    // callback collects the toolbar texts and then cancels, which lets the trigger return.
    support::whenShown<kit::TpreviewControl>([&](kit::TpreviewControl* d) {
        shown = true;
        QStringList texts;
        for (QAction* a : d->findChild<QToolBar*>()->actions())
            if (!a->isSeparator()) texts << a->text();
        // Separators are already left out, so the last two entries are real buttons: with 8 texts,
        // mid(6) keeps positions 6 and 7.
        lastTwo = texts.mid(texts.size() - 2);
        d->actionAnnulla()->trigger();
    });
    preview->trigger();
    // Without this check, a preview that never opened would show up only as an empty list of
    // buttons.
    EXPECT_TRUE(shown);
    EXPECT_EQ(lastTwo, (QStringList{"Stampa", "Annulla"}));
    EXPECT_FALSE(kit::ProcessValues::get(QStringLiteral("LSTAMPATO")).toBool());
}

}  // namespace
