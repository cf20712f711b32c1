#include "kit/processvalues.h"

#include <QHash>

namespace kit {

namespace {
// Names are matched without regard to case, as templates and code write them.
QHash<QString, QVariant>& values() {
    static QHash<QString, QVariant> v;
    return v;
}
QHash<QString, QString>& spelled() {
    static QHash<QString, QString> s;
    return s;
}
}  // namespace

QVariant ProcessValues::get(const QString& name) { return values().value(name.toUpper()); }

void ProcessValues::set(const QString& name, const QVariant& value) {
    values().insert(name.toUpper(), value);
    spelled().insert(name.toUpper(), name);
}

bool ProcessValues::has(const QString& name) { return values().contains(name.toUpper()); }

QStringList ProcessValues::names() { return spelled().values(); }

void ProcessValues::clear() {
    values().clear();
    spelled().clear();
}

}  // namespace kit
