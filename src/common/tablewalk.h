// Walking the records of one document, quote or customer through a data
// set's table, whatever order, scope and filter the form has set on it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace xbase {
class Table;
}
namespace kit {
class TDbfDataSet;
}

namespace common {

// Puts `t` on the first of the records whose numeric `field` equals
// `value`, the others following in stored order: through an order on that
// field when the table has one (a scope), else by a filter. The caller has
// saved the data set's state (SaveState) and restores it afterwards.
void SelectEqual(xbase::Table& t, std::string_view field, long long value);

// The record numbers of those records, the data set left as it was.
std::vector<uint32_t> RecordsEqual(kit::TDbfDataSet& ds, std::string_view field, long long value);

// A text field read as a row number ("001" -> 1); 0 when it is none.
int RowNumberOf(std::string_view text);

}  // namespace common
