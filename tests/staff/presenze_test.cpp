// Daily attendance without a window: "Conferma" of a day with its
// automatic activity, refund warning and rate snapshot, the hours bank, the
// four period entries with their day rules and holidays, the period
// deletion, and two workstations entering one employee's day at once.

#include <gtest/gtest.h>

#include "presenze_fixture.h"
#include "support/child_process.h"
#include "support/workstation.h"

namespace ptest {
namespace {

using staff::Periodo;
using staff::VocePeriodo;

// Checks how attendance days are confirmed, entered by period, totalled and deleted, by reading
// the tables back after the operation. PresenzeTest sets up two employees and sends single days
// through ConfermaGiorno; PeriodoTest inherits that setup for InserisciPeriodo and
// CancellaPeriodo. A typical case opens an Archivi, places it on an employee with su, acts, and
// compares what days() or employeeNumber returns. Message boxes gather in boxes_, so a case that
// counts them after earlier steps clears the list first. The lock and two-workstation cases bring
// in peers that work on the same tables.
const char* const kRossi = "RSSMRA80A01H501U";
const char* const kVerdi = "VRDLGU75B02F205X";

class PresenzeTest : public Installation {
protected:
    void SetUp() override {
        Installation::SetUp();
        // ROSSI must be added first: the lock tests hold record 1 of Dipend.DBF and count on it
        // being his. He also has the rates the tests look for, while VERDI is given none.
        addEmployee("ROSSI", "MARIO", kRossi, {.viaggio = "10", .lav1 = "20", .lav2 = "22", .str1 = "30"});
        addEmployee("VERDI", "LUIGI", kVerdi);
    }

    // A day typed on the panel and confirmed: the day's record when there
    // is one, a new one otherwise.
    staff::EsitoConferma conferma(Archivi& a, const QDate& d, std::initializer_list<std::pair<const char*, const char*>> ore,
                                  long long commessa = 0, const char* attivita = nullptr) {
        bool esiste = false;
        for (a.presenze->GoTop(); !a.presenze->Eof(); a.presenze->Skip())
            if (a.presenze->Text(QStringLiteral("COD_DIPEND")) == a.dipend->Text(QStringLiteral("COD_FISC")) &&
                a.presenze->Date(QStringLiteral("GIORNO")) == d) {
                esiste = true;
                // Stopping here leaves the cursor on the day found, which Edit then changes. A
                // scan that runs to the end leaves esiste false, and AddNew starts a fresh record.
                break;
            }
        EXPECT_TRUE(esiste ? a.presenze->Edit() : a.presenze->AddNew());
        // Fields not listed are left alone, so confirming an existing day again keeps the hours it
        // already had. The values go in before ConfermaGiorno because its sums and rates are
        // worked out from them.
        for (const auto& [f, v] : ore) a.presenze->Put(QString::fromLatin1(f), num(v));
        if (attivita) a.presenze->Put(QStringLiteral("ATTIVITA"), QString::fromLatin1(attivita));
        return staff::ConfermaGiorno(*a.presenze, *a.dipend, d, commessa);
    }
};

// Eight hours of permission make it a whole day, so the typed CANTIERE gives way to PERMESSO and
// job 12 to 0. The refund of 10 brings a notice but stays in the record: the warning does not
// block the save.
TEST_F(PresenzeTest, AWholeDayOfLeaveWithAMealRefundIsWarnedAndSavedWithItsRefund) {
    Archivi a;
    ASSERT_TRUE(a.ok && a.su(kRossi));
    const auto e = conferma(a, ymd(2011, 3, 7), {{"ORE_PERM1", "8"}, {"SPESA_VITT", "10"}}, 12, "CANTIERE");
    EXPECT_TRUE(e);
    ASSERT_EQ(boxes_.texts(), QStringList{QStringLiteral("Attenzione risultano importi nel rimborso spese")});
    EXPECT_EQ(boxes_.shown[0].kind, kit::MsgKind::Info);
    const auto d = days();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].attivita, "PERMESSO");
    EXPECT_EQ(d[0].commessa, 0);
    EXPECT_EQ(d[0].n.at("SPESA_VITT"), dec("10"));
    EXPECT_EQ(d[0].cf, kRossi);
    EXPECT_EQ(d[0].nominativo, "ROSSI MARIO");
    EXPECT_EQ(d[0].giorno, ymd(2011, 3, 7));
}

