#pragma once
// A change of several records that a killed process leaves either whole or
// not begun.
//
// The caller takes the locks the change needs (record locks, in its one
// order), reads the records again, puts the new values into them, and then:
//
//   xbase::Intent change;
//   change.update(requestRows);            // current records, locked, with their new values
//   change.update(articles);
//   change.append(movements, movement);    // new records
//   change.append(pendingRows, pending);
//   if (!change.commit()) ...;             // an append lock stayed refused: nothing written
//   ... release the locks
//
// commit() takes the append lock of every table it appends to, so it knows
// the place each new record gets; writes, beside the first updated table, a
// small intent file naming every record and its new bytes; writes the
// records; and removes the intent. The intent is named after each locked
// record ("MAGAZZI.DBF.17.int"), so that whoever next locks one of them
// finds it: Table::lockRecord (and a table lock, and an exclusive open)
// looks for the name and, when it is there, completes the change first.
// Since a writer removes its intent before it lets its locks go, an intent
// found by someone who holds its locks belongs to a run that is gone.
// recoverIntents() does the same for a whole folder at program start.
//
// Completing a change writes each updated record's bytes again and each
// appended record where its intent placed it, unless that place already
// holds exactly those bytes (the append was done before the kill). Another
// record with the same bytes could only come from an operation that locks
// one of the intent's records, and that operation completes the intent
// first; so every intent updates at least one locked record, and what it
// appends names it (a movement its article, a pending row its request row).
//
// The tables of one intent may live in several folders of the installation
// (an order row in Ordini/ with its article in Dati/, a pending row in Ddt/).
// The intent is written in the first updated table's folder and named beside
// every locked record's own table, so that its next holder finds it whatever
// folder that is; it names each table by its path from the intent's folder,
// climbing, when the updated records lie in more than one folder, to the one
// that holds them all, so that from any of its names the others are found.
// The program's start runs recoverIntents() on every folder that holds
// tables. Peers that read the tables see ordinary records; nothing in the
// tables' format changes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"

namespace xbase {

class Table;
class Record;

class Intent {
public:
    explicit Intent(Engine& engine = Engine::global());
    ~Intent();
    Intent(const Intent&) = delete;
    Intent& operator=(const Intent&) = delete;

    // The current record of `t` as it stands now, with the values put into
    // it since it was locked. The caller holds its record lock (or the table
    // lock, or the table exclusively) until commit() has returned.
    void update(Table& t);
    // A new record for `t`; its place is taken under the append lock at commit.
    void append(Table& t, const Record& r);
    bool empty() const;
    // How many appends so far: the index the next one's appended() will take.
    size_t appends() const;

    // Writes everything as one change. False when an append lock stayed
    // refused (refused() names the table): nothing is written, and the
    // updated records are back as their files hold them. Throws Error when a
    // file refuses a write; whatever the intent names is then completed by
    // the next holder of one of its locks. No table moves; the appended ones'
    // orders know their new records.
    bool commit();
    // The record number the i-th append got, once committed.
    uint32_t appended(size_t i) const;
    const std::string& refused() const { return refused_; }

private:
    struct Entry;
    Engine& engine_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> appended_;
    std::string refused_;

    bool write();
    void revert();
};

// Completes every change left by a run that is gone with a record in
// `folder` (the intents of live runs are left to them: their locks are held),
// and removes the spare files of gone runs there. Returns how many
// were completed or, when their intent was never fully written, dropped.
int recoverIntents(const std::string& folder, Engine& engine = Engine::global());

namespace intent_detail {
// The name a locked record's intent goes by, beside its table.
std::string nameFor(const std::string& tablePath, uint32_t recno);
// Completes the intent `name` found in `folder`, its other tables found from
// there; false when its locks are held
// elsewhere (a live writer, or another workstation completing it now).
// `attempts` is how many times each lock is tried.
bool recoverNamed(const std::string& folder, const std::string& name, Engine& engine, int attempts);
// The intent names in `folder` that belong to records of `tablePath`.
std::vector<std::string> namesForTable(const std::string& tablePath, Engine& engine);
}  // namespace intent_detail

}  // namespace xbase
