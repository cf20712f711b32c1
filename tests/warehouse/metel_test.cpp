// Metel price lists: loading a supplier's file into the staging table,
// picking rows and exporting them into the article master; and the form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QGroupBox>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "kit/controls.h"
#include "kit/dataset.h"
#include "kit/dbbrowse.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/qt_printers.h"
#include "warehouse/importa_metel.h"
#include "warehouse/metel.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace {

using xbase::Decimal;

// The text must be a valid number, since the parse result is dereferenced unchecked; the tests
// pass literals. Going through text keeps values such as 9.95 exact, which a double would not.
Decimal dec(const char* s) { return *Decimal::parse(s); }

// --- a Metel file, written column by column from the published layout

struct Product {
    // The defaults make a complete, valid record, so a test sets just the fields it is about.
    std::string marchio = "ABB";
    std::string code;
    std::string ean = "8012542000017";
    std::string desc;
    long long conf = 1, mult = 1, min = 1, max = 999;
    std::string lead = "2";
    // Prices are whole cents, as they stand in the file: 995 must become 9.95 in the staging
    // table.
    long long wholesaleCents = 0;
    long long publicCents = 0;
    long long molt = 1;
    std::string currency = "EUR";
    std::string unit = "PCE";
    std::string comp = "0";
    std::string state = "A";
    // Year, month and day without separators; the default is expected back as 15 January 2024.
    std::string date = "20240115";
    std::string discountFamily = "FS-LUCE";
    std::string statsFamily = "ST-01";
};

// Pads with blanks on the right and cuts what is too long, so the columns after it keep their
// place.
std::string text(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}
// Pads with zeros on the left. The min keeps the unsigned subtraction from wrapping round when the
// number has more digits than the width; such a number is not cut but lengthens the line, which
// the size check in metelLine then reports.
std::string digits(long long v, size_t width) {
    std::string s = std::to_string(v);
    return std::string(width - std::min(width, s.size()), '0') + s;
}

// Builds one product line of 177 columns. The positions the other tests rely on follow from the
// widths: code from 4, pack quantity from 76, minimum order from 86, wholesale price from 98,
// public price from 109, unit from 129, date from 134.
std::string metelLine(const Product& p) {
    std::string l = text(p.marchio, 3) + text(p.code, 16) + text(p.ean, 13) + text(p.desc, 43) + digits(p.conf, 5) +
                    digits(p.mult, 5) + digits(p.min, 5) + digits(p.max, 6) + text(p.lead, 1) +
                    digits(p.wholesaleCents, 11) + digits(p.publicCents, 11) + digits(p.molt, 6) +
                    text(p.currency, 3) + text(p.unit, 3) + text(p.comp, 1) + text(p.state, 1) + text(p.date, 8) +
                    text(p.discountFamily, 18) + text(p.statsFamily, 18);
    // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(l.size(), 177u);
    return l;
}

// The header record: the identifier, brand, VAT number, list number, dates, description.
std::string metelHeader() {
    // As long as a product line, but with text in just the first 86 columns: the price columns are
    // blank, and read as a product its brand would be "LIS".
    return text(text("LISTINO METEL", 20) + "ABB" + "01234567890" + "000042" + "20240101" + "20240115" +
                    text("LISTINO PREZZI ABB GENNAIO", 30),
                177);
}

// --- a small installation: the catalogue's tables under a temporary folder

