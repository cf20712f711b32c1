#pragma once
// Another process for a test, forked from it: other users and workstations
// that meet this one only in shared files and their locks.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

namespace support {

// A forked process running `body`. It talks with the parent over two pipes
// and reports through its exit status; it never touches gtest or Qt.
class Peer {
public:
    static constexpr int kThrew = 120;

    explicit Peer(const std::function<int(Peer&)>& body) {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) {
            in_ = down[0];
            out_ = up[1];
            ::close(up[0]);
            ::close(down[1]);
            // Drop what the parent had open (its tables, other peers' pipes),
            // so that only this process's own opens stand for it.
            for (int fd = 3; fd < 4096; ++fd)
                if (fd != in_ && fd != out_) ::close(fd);
            int rc;
            try {
                rc = body(*this);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "peer %d: %s\n", static_cast<int>(::getpid()), e.what());
                rc = kThrew;
            } catch (...) {
                rc = kThrew;
            }
            ::_exit(rc);
        }
        in_ = up[0];
        out_ = down[1];
        ::close(up[1]);
        ::close(down[0]);
    }

    ~Peer() {
        if (!joined_) {
            ::kill(pid_, SIGKILL);
            join();
        }
        ::close(in_);
        ::close(out_);
    }

    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    pid_t pid() const { return pid_; }

    void send(char c) { write(&c, 1); }
    // The next byte from the other side; 0 when it has gone.
    char receive() {
        char c = 0;
        return read(&c, 1) ? c : '\0';
    }
    void sendText(const std::string& s) {
        auto n = static_cast<uint32_t>(s.size());
        write(&n, sizeof n);
        write(s.data(), s.size());
    }
    std::string receiveText() {
        uint32_t n = 0;
        if (!read(&n, sizeof n)) return {};
        std::string s(n, '\0');
        if (!read(s.data(), n)) return {};
        return s;
    }
    // Everything until the other side ends.
    std::string receiveAll() {
        std::string out;
        char buf[4096];
        for (;;) {
            ssize_t r = ::read(in_, buf, sizeof buf);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return out;
            out.append(buf, static_cast<size_t>(r));
        }
    }

    // Exit code, or 128 + signal for a process that was killed.
    int join() {
        if (joined_) return status_;
        int st = 0;
        while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
        }
        joined_ = true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
        return status_;
    }

private:
    void write(const void* p, size_t n) {
        const char* c = static_cast<const char*>(p);
        while (n > 0) {
            ssize_t w = ::write(out_, c, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return;
            c += w;
            n -= static_cast<size_t>(w);
        }
    }
    bool read(void* p, size_t n) {
        char* c = static_cast<char*>(p);
        while (n > 0) {
            ssize_t r = ::read(in_, c, n);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            c += r;
            n -= static_cast<size_t>(r);
        }
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    bool joined_ = false;
    int status_ = -1;
};

}  // namespace support
