// The company record: made by its first save and edited afterwards, the
// logos stored without their drive letter and found again on any drive.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QTabWidget>

#include "kit/controls.h"
#include "kit/filedialog.h"
#include "masterdata/ragionesociale.h"
#include "partner_fixture.h"

namespace {

using masterdata::RagioneSociale;

// Each test drives the company form through its widgets, as a user would, then checks the outcome
// by opening RAGIONE.DBF separately, so the assertions cover what reached the table and not just
// what the form displays. The table is expected to hold at most one record: one helper counts
// records to tell an edit from an append, another reads a field of the first. Blocks inside the
// tests bound the life of forms, table handles and locks, so what follows a block starts from the
// table's contents.
class CompanyForm : public partnertest::Installation {
protected:
    // The logo test installs a dialog handler that captures its local variables by reference.
    // Resetting the handlers here keeps that lambda from being called after those locals are gone.
    void TearDown() override {
        kit::setFileDialogs({});
        Installation::TearDown();
    }
    // Opens the table afresh and walks it from the top to the end, so a save that appended instead
    // of editing shows up as 2 rather than 1.
    int records() const {
        auto t = open(QStringLiteral("Dati/RAGIONE.DBF"));
        int n = 0;
        for (t->goTop(); !t->eof(); t->skip()) ++n;
        return n;
    }
    // Reads the first record only. An empty table gives a marker text instead of an empty string,
    // so a missing record cannot pass for an empty field.
    QString stored(const char* field) const {
        auto t = open(QStringLiteral("Dati/RAGIONE.DBF"));
        t->goTop();
        return t->eof() ? QStringLiteral("<nessun record>") : text(*t, field);
    }
    // Writes a real 40 by 20 picture, creating its folders first, because the previews are checked
    // for a loaded pixmap. QImage picks the file format from the extension in the given name.
    QString image(const QString& rel, const QColor& colour) {
        const QString file = tmp_.filePath(rel);
        QDir().mkpath(QFileInfo(file).path());
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(colour);
        EXPECT_TRUE(img.save(file));
        return file;
    }
};

TEST_F(CompanyForm, FirstSaveCreatesTheRecordAndLaterSavesEditIt) {
    {
        RagioneSociale f;
        ASSERT_TRUE(f.Show());
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Dati dell'azienda"));
        EXPECT_EQ(f.oTabRagione->currentIndex(), 0);
        EXPECT_FALSE(f.oGrpAnagrafica->isEnabled());
        EXPECT_FALSE(f.oImgLogoTop->isEnabled());
        EXPECT_TRUE(f.oBtnModifica->isEnabled());
        EXPECT_FALSE(f.oBtnSalva->isEnabled());
        f.oBtnModifica->click();
        EXPECT_TRUE(f.oGrpBanca->isEnabled());
        EXPECT_TRUE(f.oImgLogoSfondo->isEnabled());
        EXPECT_FALSE(f.oBtnModifica->isEnabled());
        f.oGetDitta->setValue(QStringLiteral("Elettrica Brambilla"));
        f.oGetTitolare->setValue(QStringLiteral("Brambilla Carlo"));
        f.oGetAttivita1->setValue(QStringLiteral("IMPIANTI ELETTRICI"));
        f.oGetViaFisc->setValue(QStringLiteral("Via Roma"));
        f.oGetNCivFisc->setValue(QStringLiteral("12"));
        f.oGetCapFisc->setValue(QStringLiteral("20100"));
        f.oGetLocFisc->setValue(QStringLiteral("Milano"));
        f.oGetProvFisc->setValue(QStringLiteral("MI"));
        f.oGetPIva->setValue(QStringLiteral("01234567890"));
        EXPECT_EQ(records(), 0);  // nothing until "Salva"
        f.oBtnSalva->click();
        EXPECT_FALSE(f.inModifica());
        EXPECT_TRUE(f.oBtnModifica->isEnabled());
        EXPECT_FALSE(f.oGrpAnagrafica->isEnabled());
        EXPECT_EQ(f.oLblAntAtt1->text(), QStringLiteral("IMPIANTI ELETTRICI"));
        // The footer preview joins several fields: company, owner, then street, number, postcode,
        // town and province on one line.
        EXPECT_EQ(f.oLblAntPiede->text(),
                  QStringLiteral("Elettrica Brambilla\nBrambilla Carlo\nVia Roma 12 - 20100 Milano (MI)"));
    }
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(stored("PI_PERS"), QStringLiteral("01234567890"));

    // A second form, built after the first is destroyed, has to get its values from the table.
    RagioneSociale f;
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(f.oGetDitta->text(), QStringLiteral("Elettrica Brambilla"));
    // Moving to the fourth tab first makes the return to tab 0 visible; without it the check below
    // would pass even if the edit button left the tab alone.
    f.oTabRagione->setCurrentIndex(3);
    f.oBtnModifica->click();
    EXPECT_EQ(f.oTabRagione->currentIndex(), 0);
    EXPECT_EQ(f.focusWidget(), f.oGetDitta) << "the edit starts in the first field";
    f.oGetDitta->setValue(QStringLiteral("Elettrica Brambilla Srl"));
    f.oBtnSalva->click();
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(stored("DITTA_PERS"), QStringLiteral("Elettrica Brambilla Srl"));
    EXPECT_EQ(stored("LOC_FISC"), QStringLiteral("Milano"));

    // Closing during an edit drops it.
    f.oBtnModifica->click();
    // This third value is typed but never saved, so the table must still hold the name from the
    // second save.
    f.oGetDitta->setValue(QStringLiteral("Non salvata"));
    f.Close();
    EXPECT_EQ(stored("DITTA_PERS"), QStringLiteral("Elettrica Brambilla Srl"));
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'|').toStdString();
}

