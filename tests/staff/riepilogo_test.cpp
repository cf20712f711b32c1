// The attendance summary without a window: what the planner shows for a
// day, the holidays of the planner's year, the selection of days by
// employee, job orders and period with the sheet's three values, and the
// sort into the work table.

#include <gtest/gtest.h>

#include "kit/processvalues.h"
#include "presenze_fixture.h"
#include "staff/riepilogo.h"

namespace ptest {
namespace {

using staff::ModoFoglio;

// Checks the attendance summary from the classification of one day up to the planner's year. The
// plain tests feed hours to SommeGiorno through somme and look at the text and colour derived from
// them, with no tables involved. RiepilogoTest stores a small set of days, and its cases narrow
// the open dataset with FiltroPresenze before anything else reads it. That order matters, because
// OrganizzaDati and CostruisciAnno work on the days the filter has left. The filter also publishes
// the sheet's first date, last date and count as process values.
const char* const kRossi = "RSSMRA80A01H501U";
const char* const kVerdi = "VRDLGU75B02F205X";

// SommeGiorno asks for its fields by name through the callback, so a day can be described by the
// few hours that matter; a field not listed answers zero.
staff::Somme somme(std::initializer_list<std::pair<const char*, const char*>> ore) {
    return staff::SommeGiorno([&](const QString& f) {
        for (const auto& [k, v] : ore)
            if (f == QLatin1String(k)) return dec(v);
        return xbase::Decimal();
    });
}

TEST(ClassificaGiorno, EachDayTakesTheFirstMatchingKindAndBankHoursAloneShowNothing) {
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> ore;
        const char* testo;  // nullptr: no item
        QColor colore;
    };
    // The number of hours plays no part in these rows: 1 hour of travel and 2 of overtime are one
    // kind, presence. Two different kinds make the day mixed, as 4 hours of work with 4 of leave
    // do. Bank hours or a refund alone give no item at all.
    const Case cases[] = {
        {{{"ORE_LAV1", "8"}}, "Presente", QColor(0, 255, 0)},
        {{{"ORE_VIAGGI", "1"}, {"ORE_STRAO3", "2"}}, "Presente", QColor(0, 255, 0)},
        {{{"ORE_PERM2", "8"}}, "Permesso", QColor(192, 192, 192)},
        {{{"ORE_EXFEST", "8"}}, "Ferie", QColor(255, 255, 0)},
        {{{"ORE_MALAT", "8"}}, "Malattia", QColor(221, 255, 255)},
        {{{"ORE_LAV1", "4"}, {"ORE_FERIE", "4"}}, "Misto", QColor(223, 223, 0)},
        {{{"ORE_PERM1", "4"}, {"ORE_MALAT", "4"}}, "Misto", QColor(223, 223, 0)},
        {{{"MONTE_OREA", "8"}}, nullptr, {}},
        {{{"SPESA_VITT", "10"}}, nullptr, {}},
    };
    for (const Case& c : cases) {
        const auto v = staff::ClassificaGiorno(somme(c.ore));
        SCOPED_TRACE(c.testo ? c.testo : "none");
        ASSERT_EQ(v.has_value(), c.testo != nullptr);
        if (!v) continue;
        EXPECT_EQ(v->testo, QString::fromLatin1(c.testo));
        EXPECT_EQ(v->colore, c.colore);
    }
}

TEST(RiepilogoGiorno, FourLinesWithPlainNumbers) {
    // Travel counts as presence, 4.5 + 1 = 5.5, and ORE_ROL counts as leave. The spaces before the
    // tab after "Ore Ferie" are part of the expected text.
    EXPECT_EQ(staff::RiepilogoGiorno(somme({{"ORE_LAV1", "4.5"}, {"ORE_VIAGGI", "1"}, {"ORE_ROL", "2"}})),
              QStringLiteral("Ore Presenza\t: 5.5\nOre Permesso\t: 0\nOre Ferie   \t: 2\nOre Malattia\t: 0"));
    EXPECT_EQ(staff::TitoloRiepilogoGiorno(QDate(2011, 3, 4)), QStringLiteral("Giorno : 04/03/2011"));
}

class RiepilogoTest : public Installation {
protected:
    void SetUp() override {
        Installation::SetUp();
        addEmployee("ROSSI", "MARIO", kRossi);
        addEmployee("VERDI", "LUIGI", kVerdi);
        // The days are stored out of order on purpose of the checks below: VERDI comes first, the
        // 9th precedes the 3rd, and the oldest day is added last. A result in file order would
        // therefore fail the sort test.
        addDay(kVerdi, ymd(2011, 3, 2), {{"ORE_LAV1", "8"}}, 12);
        addDay(kRossi, ymd(2011, 3, 9), {{"ORE_LAV1", "8"}}, 15);
        addDay(kRossi, ymd(2011, 3, 3), {{"ORE_LAV1", "8"}}, 12);
        addDay(kRossi, ymd(2011, 3, 4), {{"ORE_PERM2", "8"}});
        addDay(kRossi, ymd(2011, 4, 1), {{"ORE_LAV1", "8"}}, 20);
        addDay(kRossi, ymd(2010, 12, 31), {{"ORE_LAV1", "8"}}, 12);
    }
    // Walks the dataset as the filter leaves it and returns its dates. The state is saved and
    // restored so that looking does not move the cursor, and the dates are sorted so that a
    // comparison does not depend on record order.
    static std::vector<QDate> selected(kit::TDbfDataSet& p) {
        std::vector<QDate> out;
        const auto s = p.SaveState();
        for (p.GoTop(); !p.Eof(); p.Skip()) out.push_back(p.Date(QStringLiteral("GIORNO")));
        p.RestoreState(s);
        std::sort(out.begin(), out.end());
        return out;
    }
    static QString value(const QString& name) { return kit::ProcessValues::get(name).toString(); }
};

TEST_F(RiepilogoTest, TheSelectionTakesTheEmployeeTheTickedJobsAndThePeriod) {
    Archivi a;
    ASSERT_TRUE(a.ok);
    staff::Selezione s;
    s.codFisc = QString::fromLatin1(kRossi);

    s.modo = ModoFoglio::NominativoTutti;  // no job ticked: days without a job included
    auto v = staff::FiltroPresenze(*a.presenze, s);
    EXPECT_EQ(selected(*a.presenze), (std::vector<QDate>{ymd(2010, 12, 31), ymd(2011, 3, 3), ymd(2011, 3, 4),
                                                         ymd(2011, 3, 9), ymd(2011, 4, 1)}));
    // The first date comes from the record added last, so the bounds are the earliest and latest
    // dates and not those of the first and last records.
    EXPECT_EQ(v.inizio, QStringLiteral("31/12/2010"));
    EXPECT_EQ(v.fine, QStringLiteral("01/04/2011"));
    EXPECT_EQ(v.quanti, 5);
    EXPECT_EQ(value(staff::kCDataInizio), QStringLiteral("31/12/2010"));
    EXPECT_EQ(kit::ProcessValues::get(staff::kNQuanti).toInt(), 5);

    s.commesse = {12, 15};
    // The code of ROSSI is still set in the selection, but this mode ignores it, and VERDI's 2
    // March comes in. With jobs ticked, 4 March, which has no job, and 1 April, on job 20, drop
    // out.
    s.modo = ModoFoglio::TuttiTutti;
    v = staff::FiltroPresenze(*a.presenze, s);
    EXPECT_EQ(selected(*a.presenze),
              (std::vector<QDate>{ymd(2010, 12, 31), ymd(2011, 3, 2), ymd(2011, 3, 3), ymd(2011, 3, 9)}));
    EXPECT_EQ(v.quanti, 4);

    // The period's own dates, even though the first day with a record is the 3rd.
    s.commesse.clear();
    s.modo = ModoFoglio::NominativoPeriodo;
    s.dal = ymd(2011, 3, 1);
    s.al = ymd(2011, 3, 31);
    v = staff::FiltroPresenze(*a.presenze, s);
    EXPECT_EQ(selected(*a.presenze), (std::vector<QDate>{ymd(2011, 3, 3), ymd(2011, 3, 4), ymd(2011, 3, 9)}));
    EXPECT_EQ(value(staff::kCDataInizio), QStringLiteral("01/03/2011"));
    EXPECT_EQ(value(staff::kCDataFine), QStringLiteral("31/03/2011"));
    EXPECT_EQ(kit::ProcessValues::get(staff::kNQuanti).toInt(), 3);

    s.modo = ModoFoglio::TuttiPeriodo;
    s.commesse = {12};
    v = staff::FiltroPresenze(*a.presenze, s);
    // Job 12 was also worked on 31 December 2010, but the period leaves that day out.
    EXPECT_EQ(selected(*a.presenze), (std::vector<QDate>{ymd(2011, 3, 2), ymd(2011, 3, 3)}));

    // An employee without days.
    s.modo = ModoFoglio::NominativoTutti;
    s.codFisc = QStringLiteral("NESSUNO");
    s.commesse.clear();
    v = staff::FiltroPresenze(*a.presenze, s);
    EXPECT_EQ(v.quanti, 0);
    // The previous call had put the period's dates here, so empty values show that a selection
    // without days clears them and does not leave old ones for the sheet.
    EXPECT_TRUE(value(staff::kCDataInizio).isEmpty());
    EXPECT_TRUE(value(staff::kCDataFine).isEmpty());
}

TEST_F(RiepilogoTest, TheSheetsDaysAreSortedByEmployeeAndDayIntoTheWorkTable) {
    Archivi a;
    staff::Selezione s;
    s.modo = ModoFoglio::TuttiTutti;
    staff::FiltroPresenze(*a.presenze, s);
    const QString work = staff::PercorsoPresOrd();
    EXPECT_TRUE(work.contains(QStringLiteral("/Dipend/PresOrd-")));
    ASSERT_TRUE(staff::OrganizzaDati(*a.presenze, work));
    auto t = xbase::Table::open(QFile::encodeName(work).toStdString(), {true, true});
    std::vector<std::pair<std::string, QDate>> rows;
    // Read from top to bottom, the rows show the order in which the work table presents them: the
    // employee's code first, then the day. VERDI's 2 March therefore comes last, although it is
    // earlier than most of ROSSI's days.
    for (t->goTop(); !t->eof(); t->skip())
        rows.emplace_back(xbase::trimRight(t->get("COD_DIPEND").text()), kit::toQDate(t->get("GIORNO").date()));
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, QDate>>{{kRossi, ymd(2010, 12, 31)},
                                                                 {kRossi, ymd(2011, 3, 3)},
                                                                 {kRossi, ymd(2011, 3, 4)},
                                                                 {kRossi, ymd(2011, 3, 9)},
                                                                 {kRossi, ymd(2011, 4, 1)},
                                                                 {kVerdi, ymd(2011, 3, 2)}}));
}

