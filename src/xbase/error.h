#pragma once

#include <stdexcept>
#include <string>

namespace xbase {

enum class ErrorCode {
    Io,            // the operating system refused a read or write
    NotFound,      // no such file
    Busy,          // another process holds the file (shared/exclusive open refused)
    Corrupt,       // a header, descriptor or record that makes no sense
    UnknownField,  // no field of that name
    TooWide,       // a value that does not fit its field
    Syntax,        // an expression that does not parse
    TypeMismatch,  // an expression whose operands do not agree
    NotLocked,     // a change to a shared table outside a lock
    LockRefused,   // a lock still refused after its retries
    ReadOnly,      // a change to a table opened for reading only
    Invalid,       // any other misuse (no current record, bad argument)
};

class Error : public std::runtime_error {
public:
    Error(ErrorCode code, const std::string& what, int position = -1)
        : std::runtime_error(what), code_(code), position_(position) {}
    ErrorCode code() const { return code_; }
    // For expression errors: the 0-based character position in the text.
    int position() const { return position_; }

private:
    ErrorCode code_;
    int position_;
};

}  // namespace xbase
