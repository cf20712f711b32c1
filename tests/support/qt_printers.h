#pragma once
// Readable Qt texts (and the engine's values) in failure messages.

#include <QString>
#include <QStringList>
#include <ostream>

#include "support/printers.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "{";
    for (const QString& s : l) *os << "\n  \"" << s.toStdString() << '"';
    *os << " }";
}