TEST_F(RiepilogoTest, ThePlannerPlacesTheHolidaysInItsOwnYearAndTheSelectedDaysOfIt) {
    addHoliday(2009, 3, 9, "Festa di prova");  // stored with another year
    Archivi a;
    staff::Selezione s;
    s.codFisc = QString::fromLatin1(kRossi);
    staff::FiltroPresenze(*a.presenze, s);
    const uint32_t current = a.presenze->RecNo();
    // The selection also holds 31 December 2010, which the planner for 2011 must leave out.
    const auto voci = staff::CostruisciAnno(*a.presenze, staff::Festivi::Leggi(a.festivita), 2011);
    EXPECT_EQ(a.presenze->RecNo(), current);
    std::vector<std::pair<QDate, QString>> seen;
    for (const auto& v : voci) seen.emplace_back(v.giorno, v.testo);
    // Holidays come before the attendance days in the list. 9 March appears twice, since a day
    // worked on a holiday keeps both items.
    EXPECT_EQ(seen, (std::vector<std::pair<QDate, QString>>{{ymd(2011, 3, 9), QStringLiteral("Festa di prova")},
                                                             {ymd(2011, 3, 3), QStringLiteral("Presente")},
                                                             {ymd(2011, 3, 4), QStringLiteral("Permesso")},
                                                             {ymd(2011, 3, 9), QStringLiteral("Presente")},
                                                             {ymd(2011, 4, 1), QStringLiteral("Presente")}}));
    EXPECT_EQ(voci[0].colore, QColor(255, 0, 0));
}

}  // namespace
}  // namespace ptest
