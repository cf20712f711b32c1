#pragma once
// Process-wide settings of the table engine: the file interface, the clock
// that paces lock retries, and this run's identity for its index files.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace xbase {

class Vfs;

class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleepMs(int ms) = 0;
    static Clock& real();
};

struct LockPolicy {
    int attempts = 10;      // at once, then after each pause
    int intervalMs = 500;   // half a second
};

class Engine {
public:
    Engine();
    static Engine& global();

    Vfs& vfs() const { return *vfs_; }
    void setVfs(Vfs& v) { vfs_ = &v; }
    Clock& clock() const { return *clock_; }
    void setClock(Clock& c) { clock_ = &c; }
    const LockPolicy& lockPolicy() const { return policy_; }
    void setLockPolicy(LockPolicy p) { policy_ = p; }

    // Deleted records are hidden from every table unless a table asks to see them.
    bool deletedHidden() const { return deletedHidden_; }
    void setDeletedHidden(bool on) { deletedHidden_ = on; }

    // Where this run writes its index files; empty keeps orders in memory only.
    const std::string& indexDir() const { return indexDir_; }
    void setIndexDir(std::string dir) { indexDir_ = std::move(dir); }
    // Unique among the runs that may share a folder: host, process and start time.
    const std::string& runId() const { return runId_; }

    // The index files this run has written, for deletion when the run ends.
    std::vector<std::string> runIndexFiles() const;
    // Deletes them, reporting each file name before it goes.
    void deleteRunIndexFiles(const std::function<void(const std::string&)>& onFile = {});

    // Path of this run's index file for an order; the file is registered.
    std::string indexPath(const std::string& name);

    // Tries `attempt` at once and then after each pause; true when it succeeded.
    bool retry(const std::function<bool()>& attempt) const;

private:
    Vfs* vfs_;
    Clock* clock_;
    LockPolicy policy_;
    bool deletedHidden_ = true;
    std::string indexDir_;
    std::string runId_;
    mutable std::mutex mutex_;
    std::vector<std::string> indexFiles_;
};

}  // namespace xbase
