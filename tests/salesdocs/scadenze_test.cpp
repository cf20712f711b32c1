// Instalments: the due-date rule, amounts that always add up to the
// invoice, the replacement of an invoice's old set, and the collected
// amounts written back into the header.
#include <gtest/gtest.h>

#include <QDir>

#include "print_fixture.h"
#include "salesdocs/scadenze.h"
#include "support/child_process.h"
#include "support/faults.h"
#include "support/qt_printers.h"
#include "support/workstation.h"
#include "xbase/intent.h"

namespace {

using salesdocs::Rata;
using stest::dec;

// Takes the day first, the reverse of QDate's own constructor. Swapped arguments still compile and
// give another date or an invalid one.
QDate day(int d, int m, int y) { return QDate(y, m, d); }

// The month's end comes from the calendar: 15 January 2012 plus 30 days is 14 February, which
// moves to the 29th in a leap year, while 1 February 2013 moves to the 28th. A date already on the
// last day stays where it is, and 15 December plus 30 days must carry into the next year.
TEST(Instalments, LastDayOfTheMonth) {
    const struct {
        QDate in, out;
    } cases[] = {{day(15, 1, 2012).addDays(30), day(29, 2, 2012)},
                 {day(15, 12, 2012).addDays(30), day(31, 1, 2013)},
                 {day(31, 1, 2012), day(31, 1, 2012)},
                 {day(1, 2, 2013), day(28, 2, 2013)}};
    for (const auto& c : cases) EXPECT_EQ(salesdocs::UltimoGiornoMese(c.in), c.out) << c.in.toString().toStdString();
}

// Blanks around the digits are accepted, but a text that is not wholly a non-negative integer
// reads as 0: "3a" does not give 3, nor "1.5" 1. A result of 0 therefore stands for an empty text
// as well as for an unreadable one.
TEST(Instalments, CustomerTextsReadAsNumbers) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"3", 3}, {" 3", 3}, {"12", 12}, {"30 ", 30}, {"abc", 0}, {"", 0}, {"-1", 0}, {"3a", 0}, {"1.5", 0}};
    for (const auto& c : cases) EXPECT_EQ(salesdocs::NumeroDaTesto(QString::fromLatin1(c.text)), c.value) << c.text;
}

// Offsets count from the invoice date, not from the previous due date. From 31 January 2012, 30
// days give 1 March and 60 give 31 March, so both instalments fall on 31 March; counting on from
// the first due date would put the second at the end of April. With a count of 0 there is one
// instalment for the whole amount, at date plus cadence, and the move to the month's end is
// skipped: 15 January plus 30 stays 14 February.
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
        // The whole vectors are compared, so a missing or surplus instalment fails as surely as a
        // wrong date or amount.
        EXPECT_EQ(salesdocs::CalcolaRate(c.n, c.cadenza, c.data, dec(c.totale)), c.rate);
    }
}

// Tries totals that do not divide evenly, including one cent over up to twelve instalments, where
// plain rounding of each share would lose or add cents.
TEST(Instalments, AlwaysAddUpToTheTotal) {
    for (const char* total : {"100", "1000", "0.01", "1234.57", "999999.99"})
        for (int n = 1; n <= 12; ++n) {
            xbase::Decimal sum;
            for (const Rata& r : salesdocs::CalcolaRate(n, 30, day(15, 1, 2012), dec(total))) {
                // Each amount must already be in whole cents. Without this check a set of
                // unrounded shares could still reach the right sum and then lose cents when
                // stored.
                EXPECT_EQ(r.importo, r.importo.rounded(2));
                sum += r.importo;
            }
            EXPECT_EQ(sum, dec(total)) << total << " in " << n;
        }
    // The last instalment takes the remainder: 100 / 12 rounds to 8.33, eleven of those make
    // 91.63, and 8.37 is left for the twelfth.
    const auto twelve = salesdocs::CalcolaRate(12, 30, day(15, 1, 2012), dec("100"));
    EXPECT_EQ(twelve.front().importo, dec("8.33"));
    EXPECT_EQ(twelve.back().importo, dec("8.37"));
}