// The form starts its edit while the table is empty, but by the time it saves a record exists. The
// save has to end with one record that combines both workstations' input, not with a second one.
TEST_F(CompanyForm, AFirstSaveMadeElsewhereMeanwhileIsEditedNotDoubled) {
    RagioneSociale f;
    ASSERT_TRUE(f.Show());
    f.oBtnModifica->click();  // the table is empty: a new record is started
    {
        // Another workstation saves the company record first.
        auto t = open(QStringLiteral("Dati/RAGIONE.DBF"));
        xbase::Record r = t->blankRecord();
        r.set("DITTA_PERS", std::string("Altra"));
        // The phone number is never typed in this form. Its survival shows that the blank the form
        // started from is not written over the other workstation's value.
        r.set("TEL_PERS", std::string("0301234"));
        ASSERT_NE(t->append(r), 0u);
    }
    f.oGetDitta->setValue(QStringLiteral("Elettrica Brambilla"));
    f.oGetTitolare->setValue(QStringLiteral("Brambilla Carlo"));
    f.oBtnSalva->click();
    EXPECT_FALSE(f.inModifica());
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(stored("DITTA_PERS"), QStringLiteral("Elettrica Brambilla"));
    EXPECT_EQ(stored("TITOL_PERS"), QStringLiteral("Brambilla Carlo"));
    EXPECT_EQ(stored("TEL_PERS"), QStringLiteral("0301234"));
    // The form must also take up the merged record after saving, or it would go on showing an
    // empty phone number.
    EXPECT_EQ(f.oGetTel->text(), QStringLiteral("0301234"));
}

TEST_F(CompanyForm, RefusedLockKeepsTheEdit) {
    {
        RagioneSociale f;
        ASSERT_TRUE(f.Show());
        f.oBtnModifica->click();
        f.oGetDitta->setValue(QStringLiteral("Prima"));
        f.oBtnSalva->click();
    }
    RagioneSociale f;
    ASSERT_TRUE(f.Show());
    f.oBtnModifica->click();
    f.oGetDitta->setValue(QStringLiteral("Seconda"));
    {
        // This handle lives only inside the block. The record lock goes with it, which is why the
        // second save further down succeeds without an explicit unlock.
        auto t = open(QStringLiteral("Dati/RAGIONE.DBF"));
        t->goTop();
        ASSERT_TRUE(t->lockRecord());
        f.oBtnSalva->click();
    }
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("Record bloccato da un altro utente")});
    EXPECT_EQ(stored("DITTA_PERS"), QStringLiteral("Prima"));
    // After the refusal the form must stay in edit state with the typed text intact, so the user
    // can simply save again.
    EXPECT_TRUE(f.inModifica());
    EXPECT_EQ(f.oGetDitta->text(), QStringLiteral("Seconda"));
    f.oBtnSalva->click();
    EXPECT_EQ(stored("DITTA_PERS"), QStringLiteral("Seconda"));
}

