#pragma once
// The process-wide values, read and written by name from every part of the
// program and from report templates (texts, numbers, dates, logicals, arrays).

#include <QString>
#include <QVariant>

namespace kit {

class ProcessValues {
public:
    static QVariant get(const QString& name);  // invalid when never set
    static void set(const QString& name, const QVariant& value);
    static bool has(const QString& name);
    static QStringList names();
    static void clear();  // tests
};

}  // namespace kit
