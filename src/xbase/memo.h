#pragma once
// The .dbt memo file beside a table. Written in the dBASE III layout
// (512-byte blocks, each memo ended by 0x1A 0x1A); the dBASE IV layout is read
// as well, with the block size its header states. A changed memo always goes
// to new blocks, so no other process's memo is ever overwritten.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io.h"
#include "structure.h"

namespace xbase {

class Engine;

class MemoFile {
public:
    static void create(Vfs& vfs, const std::string& path);
    // dbase4: the table's version byte says dBASE IV memos.
    MemoFile(Engine& engine, std::unique_ptr<File> file, std::string path, bool dbase4);

    // Throws Error(Corrupt) for a block or a length beyond the file's end.
    std::string read(uint32_t block);
    // The memo of a record's field; an error names the field.
    std::string read(const Field& f, const char* rec);
    // Writes a new memo and returns its first block; 0 for an empty text.
    uint32_t write(const std::string& text);
    // Writes several memos under one hold of the append lock, so that a
    // refusal stores none of them. The first blocks, in the texts' order.
    std::vector<uint32_t> writeAll(const std::vector<std::string_view>& texts);
    // Leaves only the header (zap).
    void clear();

    const std::string& path() const { return path_; }

private:
    // The bytes from `off` on that one read gives (0 at the end), through the
    // window of memo bytes kept from earlier reads.
    size_t fetch(uint64_t off, const char*& p);

    static constexpr uint64_t kAppendLockOffset = 1000000000ull;
    static constexpr size_t kFirstRead = 4096;
    static constexpr size_t kWindow = 64 * 1024;
    Engine& engine_;
    std::unique_ptr<File> file_;
    std::string path_;
    bool dbase4_;
    uint32_t blockSize_ = 512;
    // Memo bytes read earlier, from complete blocks only: a memo is never
    // overwritten (a change goes to new blocks), so they stay true.
    std::vector<char> window_;
    uint64_t winOff_ = 0;
    std::vector<char> scratch_;  // a read beyond the blocks known complete
    uint64_t complete_ = 0;      // the header's next free block, in bytes, when last read
};

}  // namespace xbase
