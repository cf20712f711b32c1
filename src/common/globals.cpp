/*
 * Keeps the program's shared values in one store keyed by name. CreateProcessValues seeds the
 * names, and the typed functions below it read and write through the same strings, converting on
 * every read. They hold no copy of their own, so what one setter stores is what the matching
 * getter returns next.
 */
#include "common/globals.h"

#include "kit/paths.h"

namespace common {

using kit::ProcessValues;

void CreateProcessValues() {
    for (const char* name : {"LSTAMPATO", "LDESCEST", "LNOTERIGA", "LDESTMERC", "LPREZRIGA", "LQUIETANZA", "LFACSIMILE"})
        ProcessValues::set(name, false);
    ProcessValues::set("LTRACCIATOFR3", false);
    // Starts true, unlike the other flags: PrintReport hands it to the report's setCompressed
    // before preparing.
    ProcessValues::set("LTRACCIATICOMPRESSI", true);
    ProcessValues::set("CPATH", kit::CPATH());
    ProcessValues::set("CPATHIMM", kit::ResolvePath("Foto"));
    ProcessValues::set("COPERATORE", QString());
    ProcessValues::set("CCODICE", QString());
    ProcessValues::set("CTESTO", QString());
    ProcessValues::set("CFILEPDF", QString());
}

QString COPERATORE() { return ProcessValues::get("COPERATORE").toString(); }
void setCOPERATORE(const QString& v) { ProcessValues::set("COPERATORE", v); }
QString CCODICE() { return ProcessValues::get("CCODICE").toString(); }
void setCCODICE(const QString& v) { ProcessValues::set("CCODICE", v); }
// Holds the resolved Foto path until setCPATHIMM replaces it.
QString CPATHIMM() { return ProcessValues::get("CPATHIMM").toString(); }
void setCPATHIMM(const QString& v) { ProcessValues::set("CPATHIMM", v); }
bool LTRACCIATOFR3() { return ProcessValues::get("LTRACCIATOFR3").toBool(); }
void setLTRACCIATOFR3(bool v) { ProcessValues::set("LTRACCIATOFR3", v); }
bool LTRACCIATICOMPRESSI() { return ProcessValues::get("LTRACCIATICOMPRESSI").toBool(); }
bool LSTAMPATO() { return ProcessValues::get("LSTAMPATO").toBool(); }
void setLSTAMPATO(bool v) { ProcessValues::set("LSTAMPATO", v); }

}  // namespace common
