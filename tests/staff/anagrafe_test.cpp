// The employee form, offscreen: its modes, "Salva" with its checks and the
// employee's folder, the pictures, deletion, the issued equipment, the
// signed documents, the settings it keeps and the prints read back as PDF.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

#include "fixture.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "kit/settings.h"
#include "staff/anagrafe_dipend.h"
#include "staff/dotaz.h"
#include "staff/scanimmagini.h"
#include "support/programs.h"

namespace stest {
namespace {

using staff::AnagrafeDipend;

// Each test opens its own form, so rows and settings prepared before open() are already there when
// the form initialises. Rows added behind an open form need a Refresh on its grid first, as the
// deletion test does.
class AnagrafeTest : public Installation {
protected:
    // The printer output is set to None before OnInitialize runs, so the form never starts with a
    // real output device. Initialising comes before showing. A failed initialisation is only an
    // EXPECT, because an ASSERT cannot be used in a function that returns a value; the test then
    // carries on with the form as it is.
    std::unique_ptr<AnagrafeDipend> open() {
        auto f = std::make_unique<AnagrafeDipend>();
        f->nUscita = common::PrintOutput::None;
        EXPECT_TRUE(kit::fireBefore(f.get(), QStringLiteral("OnInitialize")));
        support::showActive(f.get());
        return f;
    }
    // Fires the handler through its event name instead of a mouse press. Taking a QObject lets the
    // same helper serve buttons, the picture controls and the dossier menu entry.
    static void click(QObject* b) { kit::fireEvent(b, QStringLiteral("OnClick")); }
    // Typed as the user types it, then left.
    static void type(QWidget* edit, const QString& text) {
        support::retype(edit, text);
        // The cast gives null for a control that has no commit step, which then keeps just the
        // typed text. For the others the commit stands for leaving the field, and checks that
        // depend on the stored value need it.
        if (auto* c = dynamic_cast<kit::Committable*>(edit)) c->commit();
    }
    // Leaves the form still adding, with the three fields filled in and nothing saved; the caller
    // clicks Salva itself.
    void nuovo(AnagrafeDipend& f, const char* cognome, const char* nome, const char* cf) {
        click(f.oBtnNuovo);
        type(f.oGetCognome, QString::fromUtf8(cognome));
        type(f.oGetNome, QString::fromUtf8(nome));
        type(f.oGetCodFisc, QString::fromUtf8(cf));
    }
    // Seek moves only the data set, so the grid's change handler is called by hand to make the
    // rest of the form follow to that employee. The key is a tax code, so this relies on the
    // form's tax code order being active. A failed ASSERT leaves this helper only, not the test
    // that called it.
    void seek(AnagrafeDipend& f, const char* cf) {
        ASSERT_TRUE(f.oDbfDipend->Seek(QString::fromLatin1(cf)));
        f.DBDipendChange(f.oDBDipend);
    }
    // A test puts the file to be chosen in answers before the click that opens the dialog, and
    // reads from asked what the form requested, such as the starting folder.
    support::ScriptedFileDialogs files_;
};

TEST_F(AnagrafeTest, AnEmptyRegisterOffersOnlyNew) {
    auto f = open();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Gestione anagrafe dipendenti"));
    EXPECT_TRUE(f->oBtnNuovo->isEnabled());
    // The list type is spelled out so that controls of different classes can share one loop. The
    // object name in the message tells which of them failed.
    for (QWidget* w : std::initializer_list<QWidget*>{f->oBtnElimina, f->oBtnModifica, f->oBtnStampa, f->oBtnSalva,
                                                       f->oBtnAnnulla})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(f->oFolder->currentIndex(), AnagrafeDipend::kAnagrafica);
    EXPECT_EQ(f->oFolder->count(), 6);
    // Equipment kits and scanning do not depend on a current employee, so both stay available on
    // an empty register.
    EXPECT_TRUE(f->oBtnDotazioni->isEnabled());
    EXPECT_TRUE(f->oBtnScansiona->isEnabled());
}

TEST_F(AnagrafeTest, ANewEmployeeIsSavedOnlyWithANameOfThreeCharactersAndGetsItsFolder) {
    auto f = open();
    click(f->oBtnNuovo);
    // While a record is being added the register grid is locked, so the user cannot move to
    // another employee with the new one unsaved.
    EXPECT_FALSE(f->oDBDipend->isEnabled());
    EXPECT_FALSE(f->oBrowseDot[0]->isEnabled());     // lists wait for the saved record
    EXPECT_FALSE(f->oGrpTariffeOrarie->isEnabled());
    EXPECT_TRUE(f->oBtnAnnulla->isEnabled());
    EXPECT_FALSE(f->oGetCodiceDi->isEnabled());
    // Both names must reach three characters. LI and WU fail, LIU with WU still fails on the first
    // name, and only LIU with WEI enables Salva. The button is worked out again after each
    // committed field.
    type(f->oGetCognome, QStringLiteral("LI"));
    type(f->oGetNome, QStringLiteral("WU"));
    EXPECT_FALSE(f->oBtnSalva->isEnabled());
    type(f->oGetCognome, QStringLiteral("LIU"));
    EXPECT_FALSE(f->oBtnSalva->isEnabled());
    type(f->oGetNome, QStringLiteral("WEI"));
    EXPECT_TRUE(f->oBtnSalva->isEnabled());
    type(f->oGetCognome, QStringLiteral("ROSSI"));
    type(f->oGetNome, QStringLiteral("MARIO"));
    type(f->oGetCodFisc, QStringLiteral("rssmra80a01h501u"));  // typed in capitals
    click(f->oBtnSalva);
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(QLatin1Char('|')).toStdString();
    const auto r = live("Dipend/Dipend.DBF");
    // Stops here if the row is missing, because r[0] below would otherwise read past the end.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text[4], "RSSMRA80A01H501U");
    // The employee code is built by the save from the first three letters of each name: ROS from
    // ROSSI and MAR from MARIO.
    EXPECT_EQ(r[0].text[8], "ROSMAR");
    EXPECT_TRUE(QFileInfo(file("Dipend/ROSSIMARIO")).isDir());
    // After the save the form must already point at the new folder, since pictures, scans and PDF
    // files are placed by it.
    EXPECT_EQ(f->Cartella, file("Dipend/ROSSIMARIO"));
    EXPECT_EQ(f->cNomePDF, QStringLiteral("ROSSIMARIO"));
    // The form has left adding mode: the grid is usable again and shows the one saved row.
    EXPECT_FALSE(f->lNuovo);
    EXPECT_TRUE(f->oDBDipend->isEnabled());
    EXPECT_TRUE(f->oBtnModifica->isEnabled());
    EXPECT_EQ(f->oDBDipend->RowCount(), 1);
}

TEST_F(AnagrafeTest, ABadTaxCodeKeepsTheNewEmployeeOnScreen) {
    // This row owns the code used by the third case below, which makes that case a duplicate.
    addEmployee("BIANCHI", "LUCA", "BNCLCU75B02F205X");
    auto f = open();
    struct Case {
        const char* cf;
        const char* message;
    };
    // One case for each refusal: no code, a code of 15 characters, and a code of the right length
    // that BIANCHI already holds.
    const Case cases[] = {
        {"", "Il campo Codice Fiscale è obbligatorio e deve essere compilato!"},
        {"RSSMRA80A01H501", "Lunghezza Codice Fiscale errata, deve essere di 16 caratteri"},
        {"BNCLCU75B02F205X", "Il Codice Fiscale inserito è già presente in archivio"},
    };
    click(f->oBtnNuovo);
    type(f->oGetCognome, QStringLiteral("ROSSI"));
    type(f->oGetNome, QStringLiteral("MARIO"));
    for (const Case& c : cases) {
        // Cleared on every pass so that the last box read below belongs to this case and not to
        // the one before.
        boxes_.shown.clear();
        type(f->oGetCodFisc, QString::fromLatin1(c.cf));
        click(f->oBtnSalva);
        ASSERT_FALSE(boxes_.shown.empty()) << c.cf;
        EXPECT_EQ(boxes_.shown.back().text, QString::fromUtf8(c.message));
        // A refusal must leave the form adding with the typed names intact, so the loop can
        // correct the code and press Salva again without a new Nuovo.
        EXPECT_TRUE(f->lNuovo);
        EXPECT_EQ(f->oGetCognome->text(), QStringLiteral("ROSSI"));
    }
    // The one row is BIANCHI; none of the three refused saves wrote anything.
    EXPECT_EQ(live("Dipend/Dipend.DBF").size(), 1u);
}

TEST_F(AnagrafeTest, TheTaxCodeExitTestFindsAnotherEmployeeOnly) {
    addEmployee("BIANCHI", "LUCA", "BNCLCU75B02F205X");
    addEmployee("VERDI", "ANNA", "VRDNNA70C41L219K");
    auto f = open();
    // The form must stand on BIANCHI and be editing, because the test leaves the current record
    // out of its search. Without that, an employee's own code would be reported as a duplicate.
    seek(*f, "BNCLCU75B02F205X");
    click(f->oBtnModifica);
    EXPECT_TRUE(f->DBMaskEdit5Exit(f->oGetCodFisc));  // its own code
    EXPECT_TRUE(boxes_.shown.empty());
    type(f->oGetCodFisc, QStringLiteral("VRDNNA70C41L219K"));
    // The exit handler is called directly, and exactly one box is expected afterwards, so typing
    // and committing the code must not raise a box of their own.
    EXPECT_FALSE(f->DBMaskEdit5Exit(f->oGetCodFisc));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Il Codice Fiscale inserito è già presente in archivio"));
    // The form's position is where it was.
    EXPECT_EQ(f->oDbfDipend->Text(QStringLiteral("COGNOME")), QStringLiteral("BIANCHI"));
}

TEST_F(AnagrafeTest, RenamingMarioToMariaCopiesTheFolderAndKeepsTheCode) {
    auto f = open();
    nuovo(*f, "ROSSI", "MARIO", "RSSMRA80A01H501U");
    click(f->oBtnSalva);
    // Creates an empty file: the temporary QFile closes at the end of the statement. The result is
    // not checked here, but if the folder were missing the existence checks below would fail.
    QFile(file("Dipend/ROSSIMARIO/scan01.jpg")).open(QIODevice::WriteOnly);
    click(f->oBtnModifica);
    // The joined name is recorded when Modifica is clicked, before the first name changes. It is
    // what still identifies the old folder once the field reads MARIA.
    EXPECT_EQ(f->cCognomeNome, QStringLiteral("ROSSIMARIO"));
    type(f->oGetNome, QStringLiteral("MARIA"));
    click(f->oBtnSalva);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_TRUE(QFileInfo::exists(file("Dipend/ROSSIMARIA/scan01.jpg")));
    // The rename copies rather than moves, so the picture must be found in both folders.
    EXPECT_TRUE(QFileInfo::exists(file("Dipend/ROSSIMARIO/scan01.jpg")));
    EXPECT_EQ(live("Dipend/Dipend.DBF")[0].text[8], "ROSMAR");
    // The form switches to the new folder at once, so later files go to ROSSIMARIA.
    EXPECT_EQ(f->Cartella, file("Dipend/ROSSIMARIA"));
}

TEST_F(AnagrafeTest, AFailedFolderCopyOnARenameIsReported) {
    auto f = open();
    nuovo(*f, "ROSSI", "MARIO", "RSSMRA80A01H501U");
    click(f->oBtnSalva);
    QFile(file("Dipend/ROSSIMARIO/scan01.jpg")).open(QIODevice::WriteOnly);
    QFile(file("Dipend/ROSSIMARIA")).open(QIODevice::WriteOnly);  // a file in the new folder's place
    click(f->oBtnModifica);
    type(f->oGetNome, QStringLiteral("MARIA"));
    click(f->oBtnSalva);
    // The box is a warning after the write, not a refusal. The record is saved first, and a failed
    // copy does not undo it, which is why the stored name below is already MARIA.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.startsWith(QStringLiteral("Dipendente salvato, ma la cartella")));
    EXPECT_EQ(live("Dipend/Dipend.DBF")[0].text[1], "MARIA");
}

TEST_F(AnagrafeTest, APicturePathLosesOnlyARealDriveLetter) {
    addEmployee("ROSSI", "MARIO", "RSSMRA80A01H501U");
    auto f = open();
    // Pictures are chosen while the record is being edited, so the stored path can be read from
    // the pending record before Salva.
    click(f->oBtnModifica);
    struct Case {
        const char* chosen;
        const char* stored;
    };
    // Only a letter followed by a colon is cut: C:\x\y.jpg is kept as \x\y.jpg. A path from the
    // root has no drive, and a network path starting with two backslashes must keep both or it
    // would no longer name a server. Every backslash is doubled here by the C++ string rules.
    const Case cases[] = {
        {"C:\\x\\y.jpg", "\\x\\y.jpg"},
        {"/home/u/y.jpg", "/home/u/y.jpg"},
        {"\\\\server\\foto\\y.jpg", "\\\\server\\foto\\y.jpg"},
    };
    for (const Case& c : cases) {
        // One answer is queued for each click. Every choice overwrites the same field, so the
        // network path of the last case is the one still there at the save.
        files_.answers << QString::fromLatin1(c.chosen);
        click(f->oImmagine[AnagrafeDipend::kFoto]);
        EXPECT_EQ(f->oDbfDipend->Text(QStringLiteral("FOTO_DIP")), QString::fromLatin1(c.stored));
    }
    ASSERT_FALSE(files_.asked.empty());
    EXPECT_EQ(files_.asked[0].dir, file("Dipend/ROSSIMARIO"));  // the dialog starts in the employee's folder
    files_.answers << file("Foto/ci.jpg");
    click(f->oImmagine[AnagrafeDipend::kInternoCi]);
    click(f->oBtnSalva);
    const auto r = live("Dipend/Dipend.DBF");
    // Column 23 holds the photo, left by the last case of the loop, and column 24 the identity
    // card picture chosen afterwards. The two must not overwrite each other.
    EXPECT_EQ(r[0].text[23], "\\\\server\\foto\\y.jpg");
    EXPECT_EQ(r[0].text[24], file("Foto/ci.jpg").toStdString());
}

TEST_F(AnagrafeTest, TheOnlyEmployeeShownCannotBeDeleted) {
    addEmployee("ROSSI", "MARIO", "RSSMRA80A01H501U");
    auto f = open();
    // With a single row the deletion is refused before any question, so no answer has to be
    // queued.
    click(f->oBtnElimina);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Attenzione!! Non possono essere cancellati tutti i dipendenti"));
    addEmployee("VERDI", "ANNA", "VRDNNA70C41L219K");
    addIssued("Dipend/DPI_DIP.Dbf", "RSSMRA80A01H501U", "Casco", 1);
    // The second employee was written to the table behind the open form; the refresh lets the grid
    // count two rows, and the deletion is then allowed.
    f->oDBDipend->Refresh();
    seek(*f, "RSSMRA80A01H501U");
    // Answer 1 confirms the deletion. It is queued before the click because the question is put
    // while the handler runs.
    boxes_.answer(1);
    click(f->oBtnElimina);
    EXPECT_EQ(boxes_.shown.back().text, QStringLiteral("Vuoi cancellare l'anagrafica selezionata?"));
    const auto r = live("Dipend/Dipend.DBF");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text[0], "VERDI");
    EXPECT_EQ(live("Dipend/DPI_DIP.Dbf").size(), 1u);  // the equipment rows stay
}

TEST_F(AnagrafeTest, KitsLoadedTwiceGiveTheRowsTwiceAndTheGridsShowTheEmployeeOnly) {
    addKitItem("Tracciati/DOT_ATT.Dbf", "DESCRI_ATT", "QTA_ATT", "Trapano", 1);
    addKitItem("Tracciati/DOT_ATT.Dbf", "DESCRI_ATT", "QTA_ATT", "Cacciavite", 3);
    addKitItem("Tracciati/DOT_ATT.Dbf", "DESCRI_ATT", "QTA_ATT", "Pinza", 1);
    addEmployee("ROSSI", "MARIO", "RSSMRA80A01H501U");
    addEmployee("VERDI", "ANNA", "VRDNNA70C41L219K");
    // A row of another employee, present from the start. It is there to show that neither the
    // loading nor the removal of ROSSI's rows touches it.
    addIssued("Dipend/ATTREZZI_DIP.Dbf", "VRDNNA70C41L219K", "Scala", 1);
    auto f = open();
    // With no employee sought yet the grid already shows VERDI's row or none, but the kit's
    // descriptions offered in its first column come in record order.
    EXPECT_EQ(f->oBrowseDot[0]->ColumnItems(0),
              (QStringList{QStringLiteral("Trapano"), QStringLiteral("Cacciavite"), QStringLiteral("Pinza")}));
    seek(*f, "RSSMRA80A01H501U");
    EXPECT_EQ(f->oBrowseDot[0]->RowCount(), 0);
    click(f->oBtnCarica[0]);  // view mode: nothing
    EXPECT_EQ(live("Dipend/ATTREZZI_DIP.Dbf").size(), 1u);
    click(f->oBtnModifica);
    // Each load appends the whole kit without looking for items already issued. Two loads of three
    // items give the employee 6 rows, and the file 7 with VERDI's ladder.
    click(f->oBtnCarica[0]);
    click(f->oBtnCarica[0]);
    EXPECT_EQ(f->oBrowseDot[0]->RowCount(), 6);
    EXPECT_EQ(live("Dipend/ATTREZZI_DIP.Dbf").size(), 7u);
    // "Annulla" on the employee does not take the rows back.
    click(f->oBtnAnnulla);
    // The issued rows are written to their own table as soon as they are loaded, so cancelling the
    // employee's edit has nothing left to undo there.
    EXPECT_EQ(live("Dipend/ATTREZZI_DIP.Dbf").size(), 7u);
    seek(*f, "VRDNNA70C41L219K");
    EXPECT_EQ(f->oBrowseDot[0]->RowCount(), 1);
    seek(*f, "RSSMRA80A01H501U");
    click(f->oBtnModifica);
    // Removal works on the current employee only and asks no question: 7 rows less ROSSI's 6 leave
    // 1. Modifica is needed again first, because Annulla ended the earlier edit.
    click(f->oBtnCancellaDot[0]);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(f->oBrowseDot[0]->RowCount(), 0);
    EXPECT_EQ(live("Dipend/ATTREZZI_DIP.Dbf").size(), 1u);
}

TEST_F(AnagrafeTest, TheStandardRatesAreCopiedAndKeptInTheSettings) {
    addEmployee("ROSSI", "MARIO", "RSSMRA80A01H501U");
    {
        // The inner block ends this settings object before open(), so the form starts from values
        // already written.
        kit::TIni ini = kit::VelmarisIni();
        ini.Write(kit::VelmarisKeys::TariffeOrdinario1, dec("12.5"));
        ini.Write(kit::VelmarisKeys::TariffeVitto, dec("15"));
        ini.Write(kit::VelmarisKeys::DossierPrivacy, false);
    }
    auto f = open();
    // The privacy box is the eighth, at index 7, and follows the stored false. The first box has
    // no stored value here and starts ticked.
    EXPECT_FALSE(f->oChkDoc[7]->isChecked());
    EXPECT_TRUE(f->oChkDoc[0]->isChecked());
    click(f->oBtnModifica);
    // These buttons copy the standard rates into the employee's own fields, which is how 12.5 and
    // 15 reach the record below.
    click(f->oBtnTariffeOrarie);
    click(f->oBtnTariffeGiornaliere);
    // Changed after the copy, so 7.25 belongs to the standard rates alone. It is kept in the
    // settings when the form closes, as is the document date.
    f->oGetStandard[9]->setValue(QVariant::fromValue(dec("7.25")));  // EXTRA
    f->oGetDataDoc->setValue(QDate(2011, 4, 5));
    click(f->oBtnSalva);
    const auto r = live("Dipend/Dipend.DBF");
    EXPECT_EQ(r[0].text[29], "12.5");  // LAV1
    EXPECT_EQ(r[0].text[34], "15");  // VITTO
    // Closing is what writes the settings, so the event is fired before they are read back through
    // a new settings object.
    ASSERT_TRUE(kit::fireBefore(f.get(), QStringLiteral("OnClose")));
    kit::TIni ini = kit::VelmarisIni();
    EXPECT_EQ(ini.Read(kit::VelmarisKeys::TariffeExtra), dec("7.25"));
    EXPECT_EQ(ini.Read(kit::VelmarisKeys::DossierData), QDate(2011, 4, 5));
    EXPECT_FALSE(ini.Read(kit::VelmarisKeys::DossierPrivacy));
    // A second form shows that the date is also loaded again, not just written.
    auto again = open();
    EXPECT_EQ(again->oGetDataDoc->Value().toDate(), QDate(2011, 4, 5));
}

TEST_F(AnagrafeTest, SignedDocumentsTickTheirBoxAndTheBoxAloneIsRefused) {
    addEmployee("ROSSI", "MARIO", "RSSMRA80A01H501U");
    auto f = open();
    // Unticked first, so that the click below is certain to be a tick whatever the settings gave
    // the box at the start.
    f->oChkDoc[AnagrafeDipend::kDocumentiFirmati]->setChecked(false);
    // This is the button's own click, which toggles the box as a mouse would, unlike the fixture's
    // helper. With no files chosen the form refuses and takes the tick off again.
    f->oChkDoc[AnagrafeDipend::kDocumentiFirmati]->click();
    ASSERT_EQ(boxes_.shown.size(), 1u) << boxes_.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Non è stato selezionato alcun documento"));
    EXPECT_FALSE(f->oChkDoc[AnagrafeDipend::kDocumentiFirmati]->isChecked());
    kit::FileDialogs d;
    QStringList answer{file("Foto/a.jpg"), file("Foto/b.jpg")};
    // The lambda holds answer by reference, so changing the variable later changes what the next
    // dialog returns.
    d.openMany = [&](QWidget*, const QString&, const QString&, const QString&) { return answer; };
    // The replaced dialogs are kept and put back on the last line. Keep to EXPECT in between: an
    // ASSERT that returned early would leave a dialog installed that refers to a local variable
    // already gone.
    kit::FileDialogs previous = kit::setFileDialogs(std::move(d));
    click(f->oBtnSelezionaDoc);
    EXPECT_EQ(f->aSelect, answer);
    EXPECT_TRUE(f->oChkDoc[AnagrafeDipend::kDocumentiFirmati]->isChecked());
    answer.clear();  // cancelled: the choice stays
    click(f->oBtnSelezionaDoc);
    EXPECT_EQ(f->aSelect.size(), 2);
    EXPECT_TRUE(f->oChkDoc[AnagrafeDipend::kDocumentiFirmati]->isChecked());
    kit::setFileDialogs(std::move(previous));
}

TEST_F(AnagrafeTest, ScanningFromTheEmployeeSavesInItsFolderAndThePictureFolderComesBack) {
    addEmployee("ROSSI", "MARIO", "RSSMRA80A01H501U");
    // The picture folder is a setting shared beyond this form. Scanning for an employee changes it
    // for a while, so its value is noted here to check that it comes back.
    const QString before = common::CPATHIMM();
    auto f = open();
    QString start;
    // The watcher is registered before the click, so that it is in place when the window appears
    // and can close it. If the window never came, start would stay empty and the check below would
    // fail.
    support::whenShown<staff::ScanImmagini>([&](staff::ScanImmagini* s) {
        start = s->cCartella;
        s->Close();
    });
    click(f->oBtnScansiona);
    EXPECT_EQ(start, file("Dipend/ROSSIMARIO"));
    EXPECT_TRUE(QFileInfo(file("Dipend/ROSSIMARIO")).isDir());
    EXPECT_EQ(common::CPATHIMM(), before);
    // Starts false, so a kit window that never opens fails the test just as one with the wrong
    // parent does.
    bool kits = false;
    support::whenShown<staff::Dotaz>([&](staff::Dotaz* d) {
        kits = d->parentWidget() == f.get();
        d->Close();
    });
    click(f->oBtnDotazioni);
    EXPECT_TRUE(kits);
}

// The dossier and the prints, read back from their PDF.
class DossierTest : public AnagrafeTest {
protected:
    // The base SetUp comes first because it prepares the installation these rows are added to. The
    // two employees get different equipment, so a print can be checked both for its own rows and
    // for the absence of the other's.
    void SetUp() override {
        AnagrafeTest::SetUp();
        addEmployee("ROSSI", "MARIO", "RSSMRA80A01H501U");
        addEmployee("VERDI", "ANNA", "VRDNNA70C41L219K");
        addIssued("Dipend/DPI_DIP.Dbf", "RSSMRA80A01H501U", "Casco di protezione", 1);
        addIssued("Dipend/DPI_DIP.Dbf", "VRDNNA70C41L219K", "Guanti isolanti", 2);
        QDir(root()).mkpath(QStringLiteral("Dipend/ROSSIMARIO"));
        // A real image in the proportions of an A4 sheet, 210 by 297, since the signed page has to
        // be drawn into the PDF.
        QImage page(210, 297, QImage::Format_RGB32);
        page.fill(Qt::white);
        page.save(file("Dipend/ROSSIMARIO/firmato1.png"));
    }
    // Documents are numbered from 1 and the boxes from 0, so choosing 1 and 7 ticks indexes 0 and
    // 6. All boxes are cleared first, the signed documents included, because the settings may have
    // ticked some.
    void choose(AnagrafeDipend& f, std::initializer_list<int> docs) {
        for (kit::TCheckBox* c : f.oChkDoc) c->setChecked(false);
        for (int d : docs) f.oChkDoc[static_cast<size_t>(d - 1)]->setChecked(true);
    }
    // The date as it ends the PDF name: 5 April 2011 gives 05042011.
    QString today() const { return QDate::currentDate().toString(QStringLiteral("ddMMyyyy")); }
};

TEST_F(DossierTest, TheDossierOfTheChosenDocumentsIsExportedBeforeTheQuestion) {
    auto f = open();
    seek(*f, "RSSMRA80A01H501U");
    choose(*f, {1, 7});
    // The files are set before the box is ticked, because a ticked box with no files behind it is
    // refused.
    f->aSelect = QStringList{file("Dipend/ROSSIMARIO/firmato1.png")};
    f->oChkDoc[AnagrafeDipend::kDocumentiFirmati]->setChecked(true);
    f->oChkPdf->setChecked(true);
    boxes_.answer(0);  // not shown
    click(f->oMenuDossier);
    // The file name is the employee's joined name followed by the date, inside that employee's
    // folder.
    const QString pdf = file("Dipend/ROSSIMARIO/ROSSIMARIO") + today() + QStringLiteral(".pdf");
    ASSERT_TRUE(QFileInfo::exists(pdf));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("PDF ROSSIMARIO\nGenerato con successo! Vuoi visualizzarlo?"));
    // The text is read back from the file itself. ROSSI's helmet must be there and VERDI's gloves
    // must not, which shows that the equipment was limited to the employee.
    const QString words = support::pdfWords(pdf);
    EXPECT_TRUE(words.contains(QStringLiteral("dispositivi di protezione individuale (D.P.I.)")));
    EXPECT_TRUE(words.contains(QStringLiteral("Casco di protezione")));
    EXPECT_FALSE(words.contains(QStringLiteral("Guanti isolanti")));
    EXPECT_TRUE(words.contains(QStringLiteral("Lettera di assunzione")));
    EXPECT_FALSE(words.contains(QStringLiteral("Informativa")));
    EXPECT_TRUE(words.contains(QStringLiteral("Copia conforme all'originale depositato in archivio")));
    EXPECT_TRUE(words.contains(QStringLiteral("VERDI")) == false);
    // Afterwards: the choice emptied, the filter gone, the buttons back.
    EXPECT_TRUE(f->aSelect.isEmpty());
    EXPECT_FALSE(f->oChkDoc[AnagrafeDipend::kDocumentiFirmati]->isChecked());
    // A filter left behind would keep the register on one employee; with it gone the grid is back
    // to 2 rows.
    EXPECT_TRUE(f->oDbfDipend->Filter().isEmpty());
    EXPECT_TRUE(f->oDBDipend->isEnabled());
    EXPECT_EQ(f->oDBDipend->RowCount(), 2);
}