class MetelTest : public ::testing::Test {
protected:
    // Lays out a fresh folder for each test, then points the engine at it. The index folder and
    // lock policy are set on the global engine, so they hold for every table opened in the
    // process.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
        QDir().mkpath(root_ + "/Dati");
        QDir().mkpath(root_ + "/Indici");
        cpath_.start(root_);
        xbase::Engine::global().setIndexDir(QFile::encodeName(root_ + "/Indici").toStdString());
        xbase::Engine::global().setLockPolicy({1, 0});  // a refused lock is refused at once
        // The tables the import form uses, as the catalogue has them, with their starting rows.
        for (const char* f : {"metel.json", "warehouse.json", "partners.json", "masterdata.json"})
            support::layOutTables(root_,
                                  support::sourceFile(QStringLiteral("installation/tables/") + QString::fromLatin1(f)),
                                  {"Dati/Import.dbf", "Dati/Magazzi.dbf", "Dati/ANAGRA.DBF", "Dati/Iva.Dbf"});
        // Parent of all the data sets a test creates; deleting it deletes them, which is why the
        // tests never do so themselves.
        owner_ = std::make_unique<QObject>();
        source_ = new kit::TNtxDataSource(owner_.get(), QStringLiteral("Dati"));
    }
    void TearDown() override {
        // The data sets go first, so that nothing still has an index open when the run's index
        // files are deleted.
        owner_.reset();
        xbase::Engine::global().deleteRunIndexFiles();
    }

    // The engine takes plain strings, so the path is converted to the encoding the file system
    // uses.
    std::string tablePath(const QString& table) const { return QFile::encodeName(root_ + "/" + table).toStdString(); }
    // A handle separate from the data sets. The tests use it to look at the stored rows and also
    // to act as another workstation; with shared set to false it shuts the others out.
    std::unique_ptr<xbase::Table> open(const char* table, bool shared = true) {
        return xbase::Table::open(tablePath(QString::fromLatin1(table)), {shared, false});
    }

    QString writeFile(const std::vector<std::string>& lines, const char* name = "listino.txt") {
        const QString path = root_ + "/" + QString::fromLatin1(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The line is written up to its first NUL byte. A test that needs such a byte in the file
        // has to write it with an explicit length.
        for (const std::string& l : lines) f.write((l + "\r\n").c_str());
        return path;
    }

    // The data set belongs to owner_, so callers just use the pointer and must not delete it.
    kit::TDbfDataSet* dataSet(const char* file) {
        auto* ds = new kit::TDbfDataSet(owner_.get(), source_, QString::fromLatin1(file));
        ds->lKeyExact = true;
        EXPECT_TRUE(ds->setOpen(true));
        return ds;
    }
    // The staging table as the form holds it.
    kit::TDbfDataSet* staging() { return dataSet("Import.dbf"); }
    // The articles with the form's orders.
    kit::TDbfDataSet* articles() {
        kit::TDbfDataSet* ds = dataSet("Magazzi.dbf");
        ds->CreateOrder(QStringLiteral("CODICE"));
        ds->CreateOrder(QStringLiteral("DESCRI"));
        // Order 1 is the first one created, by CODICE.
        ds->SetOrder(1);
        return ds;
    }
    kit::TDbfDataSet* suppliers() {
        kit::TDbfDataSet* ds = dataSet("ANAGRA.DBF");
        ds->CreateOrder(QStringLiteral("RAGSOC_AN"));
        // Customers are out of sight of the export, so a customer and a supplier of the same name
        // cannot be confused.
        ds->SetFilter(QStringLiteral("TIPO_AN == 'F'"));
        return ds;
    }

    void addPartner(long long code, const char* kind, const char* name) {
        auto t = open("Dati/ANAGRA.DBF");
        xbase::Record r = t->blankRecord();
        r.set("CODICE_AN", Decimal(code));
        r.set("TIPO_AN", std::string(kind));
        r.set("RAGSOC_AN", std::string(name));
        // append gives the new record's number, and 0 when no row was added.
        ASSERT_NE(t->append(r), 0u);
    }
    // The brand, supplier, prices and VAT code are values that no list in these tests contains, so
    // a field the import rewrote can be told from one it left alone.
    void addArticle(const char* code, const char* descri, const char* unit, const char* qtaDisp) {
        auto t = open("Dati/Magazzi.dbf");
        xbase::Record r = t->blankRecord();
        r.set("CODICE", std::string(code));
        r.set("CODICE_FO", std::string("FO-") + code);
        r.set("DESCRI", std::string(descri));
        r.set("MARCA", std::string("VECCHIA"));
        r.set("U_MIS", std::string(unit));
        r.set("PREZZO_L", dec("1.5"));
        r.set("PREZZO_A", dec("1.2"));
        r.set("FORNITO", std::string("ALTRO"));
        r.set("FORN_COD", Decimal(99));
        r.set("QTA_DISP", dec(qtaDisp));
        r.set("MINORD", dec("5"));
        r.set("IVA", std::string("10"));
        ASSERT_NE(t->append(r), 0u);
    }

    // An article's stored fields, by its code.
    struct Article {
        // Stays false when no row has the code, so a test can also check that an article was not
        // created.
        bool found = false;
        std::string codiceFo, descri, descriEst, marca, fornito, umis, iva;
        Decimal prezzoL, prezzoA, fornCod, qtaDisp, minord;
    };
    // Reads the table row by row to its end instead of seeking in an index, so that it also
    // notices a second article with the same code.
    Article article(const std::string& code) {
        auto t = open("Dati/Magazzi.dbf");
        Article a;
        for (t->goTop(); !t->eof(); t->skip()) {
            if (std::string(xbase::trimRight(t->get("CODICE").text())) != code) continue;
            EXPECT_FALSE(a.found) << "two articles " << code;
            a.found = true;
            // Character fields come back padded with blanks to their width; trimming lets them be
            // compared with plain literals.
            auto s = [&](const char* f) { return std::string(xbase::trimRight(t->get(f).text())); };
            a.codiceFo = s("CODICE_FO");
            a.descri = s("DESCRI");
            // Taken untrimmed, unlike the other texts, so the comparison with it is exact to the
            // last character.
            a.descriEst = t->get("DESCRI_EST").text();
            a.marca = s("MARCA");
            a.fornito = s("FORNITO");
            a.umis = s("U_MIS");
            a.iva = s("IVA");
            a.prezzoL = t->get("PREZZO_L").number();
            a.prezzoA = t->get("PREZZO_A").number();
            a.fornCod = t->get("FORN_COD").number();
            a.qtaDisp = t->get("QTA_DISP").number();
            a.minord = t->get("MINORD").number();
        }
        return a;
    }
    uint32_t articleCount() { return open("Dati/Magazzi.dbf")->count(); }

    // Picks the staged rows whose product code is one of `codes`.
    void pick(const std::vector<std::string>& codes) {
        // Marks the rows through a handle of its own, bypassing the functions under test. Codes
        // that are not in the table are passed over silently.
        auto t = open("Dati/Import.dbf");
        for (t->goTop(); !t->eof(); t->skip()) {
            const std::string c(xbase::trimRight(t->get("CODPROD").text()));
            if (std::find(codes.begin(), codes.end(), c) == codes.end()) continue;
            // The table is open shared here, so the row is locked for the change and released
            // straight after.
            ASSERT_TRUE(t->lockRecord());
            t->put("SELEZIO", true);
            t->unlockRecord();
        }
    }

    QStringList texts() const { return boxes.texts(); }

    // Collects the messages shown during a test. Tests clear it when they want to check just what
    // comes next.
    support::ScriptedBoxes boxes;
    // Declared before the engine and path members, so it is destroyed after them and the folder is
    // removed last.
    QTemporaryDir dir_;
    QString root_;

private:
    support::EngineRestorer engine_;
    support::Cpath cpath_;
    std::unique_ptr<QObject> owner_;
    kit::TNtxDataSource* source_ = nullptr;
};

// The wholesale price is half the public one, in whole cents (995 gives 497), so that swapping the
// two columns would show.
Product product(const char* code, const char* desc, long long publicCents, const char* unit = "PCE") {
    Product p;
    p.code = code;
    p.desc = desc;
    p.publicCents = publicCents;
    p.wholesaleCents = publicCents / 2;
    p.unit = unit;
    return p;
}

// ---------------------------------------------------------------- loading

