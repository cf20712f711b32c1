#pragma once
// Another workstation holding a table, a record or the append lock: a
// forked process that holds it until told to let go (any byte) or until it
// goes. It meets this one only in the shared file and its locks.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "support/child_process.h"
#include "xbase/table.h"

namespace support {

namespace detail {
inline std::unique_ptr<Peer> holding(const std::function<bool()>& hold) {
    auto peer = std::make_unique<Peer>([hold](Peer& self) {
        if (!hold()) return 1;
        self.send('H');
        self.receive();
        return 0;
    });
    if (peer->receive() != 'H') {
        ADD_FAILURE() << "the other workstation could not take hold";
        return nullptr;
    }
    return peer;
}
}  // namespace detail

// The table open there, shared or exclusive.
inline std::unique_ptr<Peer> holdOpen(const std::string& path, bool shared, bool readOnly = false) {
    return detail::holding([path, shared, readOnly] {
        static std::unique_ptr<xbase::Table> t;  // the child's own, kept until it ends
        t = xbase::Table::open(path, xbase::OpenOptions{shared, readOnly});
        return t != nullptr;
    });
}

// Record `recno` locked there, the table open shared.
inline std::unique_ptr<Peer> holdRecordLock(const std::string& path, uint32_t recno = 1) {
    return detail::holding([path, recno] {
        static std::unique_ptr<xbase::Table> t;
        t = xbase::Table::open(path, xbase::OpenOptions{true, false});
        t->goTo(recno);
        return t->lockRecord();
    });
}

// In the middle of an append there: the engine's append lock held.
inline std::unique_ptr<Peer> holdAppendLock(const std::string& path) {
    return detail::holding([path] {
        const int fd = ::open(path.c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 1000000000;  // where the engine takes it
        fl.l_len = 1;
        return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
    });
}

}  // namespace support
