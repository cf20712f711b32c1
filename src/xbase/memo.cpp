#include "memo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine.h"
#include "error.h"

namespace xbase {

namespace {

uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void putLe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

constexpr uint32_t kBlock = 512;
constexpr size_t kMaxMemo = 64u << 20;  // a memo beyond this is taken as a broken pointer

}  // namespace

void MemoFile::create(Vfs& vfs, const std::string& path) {
    auto f = vfs.create(path);
    if (!f) throw Error(ErrorCode::Io, path + ": impossibile creare il file memo (" + std::strerror(errno) + ")");
    unsigned char header[kBlock] = {};
    putLe32(header, 1);
    header[16] = 0x03;
    writeExact(*f, 0, header, sizeof header, path);
}

MemoFile::MemoFile(Engine& engine, std::unique_ptr<File> file, std::string path, bool dbase4)
    : engine_(engine), file_(std::move(file)), path_(std::move(path)), dbase4_(dbase4) {
    unsigned char header[32] = {};
    if (file_->size() >= 32) readExact(*file_, 0, header, sizeof header, path_);
    if (dbase4_) {
        uint32_t bs = static_cast<uint32_t>(header[20]) | static_cast<uint32_t>(header[21]) << 8;
        if (bs >= 32 && bs % 32 == 0) blockSize_ = bs;
    }
    // A header whose next free block lies past the end counts no more than the file holds.
    complete_ = std::min<uint64_t>(uint64_t{le32(header)} * blockSize_, static_cast<uint64_t>(std::max<int64_t>(file_->size(), 0)));
}

size_t MemoFile::fetch(uint64_t off, const char*& p) {
    const uint64_t winEnd = winOff_ + window_.size();
    if (off >= winOff_ && off < winEnd) {
        p = window_.data() + (off - winOff_);
        return static_cast<size_t>(winEnd - off);
    }
    // Reading on from the window's end: a memo walk in file order, so read
    // ahead; otherwise just enough for most memos.
    const bool onward = !window_.empty() && off >= winEnd && off - winEnd < kWindow;
    size_t want = onward ? kWindow : kFirstRead;
    if (off >= complete_) {
        // Memos written since the header was last read: read it again.
        unsigned char header[4];
        if (file_->read(0, header, 4) == 4)
            complete_ = std::max(complete_, std::min<uint64_t>(uint64_t{le32(header)} * blockSize_,
                                                               static_cast<uint64_t>(std::max<int64_t>(file_->size(), 0))));
    }
    // Only blocks the header counts are complete (their writer raises it
    // after the data), so only those may stay in the window for later reads.
    const bool keep = off < complete_;
    if (keep) want = static_cast<size_t>(std::min<uint64_t>(want, complete_ - off));
    std::vector<char>& buf = keep ? window_ : scratch_;
    buf.resize(want);
    long got = file_->read(off, buf.data(), want);
    if (got < 0) throw Error(ErrorCode::Io, path_ + ": lettura non riuscita (" + std::strerror(errno) + ")");
    if (got == 0) {
        buf.clear();
        return 0;
    }
    buf.resize(static_cast<size_t>(got));
    if (keep) winOff_ = off;
    p = buf.data();
    return buf.size();
}

std::string MemoFile::read(uint32_t block) {
    if (block == 0) return {};
    uint64_t off = static_cast<uint64_t>(block) * blockSize_;
    const char* p = nullptr;
    const size_t n = fetch(off, p);
    if (n == 0)
        throw Error(ErrorCode::Corrupt, path_ + ": il blocco memo " + std::to_string(block) + " è oltre la fine del file");
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    if (n >= 8 && u[0] == 0xFF && u[1] == 0xFF && u[2] == 0x08 && u[3] == 0x00) {
        // dBASE IV block: the length counts the eight header bytes.
        const uint32_t len = le32(u + 4);
        const auto pastEnd = [&] {
            return Error(ErrorCode::Corrupt, path_ + ": la lunghezza del memo al blocco " + std::to_string(block) +
                                                 " va oltre la fine del file");
        };
        if (len < 8 || len - 8 > kMaxMemo) throw pastEnd();
        if (len <= n) return std::string(p + 8, len - 8);
        std::string s(len - 8, '\0');
        std::memcpy(s.data(), p + 8, n - 8);
        // The rest straight from the file, which must hold it.
        for (size_t at = n - 8; at < s.size();) {
            long r = file_->read(off + 8 + at, s.data() + at, s.size() - at);
            if (r < 0) throw Error(ErrorCode::Io, path_ + ": lettura non riuscita (" + std::strerror(errno) + ")");
            if (r == 0) throw pastEnd();
            at += static_cast<size_t>(r);
        }
        return s;
    }
    // dBASE III: text up to the first end mark, or to the file's end.
    if (const auto* end = static_cast<const char*>(std::memchr(p, 0x1A, n))) return std::string(p, end);
    std::string out(p, n);
    off += n;
    std::vector<char> buf(4096);
    while (out.size() < kMaxMemo) {
        long r = file_->read(off, buf.data(), buf.size());
        if (r <= 0) break;
        auto* end = static_cast<char*>(std::memchr(buf.data(), 0x1A, static_cast<size_t>(r)));
        if (end) {
            out.append(buf.data(), end);
            return out;
        }
        out.append(buf.data(), static_cast<size_t>(r));
        off += static_cast<uint64_t>(r);
    }
    return out;
}

std::string MemoFile::read(const Field& f, const char* rec) {
    try {
        return read(codec::memoBlock(f, rec));
    } catch (const Error& e) {
        throw Error(e.code(), "campo " + f.name + ": " + e.what());
    }
}

uint32_t MemoFile::write(const std::string& text) { return writeAll({text})[0]; }

std::vector<uint32_t> MemoFile::writeAll(const std::vector<std::string_view>& texts) {
    const uint32_t bs = blockSize_;
    std::vector<uint32_t> blocks(texts.size(), 0);
    std::vector<uint32_t> starts(texts.size(), 0);  // block offsets within `data`
    std::string data;
    for (size_t k = 0; k < texts.size(); ++k) {
        const std::string_view text = texts[k];
        if (text.empty()) continue;
        starts[k] = static_cast<uint32_t>(data.size() / bs);
        const size_t from = data.size();
        if (dbase4_) {
            // Keep a dBASE IV memo file in its own layout for its other readers.
            unsigned char head[8] = {0xFF, 0xFF, 0x08, 0x00};
            putLe32(head + 4, static_cast<uint32_t>(text.size() + 8));
            data.append(reinterpret_cast<char*>(head), 8);
            data += text;
        } else {
            data += text;
            // The end mark must stay the only 0x1A of the memo.
            for (size_t i = from; i < data.size(); ++i)
                if (data[i] == 0x1A) data[i] = ' ';
            data += "\x1A\x1A";
        }
        data.resize((data.size() + bs - 1) / bs * bs, '\0');
    }
    if (data.empty()) return blocks;

    if (!engine_.retry([&] { return file_->lock(LockKind::Write, kAppendLockOffset, 1); }))
        throw Error(ErrorCode::LockRefused, path_ + ": file memo bloccato da un altro utente");
    struct Unlock {
        File& f;
        ~Unlock() { f.unlock(kAppendLockOffset, 1); }
    } unlock{*file_};

    unsigned char header[4];
    readExact(*file_, 0, header, 4, path_);
    uint32_t next = le32(header);
    int64_t size = file_->size();
    if (size < 0) throw Error(ErrorCode::Io, path_ + ": impossibile leggere la dimensione");
    // New blocks go at the end: a header left behind by a crash may point
    // inside used blocks, and one pointing past the end would grow the file by the gap.
    uint32_t byEnd = static_cast<uint32_t>((static_cast<uint64_t>(size) + bs - 1) / bs);
    if (next != byEnd) next = byEnd;
    if (next == 0) next = 1;
    writeExact(*file_, static_cast<uint64_t>(next) * bs, data.data(), data.size(), path_);
    putLe32(header, next + static_cast<uint32_t>(data.size() / bs));
    writeExact(*file_, 0, header, 4, path_);
    complete_ = std::max(complete_, uint64_t{le32(header)} * bs);
    for (size_t k = 0; k < texts.size(); ++k)
        if (!texts[k].empty()) blocks[k] = next + starts[k];
    return blocks;
}

void MemoFile::clear() {
    unsigned char header[kBlock] = {};
    if (dbase4_) {
        // Keep the dBASE IV header (its block size) as it is.
        long got = file_->read(0, header, 32);
        if (got != 32) std::memset(header, 0, sizeof header);
    } else {
        header[16] = 0x03;
    }
    putLe32(header, dbase4_ ? static_cast<uint32_t>((kBlock + blockSize_ - 1) / blockSize_) : 1);
    size_t len = dbase4_ ? std::max<size_t>(kBlock, blockSize_) : kBlock;
    std::vector<unsigned char> block(len, 0);
    std::memcpy(block.data(), header, kBlock < len ? kBlock : len);
    window_.clear();
    complete_ = 0;
    if (!file_->truncate(0)) throw Error(ErrorCode::Io, path_ + ": impossibile svuotare il file memo");
    writeExact(*file_, 0, block.data(), block.size(), path_);
    complete_ = uint64_t{le32(block.data())} * blockSize_;
}

}  // namespace xbase
