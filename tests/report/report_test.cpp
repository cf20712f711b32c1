// Reports rendered to PDF over small tables, read back with poppler-utils.

#include <QFile>
#include <QPrinter>
#include <map>

#include "fixture.h"

using namespace reporttest;

namespace {

// The picture swaps the separators, so 1234.5 becomes "1.234,50". The result is padded to the
// picture's width, and trimming it lets it be compared with words read from the PDF.
QString money(const xbase::Decimal& d) { return kit::Transform(d, QStringLiteral("@E 9,999,999.99")).trimmed(); }
QString qty(const xbase::Decimal& d) { return kit::Transform(d, QStringLiteral("@E 99,999.99")).trimmed(); }

// The line of a page's text that holds `what`, or an empty text.
QString lineWith(const QStringList& pageLines, const QString& what) {
    // The first match wins, so a text that occurs on several lines gives the topmost. The empty
    // result doubles as "not on this page" in the tests.
    for (const QString& l : pageLines)
        if (l.contains(what)) return l;
    return {};
}

// ---------------------------------------------------------------- lists

class ListReport : public ReportTest {
protected:
    // Makes the table, opens it in category order and gives the report all that the list template
    // asks for: layout, data set and title variable. Layout changes come after this call, since
    // loading the template sets the layout.
    void loadList(report::Report& r, const std::vector<Article>& rows) {
        makeArticles(rows);
        kit::TDbfDataSet* ds = open(QStringLiteral("ARTICOLI.DBF"));
        ds->CreateOrder(QStringLiteral("CATEG"));
        ASSERT_TRUE(r.loadFromFile(templatePath(QStringLiteral("Elenco.Fr3"))));
        r.addDataSet(ds);
        r.setVariable(QStringLiteral("TITOLO"), QStringLiteral("Stampato il 15/03/2024"));
    }
};

// Works out amounts and totals from the same rows that filled the table, then checks each row's
// line in full and, separately, the order of headers, rows and totals.
TEST_F(ListReport, RowsInOrderWithTheTotalOfEachGroupAndOfTheReport) {
    const std::vector<Article> rows = articles(30, 10);
    report::Report r;
    loadList(r, rows);
    const QStringList pages = render(r);
    ASSERT_EQ(pages.size(), 1);
    const QStringList text = textLines(pages[0]);

    std::map<std::string, xbase::Decimal> totals;
    xbase::Decimal grand;
    for (const Article& a : rows) {
        // Decimal arithmetic keeps the sums exact, so the formatted totals can be compared as text
        // without a tolerance.
        const xbase::Decimal amount = a.qta * a.prezzo;
        EXPECT_EQ(lineWith(text, QString::fromStdString(a.code)),
                  QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(QString::fromStdString(a.code), QString::fromStdString(a.descr), qty(a.qta),
                           money(a.prezzo), money(amount)));
        totals[a.categ] += amount;
        grand += amount;
    }
    // The order of the lines: each category's header, its rows, its total.
    QStringList expected;
    // Alphabetical, as the index on the category delivers the groups.
    for (const char* cat : {"CAVI", "INTERRUTT", "QUADRI"}) {
        expected << QStringLiteral("Categoria %1").arg(QLatin1String(cat));
        for (const Article& a : rows)
            if (a.categ == cat) expected << QString::fromStdString(a.code);
        expected << QStringLiteral("Totale %1 (10 articoli) %2").arg(QLatin1String(cat), money(totals[cat]));
    }
    expected << QStringLiteral("Totale generale (30 articoli) %1").arg(money(grand));
    expected << QStringLiteral("Velmaris - Elenco articoli Pagina 1 di 1");
    // The search for each expected line starts just after the previous match: one found at index 4
    // makes the next start at 5. Other lines may stand between, but a line out of order is not
    // found.
    qsizetype at = 0;
    for (const QString& e : expected) {
        const auto it = std::find_if(text.begin() + at, text.end(), [&](const QString& l) { return l.startsWith(e); });
        // The test has to stop here when nothing is found, as the next line computes a position
        // from the iterator.
        ASSERT_NE(it, text.end()) << "not found in order: " << e.toStdString();
        at = it - text.begin() + 1;
    }
    EXPECT_TRUE(text[0].startsWith(QStringLiteral("Elenco articoli per categoria Stampato il 15/03/2024")));
}

TEST_F(ListReport, AFormsDataSetThatDidNotOpenIsNotAvailableToTheTemplate) {
    makeArticles(articles(3, 3));
    QObject form;
    // The form is the data set's parent, which is how addDataSets() comes to it; the data set is
    // left closed on purpose.
    auto* ds = new kit::TDbfDataSet(&form, source_.get(), QStringLiteral("ARTICOLI.DBF"));
    report::Report r;
    ASSERT_TRUE(r.loadFromFile(templatePath(QStringLiteral("Elenco.Fr3"))));
    r.setVariable(QStringLiteral("TITOLO"), QString());
    r.addDataSets(&form);
    EXPECT_FALSE(r.prepare());
    EXPECT_EQ(r.errorText(), QStringLiteral("Archivio \"Articoli\" non disponibile per la stampa"));
    // Opening it is enough and it is not added again: whether a data set is available is decided
    // at each prepare(), not when it is handed over.
    ASSERT_TRUE(ds->setOpen(true));
    ds->CreateOrder(QStringLiteral("CATEG"));
    EXPECT_TRUE(r.prepare()) << r.errorText().toStdString();
    EXPECT_EQ(r.pageCount(), 1);
}

// A way of filling several sheets: either a page per group or one group too long for a sheet.
struct BreakCase {
    const char* name;
    int rows;
    int perCategory;
    bool groupNewPage;
    int pages;  // 0: whatever the rows need, at least 3
};

class PageBreaks : public ListReport, public ::testing::WithParamInterface<BreakCase> {};

// Checks the footer, the column titles and the group header on each page, then gathers the article
// codes of all pages and compares them with the table's.
TEST_P(PageBreaks, EveryPageIsNumberedOfTheTotalAndNoRowIsLostOrRepeated) {
    const BreakCase& c = GetParam();
    const std::vector<Article> rows = articles(c.rows, c.perCategory);
    report::Report r;
    loadList(r, rows);
    r.editLayout().pages[0].data[0].groups[0].newPage = c.groupNewPage;
    const QStringList pages = render(r);
    if (c.pages > 0) {
        ASSERT_EQ(pages.size(), c.pages);
    }
    // Applies to both cases and keeps the overflow case meaningful: with fewer sheets there would
    // be no middle page between the first and the last.
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(pdfInfo(file(QStringLiteral("out.pdf"))).value(QStringLiteral("Pages")), QString::number(pages.size()));

    QStringList seen;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QStringList text = textLines(pages[p]);
        EXPECT_EQ(text.back(), QStringLiteral("Velmaris - Elenco articoli Pagina %1 di %2").arg(p + 1).arg(pages.size()));
        EXPECT_FALSE(lineWith(text, QStringLiteral("Codice Descrizione Q.tà Prezzo Importo")).isEmpty()) << p;
        // The group's header comes back at the top of each page.
        EXPECT_TRUE(lineWith(text, QStringLiteral("Categoria")).startsWith(QStringLiteral("Categoria"))) << p;
        // A row is known by its code, an A followed by a digit, and only that first word is kept.
        // The length is tested first, so the two characters looked at exist.
        for (const QString& l : text)
            if (l.size() > 5 && l[0] == QLatin1Char('A') && l[1].isDigit()) seen << l.section(QLatin1Char(' '), 0, 0);
    }
    QStringList all;
    for (const Article& a : rows) all << QString::fromStdString(a.code);
    // Comparing the whole lists covers lost rows, repeated rows and changed order at once.
    EXPECT_EQ(seen, all);
}

