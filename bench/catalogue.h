#pragma once
// The benchmarks' tables, laid out as the installation's catalogue files give them.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "xbase/table.h"

namespace bench {

// Creates below `dir` each of the `wanted` tables ("Dati/Magazzi.dbf") that the
// catalogue files name; a catalogue that cannot be read ends the run.
inline void createCatalogueTables(const std::string& dir, std::initializer_list<const char*> catalogues,
                                  const QStringList& wanted) {
    for (const char* file : catalogues) {
        QFile f(QStringLiteral(VELMARIS_SOURCE_DIR "/installation/tables/") + QString::fromLatin1(file));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the catalogue %s\n", file);
            std::exit(1);
        }
        for (const QJsonValue& t : QJsonDocument::fromJson(f.readAll()).object()["tables"].toArray()) {
            if (!wanted.contains(t["table"].toString())) continue;
            std::vector<xbase::FieldDef> fields;
            for (const QJsonValue& fd : t["fields"].toArray())
                fields.push_back({fd["name"].toString().toStdString(), fd["kind"].toString().toLatin1().at(0),
                                  fd["width"].toInt(), fd["decimals"].toInt()});
            xbase::Table::create(dir + "/" + t["table"].toString().toStdString(), fields);
        }
    }
}

}  // namespace bench