TEST_F(DossierTest, AnExportThatFailsIsToldAndNothingIsOffered) {
    auto f = open();
    seek(*f, "VRDNNA70C41L219K");
    QFile(file("Dipend/VERDIANNA")).open(QIODevice::WriteOnly);  // no folder can be made there
    choose(*f, {8});
    f->oChkPdf->setChecked(true);
    click(f->oMenuDossier);
    // A single box means that the offer to view the PDF did not follow the error.
    ASSERT_EQ(boxes_.shown.size(), 1u) << boxes_.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(boxes_.shown[0].text.startsWith(QStringLiteral("Impossibile scrivere il file PDF")));
}

TEST_F(DossierTest, NothingChosenPrintsNothingAndSignedDocumentsPrintAlone) {
    auto f = open();
    seek(*f, "RSSMRA80A01H501U");
    choose(*f, {});
    // With no box ticked the form answers with a message and stays usable, so the same form prints
    // on the next click.
    click(f->oMenuDossier);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Non è stato selezionato nessun documento"));
    f->aSelect = QStringList{file("Dipend/ROSSIMARIO/firmato1.png")};
    f->oChkDoc[AnagrafeDipend::kDocumentiFirmati]->setChecked(true);
    f->oChkPdf->setChecked(true);
    click(f->oMenuDossier);
    const QString pdf = file("Dipend/ROSSIMARIO/ROSSIMARIO") + today() + QStringLiteral(".pdf");
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // The whole text is compared, not just searched, so no other document or heading may come with
    // the signed page.
    EXPECT_EQ(support::pdfWords(pdf), QStringLiteral("Copia conforme all'originale depositato in archivio"));
}

