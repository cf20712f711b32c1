#pragma once
// The engine's file interface made to write short, fill the disk, or stop
// as a killed process would: from a chosen write on, nothing more reaches
// the disk (writes, truncations, new names and removals alike), or the
// process really is killed there.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xbase/io.h"

namespace support {

struct Faults {
    bool shortWrites = false;
    long failAtWrite = -1;   // this write call and every later one fail with ENOSPC
    long crashAtWrite = -1;  // this write call and every later change are silently dropped
    long killAtWrite = -1;   // the process is killed (SIGKILL) just before this write call
    long pauseAtWrite = -1;  // onPause runs just before this write call (a writer caught half-way)
    std::function<void()> onPause;
    long writes = 0;
    bool dead = false;  // the write call crashAtWrite has come
    bool crashed() const { return dead; }
};

class FaultFile final : public xbase::File {
public:
    FaultFile(std::unique_ptr<xbase::File> f, Faults& faults) : f_(std::move(f)), faults_(faults) {}
    long read(uint64_t o, void* b, size_t n) override { return f_->read(o, b, n); }
    long write(uint64_t o, const void* b, size_t n) override {
        long call = faults_.writes++;
        if (faults_.killAtWrite >= 0 && call >= faults_.killAtWrite) ::kill(::getpid(), SIGKILL);
        if (call == faults_.pauseAtWrite && faults_.onPause) faults_.onPause();
        if (faults_.crashAtWrite >= 0 && call >= faults_.crashAtWrite) {
            faults_.dead = true;
            return static_cast<long>(n);
        }
        if (faults_.failAtWrite >= 0 && call >= faults_.failAtWrite) {
            errno = ENOSPC;
            return -1;
        }
        if (faults_.shortWrites && n > 1) n = (n + 1) / 2;
        return f_->write(o, b, n);
    }
    int64_t size() override { return f_->size(); }
    bool truncate(uint64_t s) override {
        if (faults_.crashed()) return true;
        return f_->truncate(s);
    }
    bool lock(xbase::LockKind k, uint64_t o, uint64_t l) override { return f_->lock(k, o, l); }
    void unlock(uint64_t o, uint64_t l) override { f_->unlock(o, l); }
    bool changeStamp(int64_t& s, int64_t& ns, int64_t& sz) override { return f_->changeStamp(s, ns, sz); }

private:
    std::unique_ptr<xbase::File> f_;
    Faults& faults_;
};

// A file that is not there once the process has "died": what it is given goes nowhere.
class LostFile final : public xbase::File {
public:
    long read(uint64_t, void*, size_t) override { return 0; }
    long write(uint64_t, const void*, size_t n) override { return static_cast<long>(n); }
    int64_t size() override { return 0; }
    bool truncate(uint64_t) override { return true; }
    bool lock(xbase::LockKind, uint64_t, uint64_t) override { return true; }
    void unlock(uint64_t, uint64_t) override {}
    bool changeStamp(int64_t& s, int64_t& ns, int64_t& sz) override {
        s = ns = sz = 0;
        return true;
    }
};

class FaultVfs final : public xbase::Vfs {
public:
    Faults faults;
    std::unique_ptr<xbase::File> open(const std::string& p, bool w) override { return wrap(posix().open(p, w)); }
    std::unique_ptr<xbase::File> create(const std::string& p) override {
        if (faults.crashed()) return std::make_unique<LostFile>();
        return wrap(posix().create(p));
    }
    bool exists(const std::string& p) override { return posix().exists(p); }
    bool remove(const std::string& p) override { return faults.crashed() ? true : posix().remove(p); }
    bool link(const std::string& from, const std::string& to) override {
        return faults.crashed() ? true : posix().link(from, to);
    }
    std::vector<std::string> list(const std::string& dir) override { return posix().list(dir); }

private:
    std::unique_ptr<xbase::File> wrap(std::unique_ptr<xbase::File> f) {
        return f ? std::make_unique<FaultFile>(std::move(f), faults) : nullptr;
    }
};

}  // namespace support
