// The report registry form: what it shows, loading templates into the
// registry, deleting rows and what closing it writes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>

#include "common/globals.h"
#include "common/printreport.h"
#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/settings.h"
#include "report/template.h"
#include "shell/menuhost.h"
#include "shell/report_registry.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/program.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace {

using shell::GestioneReports;

// Builds a small valid template whose one text is the marker. The tests look for that marker to
// tell which file a registry row was loaded from.
QByteArray templateXml(const char* marker) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<Report name=\"Prova\"><Page paper=\"A4\"><ReportTitle height=\"10\">"
                          "<Text left=\"0\" top=\"0\" width=\"150\" height=\"8\">%1</Text>"
                          "</ReportTitle></Page></Report>\n")
        .arg(QString::fromUtf8(marker))
        .toUtf8();
}

// A menu host with a single item, already checked. Any other member name gives a null pointer and
// there is no window, so the form must cope with both when it closes.
class DesignHost : public shell::MenuHost {
public:
    DesignHost() {
        design.setCheckable(true);
        design.setChecked(true);
    }
    QAction* menuMember(const QString& m) override { return m == QStringLiteral("MenuAbilDesRep") ? &design : nullptr; }
    void setMenuStyle(int) override {}
    QWidget* window() override { return nullptr; }
    QAction design{QStringLiteral("Abilita Design Report")};
};

