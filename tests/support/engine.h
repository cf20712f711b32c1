#pragma once
// The dBASE engine's settings for a test: a clock that never waits, and the
// global engine put back as the test found it.

#include <string>
#include <vector>

#include "xbase/engine.h"

namespace support {

// Answers every pause of a lock retry at once and remembers it.
class CountingClock : public xbase::Clock {
public:
    void sleepMs(int ms) override { sleeps.push_back(ms); }
    std::vector<int> sleeps;
};

// The pauses of a lock retried in full under the default policy: ten
// attempts, half a second apart.
inline const std::vector<int> kFullRetry(9, 500);

// The global engine's clock, lock policy, hidden deleted records and index
// folder as they were when it was made, put back when it goes.
class EngineRestorer {
public:
    EngineRestorer()
        : clock_(&engine().clock()),
          policy_(engine().lockPolicy()),
          deletedHidden_(engine().deletedHidden()),
          indexDir_(engine().indexDir()) {}
    ~EngineRestorer() {
        xbase::Engine& e = engine();
        e.setClock(*clock_);
        e.setLockPolicy(policy_);
        e.setDeletedHidden(deletedHidden_);
        e.setIndexDir(indexDir_);
    }
    EngineRestorer(const EngineRestorer&) = delete;
    EngineRestorer& operator=(const EngineRestorer&) = delete;

    static xbase::Engine& engine() { return xbase::Engine::global(); }

private:
    xbase::Clock* clock_;
    xbase::LockPolicy policy_;
    bool deletedHidden_;
    std::string indexDir_;
};

}  // namespace support