TEST_F(MetelTest, LoadCutsEachLineIntoTheFieldsAndDividesThePrices) {
    // Five lines, three of them products: one regular, one with a bad date, one that runs past the
    // last column. The header and a line cut short make up the rest.
    Product p995 = product("2CDS251001R0064", "INTERRUTTORE MAGNETOTERMICO 1P+N C6", 995);
    // Not half of 995, so the wholesale price is seen to come from its own columns.
    p995.wholesaleCents = 731;
    Product badDate = product("BADDATE", "PRODOTTO CON DATA ERRATA", 1200, "MTR");
    badDate.date = "2024AB31";
    Product v021 = product("V021", "RIGA DEL TRACCIATO PIU LUNGO", 250000);
    // 48 characters, ending inside the description, well before the prices that start at column
    // 98.
    const std::string shortLine = text("ABB", 3) + text("CORTA", 16) + "8012542000099" + "SOLO DESCRIZIONE";
    const QString file =
        writeFile({metelHeader(), metelLine(p995), metelLine(badDate), shortLine,
                   // columns 178 to 234 of the later layout: 'T' would land in SELEZIO
                   metelLine(v021) + "T" + std::string(56, '9')});

    kit::TDbfDataSet* ds = staging();
    // The result counts the products that stay: the header was dropped and the short line not
    // staged. The line number in the message counts from 1 with the header included, hence 4.
    ASSERT_EQ(warehouse::ImportaListino(ds, file, true), 3u);
    // A short line ends before its prices: no product, and named.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Righe del file non valide, non importate: 1 (righe 4)")});
    EXPECT_EQ(ds->RecCount(), 3u);
    EXPECT_EQ(warehouse::ContaSelezionati(ds), 0u);

    auto t = open("Dati/Import.dbf");
    // The header was staged as record 1 and then marked deleted, not removed, so the first product
    // is record 2.
    ASSERT_TRUE(t->goTo(1));
    EXPECT_TRUE(t->deleted()) << "the header record";
    t->goTop();
    EXPECT_EQ(t->recno(), 2u);
    EXPECT_EQ(std::string(t->get("MARCHIO").text()), "ABB");
    EXPECT_EQ(std::string(xbase::trimRight(t->get("CODPROD").text())), "2CDS251001R0064");
    EXPECT_EQ(std::string(t->get("CODEAN").text()), "8012542000017");
    EXPECT_EQ(std::string(xbase::trimRight(t->get("DESCPROD").text())), "INTERRUTTORE MAGNETOTERMICO 1P+N C6");
    EXPECT_EQ(t->get("QTAMAXORD").number(), Decimal(999));
    // 995 and 731 cents divided by 100; the multiplier of 1 is stored beside them.
    EXPECT_EQ(t->get("PREZZO_P").number(), dec("9.95"));
    EXPECT_EQ(t->get("PREZZO_G").number(), dec("7.31"));
    EXPECT_EQ(t->get("MOLT_PREZ").number(), Decimal(1));
    EXPECT_EQ(std::string(t->get("CODVALUTA").text()), "EUR");
    EXPECT_EQ(std::string(t->get("UNMISURA").text()), "PCE");
    EXPECT_EQ(t->get("DATAULVA").date(), xbase::Date::fromYmd(2024, 1, 15));
    EXPECT_EQ(std::string(xbase::trimRight(t->get("FASTATIS").text())), "ST-01");
    EXPECT_FALSE(t->get("SELEZIO").logical());

    t->skip();  // a date that is no date stays empty, the rest of the row is read
    EXPECT_TRUE(t->get("DATAULVA").date().isEmpty());
    EXPECT_EQ(t->get("PREZZO_P").number(), dec("12"));
    EXPECT_EQ(std::string(t->get("UNMISURA").text()), "MTR");

    t->skip();  // the longer layout: its own columns ignored, the row not picked
    EXPECT_EQ(std::string(xbase::trimRight(t->get("CODPROD").text())), "V021");
    // 250000 cents, to show that larger prices are divided in the same way.
    EXPECT_EQ(t->get("PREZZO_P").number(), dec("2500"));
    EXPECT_EQ(std::string(xbase::trimRight(t->get("FASTATIS").text())), "ST-01");
    EXPECT_FALSE(t->get("SELEZIO").logical());
}

// With the last argument false the header counts as a row, so the result is 2, and its first three
// characters end up in the brand field.
TEST_F(MetelTest, HeaderStaysWhenNotAskedToDeleteIt) {
    const QString file = writeFile({metelHeader(), metelLine(product("A1", "UNO", 100))});
    kit::TDbfDataSet* ds = staging();
    ASSERT_EQ(warehouse::ImportaListino(ds, file, false), 2u);
    ds->GoTop();
    EXPECT_EQ(ds->Text(QStringLiteral("MARCHIO")), QStringLiteral("LIS"));
}

// Lines that are no product record are named, never staged; every line end
// ends a line; the header goes only when it is there.
struct BadInputCase {
    const char* name;
    // Written as it stands: the case supplies its own line ends, which is what several of the
    // cases are about.
    std::string bytes;  // the whole file
    bool dropHeader;
    std::vector<std::string> staged;  // product codes of the visible rows, in file order
    // Counted from 1, with the header and blank lines included.
    std::vector<uint32_t> named;      // line numbers told in the closing message
};

// Joins the installation fixture with a parameter, so each case runs on freshly laid out tables.
class MetelBadInput : public MetelTest, public ::testing::WithParamInterface<BadInputCase> {};

// Every good line carries the same price and pack quantity, so the test can check each staged row
// against 9.95 and 1.
std::string line(const char* code, long long cents = 995) { return metelLine(product(code, "PRODOTTO", cents)); }

// A product line with `bytes` written over it from column `at` (1-based).
std::string damaged(const char* code, size_t at, const std::string& bytes) {
    // The bytes replace as many as they are, so the columns behind them do not shift and the
    // damage stays in the chosen field.
    std::string l = line(code);
    l.replace(at - 1, bytes.size(), bytes);
    return l;
}

// Checks the returned count, the closing message and the staged rows of each case. A file with no
// bad line must raise no message at all.
TEST_P(MetelBadInput, OnlyProductRecordsAreStagedAndTheOthersNamed) {
    const BadInputCase& c = GetParam();
    const QString file = root_ + "/listino.txt";
    {
        // The block closes the file, and with that writes it out, before the import reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written with its length, because one of the cases has a NUL byte in the middle of a
        // line.
        f.write(c.bytes.data(), static_cast<qint64>(c.bytes.size()));
    }
    kit::TDbfDataSet* ds = staging();
    // The result is an optional: a count when the load went through, empty when it did not.
    ASSERT_EQ(warehouse::ImportaListino(ds, file, c.dropHeader), std::optional<uint32_t>(c.staged.size()))
        << texts().join('|').toStdString();
    if (c.named.empty()) {
        EXPECT_TRUE(boxes.shown.empty()) << texts().join('|').toStdString();
    } else {
        QStringList numbers;
        for (uint32_t n : c.named) numbers << QString::number(n);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].kind, kit::MsgKind::Info);
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Righe del file non valide, non importate: %1 (righe %2)")
                                           .arg(c.named.size())
                                           .arg(numbers.join(QStringLiteral(", "))));
    }
    std::vector<std::string> codes;
    auto t = open("Dati/Import.dbf");
    for (t->goTop(); !t->eof(); t->skip()) {
        codes.emplace_back(xbase::trimRight(t->get("CODPROD").text()));
        EXPECT_EQ(t->get("PREZZO_P").number(), dec("9.95")) << codes.back();
        EXPECT_EQ(t->get("QTACONF").number(), Decimal(1)) << codes.back();
        EXPECT_FALSE(t->get("SELEZIO").logical());
    }
    // Order matters too: the rows must stand in the table as the lines stood in the file.
    EXPECT_EQ(codes, c.staged);
}