TEST_F(CompanyForm, LogosAreChosenStoredAndRemovedByCancelling) {
    const QString top = image(QStringLiteral("Loghi/Testata.png"), Qt::red);
    const QString back = image(QStringLiteral("Loghi/Sfondo.png"), Qt::blue);
    RagioneSociale f;
    ASSERT_TRUE(f.Show());
    // The dialog handler takes these answers in order: the top logo, the background logo, an empty
    // string standing for a celled choice, and a path on drive D. There is one for each dialog the
    // test expects, and the handler must not run a fifth time, since takeFirst needs a non-empty
    // list.
    QStringList answers{top, back, QString(), QStringLiteral("D:\\Loghi\\Testata.bmp")};
    // Combined with a logical and at each dialog, so a single dialog opened while both boxes are
    // enabled leaves it false for good.
    bool otherDisabled = true;
    QStringList starts;
    kit::setFileDialogs({.open = [&](QWidget*, const QString& caption, const QString& dir, const QString& filter) {
        EXPECT_EQ(caption, QStringLiteral("Seleziona immagine"));
        EXPECT_EQ(filter, QStringLiteral("Immagini (*.bmp *.jpg *.jpeg *.png *.gif);;Tutti i file (*)"));
        starts << dir;
        // While one box chooses, the other waits.
        otherDisabled = otherDisabled && !(f.oImgLogoTop->isEnabled() && f.oImgLogoSfondo->isEnabled());
        return answers.takeFirst();
    }});
    kit::fireEvent(f.oImgLogoTop, QStringLiteral("OnClick"));  // in view state: nothing
    // All four answers are still there, which proves the click opened no dialog.
    EXPECT_EQ(answers.size(), 4);

    f.oBtnModifica->click();
    kit::fireEvent(f.oImgLogoTop, QStringLiteral("OnClick"));
    kit::fireEvent(f.oImgLogoSfondo, QStringLiteral("OnClick"));
    EXPECT_TRUE(otherDisabled);
    EXPECT_TRUE(f.oImgLogoTop->isEnabled() && f.oImgLogoSfondo->isEnabled());
    EXPECT_EQ(f.cLogoTop, top);  // no drive letter here: the path itself
    EXPECT_FALSE(f.oImgAntTop->pixmap().isNull());
    EXPECT_FALSE(f.oImgAntSfondo->pixmap().isNull());
    f.oBtnSalva->click();
    EXPECT_EQ(stored("LOGOTOP"), top);
    EXPECT_EQ(stored("LOGOSFONDO"), back);

    f.oBtnModifica->click();
    kit::fireEvent(f.oImgLogoTop, QStringLiteral("OnClick"));  // cancelled: the logo goes
    // Index 2 is the third dialog, the one being cancelled. Should it not have opened, value()
    // gives an empty string and the comparison fails instead of reading out of range.
    EXPECT_EQ(starts.value(2), QFileInfo(top).absolutePath());  // the dialog opens where the logo is
    EXPECT_EQ(f.cLogoTop, QString());
    EXPECT_TRUE(f.oImgAntTop->pixmap().isNull());
    f.oBtnSalva->click();
    EXPECT_EQ(stored("LOGOTOP"), QString());
    // Cancelling on one box clears that logo alone; the background path stays as saved.
    EXPECT_EQ(stored("LOGOSFONDO"), back);

    // Chosen on drive D: stored from the first backslash.
    f.oBtnModifica->click();
    kit::fireEvent(f.oImgLogoTop, QStringLiteral("OnClick"));
    f.oBtnSalva->click();
    EXPECT_EQ(stored("LOGOTOP"), QStringLiteral("\\Loghi\\Testata.bmp"));
    // The test never creates a Testata.bmp, so this also requires that choosing and saving an
    // absent picture raises no message.
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'|').toStdString();
}

TEST_F(CompanyForm, LogoStoredByTheWindowsVersionIsFoundOnAnyDrive) {
    // The file on disk has mixed case, while the path built below differs from it in every folder
    // and in the name, so only a search that ignores case can match them.
    const QString file = image(QStringLiteral("Velmaris/Foto/Logo Ditta.PNG"), Qt::green);
    // As the Windows version stored it: from the first backslash, in its own letter case.
    QString windows = QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("velmaris/FOTO/logo ditta.png")));
    // Where the native separator is already a slash, toNativeSeparators changes nothing, so the
    // backslashes have to be put in by hand.
    windows.replace(QLatin1Char('/'), QLatin1Char('\\'));
    {
        auto t = open(QStringLiteral("Dati/RAGIONE.DBF"));
        xbase::Record r = t->blankRecord();
        r.set("DITTA_PERS", std::string("Ditta"));
        r.set("LOGOTOP", kit::toTable(windows));
        // The same path with a drive letter in front: the two logo fields cover both stored forms,
        // and both previews must load.
        r.set("LOGOSFONDO", kit::toTable(QStringLiteral("D:") + windows));
        ASSERT_NE(t->append(r), 0u);
    }
    // The result is the name as it is spelled on disk, not the stored spelling.
    EXPECT_EQ(kit::StoredFilePath(windows), file);
    RagioneSociale f;
    ASSERT_TRUE(f.Show());
    EXPECT_FALSE(f.oImgAntTop->pixmap().isNull());
    EXPECT_FALSE(f.oImgAntSfondo->pixmap().isNull());
}

}  // namespace
