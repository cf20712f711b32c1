#pragma once
// Typed access to the process-wide values the program shares by name.

#include <QString>

#include "kit/processvalues.h"

namespace common {

// Sets every value to its start-up state (the program's start does this once).
void CreateProcessValues();

QString COPERATORE();
void setCOPERATORE(const QString& v);
QString CCODICE();
void setCCODICE(const QString& v);
QString CPATHIMM();
void setCPATHIMM(const QString& v);
bool LTRACCIATOFR3();
void setLTRACCIATOFR3(bool v);
bool LTRACCIATICOMPRESSI();
bool LSTAMPATO();
void setLSTAMPATO(bool v);

}  // namespace common