// Which whole-day rules fire: the sums are exact (4.1 + 3.9 is 8), and the
// later rule wins.
TEST_F(PresenzeTest, TheAutomaticActivityFollowsTheDaysSums) {
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> ore;
        const char* attivita;
        long long commessa;
        bool avviso;
    };
    // Taken together the rows fix the precedence: sickness beats permission, and leave beats
    // sickness. Leave also adds up across its kinds, since 2 hours of ORE_ROL and 6 of ORE_EXFEST
    // make 8. With 7.5 hours no rule fires, so the typed activity and job 15 stay. A refund of
    // 0.01 is enough for the warning on a whole day off, while 12 on a working day gives none.
    const Case cases[] = {
        {{{"ORE_PERM1", "4.1"}, {"ORE_PERM2", "3.9"}}, "PERMESSO", 0, false},
        {{{"ORE_PERM1", "4"}, {"ORE_PERM2", "4"}, {"SPESA_ALLO", "0.01"}}, "PERMESSO", 0, true},
        {{{"ORE_FERIE", "7.5"}}, "TYPED", 15, false},
        {{{"ORE_FERIE", "8"}, {"ORE_MALAT", "8"}}, "FERIE", 0, false},
        {{{"ORE_MALAT", "8"}, {"ORE_PERM2", "8"}}, "MALATTIA", 0, false},
        {{{"ORE_ROL", "2"}, {"ORE_EXFEST", "6"}}, "FERIE", 0, false},
        {{{"ORE_LAV1", "8"}, {"SPESA_VITT", "12"}}, "TYPED", 15, false},
    };
    int day = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attivita + std::to_string(day));
        Archivi a;
        ASSERT_TRUE(a.su(kRossi));
        // Without this, a warning from an earlier row would still be in the list and spoil the
        // check of avviso for this one.
        boxes_.shown.clear();
        // A new date for each row makes conferma add a record instead of editing the previous
        // row's, so the last element of days() is the one just written.
        const QDate d = ymd(2011, 3, day++);
        ASSERT_TRUE(conferma(a, d, c.ore, 15, "TYPED"));
        const Day stored = days().back();
        EXPECT_EQ(stored.giorno, d);
        EXPECT_EQ(stored.attivita, c.attivita);
        EXPECT_EQ(stored.commessa, c.commessa);
        EXPECT_EQ(!boxes_.shown.empty(), c.avviso);
    }
}

TEST_F(PresenzeTest, TheDayKeepsTheRatesOfItsConfirmationOnlyForItsHourKinds) {
    {
        // The inner block ends this Archivi before the employee's rate is changed, and the second
        // one is opened afterwards, so the second confirmation works from the new rate.
        Archivi a;
        ASSERT_TRUE(a.su(kRossi));
        ASSERT_TRUE(conferma(a, ymd(2011, 3, 1), {{"ORE_VIAGGI", "2"}, {"ORE_LAV1", "6"}}));
    }
    setEmployeeRate(kRossi, "LAV1", "25");
    // The rate in the employee's record is now 25, yet the stored day must still say 20, the rate
    // at the time it was confirmed.
    Day d = days()[0];
    EXPECT_EQ(d.n.at("VIAGGI_E"), dec("10"));
    EXPECT_EQ(d.n.at("LAV1_E"), dec("20"));
    for (const char* f : {"LAV2_E", "STRAO1_E", "STRAO2_E", "STRAO3_E"}) EXPECT_TRUE(d.n.at(f).isZero()) << f;

    // Confirmed again: the rates in force now, and 0 for a kind it no longer has.
    Archivi a;
    ASSERT_TRUE(a.su(kRossi));
    // ORE_LAV1 is not typed again and keeps its 6 hours from the first confirmation, which is why
    // LAV1_E is refreshed to 25. Travel hours set to 0 bring VIAGGI_E down to 0, and the new hour
    // of overtime brings in the rate of 30.
    ASSERT_TRUE(conferma(a, ymd(2011, 3, 1), {{"ORE_VIAGGI", "0"}, {"ORE_STRAO1", "1"}}));
    ASSERT_EQ(days().size(), 1u);
    d = days()[0];
    EXPECT_TRUE(d.n.at("VIAGGI_E").isZero());
    EXPECT_EQ(d.n.at("LAV1_E"), dec("25"));
    EXPECT_EQ(d.n.at("STRAO1_E"), dec("30"));
}