// 30 rows in tens give three groups and so exactly three pages. 150 rows of one category break
// only where the sheet is full, so their page count is left open.
INSTANTIATE_TEST_SUITE_P(Cases, PageBreaks,
                         ::testing::Values(BreakCase{"GroupPerPage", 30, 10, true, 3},
                                           BreakCase{"Overflow", 150, 150, false, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- data

class MasterDetail : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        // Keys where one begins another: the detail must take the whole key.
        makeTable(QStringLiteral("TESTATE.DBF"), {{"CODICE", 'C', 6}, {"CLIENTE", 'C', 20}},
                  {{"A1", "ROSSI"}, {"A10", "BIANCHI"}, {"B2", "VERDI"}});
        // The rows of A1 and A10 are interleaved and B2 has none, so a right result needs the
        // index on the code, an exact key and a master row without details.
        makeTable(QStringLiteral("RIGHE.DBF"), {{"CODICE", 'C', 6}, {"ARTICOLO", 'C', 10}, {"QTA", 'N', 8, 2}},
                  {{"A10", "X1", dec("1.5")},
                   {"A1", "P1", dec("2")},
                   {"A10", "X2", dec("0.25")},
                   {"A1", "P2", dec("3")},
                   {"A1", "P3", dec("0.1")}});
    }
    // The detail band looks up the master's code in the CODICE order. Its footer counts and sums
    // the rows of one document, while the summary counts the rows of the band named Doc over the
    // whole report.
    static constexpr const char* kTemplate = R"(<Report>
      <Page>
        <MasterData name="Doc" dataset="Testate" height="6">
          <Text left="0" top="0" width="100" height="6">Documento [Testate.CODICE] [Testate.CLIENTE]</Text>
          <DetailData name="Righe" dataset="Righe" key="Testate.CODICE" order="CODICE" height="5">
            <Text left="10" top="0" width="70" height="5" picture="@E 999.99">riga [Righe.ARTICOLO] [Righe.QTA]</Text>
            <Footer height="6">
              <Text left="10" top="0" width="70" height="6">Totale [Testate.CODICE]: [COUNT()] righe, [SUM(Righe.QTA)]</Text>
            </Footer>
          </DetailData>
        </MasterData>
        <Summary height="6"><Text left="0" top="0" width="100" height="6">Documenti: [COUNT("Doc")]</Text></Summary>
      </Page>
    </Report>)";
};

