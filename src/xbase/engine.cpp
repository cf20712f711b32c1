#include "engine.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "io.h"

namespace xbase {

namespace {

class RealClock final : public Clock {
public:
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

std::string makeRunId() {
    char host[64] = {};
    gethostname(host, sizeof host - 1);
    std::string h;
    for (char* p = host; *p; ++p)
        if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9')) h += *p;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    return h.substr(0, 12) + "_" + std::to_string(getpid()) + "_" + std::to_string(us);
}

}  // namespace

Clock& Clock::real() {
    static RealClock c;
    return c;
}

Engine::Engine() : vfs_(&Vfs::posix()), clock_(&Clock::real()), runId_(makeRunId()) {}

Engine& Engine::global() {
    static Engine e;
    return e;
}

std::vector<std::string> Engine::runIndexFiles() const {
    std::lock_guard lock(mutex_);
    return indexFiles_;
}

void Engine::deleteRunIndexFiles(const std::function<void(const std::string&)>& onFile) {
    std::vector<std::string> files;
    {
        std::lock_guard lock(mutex_);
        files.swap(indexFiles_);
    }
    for (const auto& f : files) {
        if (onFile) onFile(f);
        vfs_->remove(f);
    }
}

std::string Engine::indexPath(const std::string& name) {
    std::string path = indexDir_;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name + "." + runId_ + ".ntx";
    std::lock_guard lock(mutex_);
    if (std::find(indexFiles_.begin(), indexFiles_.end(), path) == indexFiles_.end()) indexFiles_.push_back(path);
    return path;
}

bool Engine::retry(const std::function<bool()>& attempt) const {
    for (int i = 0; i < policy_.attempts; ++i) {
        if (i > 0) clock_->sleepMs(policy_.intervalMs);
        if (attempt()) return true;
    }
    return false;
}

}  // namespace xbase