// The damage is placed by column: 4 is the code, 76 and 86 are quantities, 98 and 109 the two
// prices, and 22 blanks from 98 wipe both. In BlankLines the empty and the blank line are numbers
// 3 and 4, while the line end after A2 starts no further line. The price of 99999999999 cents
// fills its 11 columns in the file but is refused for staging. The end-of-file mark after the last
// line is not reported as a bad line.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetelBadInput,
    ::testing::Values(
        BadInputCase{"BlankLines", metelHeader() + "\r\n" + line("A1") + "\r\n\r\n   \r\n" + line("A2") + "\r\n", true,
                     {"A1", "A2"}, {3, 4}},
        BadInputCase{"NulByte", metelHeader() + "\r\n" + damaged("A1", 40, std::string(1, '\0')) + "\r\n" + line("A2"),
                     true, {"A2"}, {2}},
        BadInputCase{"LettersInAQuantity", metelHeader() + "\n" + damaged("A1", 76, "0A001") + "\n" + line("A2"), true,
                     {"A2"}, {2}},
        BadInputCase{"LettersInAPrice", metelHeader() + "\n" + line("A1") + "\n" + damaged("A2", 109, "0000000099O"),
                     true, {"A1"}, {3}},
        BadInputCase{"BlankPrice", line("A1") + "\n" + damaged("A2", 98, std::string(22, ' ')), false, {"A1"}, {2}},
        BadInputCase{"PriceWiderThanItsField", line("A1") + "\n" + line("A2", 99999999999LL), false, {"A1"}, {2}},
        BadInputCase{"NegativeQuantity", line("A1") + "\n" + damaged("A2", 86, "-0001"), false, {"A1"}, {2}},
        BadInputCase{"NoProductCode", line("A1") + "\n" + damaged("A2", 4, std::string(16, ' ')), false, {"A1"}, {2}},
        BadInputCase{"CrOnlyLineEnds", metelHeader() + "\r" + line("A1") + "\r" + line("A2") + "\r", true,
                     {"A1", "A2"}, {}},
        BadInputCase{"MixedLineEndsAndAnEndOfFileMark",
                     line("A1") + "\n" + line("A2") + "\r\n" + line("A3") + "\r" + line("A4") + "\r\n\x1A", false,
                     {"A1", "A2", "A3", "A4"}, {}},
        // Asked to drop a header the file does not have: every product stays.
        BadInputCase{"NoHeaderLine", line("A1") + "\r\n" + line("A2") + "\r\n", true, {"A1", "A2"}, {}}),
    [](const auto& i) { return std::string(i.param.name); });

// The kept header has blank prices, not zero ones, and that is what the export goes by to leave it
// out even when it is picked.
TEST_F(MetelTest, AHeaderKeptAsARowHasNoPriceAndIsNeverExported) {
    const QString file = writeFile({metelHeader(), metelLine(product("A1", "UNO", 100))});
    kit::TDbfDataSet* ds = staging();
    ASSERT_EQ(warehouse::ImportaListino(ds, file, false), 2u);
    auto t = open("Dati/Import.dbf");
    t->goTo(1);
    EXPECT_FALSE(t->deleted());
    EXPECT_TRUE(t->isBlank("PREZZO_P"));
    EXPECT_TRUE(t->isBlank("PREZZO_G"));
    // Closes this handle before the picks are changed through the data set.
    t.reset();
    ASSERT_EQ(warehouse::ImpostaSelezione(ds, true), 2u);
    kit::TDbfDataSet* magazzi = articles();
    warehouse::ParametriEsportazione p;
    p.brand = QStringLiteral("ABB");
    // No supplier table is passed and no supplier named; the export still creates the article.
    const auto r = warehouse::EsportaInMagazzino(ds, magazzi, nullptr, p);
    EXPECT_EQ(r.log, QStringList{"New-> A1"});
    // The header row, picked but without a price.
    EXPECT_EQ(r.unpriced, 1u);
    EXPECT_EQ(articleCount(), 1u);
}

TEST_F(MetelTest, ManyBadLinesAreCountedAndTheFirstTwentyNamed) {
    std::vector<std::string> lines{metelHeader()};
    for (int i = 0; i < 50; ++i) lines.push_back(i % 2 ? line("OK") : damaged("BAD", 98, "ABC"));
    kit::TDbfDataSet* ds = staging();
    // The 25 good lines share one code and are all staged: the import does not merge repeated
    // codes.
    ASSERT_EQ(warehouse::ImportaListino(ds, writeFile(lines), true), 25u);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Righe del file non valide, non importate: 25 (righe 2, 4, 6, 8, 10, "
                                                  "12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40 e altre 5)")});
}

// A second load must leave nothing of the first behind, neither rows nor picks, and the division
// by 100 must be applied once to each price.
TEST_F(MetelTest, EachImportReplacesTheStagedRowsAndDividesOnce) {
    kit::TDbfDataSet* ds = staging();
    const QString first = writeFile({metelHeader(), metelLine(product("A1", "UNO", 995)),
                                     metelLine(product("A2", "DUE", 200)), metelLine(product("A3", "TRE", 300))});
    ASSERT_EQ(warehouse::ImportaListino(ds, first, true), 3u);
    pick({"A1", "A2"});
    const QString second = writeFile(
        {metelHeader(), metelLine(product("B1", "ALTRO", 995)), metelLine(product("B2", "ALTRO", 1, "MTR"))},
        "secondo.txt");
    // The grid's filter bar stays in force over the new rows.
    ASSERT_TRUE(ds->SetBarFilter({"UNMISURA = ?", {xbase::Value(std::string("PCE"))}}));
    // Counts the rows loaded, not the rows shown: two are staged, but the filter on PCE lets one
    // through, as RecCount says next.
    ASSERT_EQ(warehouse::ImportaListino(ds, second, true), 2u);
    EXPECT_EQ(ds->RecCount(), 1u);
    EXPECT_EQ(warehouse::ContaSelezionati(ds), 0u) << "picks go with the old rows";
    auto t = open("Dati/Import.dbf");
    std::vector<std::string> codes;
    for (t->goTop(); !t->eof(); t->skip()) {
        codes.emplace_back(xbase::trimRight(t->get("CODPROD").text()));
        if (codes.back() == "B1") {
            // 995 divided once; a second pass over the same row would have made it 0.0995.
            EXPECT_EQ(t->get("PREZZO_P").number(), dec("9.95"));
        } else {
            // The smallest price, one cent.
            EXPECT_EQ(t->get("PREZZO_P").number(), dec("0.01"));
        }
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"B1", "B2"}));
}

// Emptying the table needs it exclusively. When another workstation has it open, the import has to
// give up before it touches a row and leave the form with an open table.
TEST_F(MetelTest, ImportThatCannotEmptyTheTableStopsAndKeepsTheStagedRows) {
    kit::TDbfDataSet* ds = staging();
    ASSERT_EQ(warehouse::ImportaListino(ds, writeFile({metelHeader(), metelLine(product("OLD1", "VECCHIO", 995)),
                                                          metelLine(product("OLD2", "VECCHIO", 500))}),
                                        true),
              2u);
    // One pick, so that the test can tell whether the old selection survived as well as the rows.
    pick({"OLD1"});
    // Another workstation has the staging table open, with a row locked.
    auto other = open("Dati/Import.dbf");
    other->goTop();
    ASSERT_TRUE(other->lockRecord());
    boxes.shown.clear();

    const QString file = writeFile({metelHeader(), metelLine(product("NEW1", "NUOVO", 100))}, "nuovo.txt");
    // An empty result means the load did not take place, as opposed to one that loaded 0 rows.
    EXPECT_FALSE(warehouse::ImportaListino(ds, file, true).has_value());
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].kind, kit::MsgKind::DataError);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Archivio in uso da altro Utente"));
    other->unlockRecord();

    // Nothing appended onto the old rows, and the old rows as they were.
    ASSERT_TRUE(ds->lOpen());
    EXPECT_EQ(ds->RecCount(), 2u);
    EXPECT_EQ(warehouse::ContaSelezionati(ds), 1u);
    {
        auto t = open("Dati/Import.dbf");
        for (t->goTop(); !t->eof(); t->skip()) {
            EXPECT_NE(std::string(xbase::trimRight(t->get("CODPROD").text())), "NEW1");
            if (xbase::trimRight(t->get("CODPROD").text()) == "OLD1") {
                // The old price is still 9.95, so the failed import did not divide the rows
                // already there.
                EXPECT_EQ(t->get("PREZZO_P").number(), dec("9.95"));
            }
        }
    }

    boxes.shown.clear();
    // The row lock is gone by now; the other handle being open is enough to refuse the emptying.
    EXPECT_FALSE(warehouse::SvuotaListino(ds));
    EXPECT_EQ(texts().last(), QStringLiteral("Archivio in uso da altro Utente"));
    EXPECT_EQ(ds->RecCount(), 2u);
    // Closing the other handle is what lets the next call succeed.
    other.reset();
    EXPECT_TRUE(warehouse::SvuotaListino(ds));
    EXPECT_EQ(ds->RecCount(), 0u);
}