// Puts both data sets in a state a form might have left them in, prints from them, and checks that
// the report saw all the rows while position, filter and scope came back unchanged.
TEST_F(MasterDetail, EachMasterRowTakesItsOwnDetailRowsAndTheFormsDataSetsStayAsTheyWere) {
    kit::TDbfDataSet* master = open(QStringLiteral("TESTATE.DBF"));
    kit::TDbfDataSet* detail = open(QStringLiteral("RIGHE.DBF"));
    detail->CreateOrder(QStringLiteral("CODICE"));
    // The scope admits only the rows of A10, yet the report must also print those of A1. Skip()
    // then leaves the data set on the second row of the scope, a position that a mere GoTop()
    // would not restore.
    detail->SetScope(QStringLiteral("A10"));
    detail->GoTop();
    detail->Skip();
    // No code is ZZ, so the filter hides nothing from the report; it is there to be found still
    // set afterwards.
    ASSERT_TRUE(master->SetFilter(QStringLiteral("CODICE <> ?"), {QStringLiteral("ZZ")}));
    master->GoTo(2);
    const uint32_t detailAt = detail->RecNo();
    int masterMoved = 0, detailMoved = 0;
    // Connected after the positioning above, so only moves made by the report count. Whatever
    // follows recordChanged on a form must not notice the print.
    QObject::connect(master, &kit::TDbfDataSet::recordChanged, [&] { ++masterMoved; });
    QObject::connect(detail, &kit::TDbfDataSet::recordChanged, [&] { ++detailMoved; });

    report::Report r;
    ASSERT_TRUE(r.loadFromString(QString::fromUtf8(kTemplate)));
    r.addDataSet(master);
    r.addDataSet(detail);
    const QStringList pages = render(r);
    ASSERT_EQ(pages.size(), 1);
    // A1 sums 2 + 3 + 0.10 = 5.10 and A10 1.50 + 0.25 = 1.75, without taking each other's rows. B2
    // still gets its footer, where the sum over no rows prints as a plain 0.
    EXPECT_EQ(textLines(pages[0]), (QStringList{
                                   "Documento A1 ROSSI", "riga P1 2,00", "riga P2 3,00", "riga P3 0,10",
                                   "Totale A1: 3 righe, 5,10",  //
                                   "Documento A10 BIANCHI", "riga X1 1,50", "riga X2 0,25",
                                   "Totale A10: 2 righe, 1,75",  //
                                   "Documento B2 VERDI", "Totale B2: 0 righe, 0",  //
                                   "Documenti: 3"}));

    EXPECT_EQ(master->RecNo(), 2u);
    EXPECT_EQ(master->Filter(), QStringLiteral("CODICE <> ?"));
    EXPECT_EQ(detail->RecNo(), detailAt);
    EXPECT_TRUE(detail->Scoped());
    EXPECT_EQ(masterMoved, 0);
    EXPECT_EQ(detailMoved, 0);
    int inScope = 0;
    // Left to the end because it moves the data set, which would upset the checks on position and
    // signals. The two rows are those of A10, so the scope still works and is not merely reported.
    for (detail->GoTop(); !detail->Eof(); detail->Skip()) ++inScope;
    EXPECT_EQ(inScope, 2);
}

