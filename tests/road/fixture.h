#pragma once
// The installation the road runs on: every table of the shipped catalogue
// with its starting rows, the shipped print templates, and the firm's data
// of road::datiDiPartenza; prints go to PDF files of the test's own.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "common/globals.h"
#include "road.h"
#include "support/engine.h"
#include "support/forms.h"
#include "support/installation.h"
#include "support/program.h"
#include "xbase/engine.h"

namespace road {

class Installazione : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root = dir_.path();
        program_.start(root);
        common::setCOPERATORE(QStringLiteral("Mario Rossi"));
        common::setLTRACCIATOFR3(true);  // the templates from Report/, as the shipped ones
        xbase::Engine::global().setIndexDir(QFile::encodeName(root + QStringLiteral("/Indici")).toStdString());
        for (const char* d : {"Dati", "Indici", "Report", "Ddt", "Commesse", "Preven", "Richieste", "PDF/Fatture",
                              "PDF/DDTDLI"})
            QDir(root).mkpath(QString::fromLatin1(d));
        QFile cat(support::shippedCatalogue());
        ASSERT_TRUE(cat.open(QIODevice::ReadOnly));
        const QJsonArray include = QJsonDocument::fromJson(cat.readAll()).object().value(u"include").toArray();
        ASSERT_FALSE(include.isEmpty());
        for (const QJsonValue& f : include) {
            const QString part = support::sourceFile(QStringLiteral("installation/") + f.toString());
            if (!support::catalogueTables(part).isEmpty()) support::layOutTables(root, part);  // some hold no table
        }
        const QString report = support::sourceFile(QStringLiteral("installation/Report/"));
        for (const QString& f : QDir(report).entryList(QDir::Files))
            QFile::copy(report + f, root + QStringLiteral("/Report/") + f);
        datiDiPartenza(root, {primoCliente(), secondoCliente()});
    }
    void TearDown() override {
        report::Report::setPrintDialog({});
        report::setPrintSetup({});
    }

    QString root;
    QTemporaryDir dir_;
    support::ScriptedBoxes boxes_;

private:
    support::EngineRestorer engine_;
    support::ProgramStart program_;
};

}  // namespace road
