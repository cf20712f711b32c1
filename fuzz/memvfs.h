#pragma once
// Files held in memory for the fuzz targets: no disk, and a write far past
// a file's end (a pointer taken from damaged bytes) stops the run as a finding.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "xbase/io.h"

namespace fuzz {

class MemFile final : public xbase::File {
public:
    explicit MemFile(std::shared_ptr<std::string> bytes) : b_(std::move(bytes)) {}
    long read(uint64_t offset, void* buf, size_t n) override {
        if (offset >= b_->size()) return 0;
        n = std::min<uint64_t>(n, b_->size() - offset);
        std::memcpy(buf, b_->data() + offset, n);
        return static_cast<long>(n);
    }
    long write(uint64_t offset, const void* buf, size_t n) override {
        // Nothing the engine writes for these inputs needs a file of 64 MiB.
        if (offset + n > (64u << 20)) std::abort();
        if (offset + n > b_->size()) b_->resize(offset + n, '\0');
        std::memcpy(b_->data() + offset, buf, n);
        ++stamp_;
        return static_cast<long>(n);
    }
    int64_t size() override { return static_cast<int64_t>(b_->size()); }
    bool truncate(uint64_t size) override {
        if (size > (64u << 20)) std::abort();
        b_->resize(size, '\0');
        ++stamp_;
        return true;
    }
    bool lock(xbase::LockKind, uint64_t, uint64_t) override { return true; }
    void unlock(uint64_t, uint64_t) override {}
    bool changeStamp(int64_t& sec, int64_t& nsec, int64_t& size) override {
        sec = 1;
        nsec = stamp_;
        size = static_cast<int64_t>(b_->size());
        return true;
    }

private:
    std::shared_ptr<std::string> b_;
    int64_t stamp_ = 0;
};

class MemVfs final : public xbase::Vfs {
public:
    std::map<std::string, std::shared_ptr<std::string>> files;

    std::unique_ptr<xbase::File> open(const std::string& path, bool) override {
        auto it = files.find(path);
        if (it == files.end()) {
            errno = ENOENT;
            return nullptr;
        }
        return std::make_unique<MemFile>(it->second);
    }
    std::unique_ptr<xbase::File> create(const std::string& path) override {
        auto& f = files[path];
        f = std::make_shared<std::string>();
        return std::make_unique<MemFile>(f);
    }
    bool exists(const std::string& path) override { return files.count(path) != 0; }
    bool remove(const std::string& path) override { return files.erase(path) != 0; }
};

}  // namespace fuzz