// Reads the instalments back through a table handle of its own instead of the dataset under test,
// so the checks see what reached the file and not what the dataset holds in memory.
class InstalmentTable : public stest::Printing {
protected:
    // Carries the collected amount too, which setOf drops. A comparison of sets therefore covers
    // number, date and amount, and a test about collections has to look at these records.
    struct Stored {
        long long fatt;
        int rata;
        QDate data;
        xbase::Decimal importo, incasso;
    };
    // Opens the table anew on each call, so a result is a snapshot and has to be fetched again
    // after a write. Deleted records stay in a DBF file with a mark, hence the skip: without it a
    // replaced set would be counted along with the new one.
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
    // The instalments of invoice `n` as stored, by number.
    std::vector<Rata> setOf(long long n) {
        std::vector<Rata> out;
        for (const Stored& s : instalments())
            if (s.fatt == n) out.push_back({s.rata, s.data, s.importo});
        // CalcolaRate's result is compared position by position, so the order in which the records
        // happen to be stored must not matter.
        std::sort(out.begin(), out.end(), [](const Rata& a, const Rata& b) { return a.numero < b.numero; });
        return out;
    }
    std::string dati() const { return path("Dati"); }
    // An intent file still in the folder means that a group of writes was neither completed nor
    // undone. Tests call this after recovery or after a further print, when none may remain.
    bool intentsLeft() const {
        return !QDir(QString::fromStdString(dati())).entryList({QStringLiteral("*.int")}).isEmpty();
    }
};

// The message quotes the ordinary share, 333.33, although the last instalment is 333.34. A single
// instalment generated from a count of 0 shows no message, so the number of boxes stays at one
// while the table grows from three records to four.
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

// Reprinting invoice 5 with another count and total drops its three old instalments, together with
// the amount collected on one of them. The set of invoice 9, written in between, shows that the
// replacement goes by invoice number.
TEST_F(InstalmentTable, AGenerationReplacesTheOldSetAndItsCollections) {
    ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, 5, 3, 30, day(15, 1, 2012), dec("1000")),
              salesdocs::EsitoScadenze::Generate);
    ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, 9, 2, 30, day(15, 1, 2012), dec("50")),
              salesdocs::EsitoScadenze::Generate);
    {
        auto t = xbase::Table::open(path("Dati/Scadenze.Dbf"), {true, false});
        // The first generation started from an empty table, so record 1 belongs to invoice 5.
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
    // The new instalment starts with nothing collected, even if it sits in a record that held
    // 333.33 before.
    EXPECT_TRUE(of5[0].incasso.isZero());
    EXPECT_EQ(instalments().size(), 4u);  // invoice 9 untouched
}

// Another process holds the second of three records. Deleting one by one would remove the first
// before meeting the lock, so the old set survives only if the refusal comes before anything is
// deleted.
TEST_F(InstalmentTable, AnOldInstalmentHeldElsewhereStopsTheGeneration) {
    ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, 5, 3, 30, day(15, 1, 2012), dec("1000")),
              salesdocs::EsitoScadenze::Generate);
    quickLocks();
    // The first generation has already shown its own message; clearing it makes sure that the box
    // checked below comes from the refused one.
    boxes_.shown.clear();
    auto peer = support::holdRecordLock(path("Dati/Scadenze.Dbf"), 2);
    EXPECT_EQ(salesdocs::AggiornaScadenze(*scadenze, 5, 2, 30, day(15, 1, 2012), dec("1000")),
              salesdocs::EsitoScadenze::CancellazioneRifiutata);
    // Ends the peer and frees its lock before the table is read and the generation is tried again.
    peer.reset();
    // Nothing went, nothing new was written: the old set stands whole.
    const auto s = instalments();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].rata, 1);
    EXPECT_EQ(s[2].rata, 3);
    EXPECT_EQ(s[0].importo + s[1].importo + s[2].importo, dec("1000"));
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_NE(boxes_.shown.back().text.indexOf(QStringLiteral("bloccato")), -1);
    // Once the lock is free the next print makes one whole set again.
    ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, 5, 3, 30, day(15, 1, 2012), dec("1000")),
              salesdocs::EsitoScadenze::Generate);
    EXPECT_EQ(instalments().size(), 3u);
}