TEST_F(MasterDetail, RelationSeeksTheChildAtEachRowAndDataSetsAreReadInTheirCurrentRecord) {
    // The clients are stored in another order than the documents, so stepping through both tables
    // side by side would give wrong towns; only a seek by name pairs them.
    makeTable(QStringLiteral("CLIENTI.DBF"), {{"CLIENTE", 'C', 20}, {"CITTA", 'C', 20}},
              {{"VERDI", "Torino"}, {"ROSSI", "Bologna"}, {"BIANCHI", "Milano"}});
    kit::TDbfDataSet* master = open(QStringLiteral("TESTATE.DBF"));
    kit::TDbfDataSet* clients = open(QStringLiteral("CLIENTI.DBF"));
    clients->CreateOrder(QStringLiteral("CLIENTE"));
    kit::TDbfDataSet* header = open(QStringLiteral("RIGHE.DBF"));
    // Record 4 is P2 in the table's own order. No band runs over this data set, so the title reads
    // that record and the position must still be 4 at the end.
    header->GoTo(4);  // read in its current record only
    report::Report r;
    ASSERT_TRUE(r.loadFromString(QStringLiteral(R"(<Report>
      <Relation parent="Testate" field="CLIENTE" child="Clienti" order="CLIENTE"/>
      <Page>
        <ReportTitle height="6"><Text left="0" top="0" width="100" height="6">Riga corrente [Righe.ARTICOLO]</Text></ReportTitle>
        <MasterData dataset="Testate" height="6">
          <Text left="0" top="0" width="100" height="6">[Testate.CODICE] [Clienti.CITTA]</Text>
        </MasterData>
      </Page>
    </Report>)")));
    r.addDataSet(master);
    r.addDataSet(clients);
    r.addDataSet(header);
    const QStringList pages = render(r);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(textLines(pages[0]), (QStringList{"Riga corrente P2", "A1 Bologna", "A10 Milano", "B2 Torino"}));
    EXPECT_EQ(header->RecNo(), 4u);
}

TEST_F(ReportTest, WorkTableUnderAnAliasAndATableThatCannotBeOpened) {
    makeTable(QStringLiteral("LAVORO.DBF"), {{"VOCE", 'C', 10}}, {{"uno"}, {"due"}});
    report::Report r;
    ASSERT_TRUE(r.loadFromString(QStringLiteral(R"(<Report><Page>
        <MasterData dataset="Richiesta" height="6"><Text left="0" top="0" width="60" height="6">[LINE]. [Richiesta.VOCE]</Text></MasterData>
      </Page></Report>)")));
    // The table is given by path and opened under the name the template uses. The path is in lower
    // case although the file was made as LAVORO.DBF, so finding it must not depend on case.
    ASSERT_TRUE(r.setWorkArea(QStringLiteral("Richiesta"), QStringLiteral("dati/lavoro.dbf")));
    const QStringList pages = render(r);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(textLines(pages[0]), (QStringList{"1. uno", "2. due"}));

    // A table that cannot be opened leaves its message in errorText() and adds no name: the list
    // below still holds only the first one.
    EXPECT_FALSE(r.setWorkArea(QStringLiteral("Altro"), QStringLiteral("Dati/MANCA.DBF")));
    EXPECT_TRUE(r.errorText().startsWith(QStringLiteral("Impossibile aprire la tabella Dati/MANCA.DBF")))
        << r.errorText().toStdString();
    EXPECT_EQ(r.dataSetNames(), QStringList{QStringLiteral("Richiesta")});
}

// ---------------------------------------------------------------- documents

class DocumentReport : public ReportTest {
protected:
    // Builds what the document template reads: company data with a logo, two document headers, and
    // the recipient and draft flag as process-wide values. They are set anew for each test.
    void SetUp() override {
        ReportTest::SetUp();
        QDir().mkpath(file(QStringLiteral("Resource")));
        // 60 x 44 pixels is a size that no other test picture has, which is how the logo is
        // recognised in the PDF's list of images.
        QImage logo(60, 44, QImage::Format_RGB32);
        logo.fill(QColor(0x1f, 0x3a, 0x5f));
        ASSERT_TRUE(logo.save(file(QStringLiteral("Resource/logo.png"))));
        // The logo's path is stored with a backslash and must still lead to the file saved above.
        makeTable(QStringLiteral("RAGIONE.DBF"),
                  {{"RAGSOC", 'C', 40}, {"INDIRIZZO", 'C', 60}, {"PI_PERS", 'C', 11}, {"TELEFONO", 'C', 20},
                   {"LOGO", 'C', 60}},
                  {{"Elettroimpianti Rossi S.r.l.", "Via dell'Industria 12 - 40100 Bologna (BO)", "01234567890",
                    "051 123456", "Resource\\logo.png"}});
        makeTable(QStringLiteral("DDTDLI.DBF"), {{"N_FATT", 'N', 10}, {"DATA_FATT", 'D'}, {"OGGETTO", 'C', 60}},
                  {{xbase::Decimal(41), xbase::Date::fromYmd(2024, 3, 1), "Primo"},
                   {xbase::Decimal(42), xbase::Date::fromYmd(2024, 3, 15), "Impianto capannone via Emilia"}});
        // Eleven elements. The count matters to the failed print below, which asks for element 12
        // and expects the message to name 11.
        kit::ProcessValues::set(QStringLiteral("ADESTINATARIO"),
                                QVariantList{QStringLiteral("Bianchi Costruzioni S.p.A."), QStringLiteral("Ufficio acquisti"),
                                             QStringLiteral("Via Roma 45"), QStringLiteral("20121 Milano (MI)"),
                                             QStringLiteral("09876543210"), QStringLiteral("BNCCST80A01F205X"),
                                             QStringLiteral("Stesso indirizzo"), QStringLiteral("FATTURA"),
                                             QStringLiteral("1042"), true, QVariant::fromValue(xbase::Decimal(0))});
        kit::ProcessValues::set(QStringLiteral("LFACSIMILE"), false);
    }

    struct Row {
        QString code, descr;
        xbase::Decimal qta, prezzo, sconto;
        QString note;
    };
    // Chosen to cover the variants of a line: with and without a discount, and one row with a
    // note. The sums in the tests are computed from this list, not written out.
    std::vector<Row> rows_ = {
        {"CAV-2,5", "Cavo FG16OR16 3G2,5 mmq", dec("150"), dec("1.85"), dec("10"), ""},
        {"MT-2P16", "Interruttore magnetotermico 2P 16A", dec("6"), dec("23.40"), dec("0"), "Consegnati il 12/03"},
        {"QD-24", "Quadro da parete 24 moduli IP40", dec("1"), dec("118.00"), dec("5"), ""},
        {"MO", "Manodopera installatore", dec("16"), dec("32.50"), dec("0"), ""},
    };

    // The rows as the document print jobs hand them over: a row index that
    // "first" sets to 1, "next" raises and "previous" lowers; at its end past
    // the last row.
    report::UserDataSet lines() {
        // The functions below outlive this call and must all move or read the same index, so they
        // share ownership of it instead of each keeping a copy.
        auto at = std::make_shared<int>(1);
        report::UserDataSet u;
        u.fields = report::fieldList(QStringLiteral("Dato1;Dato2;Dato3;Dato4;Dato5;Dato6"));
        u.first = [at] { *at = 1; };
        u.next = [at] { ++*at; };
        u.prior = [at] { --*at; };
        // The rows are looked up through the fixture at each call, so the fixture has to outlive
        // the report, and the end follows the current length: with four rows it is reached at
        // index 5.
        u.eof = [this, at] { return *at > static_cast<int>(rows_.size()); };
        u.value = [this, at](const QString& field) -> QVariant {
            // The index can stand before the first or after the last row; an empty value is
            // returned there instead of reading outside the vector. Below, the index from 1
            // becomes one from 0.
            if (*at < 1 || *at > static_cast<int>(rows_.size())) return {};
            const Row& r = rows_[static_cast<size_t>(*at - 1)];
            if (field == QLatin1String("Dato1")) return r.code;
            if (field == QLatin1String("Dato2")) return r.descr;
            if (field == QLatin1String("Dato3")) return QVariant::fromValue(r.qta);
            if (field == QLatin1String("Dato4")) return QVariant::fromValue(r.prezzo);
            if (field == QLatin1String("Dato5")) return QVariant::fromValue(r.sconto);
            if (field == QLatin1String("Dato6")) return r.note;
            return {};
        };
        return u;
    }

    void load(report::Report& r) {
        // The header is opened before the company table, which makes it the first of the fixture's
        // data sets; the failed print test takes it from there. Record 2 is document 42.
        kit::TDbfDataSet* header = open(QStringLiteral("DDTDLI.DBF"));
        header->GoTo(2);
        ASSERT_TRUE(r.loadFromFile(templatePath(QStringLiteral("Documento.Fr3"))));
        r.addDataSet(open(QStringLiteral("RAGIONE.DBF")));
        r.addDataSet(header);
        r.setUserDataSet(QStringLiteral("aLinee"), lines());
    }
};

TEST_F(DocumentReport, RecipientFromTheProcessWideArrayRowsAndTotals) {
    report::Report r;
    load(r);
    const QStringList pages = render(r);
    ASSERT_EQ(pages.size(), 1);
    const QStringList text = textLines(pages[0]);
    for (const char* expected :
         {"Spett.le", "Bianchi Costruzioni S.p.A.", "Ufficio acquisti", "Via Roma 45", "20121 Milano (MI)",
          "P.IVA 09876543210 C.F. BNCCST80A01F205X", "Cod. cliente 1042", "Destinazione merce: Stesso indirizzo"})
        EXPECT_FALSE(lineWith(text, QString::fromUtf8(expected)).isEmpty()) << expected;
    // The header's current record, not its first.
    EXPECT_TRUE(lineWith(text, QStringLiteral("FATTURA")).startsWith(QStringLiteral("FATTURA")));
    EXPECT_FALSE(lineWith(text, QStringLiteral("N. 42 del 15/03/2024")).isEmpty());
    EXPECT_FALSE(lineWith(text, QStringLiteral("Oggetto: Impianto capannone via Emilia")).isEmpty());

    // Each amount is rounded to cents before it is added, so the total matches the printed lines:
    // 249.75 + 140.40 + 112.10 + 520.00 = 1022.25.
    xbase::Decimal taxable;
    for (const Row& row : rows_) {
        const xbase::Decimal amount = (row.qta * row.prezzo * (xbase::Decimal(100) - row.sconto) / 100).rounded(2);
        taxable += amount;
        // A discount of zero prints as blank. The space belongs to the discount's text, so a row
        // without one reads "6,00 23,40 140,40" with no double space.
        const QString discount = row.sconto.isZero() ? QString() : QStringLiteral(" ") + kit::Transform(row.sconto, QStringLiteral("@E 99.99")).trimmed();
        EXPECT_TRUE(lineWith(text, row.code).endsWith(QStringLiteral("%1 %2%3 %4").arg(qty(row.qta), money(row.prezzo), discount, money(amount))))
            << lineWith(text, row.code).toStdString();
    }
    EXPECT_FALSE(lineWith(text, QStringLiteral("Consegnati il 12/03")).isEmpty());
    EXPECT_TRUE(lineWith(text, QStringLiteral("Imponibile")).endsWith(money(taxable)));
    // The tax is 22 percent of the total and rounding comes last: 1022.25 * 122 / 100 = 1247.145,
    // brought to two decimals.
    EXPECT_EQ(lineWith(text, QStringLiteral("Totale documento")),
              QStringLiteral("Totale documento %1").arg(money((taxable * 122 / 100).rounded(2))));
    // The draft mark depends on the process-wide flag, which SetUp() sets to false.
    EXPECT_EQ(lineWith(text, QStringLiteral("FAC-SIMILE")), QString());
    EXPECT_EQ(text.back(), QStringLiteral("Elettroimpianti Rossi S.r.l. - FATTURA n. 42 Pagina 1 di 1"));
}

TEST_F(DocumentReport, PicturesFromAFieldFromAFileAndAsBackgroundAndNoneForAMissingFile) {
    // Each picture has a size of its own, because the test tells them apart in the PDF by width
    // and height alone.
    QImage stamp(20, 10, QImage::Format_RGB32);
    stamp.fill(Qt::red);
    ASSERT_TRUE(stamp.save(file(QStringLiteral("Resource/timbro.png"))));
    report::Report r;
    load(r);
    report::Page& p = r.editLayout().pages[0];
    report::ReportObject fromFile;
    fromFile.kind = report::ObjectKind::Picture;
    fromFile.rect = QRectF(150, 200, 20, 10);
    // Written in other case than the saved file, which must be found all the same.
    fromFile.file = QStringLiteral("resource/TIMBRO.png");
    p.overlay.push_back(fromFile);
    // The object was copied into the page by push_back(), so it can be reused here for a second
    // picture whose file does not exist.
    fromFile.file = QStringLiteral("Resource/manca.png");
    p.overlay.push_back(fromFile);
    QImage paper(8, 8, QImage::Format_RGB32);
    paper.fill(Qt::yellow);
    ASSERT_TRUE(paper.save(file(QStringLiteral("Resource/carta.png"))));
    p.background = QStringLiteral("Resource\\carta.png");
    render(r);
    const QString list = QString::fromUtf8(
        support::runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file(QStringLiteral("out.pdf"))}).out);
    QStringList sizes;
    // The listing begins with two heading lines. In the rest, the columns counted from 0 hold the
    // width in 3 and the height in 4.
    for (const QString& l : list.split(QLatin1Char('\n')).mid(2))
        if (!l.trimmed().isEmpty()) sizes << l.simplified().section(QLatin1Char(' '), 3, 4);
    sizes.sort();
    // Sorted as text, which puts "8 8" last. Exactly three entries show the logo, the stamp and
    // the background, and that the missing file left no image.
    EXPECT_EQ(sizes, (QStringList{"20 10", "60 44", "8 8"})) << list.toStdString();
}

TEST_F(DocumentReport, ManyRowsCarryTheTotalsToTheLastPage) {
    // Copied before the list is emptied, as the new rows are made from it: 20 times 4 gives the 80
    // that the last page reports.
    const std::vector<Row> few = rows_;
    rows_.clear();
    for (int i = 0; i < 20; ++i)
        for (const Row& row : few) rows_.push_back(row);
    report::Report r;
    load(r);
    const QStringList pages = render(r);
    ASSERT_GE(pages.size(), 2);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QStringList text = textLines(pages[p]);
        EXPECT_TRUE(text.back().endsWith(QStringLiteral("Pagina %1 di %2").arg(p + 1).arg(pages.size())));
        // The two sides are equal when the total is missing on all pages but the last and present
        // there, so one line checks both.
        EXPECT_EQ(lineWith(text, QStringLiteral("Totale documento")).isEmpty(), p + 1 < pages.size()) << p;
    }
    EXPECT_TRUE(lineWith(textLines(pages.back()), QStringLiteral("Righe:")).startsWith(QStringLiteral("Righe: 80 ")));
}

TEST_F(DocumentReport, PdfDocumentInformationAndAnExistingFileReplaced) {
    const QString out = file(QStringLiteral("PDF/Fatture/F42.pdf"));
    QDir().mkpath(file(QStringLiteral("PDF/Fatture")));
    {
        // The block ends the file object's life, and so closes the file, before the export has to
        // replace it.
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("vecchio");
    }
    report::Report r;
    load(r);
    ASSERT_TRUE(r.exportPdf(out, QStringLiteral("Bianchi Costruzioni S.p.A."), QStringLiteral("Andrea Rossetti"),
                            QStringLiteral("Fattura n.42 - è così"), QStringLiteral("Velmaris")))
        << r.errorText().toStdString();
    const auto info = pdfInfo(out);
    EXPECT_EQ(info.value(QStringLiteral("Title")), QStringLiteral("Bianchi Costruzioni S.p.A."));
    EXPECT_EQ(info.value(QStringLiteral("Author")), QStringLiteral("Andrea Rossetti"));
    EXPECT_EQ(info.value(QStringLiteral("Subject")), QStringLiteral("Fattura n.42 - è così"));
    EXPECT_EQ(info.value(QStringLiteral("Creator")), QStringLiteral("Velmaris"));
    EXPECT_EQ(info.value(QStringLiteral("Pages")), QStringLiteral("1"));
    // Hidden files are listed too, so a temporary file left beside the finished PDF would be
    // noticed.
    EXPECT_TRUE(QDir(file(QStringLiteral("PDF/Fatture"))).entryList(QDir::Files | QDir::Hidden) ==
                QStringList{QStringLiteral("F42.pdf")});
}

TEST_F(DocumentReport, AFailedPrintLeavesTheDataSetsAndAnExistingPdfAsTheyWere) {
    const QString out = file(QStringLiteral("F42.pdf"));
    {
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("vecchio");
    }
    report::Report r;
    load(r);
    // The first data set opened by load() is the document header, standing on record 2.
    kit::TDbfDataSet* header = dataSets_.front().get();
    // An index past the end of the array fails in the middle of the layout.
    r.editLayout().pages[0].title->objects[5].text = QStringLiteral("[ADESTINATARIO[12]]");
    EXPECT_FALSE(r.exportPdf(out, QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("c")));
    EXPECT_EQ(r.errorText(), QStringLiteral("Errore nel report (titolo del report): [ADESTINATARIO[12]] indice 12 fuori "
                                            "dai limiti di ADESTINATARIO (11 elementi)"));
    // The failure is shown once, with the same text that errorText() returns.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, r.errorText());
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The old content must be there byte for byte: the existing file is not to be touched until a
    // new one is complete.
    EXPECT_EQ(old.readAll(), QByteArray("vecchio"));
    EXPECT_EQ(header->RecNo(), 2u);
    EXPECT_FALSE(r.isPrepared());
}

struct ErrorCase {
    const char* name;
    const char* change;  // replaces the first row text of the list
    const char* message;
};

class ClearErrors : public ListReport, public ::testing::WithParamInterface<ErrorCase> {};

// Puts one mistake into a working list and expects prepare() to give the exact message, in one box
// and in errorText(), with no pages left and the data set still on its record.
TEST_P(ClearErrors, NothingIsPreparedAndTheMessageSaysWhy) {
    const ErrorCase& c = GetParam();
    report::Report r;
    loadList(r, articles(5, 5));
    kit::TDbfDataSet* ds = dataSets_.front().get();
    ds->GoTo(3);
    report::DataBand& band = r.editLayout().pages[0].data[0];
    // This one case is picked by its name and changes the band's data set; the others change a
    // text in the row. Renaming the case means changing it here as well.
    if (std::string(c.name) == "MissingDataSet") band.dataSet = QString::fromUtf8(c.change);
    else band.objects[1].text = QString::fromUtf8(c.change);
    EXPECT_FALSE(r.prepare());
    EXPECT_EQ(r.errorText(), QString::fromUtf8(c.message));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, QString::fromUtf8(c.message));
    EXPECT_FALSE(r.isPrepared());
    EXPECT_EQ(r.pageCount(), 0);
    EXPECT_EQ(ds->RecNo(), 3u);
}