// MONTE_OREP adds to the bank and MONTE_OREA takes from it: 2 + 3 - 1.5 = 3.5. The 7 hours of
// VERDI must stay out of the sum, and his own record must not be touched.
TEST_F(PresenzeTest, TheHoursBankIsTheSumOverAllTheEmployeesDays) {
    addDay(kRossi, ymd(2011, 3, 1), {{"MONTE_OREP", "2"}});
    addDay(kVerdi, ymd(2011, 3, 1), {{"MONTE_OREP", "7"}});
    addDay(kRossi, ymd(2011, 3, 3), {{"MONTE_OREA", "1.5"}});
    Archivi a;
    ASSERT_TRUE(a.su(kRossi));
    ASSERT_TRUE(conferma(a, ymd(2011, 3, 2), {{"MONTE_OREP", "3"}, {"ORE_LAV1", "8"}}));
    // The sum covers other days as well, so the record number is noted here to check that the
    // dataset comes back to the day just confirmed.
    const uint32_t current = a.presenze->RecNo();
    EXPECT_EQ(staff::AggiornaMonteOre(*a.presenze, *a.dipend), dec("3.5"));
    EXPECT_EQ(a.presenze->RecNo(), current);
    EXPECT_EQ(employeeNumber(kRossi, "MONTE_ORE"), dec("3.5"));
    EXPECT_TRUE(employeeNumber(kVerdi, "MONTE_ORE").isZero());
}

TEST_F(PresenzeTest, AnHoursBankWriteRefusedByTheEmployeesLockIsToldAndStoresNothing) {
    Archivi a;
    ASSERT_TRUE(a.su(kRossi));
    // The day is confirmed before the peer takes the employee's record, so the bank update is the
    // step that meets the lock.
    ASSERT_TRUE(conferma(a, ymd(2011, 3, 2), {{"MONTE_OREP", "3"}}));
    quickLocks();
    auto peer = support::holdRecordLock(path("Dipend/Dipend.DBF"), 1);
    ASSERT_TRUE(peer);
    boxes_.shown.clear();
    EXPECT_FALSE(staff::AggiornaMonteOre(*a.presenze, *a.dipend));
    EXPECT_EQ(boxes_.shown.size(), 1u);
    // The peer is told to finish and is waited for before the table is read, so the value checked
    // is the one left after the lock has gone.
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    EXPECT_TRUE(employeeNumber(kRossi, "MONTE_ORE").isZero());
}

TEST_F(PresenzeTest, ANewDayEnteredElsewhereMeanwhileIsToldAndNotWrittenTwice) {
    Archivi a;
    ASSERT_TRUE(a.su(kRossi));
    // The record is begun while the day is still free, and addDay then takes that day. A check
    // made at AddNew would have passed, so ConfermaGiorno has to look again when it writes. The 4
    // hours already stored must survive, and the 8 typed here must not appear.
    ASSERT_TRUE(a.presenze->AddNew());
    a.presenze->Put(QStringLiteral("ORE_LAV1"), num("8"));
    addDay(kRossi, ymd(2011, 3, 4), {{"ORE_LAV2", "4"}});  // another workstation, after the double click
    const auto e = staff::ConfermaGiorno(*a.presenze, *a.dipend, ymd(2011, 3, 4), 0);
    EXPECT_EQ(e.stato, staff::StatoConferma::GiornoPresente);
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("Dipendente: ROSSI MARIO\n04/03/2011 già presente")});
    ASSERT_EQ(days().size(), 1u);
    EXPECT_EQ(days()[0].n.at("ORE_LAV2"), dec("4"));
}