// Both files fail before the staging table is emptied, so the row loaded first is there after each
// of them.
TEST_F(MetelTest, FilesThatCannotBeLoadedChangeNothingOrLeaveNoHalfLoad) {
    kit::TDbfDataSet* ds = staging();
    ASSERT_EQ(warehouse::ImportaListino(ds, writeFile({metelHeader(), metelLine(product("KEEP", "RESTA", 100))}), true),
              1u);
    boxes.shown.clear();
    // A file that is not there: the staged rows stay.
    EXPECT_FALSE(warehouse::ImportaListino(ds, root_ + "/manca.txt", true).has_value());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Impossibile leggere il file"))) << texts()[0].toStdString();
    EXPECT_EQ(ds->RecCount(), 1u);

    // A file without a single product: the message, and the staged rows stay.
    boxes.shown.clear();
    Product huge = product("HUGE", "PREZZO IMPOSSIBILE", 0);
    huge.publicCents = 99999999999LL;  // beyond what a staged row holds
    EXPECT_FALSE(warehouse::ImportaListino(ds, writeFile({metelHeader(), metelLine(huge), ""}, "errato.txt"), true)
                     .has_value());
    ASSERT_EQ(boxes.shown.size(), 1u);
    // An alert, where a load that merely passed over some lines ends with an information message.
    // The list of bad lines is part of the same box.
    EXPECT_EQ(boxes.shown[0].kind, kit::MsgKind::Alert);
    EXPECT_EQ(texts()[0], QStringLiteral("Il file %1 non contiene prodotti del listino\n"
                                         "Righe del file non valide, non importate: 2 (righe 2, 3)")
                              .arg(QDir::toNativeSeparators(root_ + "/errato.txt")));
    ASSERT_TRUE(ds->lOpen());
    EXPECT_EQ(ds->RecCount(), 1u);
    ds->GoTop();
    EXPECT_EQ(ds->Text(QStringLiteral("CODPROD")), QStringLiteral("KEEP"));
}

// ---------------------------------------------------------------- picking

TEST_F(MetelTest, PickingFlipsUnderTheLockAndSelectAllFollowsTheFilter) {
    kit::TDbfDataSet* ds = staging();
    ASSERT_EQ(warehouse::ImportaListino(ds, writeFile({metelHeader(), metelLine(product("A1", "UNO", 100)),
                                                          metelLine(product("A2", "DUE", 100, "MTR")),
                                                          metelLine(product("A3", "TRE", 100))}),
                                        true),
              3u);
    ds->GoTop();
    EXPECT_EQ(warehouse::InvertiSelezione(ds), std::optional<bool>(true));
    EXPECT_EQ(warehouse::ContaSelezionati(ds), 1u);
    EXPECT_EQ(warehouse::InvertiSelezione(ds), std::optional<bool>(false));

    // Another workstation holds the row: nothing changes, the kit says so.
    auto other = open("Dati/Import.dbf");
    // The same row the data set stands on, the first in file order.
    other->goTop();
    ASSERT_TRUE(other->lockRecord());
    boxes.shown.clear();
    EXPECT_FALSE(warehouse::InvertiSelezione(ds).has_value());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Record bloccato da un altro utente")});
    other->unlockRecord();
    EXPECT_EQ(warehouse::ContaSelezionati(ds), 0u);

    // Only the rows that pass the filter are picked; the count is of the whole table.
    ASSERT_TRUE(ds->SetBarFilter({"UNMISURA = ?", {xbase::Value(std::string("PCE"))}}));
    ds->GoTop();
    // Setting the picks walks through the rows; the grid's current row has to be the same
    // afterwards.
    const uint32_t at = ds->RecNo();
    // A1 and A3 pass the filter; A2 is sold by the metre and is left alone.
    EXPECT_EQ(warehouse::ImpostaSelezione(ds, true), 2u);
    EXPECT_EQ(ds->RecNo(), at);
    // An empty filter shows all the rows again, so that A2 can be reached and picked by itself.
    ds->SetBarFilter({});
    ds->GoTop();
    ds->Skip();
    ASSERT_EQ(warehouse::InvertiSelezione(ds), std::optional<bool>(true));  // A2, outside that filter
    ASSERT_TRUE(ds->SetBarFilter({"UNMISURA = ?", {xbase::Value(std::string("PCE"))}}));
    // A1 and A3 are cleared, but the result is 1 and not 0 because A2, hidden by the filter, still
    // counts.
    EXPECT_EQ(warehouse::ImpostaSelezione(ds, false), 1u) << "A2 stays picked";
}

// ---------------------------------------------------------------- export

