// Cells edited in place in a grid over a table (the kit's in-place editing
// the lookup lists use), and picture paths stored without their drive.
#include <gtest/gtest.h>

#include <QDir>

#include "kit/dbbrowse.h"
#include "kit/paths.h"
#include "service_fixture.h"

namespace masterdata::test {
namespace {

// Typed text is pushed through a grid's model, and the tests then compare what the table holds
// with what the model shows. The fixture adds one labour type record and stacks a data source, a
// data set and a grid on it; the edits go to row 0. A second handle on the table plays the other
// workstation when a lock has to be refused.
const QString kTipiMO = QStringLiteral("Dati/Tipi_MO.Dbf");

class GridEdit : public Installazione {
protected:
    // The record is added before the data set opens. The order of the AddColumn calls fixes the
    // indices used by the tests: 0 is the code, left read-only, 1 the price and 2 the memo.
    void SetUp() override {
        Installazione::SetUp();
        append(kTipiMO, {{"CODICE_MO", xbase::Value("ELE")}, {"DESCRI_MO", xbase::Value("Elettricista")},
                         {"PREZZO_MO", xbase::Value(30)}});
        source_ = std::make_unique<kit::TNtxDataSource>(nullptr, QStringLiteral("Dati"));
        ds_ = std::make_unique<kit::TDbfDataSet>(nullptr, source_.get(), QStringLiteral("Tipi_MO.Dbf"));
        ASSERT_TRUE(ds_->setOpen(true));
        grid_ = std::make_unique<kit::TDBBrowse>(nullptr, ds_.get());
        grid_->AddColumn(QStringLiteral("Codice"), QStringLiteral("CODICE_MO"));
        grid_->AddColumn(QStringLiteral("Prezzo"), QStringLiteral("PREZZO_MO"), QStringLiteral("@E 999.99"));
        grid_->AddColumn(QStringLiteral("Descrizione estesa"), QStringLiteral("DESCRI_EST"));
        grid_->SetColumnEditable(1);
        grid_->SetColumnEditable(2);
    }
    // The grid points to the data set and the data set to its source, so they are released in the
    // reverse order of their making, before the base fixture takes down the installation.
    void TearDown() override {
        grid_.reset();
        ds_.reset();
        source_.reset();
        Installazione::TearDown();
    }
    // Writes with the edit role, as an item view's editor does, and returns the model's own
    // answer: false means the value was refused.
    bool store(int column, const QString& typed) {
        return grid_->model()->setData(grid_->model()->index(0, column), typed, Qt::EditRole);
    }
    std::unique_ptr<kit::TNtxDataSource> source_;
    std::unique_ptr<kit::TDbfDataSet> ds_;
    std::unique_ptr<kit::TDBBrowse> grid_;
};

TEST_F(GridEdit, ACellIsStoredAtOnceUnderTheRecordLock) {
    QAbstractItemModel* m = grid_->model();
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    // The flag only keeps a view from opening an editor; the model must also turn down a direct
    // write.
    EXPECT_FALSE(store(0, QStringLiteral("XXX")));
    EXPECT_EQ(m->index(0, 1).data(Qt::EditRole).toString(), QStringLiteral("30,00"));

    EXPECT_TRUE(store(1, QStringLiteral("42,5")));
    // The typed comma is a decimal separator, so 42,5 is stored as 42.50 and shown again as 42,50.
    EXPECT_EQ(value(kTipiMO, "PREZZO_MO").number(), xbase::Decimal::parse("42.50"));
    EXPECT_EQ(m->index(0, 1).data().toString().trimmed(), QStringLiteral("42,50"));

    // A memo keeps its lines as the tables store them.
    EXPECT_TRUE(store(2, QStringLiteral("Prima riga\nSeconda riga")));
    EXPECT_EQ(text(kTipiMO, "DESCRI_EST"), "Prima riga\r\nSeconda riga");
    EXPECT_EQ(m->index(0, 2).data(Qt::EditRole).toString(), QStringLiteral("Prima riga\nSeconda riga"));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(GridEdit, AColumnAddedToAGridWithItsTableTakesItsWidth) {
    // The grid already has three columns and its data set, so the new column gets index 3 and its
    // width must apply at once.
    grid_->AddColumn(QStringLiteral("Costo"), QStringLiteral("COSTO_MO"), {}, 77);
    EXPECT_EQ(grid_->columnWidth(3), 77);
}

TEST_F(GridEdit, BadInputAndARefusedLockChangeNothing) {
    EXPECT_FALSE(store(1, QStringLiteral("trenta")));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Valore non valido nella colonna Prezzo: trenta")});
    EXPECT_FALSE(store(1, QStringLiteral("12345")));  // wider than the field
    // The boxes add up: one for the text that is no number, one for the number that is too wide.
    EXPECT_EQ(boxes.shown.size(), 2u);

    auto other = open(kTipiMO);
    other->goTop();
    ASSERT_TRUE(other->lockRecord());
    // Emptied so that the next comparison sees the lock message alone.
    boxes.shown.clear();
    EXPECT_FALSE(store(1, QStringLiteral("50")));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Record bloccato da un altro utente")});
    // The waits are recorded by the test's clock, so the whole series of retries can be compared.
    EXPECT_EQ(clock.sleeps, kFullRetry);
    other->unlockRecord();
    // Still the price from SetUp: none of the three refused values, trenta, 12345 and 50, reached
    // the table.
    EXPECT_EQ(value(kTipiMO, "PREZZO_MO").number(), xbase::Decimal(30));
}

TEST_F(GridEdit, APicturePathIsStoredWithoutItsDrive) {
    EXPECT_EQ(kit::WithoutDrive(QStringLiteral("D:\\Foto\\Quadro.jpg")), QStringLiteral("\\Foto\\Quadro.jpg"));
    EXPECT_EQ(kit::WithoutDrive(QStringLiteral("c:\\x.bmp")), QStringLiteral("\\x.bmp"));
    EXPECT_EQ(kit::WithoutDrive(QStringLiteral("/home/ufficio/foto.png")), QStringLiteral("/home/ufficio/foto.png"));

    // Shown from the same folder of this workstation, found whatever its letter case.
    const QString folder = kit::CPATH() + QStringLiteral("Foto");
    ASSERT_TRUE(QDir().mkpath(folder));
    // An empty file is enough, since only the path is looked up and no picture is loaded.
    QFile f(folder + QStringLiteral("/Quadro.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString stored = QString(kit::CPATH() + QStringLiteral("FOTO/quadro.JPG")).replace(QLatin1Char('/'), QLatin1Char('\\'));
    EXPECT_EQ(kit::StoredFilePath(QStringLiteral("E:") + stored), folder + QStringLiteral("/Quadro.jpg"));
    // A path made only of blanks must give an empty result, not the program folder itself.
    EXPECT_TRUE(kit::StoredFilePath(QStringLiteral("  ")).isEmpty());
    // Without a leading separator, as older article cards kept it: under the program folder.
    EXPECT_EQ(kit::StoredFilePath(QStringLiteral("foto\\QUADRO.jpg")), folder + QStringLiteral("/Quadro.jpg"));
}

}  // namespace
}  // namespace masterdata::test