TEST_F(PresenzeTest, TwoWorkstationsConfirmingOneEmployeesDaysWriteEachDayOnce) {
    constexpr int kDays = 25;
    // Builds the body of one workstation; the hours typed are the one difference between the two.
    // Its return value reaches the test through join, and a different number for each failing step
    // shows where a worker stopped.
    auto worker = [&](const char* ore) {
        return [ore](support::Peer& self) {
            xbase::Engine::global().setLockPolicy({400, 5});
            Archivi a;
            if (!a.ok || !a.su(kRossi)) return 2;
            // R reports that the tables are open and the employee found; the worker then waits for
            // G. The test sends G after both have reported, so their loops overlap instead of
            // running one after the other.
            self.send('R');
            if (self.receive() != 'G') return 3;
            for (int i = 0; i < kDays; ++i) {
                const QDate d = ymd(2011, 1, 1).addDays(i);
                if (!a.presenze->AddNew()) return 4;
                a.presenze->Put(QStringLiteral("ORE_LAV1"), num(ore));
                const auto e = staff::ConfermaGiorno(*a.presenze, *a.dipend, d, 0);
                // Losing a day to the other workstation is an expected outcome, not an error.
                // Cancel drops the record still being entered, so the next round can begin a new
                // one.
                if (e.stato == staff::StatoConferma::GiornoPresente) a.presenze->Cancel();
                else if (!e) return 5;
            }
            return 0;
        };
    };
    support::Peer p1(worker("8"));
    support::Peer p2(worker("6"));
    ASSERT_EQ(p1.receive(), 'R');
    ASSERT_EQ(p2.receive(), 'R');
    p1.send('G');
    p2.send('G');
    EXPECT_EQ(p1.join(), 0);
    EXPECT_EQ(p2.join(), 0);
    std::vector<QDate> d = dates();
    // The two workers interleave, so file order says nothing. After sorting, exactly 25 records
    // matching 1 to 25 January in sequence prove that no day is missing and none was written
    // twice.
    std::sort(d.begin(), d.end());
    ASSERT_EQ(d.size(), static_cast<size_t>(kDays));
    for (int i = 0; i < kDays; ++i) EXPECT_EQ(d[static_cast<size_t>(i)], ymd(2011, 1, 1).addDays(i));
}

// --- periods

class PeriodoTest : public PresenzeTest {
protected:
    // Opens the tables and reads the holidays afresh at each call, so a holiday added just before
    // is taken into account. The employee is chosen by moving the dataset with su, because
    // InserisciPeriodo takes him from its current record.
    staff::EsitoPeriodo inserisci(const Periodo& p, const QDate& da, const QDate& a, const char* cf = kRossi) {
        Archivi ar;
        EXPECT_TRUE(ar.su(cf));
        return staff::InserisciPeriodo(*ar.presenze, *ar.dipend, p, da, a, staff::Festivi::Leggi(ar.festivita));
    }
    // Sets the kind and the daily hours and leaves the rest of Periodo at its defaults, which the
    // tests below rely on to leave out Saturdays, Sundays and, except for sickness, holidays.
    static Periodo assenza(VocePeriodo v, const char* ore) {
        Periodo p;
        p.voce = v;
        p.oreGiorno = dec(ore);
        return p;
    }
};

// 2011: Friday 29 April to Tuesday 3 May, with the holiday on Monday 2 May.
TEST_F(PeriodoTest, AbsencesSkipWeekendsAndHolidaysAndSicknessSkipsOnlyWeekends) {
    addHoliday(2009, 5, 2, "Festa di prova");  // stored with another year: day and month count
    Periodo ferie = assenza(VocePeriodo::Ferie, "8");
    ferie.tipoFerie = 1;  // "R.O.L."
    // Of the five days visited, 30 April and 1 May are a weekend and 2 May is the holiday, so 29
    // April and 3 May remain. Sickness for VERDI over the same range also takes 2 May, hence 3.
    const auto e = inserisci(ferie, ymd(2011, 4, 29), ymd(2011, 5, 3));
    EXPECT_EQ(e.scritti, 2);
    EXPECT_EQ(dates(), (std::vector<QDate>{ymd(2011, 4, 29), ymd(2011, 5, 3)}));
    for (const Day& d : days()) {
        EXPECT_EQ(d.tipo, "Ferie");
        EXPECT_EQ(d.attivita, "FERIE");
        // The leave kind decides which field gets the hours: with tipoFerie 1 they go to ORE_ROL,
        // and ORE_FERIE stays at 0.
        EXPECT_EQ(d.n.at("ORE_ROL"), dec("8"));
        EXPECT_TRUE(d.n.at("ORE_FERIE").isZero());
        EXPECT_EQ(d.commessa, 0);
        EXPECT_TRUE(d.n.at("LAV1_E").isZero());
    }
    const auto m = inserisci(assenza(VocePeriodo::Malattia, "8"), ymd(2011, 4, 29), ymd(2011, 5, 3), kVerdi);
    EXPECT_EQ(m.scritti, 3);
    std::vector<QDate> verdi;
    for (const Day& d : days())
        if (d.cf == kVerdi) verdi.push_back(d.giorno);
    EXPECT_EQ(verdi, (std::vector<QDate>{ymd(2011, 4, 29), ymd(2011, 5, 2), ymd(2011, 5, 3)}));
    EXPECT_TRUE(boxes_.shown.empty());
}

