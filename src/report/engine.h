#pragma once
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
LayoutResult layoutReport(const Template& tmpl, const std::vector<NamedCursor>& dataSets,
                          const QHash<QString, QVariant>& variables);

}  // namespace report