// Taxable amount and tax make a total of 1000, and 200 collected on one instalment must leave 800
// to collect in the header. No invoice number is passed to AggiornaPagamenti, so the header
// dataset has to stand on the right record.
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
    // The 200 went in through a separate handle, so the dataset is refreshed before its
    // instalments are added up.
    scadenze->Refresh();
    ASSERT_EQ(salesdocs::AggiornaPagamenti(*testate, *scadenze), dec("200"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "INCASSATO").number(), dec("200"));
    EXPECT_EQ(stored("Ddt/Ddtdli.dbf", h, "INCASSARE").number(), dec("800"));
    // The status follows from the two amounts alone: 200 of 1000 is a part, 1000 of 1000 the
    // whole, and 0 nothing.
    EXPECT_EQ(salesdocs::StatoDiIncasso(dec("200"), dec("1000")), salesdocs::StatoIncasso::Parte);
    EXPECT_EQ(salesdocs::StatoDiIncasso(dec("1000"), dec("1000")), salesdocs::StatoIncasso::Tutto);
    EXPECT_EQ(salesdocs::StatoDiIncasso(dec("0"), dec("1000")), salesdocs::StatoIncasso::Nulla);
}

// Repeats one generation, killing it one write later each time, until a run gets through unharmed.
// Even steps then run the recovery done at program start, odd steps let another workstation print
// the invoice without that recovery. In both cases one whole set must be left, with no intent file
// and invoice 9 unchanged.
TEST_F(InstalmentTable, AKilledGenerationLeavesTheOldSetOrTheNewOne) {
    const std::vector<Rata> vecchie = salesdocs::CalcolaRate(3, 30, day(15, 1, 2012), dec("1000"));
    const std::vector<Rata> nuove = salesdocs::CalcolaRate(2, 60, day(15, 1, 2012), dec("1200"));
    ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, 9, 2, 30, day(15, 1, 2012), dec("50")),
              salesdocs::EsitoScadenze::Generate);
    const std::vector<Rata> altra = setOf(9);
    support::FaultVfs vfs;
    for (bool primaStampa : {true, false}) {
        // Declared outside the loop because its final value, the number of runs that were killed,
        // is checked afterwards.
        long step = 0;
        for (;; ++step) {
            SCOPED_TRACE(std::string(primaStampa ? "first print" : "reprint") + ", killed at write " +
                         std::to_string(step));
            // A first print has no set yet; a reprint replaces one with something collected on it.
            const long long n = primaStampa ? 100 + step : 5;
            if (!primaStampa) {
                ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, n, 3, 30, day(15, 1, 2012), dec("1000")),
                          salesdocs::EsitoScadenze::Generate);
                auto t = xbase::Table::open(path("Dati/Scadenze.Dbf"), {true, false});
                // Puts a collected amount on the first live instalment of invoice 5. The records
                // may have moved since the step before, so it is searched for by invoice number
                // and not by record number.
                for (t->goTop(); !t->eof(); t->skip())
                    if (t->get("N_FATT_RA").number() == dec("5") && !t->deleted()) {
                        ASSERT_TRUE(t->lockRecord());
                        t->put("INCASSO_RA", xbase::Value(dec("200")));
                        t->unlockRecord();
                        break;
                    }
            }
            const std::vector<Rata> prima = primaStampa ? std::vector<Rata>{} : vecchie;
            // Checks the starting point, otherwise a leftover of the step before could pass for
            // the result of this one.
            ASSERT_EQ(setOf(n), prima);
            bool killed;
            {
                // The faulty file layer has to be in place before the dataset opens its table, so
                // that the run's file access goes through it. The faults are cleared as well,
                // because the object is shared by all steps and still carries the last crash.
                xbase::Engine::global().setVfs(vfs);
                vfs.faults = {};
                QObject owner;
                kit::TNtxDataSource source(&owner, QStringLiteral("Dati"));
                kit::TDbfDataSet run(&owner, &source, QStringLiteral("Scadenze.Dbf"));
                ASSERT_TRUE(run.setOpen(true));
                // Counted from the writes made so far, so that writes during opening do not shift
                // the step: step 0 stops at the first write of the generation itself.
                vfs.faults.crashAtWrite = vfs.faults.writes + step;
                salesdocs::AggiornaScadenze(run, n, 2, 60, day(15, 1, 2012), dec("1200"));
                // Read before the block closes. Dataset and source are then destroyed while the
                // faulty layer is still installed, and the normal one returns only afterwards.
                killed = vfs.faults.crashed();
            }  // the run is gone, its locks with it
            xbase::Engine::global().setVfs(xbase::Vfs::posix());
            if (step % 2 == 0) {
                // The program's start: whatever is read now is one whole set.
                xbase::recoverIntents(dati());
                const std::vector<Rata> dopo = setOf(n);
                EXPECT_TRUE(dopo == prima || dopo == nuove) << dopo.size() << " instalments";
            } else {
                // The next print of it on another workstation: it finds what was left and replaces it.
                scadenze->Refresh();
                // Four instalments match neither the old set of three nor the new one of two, so a
                // leftover of either cannot pass for this print.
                ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, n, 4, 30, day(15, 1, 2012), dec("1000")),
                          salesdocs::EsitoScadenze::Generate);
                EXPECT_EQ(setOf(n), salesdocs::CalcolaRate(4, 30, day(15, 1, 2012), dec("1000")));
            }
            EXPECT_FALSE(intentsLeft());
            EXPECT_EQ(setOf(9), altra);
            // A run that was not killed has made all its writes, so after an even step the old set
            // is no longer acceptable. After an odd step the other workstation has already
            // replaced the set with four.
            if (!killed) {
                if (step % 2 == 0) {
                    EXPECT_EQ(setOf(n), nuove);
                }
                break;
            }
        }
        // A reprint: the intent, its names, the old records, the new ones and their count.
        EXPECT_GE(step, primaStampa ? 2 : 4);
    }
}