class MetelExportTest : public MetelTest {
protected:
    // Prepares partners, two existing articles and a staged list of six products, five of them
    // picked, then opens the three data sets the export works with.
    void SetUp() override {
        MetelTest::SetUp();
        // The partner names are chosen to be confused: one supplier's name begins another's, and
        // VERDI is both a customer (9) and a supplier (10).
        addPartner(7, "F", "ROSSI");
        addPartner(8, "F", "ROSSI MATERIALI ELETTRICI");
        addPartner(9, "C", "VERDI");
        addPartner(10, "F", "VERDI");
        addArticle("ESIST1", "DESCRIZIONE PROPRIA", "mt", "5");
        addArticle("ESIST2", "ALTRA PROPRIA", "pz", "3");
        Product e1 = product("ESIST1", "DESCRIZIONE DEL LISTINO", 2000, "PCE");
        Product e2 = product("ESIST2", "ALTRA DEL LISTINO", 3000, "MTR");
        // 16 characters, the full width of the code in the file and one more than an article code
        // keeps.
        Product longCode = product("ABCDEFGHIJKLMNOP", "CODICE DI SEDICI", 1000);
        const QString file = writeFile({metelHeader(), metelLine(product("NUOVO1", "PRIMO NUOVO", 10000)),
                                        metelLine(e1), metelLine(product("NUOVO2", "SECONDO NUOVO", 995, "MTR")),
                                        metelLine(e2), metelLine(product("NONSCELTO", "NON SCELTO", 100)),
                                        metelLine(longCode)});
        import = staging();
        ASSERT_EQ(warehouse::ImportaListino(import, file, true), 6u);
        pick({"NUOVO1", "ESIST1", "NUOVO2", "ESIST2", "ABCDEFGHIJKLMNOP"});
        magazzi = articles();
        fornitori = suppliers();
        // Drops whatever the preparation showed, so each test starts from an empty list of
        // messages.
        boxes.shown.clear();
    }
    // Runs the export with the brand fixed; the supplier is given by name, the discount as a
    // percentage, and the last argument tells whether existing articles are rewritten.
    warehouse::EsitoEsportazione run(const char* supplier, int discount, bool update) {
        warehouse::ParametriEsportazione p;
        p.brand = QStringLiteral("ABB");
        p.supplier = QString::fromLatin1(supplier);
        p.discount = discount;
        p.updateExisting = update;
        return warehouse::EsportaInMagazzino(import, magazzi, fornitori, p);
    }
    // These three belong to the base fixture's owner and are deleted in its TearDown.
    kit::TDbfDataSet* import = nullptr;
    kit::TDbfDataSet* magazzi = nullptr;
    kit::TDbfDataSet* fornitori = nullptr;
};

// Without updating, existing codes are just counted: of five picked rows three become articles and
// two are found, which makes five articles in all.
TEST_F(MetelExportTest, NewCodesBecomeArticlesAndExistingOnesAreLeftAlone) {
    const auto r = run("ROSSI", 30, false);
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(r.log, (QStringList{"New-> NUOVO1", "New-> NUOVO2", "New-> ABCDEFGHIJKLMNO"}));
    EXPECT_EQ(r.created, 3u);
    EXPECT_EQ(r.found, 2u);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("         2 Codici già presente")});
    EXPECT_EQ(articleCount(), 5u);

    const Article n = article("NUOVO1");
    ASSERT_TRUE(n.found);
    EXPECT_EQ(n.codiceFo, "NUOVO1");
    EXPECT_EQ(n.descri, "PRIMO NUOVO");
    EXPECT_EQ(n.descriEst, "PRIMO NUOVO");
    EXPECT_EQ(n.marca, "ABB");
    EXPECT_EQ(n.prezzoL, dec("100"));
    // 100 less 30 per cent. The list price itself is stored without the discount.
    EXPECT_EQ(n.prezzoA, dec("70"));
    EXPECT_EQ(n.fornito, "ROSSI");
    EXPECT_EQ(n.fornCod, Decimal(7));
    EXPECT_EQ(n.umis, "nu");
    EXPECT_EQ(n.iva, "22") << "the first VAT code of Iva.Dbf";
    EXPECT_EQ(n.minord, Decimal(1));
    // A list brings no stock: the article starts at 0.
    EXPECT_EQ(n.qtaDisp, Decimal(0));

    const Article m = article("NUOVO2");
    EXPECT_EQ(m.umis, "") << "only PCE has a unit";
    EXPECT_EQ(m.prezzoL, dec("9.95"));
    EXPECT_EQ(m.prezzoA, dec("6.965")) << "9.95 less 30%, not rounded";
    EXPECT_TRUE(article("ABCDEFGHIJKLMNO").found) << "a code keeps its first 15 characters";
    EXPECT_FALSE(article("NONSCELTO").found);

    const Article e = article("ESIST1");
    // The existing article keeps the price, supplier and unit it was seeded with.
    EXPECT_EQ(e.prezzoL, dec("1.5"));
    EXPECT_EQ(e.fornito, "ALTRO");
    EXPECT_EQ(e.umis, "mt");

    // The export changes no pick: repeated, every code is there now.
    boxes.shown.clear();
    // The picks were not cleared by the first run, so the same five rows are exported again, and
    // this time all five codes exist, the shortened one included.
    const auto again = run("ROSSI", 30, false);
    EXPECT_TRUE(again.log.isEmpty());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("         5 Codici già presente")});
    EXPECT_EQ(articleCount(), 5u);
}

// Updating touches the fields a supplier's list is the source for. The user's own description,
// brand, supplier code, stock, minimum order and VAT code must come through unchanged.
TEST_F(MetelExportTest, UpdateRewritesPricesSupplierAndUnitOnly) {
    const auto r = run("ROSSI MATERIALI ELETTRICI", 0, true);
    // The log follows the rows of the list, new and updated articles mixed.
    EXPECT_EQ(r.log, (QStringList{"New-> NUOVO1", "Agg-> ESIST1", "New-> NUOVO2", "Agg-> ESIST2",
                                  "New-> ABCDEFGHIJKLMNO"}));
    EXPECT_EQ(r.updated, 2u);
    EXPECT_TRUE(texts().isEmpty()) << "no count while updating";

    const Article e1 = article("ESIST1");
    // 2000 cents; with a discount of 0 the purchase price equals the list price.
    EXPECT_EQ(e1.prezzoL, dec("20"));
    EXPECT_EQ(e1.prezzoA, dec("20")) << "discount 0";
    EXPECT_EQ(e1.fornito, "ROSSI MATERIALI ELETTRICI");
    EXPECT_EQ(e1.fornCod, Decimal(8));
    // The list gives PCE, which is written as "nu" over the article's "mt". The other article's
    // MTR has no unit to write, so its "pz" stays.
    EXPECT_EQ(e1.umis, "nu");
    EXPECT_EQ(e1.descri, "DESCRIZIONE PROPRIA");
    EXPECT_EQ(e1.codiceFo, "FO-ESIST1");
    EXPECT_EQ(e1.marca, "VECCHIA");
    EXPECT_EQ(e1.qtaDisp, dec("5"));
    EXPECT_EQ(e1.minord, dec("5"));
    EXPECT_EQ(e1.iva, "10");

    const Article e2 = article("ESIST2");
    EXPECT_EQ(e2.prezzoL, dec("30"));
    EXPECT_EQ(e2.umis, "pz") << "another unit keeps the article's";
}

TEST_F(MetelExportTest, SupplierIsFoundByItsWholeNameAmongSuppliersOnly) {
    struct Case {
        const char* chosen;
        long long code;
    };
    // "ROSS" must not find ROSSI, ROSSI must not find the longer name, and VERDI must give the
    // supplier's 10 and not the customer's 9. An empty or unknown name gives 0.
    for (const Case& c : {Case{"VERDI", 10}, Case{"ROSSI", 7}, Case{"ROSSI MATERIALI ELETTRICI", 8}, Case{"", 0},
                          Case{"NESSUNO", 0}, Case{"ROSS", 0}}) {
        SCOPED_TRACE(c.chosen);
        // All the cases work on the same tables: the first run creates NUOVO1 and the later ones
        // update it, so each pass overwrites the supplier code left by the one before.
        run(c.chosen, 0, true);
        EXPECT_EQ(article("NUOVO1").fornCod, Decimal(c.code));
        EXPECT_EQ(article("ESIST1").fornCod, Decimal(c.code));
    }
}