// A holiday counts in the year of the day visited, whatever year the form
// was opened in and whatever year the holiday was stored with.
TEST_F(PeriodoTest, HolidaysArePlacedInTheYearOfTheDayVisited) {
    addHoliday(2009, 5, 1, "Festa del Lavoro");
    // In these years 1 May falls on a weekday, so nothing but the holiday rule can keep it out; on
    // a weekend the test would pass even with that rule broken.
    for (int anno : {2009, 2012, 2015}) {  // 1 May on a Friday, a Tuesday, a Friday
        const auto e = inserisci(assenza(VocePeriodo::Permesso, "8"), ymd(anno, 4, 30), ymd(anno, 5, 1));
        EXPECT_EQ(dates().back(), ymd(anno, 4, 30)) << anno;
        EXPECT_EQ(e.scritti, ymd(anno, 4, 30).dayOfWeek() <= 5 ? 1 : 0) << anno;
    }
    for (const Day& d : days()) EXPECT_NE(d.giorno.month(), 5);
}

TEST_F(PeriodoTest, AWorkPeriodWritesItsHoursKindsRefundsJobAndRates) {
    Periodo p;
    p.voce = VocePeriodo::Lavoro;
    p.oreViaggio = dec("1");
    p.oreLavoro = dec("7");
    p.oreStraordinario = dec("0");
    // The kinds count from 0, so 1 sends the 7 hours to ORE_LAV2 and takes the rate of 22, leaving
    // ORE_LAV1 at 0.
    p.tipoLavoro = 1;
    p.tipoStraordinario = 0;
    p.vitto = dec("12.5");
    p.commessa = 15;
    p.esclusiSabati = false;  // Saturday included, Sunday left out
    addHoliday(2011, 3, 17, "Unità d'Italia");
    // Monday, Tuesday, Wednesday, Friday and Saturday are written, which makes 5 and puts Saturday
    // the 19th at index 4.
    const auto e = inserisci(p, ymd(2011, 3, 14), ymd(2011, 3, 20));  // Monday to Sunday
    EXPECT_EQ(e.scritti, 5);  // the Thursday holiday left out too
    p.esclusiFestivi = false;
    // The same holiday is entered for VERDI with the exclusion switched off, and is now written as
    // the sixth record.
    inserisci(p, ymd(2011, 3, 17), ymd(2011, 3, 17), kVerdi);
    const auto d = days();
    ASSERT_EQ(d.size(), 6u);
    EXPECT_EQ(d[4].giorno, ymd(2011, 3, 19));
    EXPECT_EQ(d[0].commessa, 15);
    EXPECT_EQ(d[0].n.at("ORE_LAV2"), dec("7"));
    EXPECT_TRUE(d[0].n.at("ORE_LAV1").isZero());
    EXPECT_EQ(d[0].n.at("SPESA_VITT"), dec("12.5"));
    EXPECT_EQ(d[0].n.at("VIAGGI_E"), dec("10"));
    EXPECT_EQ(d[0].n.at("LAV2_E"), dec("22"));
    EXPECT_TRUE(d[0].n.at("STRAO1_E").isZero());  // no overtime hours: rate 0
    EXPECT_EQ(d[5].cf, kVerdi);
    EXPECT_EQ(d[5].giorno, ymd(2011, 3, 17));
}