// Gives each test a folder of its own with two template files and a registry of three rows, so a
// test may change or delete them freely.
class RegistryFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        program_.start(dir_.path());
        QDir().mkpath(dir_.path() + QStringLiteral("/Report"));
        // One file is compressed and the other is plain XML. With the compressed option on, the
        // form has to load both, which the test of the activate-all button relies on.
        write(QStringLiteral("Anagrafe.Fr3"), report::compressTemplate(templateXml("ANAGRAFE")));
        write(QStringLiteral("Magazzino.fr3"), templateXml("MAGAZZINO"));
        xbase::Table::create(path(), {{"NOME_REP", 'C', 30}, {"FILE_FR3", 'C', 50}, {"STRUT_REP", 'M', 10}});
        // The rows are appended out of name order: Anagrafe1 is the third record but has to be
        // shown first. The table is closed when SetUp returns, before a form asks for the file for
        // itself.
        auto t = xbase::Table::open(path(), xbase::OpenOptions{false, false});
        for (const auto& [name, file, memo] : std::vector<std::array<std::string, 3>>{
                 {"Magazzino1", "Magazzino.fr3", ""}, {"Vuoto1", "", "vecchio testo"}, {"Anagrafe1", "Anagrafe.Fr3", ""}}) {
            xbase::Record rec = t->blankRecord();
            rec.set("NOME_REP", xbase::Value(name));
            rec.set("FILE_FR3", xbase::Value(file));
            rec.set("STRUT_REP", xbase::Value(memo));
            t->append(rec);
        }
    }
    // Returns void because the fatal assertion needs it. A failure there leaves this helper but
    // does not stop SetUp.
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(dir_.path() + QStringLiteral("/Report/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::string path() const { return QFile::encodeName(dir_.path() + "/Report/Reports.dbf").toStdString(); }
    // Character fields are padded with blanks to their width, so the text is trimmed before it is
    // compared.
    static QString cell(GestioneReports& f, int row, int column) {
        return f.oBrowse->model()->index(row, column).data().toString().trimmed();
    }
    static QStringList column(GestioneReports& f, int c) {
        QStringList out;
        for (int r = 0; r < f.oBrowse->model()->rowCount(); ++r) out << cell(f, r, c);
        return out;
    }
    // The row's record made current, as a click on it does.
    static void select(GestioneReports& f, const QString& name) {
        // Searches the shown rows, since their order is not that of the records. The check after
        // the loop proves that the dataset followed the grid, and it also fails when the name is
        // not there.
        for (int r = 0; r < f.oBrowse->model()->rowCount(); ++r)
            if (cell(f, r, 0) == name) f.oBrowse->setCurrentIndex(f.oBrowse->model()->index(r, 0));
        ASSERT_EQ(f.oDbfReports->Text(QStringLiteral("NOME_REP")), name);
    }

    // Declared first and so destroyed last: the folder is removed after the program start and the
    // scripted boxes are gone.
    QTemporaryDir dir_;
    support::ProgramStart program_;
    support::ScriptedBoxes boxes_;
};

TEST_F(RegistryFormTest, OpensHoldingTheRegistryInNameOrder) {
    // Written before the form is built, so that the checked radio button and the global flag below
    // can be traced to the setting.
    kit::VelmarisIni().Write(kit::VelmarisKeys::ReportFr3, true);
    GestioneReports f;
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Gestione reports"));
    // The empty first choice lets a row have no template file.
    EXPECT_EQ(f.fileChoices(), (QStringList{QString(), QStringLiteral("Anagrafe.Fr3"), QStringLiteral("Magazzino.fr3")}));
    EXPECT_EQ(column(f, 0), (QStringList{"Anagrafe1", "Magazzino1", "Vuoto1"}));
    // The third column says whether the row holds template text. Vuoto1 names no file but has an
    // old memo, so it reads "Si", while the other two name files that were not loaded yet.
    EXPECT_EQ(column(f, 2), (QStringList{"No", "No", "Si"}));
    EXPECT_EQ(f.oLblStruttura->text(), QStringLiteral("Struttura report: Anagrafe.Fr3"));
    EXPECT_TRUE(f.oRadioFr3->isChecked());
    EXPECT_TRUE(f.oChkCompressi->isChecked());
    EXPECT_TRUE(common::LTRACCIATOFR3());
    EXPECT_THROW(xbase::Table::open(path(), xbase::OpenOptions{true, true}), xbase::Error);  // held exclusively

    select(f, QStringLiteral("Vuoto1"));
    EXPECT_EQ(f.oLblStruttura->text(), QStringLiteral("Struttura report: "));
    EXPECT_EQ(f.oMemoStruttura->toPlainText(), QStringLiteral("vecchio testo"));
    f.Close();
}

TEST_F(RegistryFormTest, ActivateAllLoadsEveryRowFromItsFile) {
    GestioneReports f;
    ASSERT_TRUE(f.Show());
    // Leaves the first row on purpose. Otherwise the check that the form returns to Anagrafe1
    // would hold even if the button moved nothing.
    select(f, QStringLiteral("Magazzino1"));
    f.oBtnAttivaTutti->click();
    // Before the click the column read No, No, Si, so every row changes.
    EXPECT_EQ(column(f, 2), (QStringList{"Si", "Si", "No"}));  // the row without a file is emptied
    EXPECT_EQ(f.oDbfReports->Text(QStringLiteral("NOME_REP")), QStringLiteral("Anagrafe1"));  // back to the first
    // The compressed file reaches the registry as plain text.
    EXPECT_TRUE(f.oMemoStruttura->toPlainText().startsWith(QLatin1Char('<')));
    EXPECT_TRUE(f.oMemoStruttura->toPlainText().contains(QStringLiteral("ANAGRAFE")));
    // No temp.fr3 may be left in the folder, where it could turn up among the template files.
    EXPECT_FALSE(QFileInfo::exists(dir_.path() + QStringLiteral("/Report/temp.fr3")));
    f.Close();

    // With the flag off, the entry is looked up after the form has closed, which shows that the
    // loaded text reached the file and not just the form's memo.
    common::setLTRACCIATOFR3(false);
    const auto e = common::FindRegistryEntry(QStringLiteral("Magazzino1"));
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->text.contains(QStringLiteral("MAGAZZINO")));
}

TEST_F(RegistryFormTest, UncompressedFilesAreReadAsTheyStand) {
    GestioneReports f;
    ASSERT_TRUE(f.Show());
    // With the option off the text must equal the file to the last character. Just the selected
    // row changes: No, No, Si becomes No, Si, Si.
    f.oChkCompressi->setChecked(false);
    select(f, QStringLiteral("Magazzino1"));
    f.oBtnAttivaSel->click();
    EXPECT_EQ(f.oMemoStruttura->toPlainText(), QString::fromUtf8(templateXml("MAGAZZINO")));
    EXPECT_EQ(column(f, 2), (QStringList{"No", "Si", "Si"}));
    f.Close();
}

