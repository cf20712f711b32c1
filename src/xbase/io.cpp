/*
 * Does the engine's file input and output with plain POSIX calls. A folder object opens or creates
 * a file and hands back an owning handle, whose descriptor closes with it. Reads, writes and locks
 * name their own offsets, so a handle carries no position from one call to the next. At this level
 * failure is a null, false or negative result; the two exact-transfer functions at the end build
 * on single reads and writes and turn failure into Error.
 */
#include "io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "error.h"

namespace xbase {

namespace {

class PosixFile final : public File {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }

    // May return fewer bytes than asked, and 0 at end of file; only a signal interruption is
    // retried here.
    long read(uint64_t offset, void* buf, size_t n) override {
        ssize_t r;
        do r = ::pread(fd_, buf, n, static_cast<off_t>(offset));
        while (r < 0 && errno == EINTR);
        return static_cast<long>(r);
    }
    long write(uint64_t offset, const void* buf, size_t n) override {
        ssize_t r;
        do r = ::pwrite(fd_, buf, n, static_cast<off_t>(offset));
        while (r < 0 && errno == EINTR);
        return static_cast<long>(r);
    }
    int64_t size() override {
        // The end offset is the size; lseek is a plain system call where fstat
        // goes through a path lookup, and only pread/pwrite use this descriptor.
        return static_cast<int64_t>(::lseek(fd_, 0, SEEK_END));
    }
    bool truncate(uint64_t size) override { return ::ftruncate(fd_, static_cast<off_t>(size)) == 0; }
    bool sync() override { return ::fdatasync(fd_) == 0; }
    // Never waits: a refusal and a real error both give false. The lock belongs to this open of
    // the file, not to the process, so two handles on one file in the same process refuse each
    // other. A write lock also needs a descriptor opened writable.
    bool lock(LockKind kind, uint64_t offset, uint64_t len) override {
        struct flock fl{};
        fl.l_type = kind == LockKind::Read ? F_RDLCK : F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(offset);
        fl.l_len = static_cast<off_t>(len);
        return ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
    }
    void unlock(uint64_t offset, uint64_t len) override {
        struct flock fl{};
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(offset);
        fl.l_len = static_cast<off_t>(len);
        ::fcntl(fd_, F_OFD_SETLK, &fl);
    }
    bool changeStamp(int64_t& sec, int64_t& nsec, int64_t& size) override {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return false;
        sec = st.st_mtim.tv_sec;
        nsec = st.st_mtim.tv_nsec;
        size = st.st_size;
        return true;
    }

private:
    int fd_;
};

class PosixVfs final : public Vfs {
public:
    std::unique_ptr<File> open(const std::string& path, bool writable) override {
        int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (fd < 0) return nullptr;
        return std::make_unique<PosixFile>(fd);
    }
    std::unique_ptr<File> create(const std::string& path) override {
        // An existing file of this name is emptied.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return nullptr;
        return std::make_unique<PosixFile>(fd);
    }
    bool exists(const std::string& path) override { return ::access(path.c_str(), F_OK) == 0; }
    bool remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }
};

}  // namespace

// Both names then lead to the same bytes, so a later write through one shows under the other. A
// name already taken makes it fail; nothing is replaced.
bool Vfs::link(const std::string& existing, const std::string& name) {
    return ::link(existing.c_str(), name.c_str()) == 0;
}

// A folder that cannot be opened gives an empty list. Names come in no set order, gathered before
// returning, so callers may remove files while looping.
std::vector<std::string> Vfs::list(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") out.push_back(n);
    }
    ::closedir(d);
    return out;
}

Vfs& Vfs::posix() {
    static PosixVfs vfs;
    return vfs;
}

void readExact(File& f, uint64_t offset, void* buf, size_t n, const std::string& name) {
    auto* p = static_cast<char*>(buf);
    // A short read goes on where it stopped: 100 bytes asked and 60 received leave 40 to read at
    // offset + 60.
    while (n > 0) {
        long r = f.read(offset, p, n);
        if (r < 0) throw Error(ErrorCode::Io, name + ": lettura non riuscita (" + std::strerror(errno) + ")");
        if (r == 0) throw Error(ErrorCode::Corrupt, name + ": file più corto del previsto");
        p += r;
        offset += static_cast<uint64_t>(r);
        n -= static_cast<size_t>(r);
    }
}

void writeExact(File& f, uint64_t offset, const void* buf, size_t n, const std::string& name) {
    const auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        long r = f.write(offset, p, n);
        // Zero counts as failure, or the loop might never end; it sets no errno, so a full disk is
        // reported. Bytes from earlier rounds stay written.
        if (r <= 0) {
            int e = r < 0 ? errno : ENOSPC;
            throw Error(ErrorCode::Io, name + ": scrittura non riuscita (" + std::strerror(e) + ")");
        }
        p += r;
        offset += static_cast<uint64_t>(r);
        n -= static_cast<size_t>(r);
    }
}

}  // namespace xbase
