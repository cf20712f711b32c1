// Instalments: the due-date rule, amounts that always add up to the
// invoice, the replacement of an invoice's old set, and the collected
// amounts written back into the header.
#include <gtest/gtest.h>

#include "print_fixture.h"
#include "salesdocs/scadenze.h"
#include "support/qt_printers.h"
#include "support/workstation.h"

namespace {

using salesdocs::Rata;
using stest::dec;

QDate day(int d, int m, int y) { return QDate(y, m, d); }

TEST(Instalments, LastDayOfTheMonth) {
    const struct {
        QDate in, out;
    } cases[] = {{day(15, 1, 2012).addDays(30), day(29, 2, 2012)},
                 {day(15, 12, 2012).addDays(30), day(31, 1, 2013)},
                 {day(31, 1, 2012), day(31, 1, 2012)},
                 {day(1, 2, 2013), day(28, 2, 2013)}};
    for (const auto& c : cases) EXPECT_EQ(salesdocs::UltimoGiornoMese(c.in), c.out) << c.in.toString().toStdString();
}

TEST(Instalments, CustomerTextsReadAsNumbers) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"3", 3}, {" 3", 3}, {"12", 12}, {"30 ", 30}, {"abc", 0}, {"", 0}, {"-1", 0}, {"3a", 0}, {"1.5", 0}};
    for (const auto& c : cases) EXPECT_EQ(salesdocs::NumeroDaTesto(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(Instalments, DueDatesAndAmounts) {
    struct Case {
        const char* name;
        int n, cadenza;
        QDate data;
        const char* totale;
        std::vector<Rata> rate;
    };
    const Case cases[] = {
        {"3 every 30 days", 3, 30, day(15, 1, 2012), "1000",
         {{1, day(29, 2, 2012), dec("333.33")}, {2, day(31, 3, 2012), dec("333.33")}, {3, day(30, 4, 2012), dec("333.34")}}},
        {"none: one at date plus cadence, not moved", 0, 30, day(15, 1, 2012), "1000", {{1, day(14, 2, 2012), dec("1000")}}},
        {"cadence 0: both at the month's end", 2, 0, day(15, 1, 2012), "1000",
         {{1, day(31, 1, 2012), dec("500")}, {2, day(31, 1, 2012), dec("500")}}},
        {"from the 31st", 2, 30, day(31, 1, 2012), "1000",
         {{1, day(31, 3, 2012), dec("500")}, {2, day(31, 3, 2012), dec("500")}}},
        {"not a number: one at the invoice date", 0, 0, day(15, 1, 2012), "99.99", {{1, day(15, 1, 2012), dec("99.99")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(salesdocs::CalcolaRate(c.n, c.cadenza, c.data, dec(c.totale)), c.rate);
    }
}

TEST(Instalments, AlwaysAddUpToTheTotal) {
    for (const char* total : {"100", "1000", "0.01", "1234.57", "999999.99"})
        for (int n = 1; n <= 12; ++n) {
            xbase::Decimal sum;
            for (const Rata& r : salesdocs::CalcolaRate(n, 30, day(15, 1, 2012), dec(total))) {
                EXPECT_EQ(r.importo, r.importo.rounded(2));
                sum += r.importo;
            }
            EXPECT_EQ(sum, dec(total)) << total << " in " << n;
        }
    const auto twelve = salesdocs::CalcolaRate(12, 30, day(15, 1, 2012), dec("100"));
    EXPECT_EQ(twelve.front().importo, dec("8.33"));
    EXPECT_EQ(twelve.back().importo, dec("8.37"));
}

class InstalmentTable : public stest::Printing {
protected:
    struct Stored {
        long long fatt;
        int rata;
        QDate data;
        xbase::Decimal importo, incasso;
    };
    std::vector<Stored> instalments() {
        std::vector<Stored> out;
        auto t = xbase::Table::open(path("Dati/Scadenze.Dbf"), {true, true});
        for (t->goTop(); !t->eof(); t->skip()) {
            if (t->deleted()) continue;
            out.push_back({t->get("N_FATT_RA").number().toLongLong(), int(t->get("N_RATA").number().toLongLong()),
                           QDate::fromString(QString::fromStdString(t->get("DATA_RATA").date().toStorage()),
                                             QStringLiteral("yyyyMMdd")),
                           t->get("IMPORTO_RA").number(), t->get("INCASSO_RA").number()});
        }
        return out;
    }
};

TEST_F(InstalmentTable, GeneratedWithTheirMessage) {
    ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, 5, 3, 30, day(15, 1, 2012), dec("1000")),
              salesdocs::EsitoScadenze::Generate);
    const auto s = instalments();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].data, day(29, 2, 2012));
    EXPECT_EQ(s[2].data, day(30, 4, 2012));
    EXPECT_EQ(s[2].importo, dec("333.34"));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("La fattura è stata inserita nello scadenzario\n3 Rate da E. 333.33"));

    // None: one instalment and no message.
    ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, 6, 0, 30, day(15, 1, 2012), dec("1000")),
              salesdocs::EsitoScadenze::Generate);
    EXPECT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(instalments().size(), 4u);
}

