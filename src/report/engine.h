#pragma once

#include <functional>
// Laying out a template over its data into a prepared report.

#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

#include "report/data.h"
#include "report/prepared.h"
#include "report/template.h"

namespace report {

struct NamedCursor {
    QString name;
    Cursor* cursor;
};

struct LayoutResult {
    std::optional<PreparedReport> report;
    QString error;  // in the system's words, when there is no report
};

// Report variables are looked up before the process-wide values; both by
// name in any letter case (variables' keys in upper case).
// `progress`, when given, hears the number of rows of the outermost data band
// laid out so far, after each of them.
LayoutResult layoutReport(const Template& tmpl, const std::vector<NamedCursor>& dataSets,
                          const QHash<QString, QVariant>& variables,
                          const std::function<void(int rows)>& progress = {});

}  // namespace report