// One locked article must not stop the rest: the message is shown, the row is left as it was, and
// the export carries on with the next.
TEST_F(MetelExportTest, RefusedLockOnAnArticleLeavesItAndGoesOn) {
    auto other = open("Dati/Magazzi.dbf");
    other->goTop();  // ESIST1
    ASSERT_TRUE(other->lockRecord());
    const auto r = run("ROSSI", 0, true);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Record bloccato da un altro utente")});
    other->unlockRecord();
    // ESIST2 alone; the three new articles do not depend on the locked row.
    EXPECT_EQ(r.updated, 1u);
    EXPECT_EQ(r.created, 3u);
    EXPECT_EQ(article("ESIST1").prezzoL, dec("1.5"));
    EXPECT_EQ(article("ESIST2").prezzoL, dec("30"));
}

TEST_F(MetelExportTest, NoVatCodeNoNewArticles) {
    {
        // Opened exclusively, as emptying a table requires, and closed by the block before the
        // export reads it.
        auto iva = open("Dati/Iva.Dbf", false);
        iva->zap();
    }
    const auto r = run("ROSSI", 0, true);
    // The check comes before the first row is written, so even the updates, which set no VAT code,
    // are held back.
    EXPECT_FALSE(r.completed);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, kit::MsgKind::Alert);
    EXPECT_EQ(articleCount(), 2u);
    EXPECT_EQ(article("ESIST1").prezzoL, dec("1.5")) << "nothing written at all";
}

// First run without updating, second with it, over the same four picked rows: a code listed twice,
// a row without a code and one without a price.
TEST_F(MetelExportTest, RepeatedAndEmptyCodesInTheList) {
    Product again = product("NUOVO1", "DI NUOVO", 5000, "MTR");
    Product blank = product("", "SENZA CODICE", 100);
    ASSERT_EQ(warehouse::ImportaListino(
                  import, writeFile({metelHeader(), metelLine(product("NUOVO1", "PRIMO", 1000)), metelLine(again),
                                     metelLine(blank)},
                                    "doppi.txt"),
                  true),
              2u);
    // The line without a code is the fourth of the file, refused at import already.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Righe del file non valide, non importate: 1 (righe 4)")});
    // Rows no import stages, as another program may have left them: no
    // code, and a code with its price blank.
    {
        auto t = open("Dati/Import.dbf");
        for (const char* code : {"", "SENZAPREZZO"}) {
            xbase::Record row = t->blankRecord();
            row.set("CODPROD", std::string(code));
            row.set("DESCPROD", std::string("AGGIUNTA A MANO"));
            // The row without a code gets a price, so that the two faulty rows each fail for one
            // reason and are counted apart.
            if (*code == '\0') row.set("PREZZO_P", dec("1"));
            row.set("SELEZIO", false);
            ASSERT_NE(t->append(row), 0u);
        }
    }
    boxes.shown.clear();
    // All four rows are picked: the two imported and the two added here.
    ASSERT_EQ(warehouse::ImpostaSelezione(import, true), 4u);
    auto r = run("ROSSI", 0, false);
    // The first NUOVO1 creates the article; the second then finds it there and is counted as
    // already present.
    EXPECT_EQ(r.log, QStringList{"New-> NUOVO1"});
    EXPECT_EQ(r.skipped, 1u);
    EXPECT_EQ(r.unpriced, 1u);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("         1 Codici già presente\n"
                                                  "         1 Righe selezionate senza codice prodotto: non esportate\n"
                                                  "         1 Righe selezionate senza prezzo: non esportate")});
    EXPECT_FALSE(article("SENZAPREZZO").found);
    // The first row's 1000 cents; the second row's 5000 did not touch the article.
    EXPECT_EQ(article("NUOVO1").prezzoL, dec("10"));
    EXPECT_EQ(articleCount(), 3u);
    EXPECT_FALSE(article("").found);

    // With updating, the later row's prices win over the earlier one's.
    boxes.shown.clear();
    r = run("ROSSI", 0, true);
    // Both rows update the same article in list order, which is why 50 is left in the end.
    EXPECT_EQ(r.log, (QStringList{"Agg-> NUOVO1", "Agg-> NUOVO1"}));
    // Updating leaves no code alone, but the rows without a code or a price are still told.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("         1 Righe selezionate senza codice prodotto: non esportate\n"
                                                  "         1 Righe selezionate senza prezzo: non esportate")});
    EXPECT_EQ(article("NUOVO1").prezzoL, dec("50"));
}

// ---------------------------------------------------------------- the form

class ImportaMetelFormTest : public MetelTest {
protected:
    void open_form() {
        form = std::make_unique<warehouse::ImportaMetel>();
        // The events still pending after Show are processed before the test looks at the widgets.
        ASSERT_TRUE(form->Show());
        QApplication::processEvents();
    }
    QString label(QLabel* l) const { return l->text(); }
    std::unique_ptr<warehouse::ImportaMetel> form;
    void TearDown() override {
        // The form has to be gone before the base fixture deletes the index files.
        form.reset();
        MetelTest::TearDown();
    }
};

