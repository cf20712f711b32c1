#pragma once
// A program folder for a test: the tables of the project's catalogue files
// laid out in a temporary folder, and CPATH pointing at it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "kit/dataset.h"
#include "kit/paths.h"
#include "xbase/table.h"

namespace support {

#ifdef VELMARIS_SOURCE_DIR
// A file of the source tree, by its path from the top.
inline QString sourceFile(const QString& rel) { return QStringLiteral(VELMARIS_SOURCE_DIR "/") + rel; }
// The catalogue the installer lays an installation out from.
inline QString shippedCatalogue() { return sourceFile(QStringLiteral("installation/catalogue.json")); }
#endif

// A table's fields as a catalogue entry gives them.
inline std::vector<xbase::FieldDef> catalogueFields(const QJsonObject& table) {
    std::vector<xbase::FieldDef> fields;
    for (const QJsonValue& fv : table.value(u"fields").toArray()) {
        const QJsonObject o = fv.toObject();
        fields.push_back({o.value(u"name").toString().toStdString(), o.value(u"kind").toString().at(0).toLatin1(),
                          o.value(u"width").toInt(), o.value(u"decimals").toInt()});
    }
    return fields;
}

// The entries of a catalogue file; empty when it cannot be read.
inline QJsonArray catalogueTables(const QString& catalogue) {
    QFile f(catalogue);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(u"tables").toArray();
}

#ifdef VELMARIS_SOURCE_DIR
// A table's fields as the shipped catalogue gives them, the name in any
// letter case; empty when it is not there.
inline std::vector<xbase::FieldDef> catalogueFields(const QString& table) {
    for (const QJsonValue& t : catalogueTables(shippedCatalogue()))
        if (t.toObject().value(u"table").toString().compare(table, Qt::CaseInsensitive) == 0)
            return catalogueFields(t.toObject());
    return {};
}
#endif

// Every table of a catalogue file (or those in `only`) under `root`, with
// its starting rows; "{ANNO}" in a row stands for 2024.
inline void layOutTables(const QString& root, const QString& catalogue, const QStringList& only = {}) {
    const QJsonArray tables = catalogueTables(catalogue);
    ASSERT_FALSE(tables.isEmpty()) << catalogue.toStdString();
    for (const QJsonValue& tv : tables) {
        const QJsonObject t = tv.toObject();
        const QString name = t.value(u"table").toString();
        if (!only.isEmpty() && !only.contains(name)) continue;
        QDir().mkpath(root + QLatin1Char('/') + name.section(QLatin1Char('/'), 0, -2));
        const std::string file = QFile::encodeName(root + QLatin1Char('/') + name).toStdString();
        xbase::Table::create(file, catalogueFields(t));
        const QJsonArray rows = t.value(u"rows").toArray();
        if (rows.isEmpty()) continue;
        auto table = xbase::Table::open(file, xbase::OpenOptions{false, false});
        for (const QJsonValue& rv : rows) {
            xbase::Record rec = table->blankRecord();
            const QJsonObject row = rv.toObject();
            for (auto it = row.begin(); it != row.end(); ++it) {
                const int i = rec.structure().indexOf(it.key().toStdString());
                ASSERT_GE(i, 0) << it.key().toStdString();
                QString s = it.value().isString() ? it.value().toString() : QString::number(it.value().toDouble());
                s.replace(QStringLiteral("{ANNO}"), QStringLiteral("2024"));
                switch (rec.structure()[i].type) {
                    case 'N': rec.set(i, xbase::Value(*xbase::Decimal::parse(s.toStdString()))); break;
                    case 'D': rec.set(i, xbase::Value(xbase::Date())); break;
                    case 'L': rec.set(i, xbase::Value(it.value().toBool())); break;
                    default: rec.set(i, xbase::Value(kit::toTable(s))); break;
                }
            }
            table->append(rec);
        }
    }
}

// CPATH at a folder while it lives (from start() on, when made empty).
class Cpath {
public:
    Cpath() = default;
    explicit Cpath(const QString& root) { start(root); }
    ~Cpath() {
        if (started_) kit::setCPATH({});
    }
    Cpath(const Cpath&) = delete;
    Cpath& operator=(const Cpath&) = delete;

    void start(const QString& root) {
        kit::setCPATH(root);
        started_ = true;
    }

private:
    bool started_ = false;
};

// A partner of the given code, kind and name appended to the partner table.
inline void AppendPartner(const std::string& anagra, long long code, const char* kind, const char* name) {
    auto t = xbase::Table::open(anagra, {true, false});
    xbase::Record r = t->blankRecord();
    r.set("CODICE_AN", xbase::Decimal(code));
    r.set("TIPO_AN", std::string(kind));
    r.set("RAGSOC_AN", kit::toTable(QString::fromUtf8(name)));
    ASSERT_NE(t->append(r), 0u);
}

}  // namespace support
