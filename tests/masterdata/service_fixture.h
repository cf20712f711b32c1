#pragma once
// A small installation for the service record and the lookup tables: the
// tables of installation/tables/masterdata.json laid out in a temporary
// program folder, scripted message boxes and a clock that never waits.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "kit/dataset.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/processvalues.h"
#include "xbase/engine.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace masterdata::test {

// Answers every pause of a lock retry at once and remembers it.
class CountingClock : public xbase::Clock {
public:
    void sleepMs(int ms) override { sleeps.push_back(ms); }
    std::vector<int> sleeps;
};

inline const std::vector<int> kFullRetry(9, 500);  // ten attempts, half a second apart

inline void showActive(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    QApplication::processEvents();
}

inline void key(QWidget* target, int k, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// A field's text replaced as the user types it.
inline void retype(QWidget* edit, const QString& text) {
    edit->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        line->selectAll();
        line->del();
    }
    for (QChar c : text) key(edit, 0, QString(c));
}

class Installazione : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        kit::setCPATH(dir_.path());
        kit::ProcessValues::clear();
        common::CreateProcessValues();
        previousBoxes_ = kit::setMessageBoxes(&boxes);
        previousClock_ = &xbase::Engine::global().clock();
        xbase::Engine::global().setClock(clock);
        layOut(QStringLiteral(VELMARIS_SOURCE_DIR "/installation/tables/masterdata.json"));
    }
    void TearDown() override {
        xbase::Engine::global().setClock(*previousClock_);
        kit::setMessageBoxes(previousBoxes_);
        kit::ProcessValues::clear();
        kit::setCPATH({});
    }

    std::string path(const QString& table) const {
        return QFile::encodeName(kit::ResolvePath(table)).toStdString();
    }
    std::unique_ptr<xbase::Table> open(const QString& table, bool shared = true) const {
        return xbase::Table::open(path(table), xbase::OpenOptions{shared, false});
    }
    // A field of the table's first record, as another workstation reads it now.
    xbase::Value value(const QString& table, const std::string& field, uint32_t recno = 1) const {
        auto t = open(table);
        t->goTo(recno);
        return t->get(field);
    }
    long long number(const QString& table, const std::string& field) const {
        return value(table, field).number().toLongLong();
    }
    std::string text(const QString& table, const std::string& field, uint32_t recno = 1) const {
        const xbase::Value v = value(table, field, recno);
        return std::string(xbase::trimRight(v.text()));
    }
    // Writes fields of a record as another workstation would: locked, written, released.
    void put(const QString& table, const std::map<std::string, xbase::Value>& fields, uint32_t recno = 1) const {
        auto t = open(table);
        t->goTo(recno);
        ASSERT_TRUE(t->lockRecord());
        for (const auto& [name, v] : fields) t->put(name, v);
        t->unlockRecord();
    }
    uint32_t append(const QString& table, const std::map<std::string, xbase::Value>& fields) const {
        auto t = open(table);
        xbase::Record r = t->blankRecord();
        for (const auto& [name, v] : fields) r.set(name, v);
        return t->append(r);
    }
    std::string fileBytes(const QString& table) const {
        QFile f(kit::ResolvePath(table));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

    kit::ScriptedMessageBoxes boxes;
    CountingClock clock;

private:
    // The tables of a catalogue file, with their starting rows.
    void layOut(const QString& catalogue) {
        QFile f(catalogue);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << catalogue.toStdString();
        const QJsonArray tables = QJsonDocument::fromJson(f.readAll()).object().value(u"tables").toArray();
        ASSERT_FALSE(tables.isEmpty());
        for (const QJsonValue& tv : tables) {
            const QJsonObject t = tv.toObject();
            const QString name = t.value(u"table").toString();
            QDir().mkpath(dir_.path() + QLatin1Char('/') + name.section(QLatin1Char('/'), 0, -2));
            std::vector<xbase::FieldDef> fields;
            for (const QJsonValue& fv : t.value(u"fields").toArray()) {
                const QJsonObject o = fv.toObject();
                fields.push_back({o.value(u"name").toString().toStdString(), o.value(u"kind").toString().at(0).toLatin1(),
                                  o.value(u"width").toInt(), o.value(u"decimals").toInt()});
            }
            const std::string file = QFile::encodeName(dir_.path() + QLatin1Char('/') + name).toStdString();
            xbase::Table::create(file, fields);
            auto table = xbase::Table::open(file, xbase::OpenOptions{false, false});
            for (const QJsonValue& rv : t.value(u"rows").toArray()) {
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

    QTemporaryDir dir_;
    kit::MessageBoxes* previousBoxes_ = nullptr;
    xbase::Clock* previousClock_ = nullptr;
};

}  // namespace masterdata::test
