#pragma once
// Readable decimals and dates in failure messages.

#include <ostream>

#include "xbase/date.h"
#include "xbase/decimal.h"

namespace xbase {
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toString(); }
inline void PrintTo(const Date& d, std::ostream* os) { *os << d.toStorage(); }
}  // namespace xbase