TEST_F(DossierTest, TheListAndTheCardPrintTheirEmployees) {
    auto f = open();
    seek(*f, "RSSMRA80A01H501U");
    // Builds the request from the form's own report key and template but sends it only to a PDF.
    // The file takes the template's name, so the list and the card do not overwrite each other.
    auto print = [&](const char* key, const char* tmpl) {
        common::PrintRequest p = common::FormPrint(f.get(), QString::fromLatin1(key), QString::fromLatin1(tmpl));
        p.output = common::PrintOutput::None;
        p.design = false;
        common::PdfExport e;
        e.file = root() + QStringLiteral("/") + QString::fromLatin1(tmpl) + QStringLiteral(".pdf");
        p.pdf = e;
        EXPECT_TRUE(common::PrintReport(p).exported) << key;
        return support::pdfWords(e.file);
    };
    // The list covers the whole register even though the form stands on ROSSI, hence both names
    // and a total of 2.
    const QString list = print("ElencoDip1", "ElencoDip");
    EXPECT_TRUE(list.contains(QStringLiteral("ROSSI MARIO")));
    EXPECT_TRUE(list.contains(QStringLiteral("VERDI ANNA")));
    EXPECT_TRUE(list.contains(QStringLiteral("Totale dipendenti: 2")));
    // The card follows the current employee, so the seek above decides it. VERDI's tax code and
    // gloves must both be absent.
    const QString card = print("SchedaDipendenti1", "SchedaDip");
    EXPECT_TRUE(card.contains(QStringLiteral("Scheda dipendente")));
    EXPECT_TRUE(card.contains(QStringLiteral("RSSMRA80A01H501U")));
    EXPECT_TRUE(card.contains(QStringLiteral("Casco di protezione")));
    EXPECT_FALSE(card.contains(QStringLiteral("Guanti isolanti")));
    EXPECT_FALSE(card.contains(QStringLiteral("VRDNNA70C41L219K")));
}

}  // namespace
}  // namespace stest
