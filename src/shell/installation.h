#pragma once
// Laying out an installation: the folders under the program folder, the
// empty tables of the catalogue with their starting rows, Velmaris.Ini with
// its defaults, the mail body templates, the window-shape bitmaps and the
// menu pictures. A run on an existing installation only adds what is
// missing: tables, settings keys and files already there stay as they are.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "xbase/structure.h"

namespace shell {

// installation/catalogue.json: every table's folder and file name, fields,
// and the rows a new installation starts with.
struct CatalogueTable {
    QString table;  // "Dati/Operat.Dbf", as the system spells it
    std::vector<xbase::FieldDef> fields;
    std::vector<QJsonObject> rows;  // the table's row defaults already merged in
};

// A report template the installation ships: the file under Report/ and its row
// in the registry (key NOME_REP, file FILE_FR3, the template text in STRUT_REP).
struct CatalogueReport {
    QString key;
    QString file;
};

struct Catalogue {
    std::vector<CatalogueTable> tables;
    std::vector<CatalogueReport> reports;
    const CatalogueTable* find(const QString& table) const;  // any letter case
};

// Reads and checks the catalogue; nullopt with the reason in `error`.
std::optional<Catalogue> readCatalogue(const QString& path, QString* error);

// The folders an installation has, relative to the program folder.
QStringList installationFolders();

struct InstallOptions {
    QString iconTheme = QStringLiteral("/usr/share/icons/Adwaita");
    int year = 0;  // for {ANNO} in starting rows; 0 takes the current year
};

struct InstallReport {
    bool ok = false;
    QStringList done;      // what was made, one line each, in Italian
    QStringList warnings;  // what could not be done without stopping the rest
    QString error;         // why the step stopped, when !ok
};

// Lays out the installation in `dir` (made when missing). A catalogue that
// cannot be read or whose rows do not fit their fields stops the step
// before anything is written.
InstallReport layOutInstallation(const QString& dir, const QString& cataloguePath,
                                 const InstallOptions& options = {});

}  // namespace shell