// The whole message is compared, including the band and the expression at fault. In the syntax
// case SUM(Articoli.QTA has 16 characters, so position 17 is just past its end, where the closing
// parenthesis is due.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClearErrors,
    ::testing::Values(
        ErrorCase{"MissingDataSet", "Magazzi", "Archivio \"Magazzi\" non disponibile per la stampa"},
        ErrorCase{"Syntax", "[SUM(Articoli.QTA]",
                  "Errore nel report (banda dati Righe): [SUM(Articoli.QTA]: errore alla posizione 17: atteso \")\""},
        ErrorCase{"UnknownField", "[Articoli.PREZZ]",
                  "Errore nel report (banda dati Righe): [Articoli.PREZZ]: campo sconosciuto: Articoli.PREZZ"},
        ErrorCase{"UnknownDataSetInText", "[<Magazzi.\"CODICE\">]",
                  "Errore nel report (banda dati Righe): [<Magazzi.\"CODICE\">]: archivio sconosciuto: Magazzi"},
        ErrorCase{"UnknownValue", "[CNONCE]",
                  "Errore nel report (banda dati Righe): [CNONCE]: valore sconosciuto: CNONCE"},
        ErrorCase{"WrongTypes", "[Articoli.CODICE + Articoli.QTA]",
                  "Errore nel report (banda dati Righe): [Articoli.CODICE + Articoli.QTA] tipi non compatibili: "
                  "testo + numerico"},
        ErrorCase{"UnknownBand", "[SUM(Articoli.QTA, \"Altra\")]",
                  "Errore nel report (banda dati Righe): [SUM(Articoli.QTA, \"Altra\")]: banda dati sconosciuta: "
                  "Altra"}),
    [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- built in code

TEST_F(ReportTest, PagesBuiltInCodeWithTextsAndPicturesAtTheirPlaces) {
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(file(QStringLiteral("doc1.png"))));
    report::Report r;
    for (int i = 0; i < 2; ++i) {
        // The second page is made landscape, which the swapped page sizes at the end confirm.
        const int page = r.addPage(QStringLiteral("A4"), i == 1);
        r.addPicture(page, QRectF(0, 20, 100, 60), file(QStringLiteral("doc1.png")));
        report::ReportObject* t = r.addText(page, QRectF(0, 0, 150, 8), QStringLiteral("Documento [PAGE] di [TOTALPAGES]"));
        ASSERT_NE(t, nullptr);
        // The name is what setObjectProperty() finds the object by. The lookup ignores case, as
        // "titolo1" reaches Titolo1; an unknown object or property gives false.
        t->name = QStringLiteral("Titolo%1").arg(i);
    }
    ASSERT_TRUE(r.setObjectProperty(QStringLiteral("titolo1"), QStringLiteral("Text"), QStringLiteral("Ultimo [PAGE]")));
    EXPECT_FALSE(r.setObjectProperty(QStringLiteral("Nessuno"), QStringLiteral("Text"), QString()));
    EXPECT_FALSE(r.setObjectProperty(QStringLiteral("Titolo0"), QStringLiteral("Colore"), QString()));
    const QStringList pages = render(r);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(textLines(pages[0]), QStringList{QStringLiteral("Documento 1 di 2")});
    EXPECT_EQ(textLines(pages[1]), QStringList{QStringLiteral("Ultimo 2")});
    // Given a range of pages, pdfinfo prints a size for each one rather than a single size for the
    // document.
    const QString info = QString::fromUtf8(
        support::runProgram(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                        QStringLiteral("2"), file(QStringLiteral("out.pdf"))})
            .out);
    // An A4 side of 210 mm is 595.28 points and one of 297 mm is 841.89, so both 841 and 842 are
    // accepted for the long side, whichever way the value was rounded.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +1 size: +595(\\.\\d+)? x 84[12]")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +2 size: +84[12](\\.\\d+)? x 595")))) << info.toStdString();
}

