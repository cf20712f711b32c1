// Attendance benchmarks: 50 employees with a year of days (every working
// day of 2011, 13 050 records). The year planner of one employee (its
// selection set and its items built, holidays included) and the monthly
// sheet of all the employees (the selection of March, its sort into the
// work table and the report prepared over it), each printed as a ratio to
// one engine scan of the attendance table reading the hour fields; the
// sheet also without its report (selection and sort only).
//
//   staff_bench [--employees=N] [benchmark flags]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue.h"
#include "common/globals.h"
#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "staff/presenze.h"
#include "staff/riepilogo.h"
#include "support.h"
#include "xbase/engine.h"
#include "xbase/table.h"

namespace {

// employees scales the whole data set: the attendance table grows by a year of records for each
// one.
struct Settings {
    uint32_t employees = 50;
    std::string dir;
};
Settings g;
kit::ScriptedMessageBoxes g_boxes;

std::string file(const char* rel) { return g.dir + "/" + rel; }
// Gives a code of exactly 16 characters, different for each employee: 0 becomes
// "DIP100000XXXXXXX". The benchmarks rebuild a code from the number alone, so this must stay the
// only place that forms it.
std::string codice(uint32_t i) {
    std::string s = "DIP" + std::to_string(100000 + i);
    s.resize(16, 'X');
    return s;
}

void fillTables() {
    bench::createCatalogueTables(g.dir, {"attendance.json", "staff.json", "joborders.json", "partners.json"},
                                 {"Dipend/DipPres.Dbf", "Dipend/Festivita.Dbf", "Dipend/Dipend.DBF",
                                  "Commesse/ElenComm.Dbf", "Dati/RAGIONE.DBF"});
    {
        auto t = xbase::Table::open(file("Dipend/Dipend.DBF"), {false, false});
        for (uint32_t i = 0; i < g.employees; ++i) {
            xbase::Record r = t->blankRecord();
            r.set("COGNOME", "COGNOME" + std::to_string(i));
            r.set("NOME", std::string("NOME"));
            r.set("COD_FISC", codice(i));
            t->append(r);
        }
    }
    {
        auto t = xbase::Table::open(file("Dipend/Festivita.Dbf"), {false, false});
        // Ten holidays of fixed date, stored under the year 2009 although the attendance days and
        // the planner are of 2011.
        for (const auto& [m, d] : std::initializer_list<std::pair<int, int>>{
                 {1, 1}, {1, 6}, {4, 25}, {5, 1}, {6, 2}, {8, 15}, {11, 1}, {12, 8}, {12, 25}, {12, 26}}) {
            xbase::Record r = t->blankRecord();
            r.set("GIORNO", xbase::Date::fromYmd(2009, m, d));
            r.set("DESCRI", std::string("Festa"));
            t->append(r);
        }
    }
    auto t = xbase::Table::open(file("Dipend/DipPres.Dbf"), {false, false});
    // The records of all employees are gathered in memory and appended in one batch at the end, so
    // memory use grows with --employees.
    std::vector<xbase::Record> days;
    for (uint32_t i = 0; i < g.employees; ++i) {
        // Counts the working days of one employee and starts again at 0 for the next, so all
        // employees get the same pattern.
        int k = 0;
        for (QDate d(2011, 1, 1); d.year() == 2011; d = d.addDays(1)) {
            // Qt numbers the days from Monday = 1 to Sunday = 7, so this drops the weekends. 2011
            // begins and ends on a Saturday, which leaves 260 days. Holidays that fall on a
            // weekday still get a record.
            if (d.dayOfWeek() > 5) continue;
            xbase::Record r = t->blankRecord();
            r.set("COD_DIPEND", codice(i));
            r.set("NOM_DIPEND", "COGNOME" + std::to_string(i) + " NOME");
            r.set("GIORNO", kit::toXDate(d));
            // Reads k before the increment below: the first day gets 10, the seventh 16, and the
            // eighth 10 again.
            r.set("COMMESSA", xbase::Decimal(10 + k % 7));
            // One day in twenty is leave and has no working hours, the other nineteen have work,
            // travel and an expense: 13 and 247 records of the 260.
            if (++k % 20 == 0)
                r.set("ORE_FERIE", xbase::Decimal(8));
            else {
                r.set("ORE_LAV1", xbase::Decimal(8));
                r.set("ORE_VIAGGI", xbase::Decimal(1));
                r.set("SPESA_VITT", *xbase::Decimal::parse("12.5"));
            }
            r.set("ATTIVITA", std::string("Quadro elettrico"));
            days.push_back(r);
        }
    }
    t->appendBatch(days);
}

// The form's data sets over the attendance and holiday tables.
struct FormTables {
    // Stays the first member, because the sources and data sets below are constructed with its
    // address.
    QWidget form;
    kit::TNtxDataSource* dipend = new kit::TNtxDataSource(&form, QStringLiteral("Dipend"));
    kit::TNtxDataSource* dati = new kit::TNtxDataSource(&form, QStringLiteral("Dati"));
    // open() may be called from these initialisers because it uses only form and the source passed
    // in, and both are declared above.
    kit::TDbfDataSet* presenze = open(dipend, "DipPres.Dbf");
    kit::TDbfDataSet* festivita = open(dipend, "Festivita.Dbf");
    kit::TDbfDataSet* ragione = open(dati, "RAGIONE.DBF");
    kit::TDbfDataSet* open(kit::TNtxDataSource* s, const char* f) {
        auto* ds = new kit::TDbfDataSet(&form, s, QString::fromLatin1(f));
        ds->lKeyExact = true;
        // A table that does not open ends the whole program, since no figure could be measured
        // without it.
        if (!ds->setOpen(true)) std::abort();
        return ds;
    }
    FormTables() {
        // Runs once for each FormTables, after the initialisers have opened the tables, so making
        // the orders stays outside the timed loops.
        presenze->CreateOrder(QStringLiteral("COD_DIPEND"));
        presenze->CreateOrder(QStringLiteral("GIORNO"));
        festivita->CreateOrder(QStringLiteral("GIORNO"));
    }
};

void BM_ScanAttendance(benchmark::State& st) {
    auto t = xbase::Table::open(file("Dipend/DipPres.Dbf"), {true, true});
    std::vector<int> idx;
    // The positions come from the lists of the staff module, so the reference follows them when a
    // field is added there.
    for (const QString& f : staff::kOreLavoro + staff::kOrePermesso + staff::kOreFerie + staff::kOreMalattia)
        idx.push_back(t->structure().require(f.toStdString()));
    idx.push_back(t->structure().require("GIORNO"));
    for (auto _ : st) {
        xbase::Decimal sum;
        int32_t days = 0;
        t->refresh();
        for (t->goTop(); !t->eof(); t->skip())
            for (int i : idx) {
                // Whatever is not numeric is read as a date. That suits GIORNO, but the four lists
                // may hold numeric fields only.
                if (t->structure()[i].type == 'N')
                    sum += t->number(i);
                else
                    days += t->date(i).days();
            }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(days);
    }
}

void BM_YearPlanner(benchmark::State& st) {
    FormTables f;
    staff::Selezione s;
    // Picks an employee from the middle of the table: with 50 employees it is number 25,
    // "DIP100025XXXXXXX", and with one it is number 0.
    s.codFisc = QString::fromStdString(codice(g.employees / 2));
    for (auto _ : st) {
        staff::FiltroPresenze(*f.presenze, s);
        // The holidays are read again on each pass, so their cost is part of the planner's figure,
        // as is that of the selection above.
        const auto voci = staff::CostruisciAnno(*f.presenze, staff::Festivi::Leggi(f.festivita), 2011);
        // The employee has 260 records in 2011, so fewer than 250 items means that the selection
        // or the year went wrong and the time is worthless.
        if (voci.size() < 250) st.SkipWithError("the planner lacks days");
    }
}

void BM_MonthlySheet(benchmark::State& st) {
    FormTables f;
    staff::Selezione s;
    s.modo = staff::ModoFoglio::TuttiPeriodo;
    s.dal = QDate(2011, 3, 1);
    // Both ends fall inside the generated year. March 2011 has 23 working days, so 50 employees
    // have 1 150 records in the period.
    s.al = QDate(2011, 3, 31);
    for (auto _ : st) {
        // With the output set to None the request has no destination, and the figure covers the
        // preparation of the report without its printing.
        const auto r = staff::StampaFoglio(&f.form, *f.presenze, s, false,
                                           [](common::PrintRequest& p) { p.output = common::PrintOutput::None; });
        if (!r.prepared) st.SkipWithError("the sheet was not prepared");
    }
}

// The sheet's own part: the selection of March and its sort into the work table.
void BM_MonthlySheetRows(benchmark::State& st) {
    FormTables f;
    staff::Selezione s;
    s.modo = staff::ModoFoglio::TuttiPeriodo;
    s.dal = QDate(2011, 3, 1);
    s.al = QDate(2011, 3, 31);
    // Asked for once, before the timing; each pass then writes the work table to this same path.
    const QString lavoro = staff::PercorsoPresOrd();
    for (auto _ : st) {
        // The selection has to come before OrganizzaDati, which is handed the data set and not the
        // period.
        staff::FiltroPresenze(*f.presenze, s);
        if (!staff::OrganizzaDati(*f.presenze, lavoro)) st.SkipWithError("the work table was not written");
    }
    // Removes the work table, so that the benchmark of the full sheet, which runs after this one,
    // does not find it.
    QFile::remove(lavoro);
}

bool printRatios(const bench::Collector& c) {
    std::printf("\nRatios to one engine scan of the attendance table (%u employees, a year of days):\n", g.employees);
    bench::printRatiosTo(c, "scan_attendance", {"year_planner", "monthly_sheet_rows", "monthly_sheet"}, 20);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(argc, argv, {{"--employees=", &g.employees}})) return 1;
    if (g.employees == 0) return 1;
    // Has to be set before QApplication is constructed, which is when Qt chooses its platform; the
    // benchmark then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QApplication app(qargc, argv);
    g.dir = bench::makeTempDir("staff_bench");
    if (g.dir.empty()) return 1;
    for (const char* d : {"Dipend", "Commesse", "Dati", "Indici", "Report"}) std::filesystem::create_directories(g.dir + "/" + d);
    // The source folder is a string literal set by the build and joined to the path by the
    // compiler. copy_file throws when the report is missing, and needs the Report folder made just
    // above.
    std::filesystem::copy_file(VELMARIS_SOURCE_DIR "/installation/Report/PresenzeDip.Fr3", g.dir + "/Report/PresenzeDip.Fr3");
    kit::setCPATH(QString::fromStdString(g.dir));
    // Index files go to a folder of their own inside the scratch folder. It is set before
    // fillTables and the benchmarks open their first table.
    xbase::Engine::global().setIndexDir(g.dir + "/Indici");
    kit::setMessageBoxes(&g_boxes);
    common::CreateProcessValues();
    common::setLTRACCIATOFR3(true);
    fillTables();

    auto add = [](const char* name, auto&& fn) { bench::add(name, 0.2, fn); };
    add("scan_attendance", BM_ScanAttendance);
    add("year_planner", BM_YearPlanner);
    // Registered before monthly_sheet, whose figure contains the same selection and sort plus the
    // report; the difference between the two rows is the cost of the report.
    add("monthly_sheet_rows", BM_MonthlySheetRows);
    add("monthly_sheet", BM_MonthlySheet);
    bench::run(printRatios);
    benchmark::Shutdown();

    kit::setMessageBoxes(nullptr);
    // The engine's index files go first, while the folder that holds them still exists.
    xbase::Engine::global().deleteRunIndexFiles();
    std::filesystem::remove_all(g.dir);
    return 0;
}
