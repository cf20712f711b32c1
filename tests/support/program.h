#pragma once
// The process values a start of the program makes, over a program folder.

#include <QString>

#include "common/globals.h"
#include "kit/processvalues.h"
#include "support/installation.h"

namespace support {

// CPATH at the program folder and the process values a start of the program
// makes, while it lives (from start() on, when made empty).
class ProgramStart {
public:
    ProgramStart() = default;
    explicit ProgramStart(const QString& root) { start(root); }
    ~ProgramStart() {
        if (started_) kit::ProcessValues::clear();
    }
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    void start(const QString& root) {
        cpath_.start(root);
        kit::ProcessValues::clear();
        common::CreateProcessValues();
        started_ = true;
    }

private:
    Cpath cpath_;
    bool started_ = false;
};

}  // namespace support