// The three codes are staged out of alphabetical order, so the checks can tell file order from
// code order.
TEST_F(ImportaMetelFormTest, OpensWithTheStagedCountsAndTheirStates) {
    {
        kit::TDbfDataSet* ds = staging();
        ASSERT_EQ(warehouse::ImportaListino(ds, writeFile({metelHeader(), metelLine(product("C3", "TRE", 100)),
                                                              metelLine(product("A1", "UNO", 100)),
                                                              metelLine(product("B2", "DUE", 100))}),
                                            true),
                  3u);
        // Releases the staging table before the form opens it; the object itself stays with its
        // owner until TearDown.
        ds->setOpen(false);
    }
    pick({"C3", "B2"});
    addPartner(2, "F", "ZETA");
    addPartner(1, "F", "ALFA");
    addPartner(3, "C", "CLIENTE");
    open_form();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Importa Listini Metel"));
    EXPECT_EQ(form->nSel, 2u);
    EXPECT_EQ(label(form->oLabelSelezionati), QStringLiteral("N. record selezionati: 2"));
    EXPECT_EQ(label(form->oLabelImportati), QStringLiteral("Records importati: 3"));
    EXPECT_EQ(form->oDBBrowse1->RowCount(), 3);
    // Record 1 is the deleted header.
    EXPECT_EQ(form->oDbfImport->RecNo(), 2u) << "the first row in file order";
    EXPECT_EQ(form->oComboBox1->aItems(), (QStringList{"ALFA", "ZETA"}));
    EXPECT_FALSE(form->oBtnBmp2->isEnabled()) << "no file chosen";
    EXPECT_TRUE(form->oGroupBox1->isEnabled());
    // Two rows are picked, but the export still waits for a brand.
    EXPECT_FALSE(form->oBtnBmp4->isEnabled()) << "no brand";
    EXPECT_TRUE(form->oMemo1->toPlainText().isEmpty());
    const QModelIndex pickCell = form->oDBBrowse1->model()->index(0, 0);
    EXPECT_EQ(pickCell.data().toString(), QStringLiteral("Si"));
    // The argument is a record number: record 3 is A1, the one not picked. The third row of the
    // grid would be B2, which is.
    EXPECT_EQ(form->DBBrowse1Column20GetData(form->oDBBrowse1, 3), QStringLiteral("No"));
    EXPECT_EQ(form->oDBBrowse1->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Quantità\nconfezione"));
}

// The whole path a user takes: choose a file, import it, pick rows, give brand, supplier and
// discount, export, then select all, clear and filter.
TEST_F(ImportaMetelFormTest, ImportPickAndExportThroughTheForm) {
    addPartner(4, "F", "FORNITORE SRL");
    addArticle("ESISTE", "GIA IN MAGAZZINO", "pz", "1");
    const QString file = writeFile({metelHeader(), metelLine(product("P1", "PRIMO", 995)),
                                    metelLine(product("ESISTE", "DOPPIO", 100)), metelLine(product("P3", "TERZO", 300))});
    open_form();
    // Nothing is staged yet, so the export part is disabled.
    EXPECT_FALSE(form->oGroupBox1->isEnabled());
    support::ScriptedFileDialogs dialogs;
    dialogs.answers = {file};
    form->oBtnBmp1->click();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].kind, QStringLiteral("open"));
    EXPECT_EQ(dialogs.asked[0].caption, QString());
    EXPECT_EQ(dialogs.asked[0].dir, QDir::homePath()) << "the first time, the user's own folder";
    EXPECT_EQ(dialogs.asked[0].filter, QStringLiteral("Tutti i file (*);;File txt (*.txt)"));
    EXPECT_EQ(QDir::fromNativeSeparators(form->oEdit2->text()), file);
    // Then the folder of the list chosen; cancelling keeps the list.
    dialogs.answers = {QString()};
    form->oBtnBmp1->click();
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[1].dir, QFileInfo(file).absolutePath());
    EXPECT_EQ(QDir::fromNativeSeparators(form->oEdit2->text()), file);
    EXPECT_TRUE(form->oBtnBmp2->isEnabled());
    form->oBtnBmp2->click();
    EXPECT_EQ(label(form->oLabelImportati), QStringLiteral("Records importati: 3"));
    EXPECT_EQ(label(form->oLabelSelezionati), QStringLiteral("N. record selezionati: 0"));
    // Column 11 shows the public price, with a decimal comma.
    EXPECT_EQ(form->oDBBrowse1->model()->index(0, 11).data().toString(), QStringLiteral("9,95"));

    // Picking the first two rows by their pick cells.
    for (int row : {0, 1}) {
        // Emitting the signal by hand does not move the current record as a real click would, so
        // the data set is moved to the row first.
        form->oDbfImport->GoTo(form->oDBBrowse1->browseModel()->recnoAt(row));
        emit form->oDBBrowse1->clicked(form->oDBBrowse1->model()->index(row, 0));
    }
    EXPECT_EQ(form->nSel, 2u);
    EXPECT_TRUE(form->oGroupBox1->isEnabled());
    form->oEdit1->setText(QStringLiteral("MARCA X"));
    // The brand is set from code, so the button states are brought up to date by calling this
    // directly.
    form->CheckStates();
    EXPECT_TRUE(form->oBtnBmp4->isEnabled());
    form->oComboBox1->setCurrentIndex(0);
    // 10 per cent off 9.95 is 8.955, the purchase price checked below.
    form->oMaskEdit1->setValue(QVariant::fromValue(Decimal(10)));
    form->oBtnBmp4->click();
    EXPECT_EQ(form->oMemo1->toPlainText(), QStringLiteral("New-> P1"));
    // Of the two picked rows P1 is new, and ESISTE is in the master already.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("         1 Codici già presente")});
    const Article p1 = article("P1");
    EXPECT_EQ(p1.marca, "MARCA X");
    EXPECT_EQ(p1.fornCod, Decimal(4));
    EXPECT_EQ(p1.prezzoA, dec("8.955"));

    // Selects all three rows, where the two picks before were made one by one.
    form->oBtnBmp5->click();
    EXPECT_EQ(label(form->oLabelSelezionati), QStringLiteral("N. record selezionati: 3"));
    form->oBtnBmp6->click();
    EXPECT_EQ(form->nSel, 0u);
    EXPECT_FALSE(form->oGroupBox1->isEnabled());

    form->oCheckBox2->setChecked(true);
    EXPECT_TRUE(form->oDBBrowse1->filterBar());
    // The bar switched off filters nothing any more; switched on, its texts apply again.
    form->oDBBrowse1->setFilterText(2, QStringLiteral("P"));
    ASSERT_TRUE(form->oDBBrowse1->applyFilterBar());
    EXPECT_EQ(form->oDBBrowse1->RowCount(), 2);
    form->oCheckBox2->setChecked(false);
    EXPECT_EQ(form->oDBBrowse1->RowCount(), 3);
    // The label counts the staged rows as a whole and is not affected by the bar.
    EXPECT_EQ(label(form->oLabelImportati), QStringLiteral("Records importati: 3"));
    // With the bar off this reaches ESISTE too, although the filter text is still in its column.
    form->oBtnBmp5->click();
    EXPECT_EQ(warehouse::ContaSelezionati(form->oDbfImport), 3u);
    form->oCheckBox2->setChecked(true);
    EXPECT_EQ(form->oDBBrowse1->RowCount(), 2);
    form->oBtnBmp3->click();
    EXPECT_EQ(label(form->oLabelImportati), QStringLiteral("Records importati: 0"));
    EXPECT_EQ(form->oDBBrowse1->RowCount(), 0);
}

// Without its staging table the form must still open and show zero counts, with the export part
// disabled, instead of failing at the first use of the closed data set.
TEST_F(ImportaMetelFormTest, StagingHeldElsewhereKeepsTheFormGoing) {
    auto other = open("Dati/Import.dbf", false);  // exclusively, on another workstation
    open_form();
    EXPECT_TRUE(texts().contains(QStringLiteral("Archivio in uso da altro Utente")));
    EXPECT_FALSE(form->oDbfImport->lOpen());
    EXPECT_EQ(label(form->oLabelImportati), QStringLiteral("Records importati: 0"));
    EXPECT_FALSE(form->oGroupBox1->isEnabled());
}

}  // namespace
