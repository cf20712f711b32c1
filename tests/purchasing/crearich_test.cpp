// The request builder form: a list composed from the article grid, saved
// under a name, sent with its question about empty rows, picked again as
// already sent, and printed.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QPixmap>

#include "common/printreport.h"
#include "fixture.h"
#include "kit/controls.h"
#include "kit/dbbrowse.h"
#include "purchasing/crearich.h"
#include "purchasing/richieste.h"
#include "support/programs.h"

namespace {

using namespace purchasing;
using ptest::dec;

// Each test drives the form by calling its handlers directly. Message boxes and file dialogs take
// their answers from scripts, so an answer has to be queued before the handler that asks for it.
class CreaRichTest : public ptest::Installation {
protected:
    void SetUp() override {
        ptest::Installation::SetUp();
        common::setLTRACCIATOFR3(true);
        addArticle("CAVO", "Cavo unipolare", "10");
        addArticle("SCAT", "Scatola di derivazione", "0");
        addArticle("TUBO", "Tubo corrugato", "4", "1");
        addPartner(7, "C", "Bianchi Srl");
        // Not a customer: the combo box must leave it out, which the count of 1 in the first test
        // relies on.
        addPartner(8, "F", "Fornitore Spa");
    }

    // Leaves the form's own article cursor on the matching row, because the double click acts on
    // the current record. With no match the cursor ends at Eof and the failure recorded is not
    // fatal, so the caller still goes on.
    static void pick(CreaRich& f, const char* code) {
        for (f.oDbfMagazzi->GoTop(); !f.oDbfMagazzi->Eof(); f.oDbfMagazzi->Skip())
            if (f.oDbfMagazzi->Text(QStringLiteral("CODICE")) == QString::fromLatin1(code)) return;
        ADD_FAILURE() << "no article " << code;
    }
    // The article added to the list, its quantity typed.
    static void add(CreaRich& f, const char* code, const char* qta) {
        pick(f, code);
        f.DBBrwMagazziDblClick(f.oDBBrwMagazzi);
        // The double click must have left oDbfRichiest on the row just added, since nothing moves
        // the cursor before Put. A failed assertion here returns from add only, and the test
        // itself goes on.
        ASSERT_TRUE(f.oDbfRichiest->Lock());
        f.oDbfRichiest->Put(QStringLiteral("QTA_RICHI"), QVariant::fromValue(dec(qta)));
        f.oDbfRichiest->Unlock();
    }
    // The item is made current first because the handler receives only the list box. Requiring
    // exactly one match keeps items[0] valid.
    static void pickSaved(CreaRich& f, const QString& name) {
        const auto items = f.oListbox1->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        f.oListbox1->setCurrentItem(items[0]);
        f.Listbox1DblClick(f.oListbox1);
    }

