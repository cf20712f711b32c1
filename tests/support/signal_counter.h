#pragma once
// Counts a signal's emissions.

#include <QObject>

namespace support {

struct Counter {
    template <typename Sender, typename Signal>
    Counter(Sender* s, Signal sig) {
        QObject::connect(s, sig, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

}  // namespace support
