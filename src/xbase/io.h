#pragma once
// Every byte the engine reads or writes goes through this interface, so that
// tests can make a write come back short, the disk fill up, or the process
// "die" at a chosen step.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace xbase {

enum class LockKind { Read, Write };

class File {
public:
    virtual ~File() = default;
    // Both return the bytes transferred (may be fewer than asked) or -1 with errno.
    virtual long read(uint64_t offset, void* buf, size_t n) = 0;
    virtual long write(uint64_t offset, const void* buf, size_t n) = 0;
    virtual int64_t size() = 0;  // -1 on error
    virtual bool truncate(uint64_t size) = 0;
    // Until it returns, what was written may still be only in memory.
    virtual bool sync() { return true; }
    // A non-waiting lock on a byte range; false when someone else holds it.
    virtual bool lock(LockKind kind, uint64_t offset, uint64_t len) = 0;
    virtual void unlock(uint64_t offset, uint64_t len) = 0;
    // A stamp that changes whenever the file is written (by anyone).
    virtual bool changeStamp(int64_t& sec, int64_t& nsec, int64_t& size) = 0;
};

class Vfs {
public:
    virtual ~Vfs() = default;
    // Opens an existing file; nullptr with errno set on failure.
    virtual std::unique_ptr<File> open(const std::string& path, bool writable) = 0;
    // Creates or truncates a file.
    virtual std::unique_ptr<File> create(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual bool remove(const std::string& path) = 0;
    // A second name for an existing file; false (errno set) when `name`
    // exists already or cannot be made.
    virtual bool link(const std::string& existing, const std::string& name);
    // The entries of a folder, "." and ".." left out; empty when it cannot be read.
    virtual std::vector<std::string> list(const std::string& dir);

    static Vfs& posix();
};

// Reads or writes exactly n bytes, looping over short transfers.
// Throws Error(Io) when the file refuses.
void readExact(File& f, uint64_t offset, void* buf, size_t n, const std::string& name);
void writeExact(File& f, uint64_t offset, const void* buf, size_t n, const std::string& name);

}  // namespace xbase