    support::ScriptedFileDialogs dialogs_;
};

TEST_F(CreaRichTest, OpensWithNothingButTheMenu) {
    CreaRich f;
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Richiesta materie prime - Operatore : Mario Rossi"));
    for (QWidget* w : std::initializer_list<QWidget*>{f.oGrpScheda, f.oGrpInvio, f.oGrpLista, f.oListbox1,
                                                      f.oCheckbox1, f.oDBBrwMagazzi})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(f.oMenuNuova->isEnabled());
    EXPECT_TRUE(f.oMenuApri->isEnabled());
    EXPECT_FALSE(f.oMenuChiudi->isEnabled());
    EXPECT_EQ(f.oCombobox1->count(), 1);  // customers only
    EXPECT_EQ(f.oEdtNumero->text().trimmed(), QStringLiteral("1"));
}

TEST_F(CreaRichTest, AListSavedSentPickedAgainAndPrinted) {
    CreaRich f;
    ASSERT_TRUE(f.Show());
    f.MenuNuovaClick(f.oMenuNuova);
    EXPECT_TRUE(f.oDBBrwMagazzi->isEnabled());
    // A new list opens the grid, but sending waits for a first row.
    EXPECT_FALSE(f.oBtnInvia->isEnabled());
    add(f, "CAVO", "5");
    EXPECT_TRUE(f.oBtnInvia->isEnabled());
    EXPECT_TRUE(f.oGrpInvio->isEnabled());
    // The quantity 0 makes this the one empty row. The warning does not keep the article out of
    // the list, which is why the send counts one empty row.
    add(f, "SCAT", "0");
    EXPECT_TRUE(boxes_.texts().contains(QStringLiteral("ATTENZIONE! Il codice selezionato non è disponibile")));
    add(f, "TUBO", "2");

    // Saved as the name proposed.
    dialogs_.answers << QDir(CartellaRichieste()).filePath(QStringLiteral("L1"));
    f.BtnSalvaClick(f.oBtnSalva);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(QFileInfo(dialogs_.asked[0].dir).fileName(), QStringLiteral("L1"));
    // The dialog answered L1 without an extension; the form added .DBF.
    EXPECT_EQ(f.oGrpLista->title(), QStringLiteral("Lista materiale - L1.DBF"));

    // Typed as text, the name has to be resolved to its partner code: the stored rows below must
    // carry 7.
    f.oCombobox1->setEditText(QStringLiteral("Bianchi Srl"));
    // Drops the warning raised by SCAT, so that shown[0] and shown[1] are the questions of the
    // send.
    boxes_.shown.clear();
    boxes_.answer(1);  // delete the empty rows: yes
    boxes_.answer(0);  // print: no
    f.BtnInviaClick(f.oBtnInvia);
    ASSERT_GE(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("Avviso ! N.1 righe nulle"));
    EXPECT_EQ(boxes_.shown[1].text, QStringLiteral("Vuoi stamparla ?"));
    const auto rows = requestRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].riga, "001");
    // TUBO was the third row of the list; with the empty SCAT row gone it becomes 002, so the
    // numbers stay consecutive.
    EXPECT_EQ(rows[1].riga, "002");
    EXPECT_EQ(rows[1].codice, "TUBO");
    EXPECT_EQ(rows[0].codCliente, 7);
    EXPECT_EQ(stored("CAVO", "QTA_PRENO"), dec("5"));
    EXPECT_EQ(counter(), 2);
    EXPECT_TRUE(f.oMenuNuova->isEnabled());
    // The send closes the list, so this pointer must not be used until another list is opened.
    EXPECT_EQ(f.oDbfRichiest, nullptr);

    // Picked again: already sent; reused.
    f.MenuApriClick(f.oMenuApri);
    EXPECT_EQ(f.oListbox1->count(), 1);  // the unsaved list is not offered
    // Queued for the question raised by picking a list already sent; 1 accepts its reuse, and
    // sending is enabled again.
    boxes_.answer(1);
    pickSaved(f, QStringLiteral("L1.DBF"));
    EXPECT_EQ(f.oGrpLista->title(), QStringLiteral("Lista materiale - L1.DBF - Lista già inviata"));
    EXPECT_TRUE(f.oBtnInvia->isEnabled());

    // The print of the request just sent.
    common::PrintRequest p = f.StampaRichiesta();
    // Without an output and without the designer, the PDF export is the only result, and its text
    // can be read back.
    p.output = common::PrintOutput::None;
    p.design = false;
    common::PdfExport e;
    e.file = dir_.path() + QStringLiteral("/ListaMat1.pdf");
    p.pdf = e;
    ASSERT_TRUE(common::PrintReport(p).exported) << boxes_.texts().join(QLatin1Char('|')).toStdString();
    const QString text = support::pdfText(e.file);
    // The number printed is that of the request sent, 1, although the counter already stands at 2.
    EXPECT_TRUE(text.contains(QStringLiteral("Richiesta materiale n. 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Bianchi Srl")));
    EXPECT_TRUE(text.contains(QStringLiteral("Cavo unipolare")));
    EXPECT_TRUE(text.contains(QStringLiteral("Tubo corrugato")));
    EXPECT_FALSE(text.contains(QStringLiteral("Scatola di derivazione")));  // deleted at the send
    EXPECT_TRUE(text.contains(QStringLiteral("N. righe: 2")));
}

