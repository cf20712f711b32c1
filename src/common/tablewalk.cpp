/*
 * Finds records whose numeric field equals a value and collects their numbers, leaving the data
 * set as it was. RowNumberOf is separate and reads a text field as a row number.
 */
#include "common/tablewalk.h"

#include <QString>
#include <string>

#include "kit/dataset.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace common {

void SelectEqual(xbase::Table& t, std::string_view field, long long value) {
    // An old scope or filter would hide matching records, so both go first.
    t.clearScope();
    t.clearFilter();
    const QString name = QString::fromLatin1(field.data(), static_cast<qsizetype>(field.size()));
    for (int n = 1; n <= t.orderCount(); ++n) {
        // An order counts only when its name equals the field's, ignoring case.
        if (QString::fromStdString(t.orderName(n)).compare(name, Qt::CaseInsensitive) == 0) {
            t.setOrder(n);
            t.setScope(xbase::Value(value));
            t.goTop();
            return;
        }
    }
    t.setOrder(0);
    t.setFilter(std::string(field) + " = ?", {xbase::Value(value)});
    t.goTop();
}

std::vector<uint32_t> RecordsEqual(kit::TDbfDataSet& ds, std::string_view field, long long value) {
    std::vector<uint32_t> out;
    if (!ds.lOpen()) return out;
    const kit::DataSetSnapshot s = ds.SaveState();
    xbase::Table& t = *ds.table();
    for (SelectEqual(t, field, value); !t.eof(); t.skip()) out.push_back(t.recno());
    ds.RestoreState(s);
    return out;
}

int RowNumberOf(std::string_view text) {
    int n = 0;
    bool any = false;
    for (char c : xbase::trimRight(text)) {
        // Leading blanks are skipped, later ones reject the text: " 12 " gives 12, "1 2" gives 0.
        if (c == ' ' && !any) continue;
        if (c < '0' || c > '9') return 0;
        any = true;
        n = n * 10 + (c - '0');
        // Stopping here keeps n far below the int limit.
        if (n > 100000) return 0;
    }
    return n;
}

}  // namespace common