TEST_F(PeriodoTest, DaysAlreadyEnteredAreToldOneByOneAndKept) {
    addDay(kRossi, ymd(2011, 3, 8), {{"ORE_LAV1", "8"}});
    addDay(kRossi, ymd(2011, 3, 12), {{"ORE_LAV1", "4"}});  // a Saturday: told too
    // The 7th, 9th, 10th and 11th are written. The 8th and Saturday the 12th are reported because
    // they already exist, while Sunday the 13th is passed over silently. An existing day is
    // therefore told even where the weekend rule would have skipped it.
    const auto e = inserisci(assenza(VocePeriodo::Permesso, "4"), ymd(2011, 3, 7), ymd(2011, 3, 13));
    EXPECT_EQ(e.scritti, 4);
    EXPECT_EQ(e.presenti, (QList<QDate>{ymd(2011, 3, 8), ymd(2011, 3, 12)}));
    EXPECT_EQ(boxes_.texts(), (QStringList{QStringLiteral("Dipendente: ROSSI MARIO\n08/03/2011 già presente"),
                                           QStringLiteral("Dipendente: ROSSI MARIO\n12/03/2011 già presente")}));
    EXPECT_EQ(days().size(), 6u);
    EXPECT_EQ(days()[0].n.at("ORE_LAV1"), dec("8"));
}

TEST_F(PeriodoTest, DaysRefusedByTheEmployeesLockAreNotWrittenAndCounted) {
    quickLocks();
    auto peer = support::holdRecordLock(path("Dipend/Dipend.DBF"), 1);  // ROSSI, on another workstation
    ASSERT_TRUE(peer);
    const auto e = inserisci(assenza(VocePeriodo::Malattia, "8"), ymd(2011, 3, 7), ymd(2011, 3, 9));
    EXPECT_EQ(e.scritti, 0);
    // A refusal does not end the run: all three days are tried, and each one brings its own
    // message.
    EXPECT_EQ(e.rifiutati, 3);
    EXPECT_EQ(boxes_.shown.size(), 3u);
    EXPECT_TRUE(days().empty());
    peer->send('Q');
    EXPECT_EQ(peer->join(), 0);
    // The same period goes through whole once the lock is gone, so the refused attempts left
    // nothing behind that would count as an existing day.
    EXPECT_EQ(inserisci(assenza(VocePeriodo::Malattia, "8"), ymd(2011, 3, 7), ymd(2011, 3, 9)).scritti, 3);
}

// The function returns the message to show, and an empty string means the end date is accepted. A
// period may be a single day and may reach 31 December of the year it starts in, but not go beyond
// it.
TEST_F(PeriodoTest, TheEndOfAPeriodIsCheckedAgainstItsStartAndItsYear) {
    EXPECT_EQ(staff::ControllaFinePeriodo(ymd(2011, 3, 7), ymd(2011, 3, 6)),
              QStringLiteral("La data di fine periodo non può essere inferiore alla data inizio periodo"));
    EXPECT_EQ(staff::ControllaFinePeriodo(ymd(2011, 3, 7), ymd(2012, 1, 1)),
              QStringLiteral("La data di fine periodo non può essere superiore a 31/12/2011"));
    EXPECT_TRUE(staff::ControllaFinePeriodo(ymd(2011, 3, 7), ymd(2011, 12, 31)).isEmpty());
    EXPECT_TRUE(staff::ControllaFinePeriodo(ymd(2011, 3, 7), ymd(2011, 3, 7)).isEmpty());
}

TEST_F(PeriodoTest, DeletingAPeriodTakesOnlyThatEmployeesDaysInIt) {
    for (int g : {6, 7, 8, 9}) addDay(kRossi, ymd(2011, 3, g), {{"ORE_LAV1", "8"}});
    addDay(kVerdi, ymd(2011, 3, 7), {{"ORE_LAV1", "8"}});
    Archivi a;
    ASSERT_TRUE(a.su(kRossi));
    // Both ends belong to the period: the 7th and 8th go, the 6th and 9th stay. The returned 2 is
    // the number of days deleted, and VERDI keeps his 7 March because the code must match too.
    EXPECT_EQ(staff::CancellaPeriodo(*a.presenze, QString::fromLatin1(kRossi), ymd(2011, 3, 7), ymd(2011, 3, 8)), 2);
    std::vector<std::pair<std::string, QDate>> left;
    for (const Day& d : days()) left.emplace_back(d.cf, d.giorno);
    EXPECT_EQ(left, (std::vector<std::pair<std::string, QDate>>{
                        {kRossi, ymd(2011, 3, 6)}, {kRossi, ymd(2011, 3, 9)}, {kVerdi, ymd(2011, 3, 7)}}));
}

}  // namespace
}  // namespace ptest