TEST_F(RegistryFormTest, ChoosingAFileInTheGridLoadsItAfterTheEdit) {
    GestioneReports f;
    ASSERT_TRUE(f.Show());
    select(f, QStringLiteral("Vuoto1"));
    // Taken from the grid after the selection, because the grid's row number is not the record
    // number.
    const int row = f.oBrowse->currentIndex().row();
    ASSERT_TRUE(f.oBrowse->model()->setData(f.oBrowse->model()->index(row, 1), QStringLiteral("Magazzino.fr3")));
    EXPECT_EQ(f.oMemoStruttura->toPlainText(), QStringLiteral("vecchio testo"));  // not yet
    // The load is put off until the cell's edit is over and runs from the event loop, so without
    // this call the memo would still show the old text.
    QApplication::processEvents();
    EXPECT_TRUE(f.oMemoStruttura->toPlainText().contains(QStringLiteral("MAGAZZINO")));
    EXPECT_EQ(f.oLblStruttura->text(), QStringLiteral("Struttura report: Magazzino.fr3"));

    f.oBtnNuovo->click();
    EXPECT_EQ(f.oBrowse->model()->rowCount(), 4);
    // The new record is appended after the three existing ones and becomes the current one, which
    // is why setCell below writes the name into it.
    EXPECT_EQ(f.oDbfReports->RecNo(), 4u);
    ASSERT_TRUE(f.setCell(0, QStringLiteral("Ordine1")));
    EXPECT_EQ(f.oDbfReports->Text(QStringLiteral("NOME_REP")), QStringLiteral("Ordine1"));
    f.Close();
}

TEST_F(RegistryFormTest, DeletedRowLeavesTheFileWhenTheFormCloses) {
    GestioneReports f;
    ASSERT_TRUE(f.Show());
    select(f, QStringLiteral("Magazzino1"));
    // The first answer declines: the function returns false and the list keeps its three rows. The
    // second answer, 1, goes on with the deletion.
    boxes_.answer(0);
    EXPECT_FALSE(f.BrowseDelete(f.oBrowse));
    EXPECT_EQ(column(f, 0), (QStringList{"Anagrafe1", "Magazzino1", "Vuoto1"}));
    boxes_.answer(1);
    EXPECT_TRUE(f.BrowseDelete(f.oBrowse));
    EXPECT_EQ(boxes_.texts(), (QStringList(2, QStringLiteral("Vuoi cancellare dall'elenco il report selezionato?"))));
    EXPECT_EQ(column(f, 0), (QStringList{"Anagrafe1", "Vuoto1"}));
    EXPECT_EQ(f.oDbfReports->table()->recordCount(), 3u);  // marked, not yet removed
    f.Close();
    // Opened afresh after the form has let go of the file, so the count comes from the disk: 3
    // records less the marked one.
    auto t = xbase::Table::open(path(), xbase::OpenOptions{true, true});
    EXPECT_EQ(t->recordCount(), 2u);
}

TEST_F(RegistryFormTest, ClosingWritesTheTemplateSource) {
    // Both ways of closing: with templates from files the design setting is kept, with templates
    // from the registry it is switched off.
    struct Case {
        bool fr3;
        bool design;  // [REPORT] DESIGN and the menu's check mark after closing
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fr3);
        kit::TIni ini = kit::VelmarisIni();
        // Starts from the opposite value, so the value read at the end must have been written by
        // closing the form.
        ini.Write(kit::VelmarisKeys::ReportFr3, !c.fr3);
        ini.Write(kit::VelmarisKeys::ReportDesign, true);
        DesignHost host;
        {
            GestioneReports f(&host);
            ASSERT_TRUE(f.Show());
            (c.fr3 ? f.oRadioFr3 : f.oRadioBlob)->setChecked(true);
            f.Close();
        }
        EXPECT_EQ(common::LTRACCIATOFR3(), c.fr3);
        EXPECT_EQ(ini.Read(kit::VelmarisKeys::ReportFr3), c.fr3);
        // For the registry case the setting starts as true and has to end as false, together with
        // the check mark of the host's item. For the file case both stay true.
        EXPECT_EQ(ini.Read(kit::VelmarisKeys::ReportDesign), c.design);
        EXPECT_EQ(host.design.isChecked(), c.design);
        EXPECT_NO_THROW(xbase::Table::open(path(), xbase::OpenOptions{false, false}));  // released
    }
}

TEST_F(RegistryFormTest, RegistryInUseKeepsTheFormClosed) {
    // Stays open until the end of the test, so the form cannot get the registry for itself.
    auto other = xbase::Table::open(path(), xbase::OpenOptions{true, false});
    kit::VelmarisIni().Write(kit::VelmarisKeys::ReportFr3, true);
    {
        GestioneReports f;
        EXPECT_FALSE(f.Show());
        // Closing normally writes the settings. After a failed Show it must leave them alone, or
        // the chosen template source would be lost.
        f.Close();
    }
    EXPECT_FALSE(boxes_.shown.empty());
    EXPECT_TRUE(kit::VelmarisIni().Read(kit::VelmarisKeys::ReportFr3));  // nothing written
}

}  // namespace