// A refused name must leave the working list open under its old path and title.
TEST_F(CreaRichTest, SaveAsRefusesANameOutsideTheFolder) {
    CreaRich f;
    ASSERT_TRUE(f.Show());
    f.MenuNuovaClick(f.oMenuNuova);
    add(f, "CAVO", "1");
    const QString before = f.oDbfRichiest->fullPath();
    dialogs_.answers << QStringLiteral("..\\x");
    f.BtnSalvaClick(f.oBtnSalva);
    EXPECT_TRUE(boxes_.texts().join(QLatin1Char('|')).contains(QStringLiteral("Nome di lista non valido")));
    EXPECT_EQ(f.oDbfRichiest->fullPath(), before);
    EXPECT_EQ(f.oGrpLista->title(), QStringLiteral("Lista materiale"));
    EXPECT_TRUE(ListeSalvate().isEmpty());
    // The two paths cover both readings of the backslash: as a separator it would put x.DBF beside
    // the Richieste folder, as an ordinary character it would become part of a file name inside
    // it.
    EXPECT_FALSE(QFileInfo::exists(dir_.path() + QStringLiteral("/x.DBF")));
    EXPECT_FALSE(QFileInfo::exists(dir_.path() + QStringLiteral("/Richieste/..\\x.DBF")));
}

TEST_F(CreaRichTest, CancellingTheEmptyRowsQuestionChangesNothing) {
    CreaRich f;
    ASSERT_TRUE(f.Show());
    f.MenuNuovaClick(f.oMenuNuova);
    add(f, "CAVO", "3");
    add(f, "TUBO", "0");
    boxes_.answer(0);
    f.BtnInviaClick(f.oBtnInvia);
    EXPECT_TRUE(requestRows().empty());
    // A send called off uses up no number, so the next request is still 1.
    EXPECT_EQ(counter(), 1);
    ASSERT_NE(f.oDbfRichiest, nullptr);  // still open
    EXPECT_EQ(RigheNulle(*f.oDbfRichiest), 1);
}

// Pictures for a person to look at, only when VELMARIS_LOOK_DIR names a folder.
TEST_F(CreaRichTest, Look) {
    const QString out = qEnvironmentVariable("VELMARIS_LOOK_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "VELMARIS_LOOK_DIR not set";
    QDir().mkpath(out);
    {
        // The enclosing block lets go of the table before the form opens.
        auto t = xbase::Table::open(path("Dati/Magazzi.dbf"), {false, false});
        static const char* const kinds[] = {"Cavo unipolare FS17 1x", "Tubo corrugato D.", "Interruttore ",
                                            "Scatola di derivazione ", "Plafoniera LED "};
        std::vector<xbase::Record> recs;
        for (int i = 0; i < 400; ++i) {
            xbase::Record r = t->blankRecord();
            r.set("CODICE", "ART" + std::to_string(100000 + i));
            r.set("DESCRI", std::string(kinds[i % 5]) + std::to_string(i % 97 + 1));
            // Stock runs from -6 to 33, so the picture shows shortages too: i = 0 gives -6, i = 5
            // gives 35 - 6 = 29.
            r.set("QTA_DISP", xbase::Decimal((i * 7) % 40 - 6));
            r.set("POSIZIONE", "A" + std::to_string(i % 40));
            recs.push_back(r);
        }
        t->appendBatch(recs);
    }
    // Codes 100 to 139 stay clear of partners 7 and 8 from SetUp.
    for (int i = 0; i < 40; ++i) addPartner(100 + i, "C", ("Cliente " + std::to_string(i)).c_str());
    CreaRich f;
    ASSERT_TRUE(f.Show());
    f.MenuNuovaClick(f.oMenuNuova);
    add(f, "CAVO", "5");
    add(f, "TUBO", "2.5");
    f.oCombobox1->setEditText(QStringLiteral("Bianchi Srl"));
    // Lets pending layout and paint events run before the window is grabbed.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    f.grab().save(out + QStringLiteral("/crearich.png"));
}

}  // namespace
