// The employee register's operations: the folder name, the checks and the
// write of "Salva", the folder on a rename, and the issued equipment.

#include "staff/dipendenti.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "fixture.h"
#include "kit/dataset.h"

namespace stest {
namespace {

struct FolderCase {
    const char* cognome;
    const char* nome;
    const char* cartella;  // nullptr: refused
};

// Both names are trimmed, then joined with nothing between, so DE LUCA keeps its inner space and
// gives DE LUCAANNA. Each character that a path cannot carry becomes one underscore: ../.. with X
// gives .._..X, a plain name that no longer climbs. A result that is empty, one dot or two dots is
// refused, since it would name no folder, the current one or the parent; a dot in each name joins
// into two dots.
TEST(NomeCartella, SurnameAndNameJoinedAndMadeSafe) {
    const FolderCase cases[] = {
        {"ROSSI", "MARIO", "ROSSIMARIO"},
        {"  ROSSI ", " MARIO  ", "ROSSIMARIO"},
        {"DE LUCA", "ANNA", "DE LUCAANNA"},
        {"../..", "X", ".._..X"},
        {"A/B", "C\\D", "A_BC_D"},
        {"R:O*S?S", "I<>|\"", "R_O_S_SI____"},
        {".", "", nullptr},
        {".", ".", nullptr},
        {"", "..", nullptr},
        {"", "", nullptr},
    };
    for (const FolderCase& c : cases) {
        const auto got = staff::NomeCartella(QString::fromUtf8(c.cognome), QString::fromUtf8(c.nome));
        if (!c.cartella) {
            EXPECT_FALSE(got.has_value()) << c.cognome << "|" << c.nome;
        } else {
            // Stops before the value is read, because dereferencing an empty optional is
            // undefined.
            ASSERT_TRUE(got.has_value()) << c.cognome << "|" << c.nome;
            EXPECT_EQ(got->toStdString(), c.cartella);
        }
    }
}

// The names are trimmed before three letters are taken, so the space before MARIO does not count.
// Names of exactly three letters are used whole.
TEST(CodiceDipendente, FirstThreeOfSurnameAndName) {
    EXPECT_EQ(staff::CodiceDipendente(QStringLiteral("ROSSI "), QStringLiteral(" MARIO")), QStringLiteral("ROSMAR"));
    EXPECT_EQ(staff::CodiceDipendente(QStringLiteral("LIU"), QStringLiteral("WEI")), QStringLiteral("LIUWEI"));
}

// The length is counted after trimming: WU between two spaces is four characters as typed but
// counts as two, and is refused.
TEST(NomeSalvabile, BothLongerThanTwoCharacters) {
    EXPECT_FALSE(staff::NomeSalvabile(QStringLiteral("LI"), QStringLiteral("WU")));
    EXPECT_FALSE(staff::NomeSalvabile(QStringLiteral("LIU"), QStringLiteral(" WU ")));
    EXPECT_FALSE(staff::NomeSalvabile(QStringLiteral(" LI "), QStringLiteral("WEI")));
    EXPECT_TRUE(staff::NomeSalvabile(QStringLiteral("LIU"), QStringLiteral("WEI")));
}

// Works on the staff functions directly, without the form, against a register opened as a user's
// workstation would have it.
class RegisterTest : public Installation {
protected:
    // The owner object is created first, since the source and the data set are handed to it. The
    // tax code order is made after opening, and the Seek calls in these tests depend on it.
    void SetUp() override {
        Installation::SetUp();
        owner_ = std::make_unique<QObject>();
        source_ = new kit::TNtxDataSource(owner_.get(), staff::kCartellaDipend);
        dipend_ = new kit::TDbfDataSet(owner_.get(), source_, staff::kDipend);
        dipend_->lKeyExact = true;
        ASSERT_TRUE(dipend_->setOpen(true));
        dipend_->CreateOrder(staff::kCodFisc);
    }
    // Leaves the data set adding, with the values pending. Nothing reaches the file until
    // SalvaDipendente accepts the record, and a refused one must be ended with Cancel.
    void nuovo(const char* cognome, const char* nome, const char* cf) {
        ASSERT_TRUE(dipend_->AddNew());
        dipend_->Put(QStringLiteral("COGNOME"), QString::fromUtf8(cognome));
        dipend_->Put(QStringLiteral("NOME"), QString::fromUtf8(nome));
        dipend_->Put(staff::kCodFisc, QString::fromUtf8(cf));
    }
    // Opens a further table with a source of its own, owned like the register's. A failure to open
    // is only an EXPECT here because the function returns a value.
    kit::TDbfDataSet* dataSet(const QString& folder, const QString& table) {
        auto* src = new kit::TNtxDataSource(owner_.get(), folder);
        auto* d = new kit::TDbfDataSet(owner_.get(), src, table);
        d->lKeyExact = true;
        EXPECT_TRUE(d->setOpen(true));
        return d;
    }
    // The data sets below are plain pointers that belong to this object, so they must not be
    // deleted by hand. As a member of the derived fixture it is destroyed before the Installation
    // base.
    std::unique_ptr<QObject> owner_;
    kit::TNtxDataSource* source_ = nullptr;
    kit::TDbfDataSet* dipend_ = nullptr;
};

TEST_F(RegisterTest, ANewEmployeeGetsItsFolderAndCode) {
    nuovo("ROSSI", "MARIO", "RSSMRA80A01H501U");
    // The second argument is the folder name the employee had before. It is empty for a new one,
    // which has no folder to copy from.
    const staff::EsitoSalva e = staff::SalvaDipendente(*dipend_, QString());
    ASSERT_TRUE(e);
    EXPECT_EQ(e.cartella, file("Dipend/ROSSIMARIO"));
    EXPECT_TRUE(QFileInfo(file("Dipend/ROSSIMARIO")).isDir());
    EXPECT_TRUE(e.erroreCartella.isEmpty());
    const auto r = live("Dipend/Dipend.DBF");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text[0], "ROSSI");
    EXPECT_EQ(r[0].text[8], "ROSMAR");  // CODICE_DI
    // Back to browsing means the pending record was posted; the refused saves below stay in Insert
    // instead.
    EXPECT_EQ(dipend_->state(), kit::DataSetState::Browse);
}

TEST_F(RegisterTest, TheTaxCodeIsCheckedAndNothingIsWrittenWhenRefused) {
    addEmployee("BIANCHI", "LUCA", "BNCLCU75B02F205X");
    struct Case {
        const char* cf;
        staff::StatoSalva stato;
        const char* message;
    };
    const Case cases[] = {
        {"", staff::StatoSalva::CodiceVuoto, "Il campo Codice Fiscale è obbligatorio e deve essere compilato!"},
        {"RSSMRA80A01H501", staff::StatoSalva::CodiceErrato, "Lunghezza Codice Fiscale errata, deve essere di 16 caratteri"},
        {"BNCLCU75B02F205X", staff::StatoSalva::CodiceDoppio, "Il Codice Fiscale inserito è già presente in archivio"},
    };
    for (const Case& c : cases) {
        // Each case starts a new record and ends with Cancel, because a refusal leaves the data
        // set adding with the typed values.
        nuovo("ROSSI", "MARIO", c.cf);
        const staff::EsitoSalva e = staff::SalvaDipendente(*dipend_, QString());
        EXPECT_EQ(e.stato, c.stato) << c.cf;
        EXPECT_EQ(staff::MessaggioSalva(e.stato), QString::fromUtf8(c.message));
        EXPECT_EQ(dipend_->state(), kit::DataSetState::Insert) << "still adding, with the user's values";
        EXPECT_EQ(dipend_->Text(QStringLiteral("COGNOME")), QStringLiteral("ROSSI"));
        dipend_->Cancel();
    }
    EXPECT_EQ(live("Dipend/Dipend.DBF").size(), 1u);
    // The folder is made only for a record that passed the checks, so a refused save leaves no
    // trace on disk.
    EXPECT_FALSE(QFileInfo::exists(file("Dipend/ROSSIMARIO")));
}

TEST_F(RegisterTest, AnEditKeepingItsOwnCodeSavesAndADeletedEmployeesCodeIsFree) {
    addEmployee("BIANCHI", "LUCA", "BNCLCU75B02F205X");
    addEmployee("VERDI", "ANNA", "VRDNNA70C41L219K");
    // A deleted employee's code may be taken again.
    ASSERT_TRUE(dipend_->Seek(QStringLiteral("VRDNNA70C41L219K")));
    ASSERT_TRUE(dipend_->Delete());
    ASSERT_TRUE(dipend_->Seek(QStringLiteral("BNCLCU75B02F205X")));
    // The last argument is the record to leave out of the search. With its own number BIANCHI's
    // code counts as free; with 0, which no DBF record has, nothing is left out and the same code
    // is found.
    EXPECT_FALSE(staff::CodiceFiscaleUsato(*dipend_, QStringLiteral("BNCLCU75B02F205X"), dipend_->RecNo()));
    EXPECT_TRUE(staff::CodiceFiscaleUsato(*dipend_, QStringLiteral("BNCLCU75B02F205X"), 0));
    // The deleted row still held this code, so the search must skip deleted records.
    EXPECT_FALSE(staff::CodiceFiscaleUsato(*dipend_, QStringLiteral("VRDNNA70C41L219K"), 0));
    ASSERT_TRUE(dipend_->Edit());
    dipend_->Put(QStringLiteral("TELEFONO"), QStringLiteral("030123456"));
    // Only the telephone changed, so the old and new folder names are both BIANCHILUCA and the
    // uniqueness check has to leave out the record itself.
    EXPECT_TRUE(staff::SalvaDipendente(*dipend_, QStringLiteral("BIANCHILUCA")));
    nuovo("VERDI", "ANNA", "VRDNNA70C41L219K");
    EXPECT_TRUE(staff::SalvaDipendente(*dipend_, QString()));
    // Another employee's code typed in over one's own.
    ASSERT_TRUE(dipend_->Seek(QStringLiteral("BNCLCU75B02F205X")));
    ASSERT_TRUE(dipend_->Edit());
    dipend_->Put(staff::kCodFisc, QStringLiteral("VRDNNA70C41L219K"));
    // Refused because VERDI was added again just above and now holds the code. The edit stays
    // pending until Cancel.
    EXPECT_EQ(staff::SalvaDipendente(*dipend_, QStringLiteral("BIANCHILUCA")).stato, staff::StatoSalva::CodiceDoppio);
    dipend_->Cancel();
}

TEST_F(RegisterTest, TheUniquenessCheckWaitsForTheTableLockOfAnotherSave) {
    // Another workstation in the middle of its own save holds the table lock.
    auto other = xbase::Table::open(path("Dipend/Dipend.DBF"), {true, false});
    // Taken through a separate table handle before the save begins. The check and the write have
    // to happen under this lock, or two workstations could both find the same code free.
    ASSERT_TRUE(other->lockTable());
    nuovo("ROSSI", "MARIO", "RSSMRA80A01H501U");
    EXPECT_EQ(staff::SalvaDipendente(*dipend_, QString()).stato, staff::StatoSalva::Bloccato);
    // A save stopped by the lock keeps the new employee pending, so it can simply be tried again.
    EXPECT_EQ(dipend_->state(), kit::DataSetState::Insert);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Record bloccato da un altro utente"));
    // It saved the same code meanwhile: found once the lock is free.
    xbase::Record r = other->blankRecord();
    r.set("COGNOME", std::string("ROSSO"));
    r.set("COD_FISC", std::string("RSSMRA80A01H501U"));
    // Append returns the new record's number, and 0 means failure. The row goes in before the lock
    // is released, so the next save is bound to see it.
    ASSERT_NE(other->append(r), 0u);
    other->unlockTable();
    // The same pending record is saved again without retyping. The search is repeated under the
    // lock and now finds the other workstation's row.
    EXPECT_EQ(staff::SalvaDipendente(*dipend_, QString()).stato, staff::StatoSalva::CodiceDoppio);
    EXPECT_EQ(live("Dipend/Dipend.DBF").size(), 1u);
}

TEST_F(RegisterTest, ARenameCopiesTheFolderAndKeepsTheCode) {
    nuovo("ROSSI", "MARIO", "RSSMRA80A01H501U");
    ASSERT_TRUE(staff::SalvaDipendente(*dipend_, QString()));
    // A subfolder with a file of its own, to show that the copy goes down the tree and not just
    // through the top level.
    QDir(file("Dipend/ROSSIMARIO")).mkpath(QStringLiteral("Scansioni"));
    for (const char* f : {"Dipend/ROSSIMARIO/ci.jpg", "Dipend/ROSSIMARIO/Scansioni/cf.bmp"}) {
        QFile out(file(f));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f);
    }
    ASSERT_TRUE(dipend_->Edit());
    dipend_->Put(QStringLiteral("NOME"), QStringLiteral("MARIA"));
    // The old name is passed in because the record already says MARIA. ROSSIMARIO against the new
    // ROSSIMARIA is what tells the save that there is a folder to copy.
    const staff::EsitoSalva e = staff::SalvaDipendente(*dipend_, QStringLiteral("ROSSIMARIO"));
    ASSERT_TRUE(e);
    EXPECT_TRUE(e.erroreCartella.isEmpty());
    EXPECT_EQ(e.cartella, file("Dipend/ROSSIMARIA"));
    EXPECT_TRUE(QFileInfo::exists(file("Dipend/ROSSIMARIA/ci.jpg")));
    EXPECT_TRUE(QFileInfo::exists(file("Dipend/ROSSIMARIA/Scansioni/cf.bmp")));
    EXPECT_TRUE(QFileInfo::exists(file("Dipend/ROSSIMARIO/ci.jpg")));  // the old folder stays
    EXPECT_EQ(live("Dipend/Dipend.DBF")[0].text[8], "ROSMAR");
}