TEST_F(ReportTest, RichTextObjectShowsTheTextOfItsRtfFile) {
    QDir().mkpath(file(QStringLiteral("Testi")));
    QFile rtf(file(QStringLiteral("Testi/nota.rtf")));
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    rtf.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
              "{\\*\\generator Prova;}\\f0\\fs20 Prima {\\b riga}\\par Seconda \\'e8 \\u8364? riga\\par}");
    rtf.close();
    report::Report r;
    ASSERT_TRUE(r.loadFromString(QStringLiteral(R"(<Report><Page>
        <ReportTitle height="10"><RichText left="0" top="0" width="100" height="10" file="testi/NOTA.rtf"/></ReportTitle>
      </Page></Report>)")));
    const QStringList pages = render(r);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(textLines(pages[0]), (QStringList{QStringLiteral("Prima riga"), QStringLiteral("Seconda è € riga")}));
}

}  // namespace

namespace {

// A long text runs over several sheets between lines: no line lost, none
// twice, the band below it after its end, and its formats reach the PDF.
TEST_F(ReportTest, AStretchingRichTextRunsOverSheetsCutBetweenLines) {
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 ";
    // The bold number splits each line into runs of different format, yet it must read back as one
    // line.
    for (int i = 1; i <= 120; ++i) rtf += "Riga {\\b " + QByteArray::number(i) + "} del testo\\par ";
    // A table row of two cells and a last paragraph follow, to check that the end of the text also
    // arrives after the page breaks; the cells share one line of the result.
    rtf += "\\trowd\\cellx2000\\cellx4000 \\intbl cella uno\\cell cella due\\cell\\row \\pard ultima\\par}";
    QFile f(file(QStringLiteral("lungo.rtf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(rtf);
    f.close();
    report::Report r;
    // The box is 10 mm high and the closing text is placed at 18 mm, right under it. As the box
    // stretches over several sheets, that text has to move down to the real end.
    ASSERT_TRUE(r.loadFromString(QStringLiteral(R"(<Report><Page>
        <ReportTitle height="20"><Text left="0" top="0" width="100" height="6">Intestazione</Text>
          <RichText left="0" top="8" width="150" height="10" file="lungo.rtf" stretch="1"/>
          <Text left="0" top="18" width="100" height="6">Chiusura</Text></ReportTitle>
      </Page></Report>)")));
    const QStringList pages = render(r);
    ASSERT_GE(pages.size(), 3);
    QStringList all;
    // The layout has no header or footer, so the pages can be joined and compared as one run of
    // lines.
    for (const QString& p : pages) all << textLines(p);
    QStringList expected{QStringLiteral("Intestazione")};
    for (int i = 1; i <= 120; ++i) expected << QStringLiteral("Riga %1 del testo").arg(i);
    ASSERT_GE(all.size(), expected.size() + 3);
    EXPECT_EQ(all.mid(0, expected.size()), expected);
    // Exactly three lines may remain, for 1 + 120 + 3 = 124 in all, so a line drawn again at a
    // page break would be noticed here or in the comparison above.
    EXPECT_EQ(all.mid(expected.size()),
              (QStringList{QStringLiteral("cella uno cella due"), QStringLiteral("ultima"), QStringLiteral("Chiusura")}));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Chiusura")));
}

}  // namespace