// A is stopped just before its first or second write while B prints the same invoice. The two ask
// for two and four instalments, so the stored set tells whose print stands, and a mixture equals
// neither.
TEST_F(InstalmentTable, ASecondWorkstationPrintingTheSameInvoiceMeanwhileLeavesOneWholeSet) {
    const auto ofA = salesdocs::CalcolaRate(2, 60, day(15, 1, 2012), dec("1200"));
    const auto ofB = salesdocs::CalcolaRate(4, 30, day(15, 1, 2012), dec("1000"));
    quickLocks();
    long long n = 20;
    for (bool primaStampa : {true, false})
        for (long pauseAt : {1, 2}) {
            // A new invoice number per case keeps the set left by one case out of the next.
            ++n;
            SCOPED_TRACE(std::string(primaStampa ? "first print" : "reprint") + ", caught before write " +
                         std::to_string(pauseAt));
            if (!primaStampa) {
                ASSERT_EQ(salesdocs::AggiornaScadenze(*scadenze, n, 3, 30, day(15, 1, 2012), dec("1000")),
                          salesdocs::EsitoScadenze::Generate);
            }
            // Workstation A, caught half-way through its print of invoice n.
            support::Peer a([n, pauseAt](support::Peer& self) {
                support::FaultVfs vfs;
                xbase::Engine::global().setVfs(vfs);
                QObject owner;
                kit::TNtxDataSource source(&owner, QStringLiteral("Dati"));
                kit::TDbfDataSet ds(&owner, &source, QStringLiteral("Scadenze.Dbf"));
                if (!ds.setOpen(true)) return 2;
                vfs.faults.pauseAtWrite = vfs.faults.writes + pauseAt;
                // Blocks inside the write, so A keeps the locks it has taken so far while B makes
                // its attempt.
                vfs.faults.onPause = [&self] {
                    self.send('P');
                    self.receive();
                };
                const auto e = salesdocs::AggiornaScadenze(ds, n, 2, 60, QDate(2012, 1, 15), dec("1200"));
                self.send('D');
                return e == salesdocs::EsitoScadenze::Generate ? 0 : 3;
            });
            const char first = a.receive();
            ASSERT_TRUE(first == 'P' || first == 'D');
            // Workstation B prints it meanwhile: it waits for A's locks, or replaces what it finds.
            scadenze->Refresh();
            // The result is left unchecked on purpose: B may be refused because of A's locks or
            // may write its set, and both are valid. What counts is the set found at the end.
            salesdocs::AggiornaScadenze(*scadenze, n, 4, 30, day(15, 1, 2012), dec("1000"));
            // A is waiting for a character only if it paused. If it had sent 'D' first, there
            // would be no second 'D' to receive.
            if (first == 'P') {
                a.send('C');
                EXPECT_EQ(a.receive(), 'D');
            }
            EXPECT_EQ(a.join(), 0);
            const std::vector<Rata> s = setOf(n);
            EXPECT_TRUE(s == ofA || s == ofB) << s.size() << " instalments";
            EXPECT_FALSE(intentsLeft());
        }
}

}  // namespace