TEST_F(RegisterTest, AFolderCopyThatFailsIsReportedAndTheRecordIsSaved) {
    nuovo("ROSSI", "MARIO", "RSSMRA80A01H501U");
    ASSERT_TRUE(staff::SalvaDipendente(*dipend_, QString()));
    QFile(file("Dipend/ROSSIMARIO/ci.jpg")).open(QIODevice::WriteOnly);
    // A plain file where the new folder should go.
    QFile block(file("Dipend/ROSSIMARIA"));
    // Must succeed, since without this file the copy would have nothing to stop it.
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    ASSERT_TRUE(dipend_->Edit());
    dipend_->Put(QStringLiteral("NOME"), QStringLiteral("MARIA"));
    const staff::EsitoSalva e = staff::SalvaDipendente(*dipend_, QStringLiteral("ROSSIMARIO"));
    // The result holds two separate answers: true says the record was written, and the folder
    // error beside it says that the copy was not made.
    EXPECT_TRUE(e);
    EXPECT_FALSE(e.erroreCartella.isEmpty());
    EXPECT_EQ(live("Dipend/Dipend.DBF")[0].text[1], "MARIA");
}

TEST_F(RegisterTest, KitsAreIssuedInRecordOrderAndTakenBackPerEmployee) {
    addKitItem("Tracciati/DOT_DPI.Dbf", "DESCRI_DPI", "QTA_DPI", "Casco", 1);
    addKitItem("Tracciati/DOT_DPI.Dbf", "DESCRI_DPI", "QTA_DPI", "Guanti", 2);
    addKitItem("Tracciati/DOT_DPI.Dbf", "DESCRI_DPI", "QTA_DPI", "Scarpe", 1);
    kit::TDbfDataSet* kitDpi = dataSet(QStringLiteral("Tracciati"), QStringLiteral("DOT_DPI.Dbf"));
    // A grid sorted by description shows the kit otherwise: the issue follows the records.
    kitDpi->CreateOrder(QStringLiteral("DESCRI_DPI"));
    // Puts the kit on its last row, so a load that began at the current position instead of the
    // start would issue too few items.
    kitDpi->GoBottom();
    kit::TDbfDataSet* righe = dataSet(staff::kCartellaDipend, staff::kDpiDip);
    righe->CreateOrder(staff::kCodFisc);
    // Added before any load, so it becomes row 0 and the issued rows start at index 1, which
    // explains the i + 1 below.
    addIssued("Dipend/DPI_DIP.Dbf", "BNCLCU75B02F205X", "Occhiali", 1);
    EXPECT_EQ(staff::DescrizioniKit(*kitDpi), (QStringList{QStringLiteral("Casco"), QStringLiteral("Guanti"), QStringLiteral("Scarpe")}));
    EXPECT_EQ(staff::CaricaDotazione(*kitDpi, *righe, QStringLiteral("RSSMRA80A01H501U"), staff::kDpi), 3);
    // The second load returns 3 again: items already issued are neither skipped nor merged, and
    // the file grows to 1 + 3 + 3 = 7 rows.
    EXPECT_EQ(staff::CaricaDotazione(*kitDpi, *righe, QStringLiteral("RSSMRA80A01H501U"), staff::kDpi), 3);
    auto r = live("Dipend/DPI_DIP.Dbf");
    ASSERT_EQ(r.size(), 7u);
    const char* const expected[] = {"Casco", "Guanti", "Scarpe", "Casco", "Guanti", "Scarpe"};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(r[i + 1].text[0], "RSSMRA80A01H501U");
        EXPECT_EQ(r[i + 1].text[1], expected[i]);
    }
    // Row 2 is the gloves of the first load, whose quantity of 2 came from the kit.
    EXPECT_EQ(r[2].text[2], "2");
    // Limits the data set to one employee, so it counts 6 rows out of the 7 in the file.
    staff::LimitaDotazione(*righe, QStringLiteral("RSSMRA80A01H501U"));
    EXPECT_EQ(righe->RecCount(), 6u);
    // Returns how many rows were removed. The glasses of the other employee are outside the 6 and
    // must be the only row left.
    EXPECT_EQ(staff::CancellaDotazione(*righe, QStringLiteral("RSSMRA80A01H501U")), 6);
    r = live("Dipend/DPI_DIP.Dbf");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text[1], "Occhiali");
}

TEST_F(RegisterTest, AnEmptyKitIssuesNothingAndARowIsStampedWithTheEmployee) {
    kit::TDbfDataSet* kitStr = dataSet(QStringLiteral("Tracciati"), QStringLiteral("DOT_STR.Dbf"));
    kit::TDbfDataSet* righe = dataSet(staff::kCartellaDipend, staff::kStrumeDip);
    // No item was added to this kit, so the load must cope with an empty table and report 0.
    EXPECT_EQ(staff::CaricaDotazione(*kitStr, *righe, QStringLiteral("RSSMRA80A01H501U"), staff::kStrumenti), 0);
    addIssued("Dipend/STRUME_DIP.Dbf", "", "Tester", 1);
    // The row was written behind the open data set, so it is refreshed and then moved to the top,
    // because TimbraRiga stamps the current row.
    righe->Refresh();
    righe->GoTop();
    ASSERT_TRUE(staff::TimbraRiga(*righe, QStringLiteral("RSSMRA80A01H501U")));
    EXPECT_EQ(live("Dipend/STRUME_DIP.Dbf")[0].text[0], "RSSMRA80A01H501U");
}

}  // namespace
}  // namespace stest