TEST_F(InstalmentTable, AGenerationReplacesTheOldSetAndItsCollections) {
    ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, 5, 3, 30, day(15, 1, 2012), dec("1000")),
              salesdocs::EsitoScadenze::Generate);
    ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, 9, 2, 30, day(15, 1, 2012), dec("50")),
              salesdocs::EsitoScadenze::Generate);
    {
        auto t = xbase::Table::open(path("Dati/Scadenze.Dbf"), {true, false});
        t->goTo(1);
        t->lockRecord();
        t->put("INCASSO_RA", xbase::Value(dec("333.33")));
        t->unlockRecord();
    }
    ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, 5, 2, 30, day(15, 1, 2012), dec("1200")),
              salesdocs::EsitoScadenze::Generate);
    std::vector<Stored> of5;
    for (const Stored& s : instalments())
        if (s.fatt == 5) of5.push_back(s);
    ASSERT_EQ(of5.size(), 2u);  // one set, never two
    EXPECT_EQ(of5[0].importo + of5[1].importo, dec("1200"));
    EXPECT_TRUE(of5[0].incasso.isZero());
    EXPECT_EQ(instalments().size(), 4u);  // invoice 9 untouched
}

TEST_F(InstalmentTable, AnOldInstalmentHeldElsewhereStopsTheGeneration) {
    ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, 5, 3, 30, day(15, 1, 2012), dec("1000")),
              salesdocs::EsitoScadenze::Generate);
    quickLocks();
    boxes_.shown.clear();
    auto peer = support::holdRecordLock(path("Dati/Scadenze.Dbf"), 2);
    EXPECT_EQ(salesdocs::AggiornaScadenze(*scadenze, 5, 2, 30, day(15, 1, 2012), dec("1000")),
              salesdocs::EsitoScadenze::CancellazioneRifiutata);
    peer.reset();
    // The first one went, the held one stayed, nothing new was written.
    const auto s = instalments();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].rata, 2);
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_NE(boxes_.shown.back().text.indexOf(QStringLiteral("bloccato")), -1);
    // Once the lock is free the next print makes one whole set again.
    ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, 5, 3, 30, day(15, 1, 2012), dec("1000")),
              salesdocs::EsitoScadenze::Generate);
    EXPECT_EQ(instalments().size(), 3u);
}

TEST_F(InstalmentTable, CollectionsWrittenIntoTheHeader) {
    const uint32_t h = addInvoice(5);
    {
        ASSERT_TRUE(testate->Lock());
        testate->Put(QStringLiteral("IMPONI_TOT"), QVariant::fromValue(dec("819.67")));
        testate->Put(QStringLiteral("IMPOSTA"), QVariant::fromValue(dec("180.33")));
        testate->Unlock();
    }
    ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, 5, 3, 30, day(15, 1, 2012), dec("1000")),
              salesdocs::EsitoScadenze::Generate);
    {
        auto t = xbase::Table::open(path("Dati/Scadenze.Dbf"), {true, false});
        t->goTo(1);
        t->lockRecord();
        t->put("INCASSO_RA", xbase::Value(dec("200")));
        t->unlockRecord();
    }
    scadenze->Refresh();
    ASSERT_EQ(salesdocs::AggiornaPagamenti(*testate, *scadenze), dec("200"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "INCASSATO").number(), dec("200"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "INCASSARE").number(), dec("800"));
    EXPECT_EQ(salesdocs::StatoDiIncasso(dec("200"), dec("1000")), salesdocs::StatoIncasso::Parte);
    EXPECT_EQ(salesdocs::StatoDiIncasso(dec("1000"), dec("1000")), salesdocs::StatoIncasso::Tutto);
    EXPECT_EQ(salesdocs::StatoDiIncasso(dec("0"), dec("1000")), salesdocs::StatoIncasso::Nulla);
}

}  // namespace
