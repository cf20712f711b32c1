/*
 * Keeps the program's data in order through three jobs: a zip backup of the program folder, a pack
 * of its tables and a clear of them. For a backup, ListFiles collects relative paths and
 * WriteBackup queues one lazy source for each; the files are read inside zip_close, which calls
 * back into the sources. Pack and clear open their tables through openExclusive and alter them
 * through runBulk, noting what they could not treat. The forms at the end run these jobs
 * synchronously on the GUI thread, and progress callbacks repaint them as the work goes on. The
 * clearing form runs the backup form first and stops if that backup failed.
 */
#include "shell/maintenance.h"

// Must stand before pcre2.h is included: it makes the unsuffixed names, such as pcre2_compile,
// stand for the 8-bit library, the one that takes the byte strings used here.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <fcntl.h>
#include <pcre2.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>

#include "kit/controls.h"
#include "kit/filedialog.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "shell/icons.h"
#include "shell/secrets.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace shell {

namespace fs = std::filesystem;

// --- the file mask ------------------------------------------------------------------

namespace {

// The wildcard as a regular expression anchored at both ends.
std::string wildcardPattern(const QString& mask) {
    // Example: the mask *.dbf becomes ^(?:.*\.dbf)\z, which takes MAGAZZI.dbf but not
    // MAGAZZI.dbf.bak. An empty mask gives a pattern that fits only an empty name.
    std::string re = "^(?:";
    for (char32_t c : mask.toUcs4()) {
        if (c == U'*') {
            re += ".*";
        } else if (c == U'?') {
            // A question mark stands for one character or none, so a?.txt takes both ab.txt and
            // a.txt.
            re += ".?";
        } else if (c < 0x80 && !std::isalnum(static_cast<int>(c))) {
            // The test for c < 0x80 comes first because std::isalnum is defined only for values an
            // unsigned char can hold. Letters and digits must not get the backslash: \d or \b
            // would turn into a regex class or assertion.
            re += '\\';  // any other ASCII punctuation stands for itself
            re += static_cast<char>(c);
        } else {
            re += QString::fromUcs4(&c, 1).toStdString();
        }
    }
    // The end is \z and not $, since $ would also match just before a newline that closes the
    // name.
    re += ")\\z";
    return re;
}

}  // namespace

FileMask::FileMask(const QString& mask) {
    const std::string pattern = wildcardPattern(mask);
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Case is ignored, so *.dbf also takes MAGAZZI.DBF, and DOTALL lets the wildcards run over a
    // newline inside a name.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error,
                                     &offset, nullptr);
    if (!code) return;  // matches nothing
    code_ = code;
    // Sized from the pattern and reused by each call of matches, which writes into it although the
    // method is const. One FileMask must therefore not be used by two threads at once.
    match_ = pcre2_match_data_create_from_pattern(code, nullptr);
}

FileMask::~FileMask() {
    // Both free functions do nothing on null, so a mask that failed to compile needs no test here.
    pcre2_match_data_free(static_cast<pcre2_match_data*>(match_));
    pcre2_code_free(static_cast<pcre2_code*>(code_));
}

bool FileMask::matches(std::string_view name) const {
    if (!code_ || !match_) return false;
    // A negative result covers both "no match" and a matching error; either way the name is left
    // out.
    return pcre2_match(static_cast<pcre2_code*>(code_), reinterpret_cast<PCRE2_SPTR>(name.data()), name.size(), 0,
                       0, static_cast<pcre2_match_data*>(match_), nullptr) >= 0;
}

// Encodes the name into the bytes the file system uses, the same form in which the folder walk
// hands its names over. The temporary string lives until the inner call has returned.
bool FileMask::matches(const QString& name) const { return matches(std::string_view(QFile::encodeName(name).toStdString())); }

// --- the listing ----------------------------------------------------------------------

namespace {

struct Lister {
    const FileMask& mask;
    FileListing& out;
    std::set<std::pair<dev_t, ino_t>> seen;  // folders walked, so that a linked folder comes once

    // Walks one folder depth first. `dir` is the path to open, `rel` the same folder relative to
    // the root, empty for the root itself. With the root /srv/app, the file /srv/app/Dati/X.DBF
    // comes out as Dati/X.DBF, and WriteBackup uses that text as the entry's name in the archive.
    void walk(const fs::path& dir, const std::string& rel) {
        struct stat st{};
        // A folder that cannot be examined is noted and the walk goes on with its neighbours; the
        // caller decides what a gap means. The root has no relative name, so it is reported as a
        // dot.
        if (::stat(dir.c_str(), &st) != 0) {
            out.unreadable.push_back(rel.empty() ? std::string(".") : rel);
            return;
        }
        // Device and inode together identify a folder whatever path led to it, so a link that
        // points back to a parent cannot make the walk endless. The folder's contents appear under
        // the path that reached it first.
        if (!seen.insert({st.st_dev, st.st_ino}).second) return;  // reached again through a link
        std::error_code ec;
        fs::directory_iterator it(dir, ec);
        if (ec) {
            out.unreadable.push_back(rel.empty() ? std::string(".") : rel);
            return;
        }
        std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
        for (const fs::directory_entry& e : it) {
            std::error_code sec;
            // The error code keeps an entry that cannot be examined from throwing. A broken link
            // gives false here and is then treated as a file.
            const bool folder = e.is_directory(sec);  // follows links: a linked folder is walked
            entries.emplace_back(e.path().filename().string(), folder);
        }
        // Directory order is arbitrary; sorting makes the listing, and with it the order of the
        // archive's entries, the same for the same tree.
        std::sort(entries.begin(), entries.end());
        for (const auto& [name, folder] : entries) {
            const std::string child = rel.empty() ? name : rel + "/" + name;
            // The mask is applied to file names alone: folders are entered whatever they are
            // called, and a folder without matching files leaves no trace in the listing.
            if (folder)
                walk(dir / name, child);
            else if (mask.matches(std::string_view(name)))
                out.files.push_back(child);
        }
    }
};

}  // namespace

FileListing ListFiles(const QString& root, const QString& mask) {
    FileMask m(mask);
    FileListing listing;
    Lister lister{m, listing, {}};
    lister.walk(fs::path(QFile::encodeName(root).toStdString()), {});
    return listing;
}

// --- the backup -------------------------------------------------------------------------

QString BackupFolder() {
    // The backups go beside the program folder, not inside it, so that earlier archives in this
    // folder are not swept into the next backup. For a program in /srv/app the result is
    // /srv/VLBackUp.
    QDir program(kit::CPATH());
    program.cdUp();
    return program.absoluteFilePath(QStringLiteral("VLBackUp"));
}

// Day, month and year with leading zeros: 5 March 2024 gives Bk05032024.zip. A second backup on
// the same day is offered the same name.
QString BackupName(const QDate& day) { return QStringLiteral("Bk") + day.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".zip"); }

namespace {

constexpr zip_uint32_t kCompressionLevel = 5;
constexpr size_t kReadChunk = 1 << 20;

QString fromBytes(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// What the writing of one archive shares with its entries' sources.
struct BackupRun {
    // Points to WriteBackup's parameter, so a run must not outlive that call. The function pointed
    // to may be empty and is tested before use.
    const std::function<void(int, const QString&)>* progress = nullptr;
    int done = 0;
    std::string failedFile;
    QString error;

    // Keeps the first failure only, as later ones are often its consequences and would hide the
    // file that started the trouble.
    void fail(const std::string& file, const QString& why) {
        if (failedFile.empty() && error.isEmpty()) {
            failedFile = file;
            error = why;
        }
    }
};

// One entry: the file is opened only when the archive writes it.
struct EntrySource {
    // Not owned. The run is a local of WriteBackup and has to live until the archive handle is
    // closed or discarded, since the sources write to it until then.
    BackupRun* run;
    std::string path;  // full
    std::string name;  // relative
    int fd = -1;
    // Set at the first close, so that an entry counts once in the progress even if the library
    // opens and closes its source again.
    bool finished = false;
    zip_error_t error;
    std::unique_ptr<char[]> buffer;
    // The bytes from `at` up to `have` are in the buffer and not yet handed over; when the two are
    // equal, the next read must refill it.
    size_t have = 0, at = 0;

    EntrySource(BackupRun* r, std::string p, std::string n) : run(r), path(std::move(p)), name(std::move(n)) {
        zip_error_init(&error);
    }
    ~EntrySource() {
        if (fd >= 0) ::close(fd);
        zip_error_fini(&error);
    }

    // Records a failure twice: in `error`, which libzip fetches through ZIP_SOURCE_ERROR, and in
    // the run, which keeps the file name and the text shown to the operator. The -1 is what a
    // source callback returns to make libzip give up.
    zip_int64_t failed(int zipError, int sysError, const QString& why) {
        zip_error_set(&error, zipError, sysError);
        run->fail(name, why);
        return -1;
    }

    zip_int64_t open() {
        // Not blocking: a pipe in the folder must not hang the backup.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return failed(ZIP_ER_OPEN, errno, QStringLiteral("Impossibile aprire ") + fromBytes(name) +
                                                           QStringLiteral(": ") + systemError(errno));
        struct stat st{};
        // Checked on the open descriptor, so the answer concerns the very file that will be read.
        // A pipe opened without blocking gets this far and is turned away here.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            fd = -1;
            return failed(ZIP_ER_OPEN, EINVAL, QStringLiteral("Non è un file leggibile: ") + fromBytes(name));
        }
        // Allocated at open and dropped at close, so a long listing does not hold a buffer of 1
        // MiB for each queued entry.
        buffer.reset(new char[kReadChunk]);
        have = at = 0;
        return 0;
    }

    // Serves the library's requests from a buffer of 1,048,576 bytes. If it asks for 8192 bytes at
    // a time, one full buffer answers 128 calls before the file is read again. It may return fewer
    // bytes than asked for; zero means the end of the file.
    zip_int64_t read(void* data, zip_uint64_t len) {
        if (at == have) {
            ssize_t r;
            // A signal can interrupt the read before any data has arrived; that is no error, and
            // the read is simply repeated.
            do r = ::read(fd, buffer.get(), kReadChunk);
            while (r < 0 && errno == EINTR);
            if (r < 0) return failed(ZIP_ER_READ, errno, QStringLiteral("Impossibile leggere ") + fromBytes(name) +
                                                             QStringLiteral(": ") + systemError(errno));
            have = static_cast<size_t>(r);
            at = 0;
            if (have == 0) return 0;
        }
        const size_t n = std::min(static_cast<size_t>(len), have - at);
        std::memcpy(data, buffer.get() + at, n);
        at += n;
        return static_cast<zip_int64_t>(n);
    }

    zip_int64_t close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        buffer.reset();
        // Progress is reported here, as an entry's data is finished, and so from inside zip_close.
        // The callback runs on the same thread and can repaint the form.
        if (!finished) {
            finished = true;
            ++run->done;
            if (*run->progress) (*run->progress)(run->done, fromBytes(name));
        }
        return 0;
    }

    // Tells the library the time and size of the file. It goes by path and not by descriptor
    // because it can be asked before the source has been opened.
    zip_int64_t stat(void* data, zip_uint64_t len) {
        zip_stat_t* zs = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &error);
        if (!zs) return -1;
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0)
            return failed(ZIP_ER_READ, errno, QStringLiteral("Impossibile leggere ") + fromBytes(name) +
                                                  QStringLiteral(": ") + systemError(errno));
        zip_stat_init(zs);
        zs->mtime = st.st_mtime;
        zs->valid |= ZIP_STAT_MTIME;
        // The size is declared only for a regular file, where st_size is the length of the data;
        // for anything else the field stays marked as not valid.
        if (S_ISREG(st.st_mode)) {
            zs->size = static_cast<zip_uint64_t>(st.st_size);
            zs->valid |= ZIP_STAT_SIZE;
        }
        return sizeof(zip_stat_t);
    }

    // The single entry point libzip has into an EntrySource; `userdata` is the object given to
    // zip_source_function.
    static zip_int64_t callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto* s = static_cast<EntrySource*>(userdata);
        switch (cmd) {
        case ZIP_SOURCE_OPEN: return s->open();
        case ZIP_SOURCE_READ: return s->read(data, len);
        case ZIP_SOURCE_CLOSE: return s->close();
        case ZIP_SOURCE_STAT: return s->stat(data, len);
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, len);
        // The source deletes itself when libzip lets go of it. Once the source has been created,
        // nobody else may delete the entry.
        case ZIP_SOURCE_FREE: delete s; return 0;
        // Lists the commands handled above, ended by -1. Seeking is not among them, so the library
        // has to read each source from start to end. A new case in the switch must be added here
        // too.
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0); return -1;
        }
    }
};

// The file's data on the disk before it is renamed into place.
bool syncFile(const std::string& path) {
    // A descriptor opened for reading is enough: fsync flushes the file's pending data, whichever
    // descriptor wrote it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Flushes the folder's own record of the rename. A failure is not reported, for by then the
// archive is complete and in place.
void syncFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Reads the finished archive back: every entry there, the directory sound.
bool archiveHolds(const std::string& path, size_t entries) {
    int err = 0;
    // ZIP_CHECKCONS makes the open itself fail if the archive's directory and its entry headers
    // disagree; what remains is to compare the number of entries.
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) return false;
    const bool ok = zip_get_num_entries(za, 0) == static_cast<zip_int64_t>(entries);
    zip_discard(za);
    return ok;
}

QString zipError(zip_t* za) { return QString::fromLocal8Bit(zip_strerror(za)); }

}  // namespace

// Writes the archive under a temporary name, checks it and only then renames it over the target,
// so an older archive of that name stays whole until the new one is ready. `progress` gets the
// number of entries finished and the last one's name. On failure `error` holds the reason, and
// `failedFile` the file or folder concerned where one is known.
BackupResult WriteBackup(const QString& root, const FileListing& listing, const QString& archive,
                         const std::function<void(int, const QString&)>& progress) {
    BackupResult result;
    // A listing with gaps is refused outright: an archive missing a folder would look like a full
    // backup. The first unreadable folder is named.
    if (!listing.unreadable.empty()) {
        result.failedFile = fromBytes(listing.unreadable.front());
        result.error = QStringLiteral("Impossibile leggere la cartella ") + result.failedFile;
        return result;
    }
    if (listing.files.empty()) {
        result.error = QStringLiteral("Nessun file da salvare");
        return result;
    }
    const std::string rootPath = QFile::encodeName(QDir(root).absolutePath()).toStdString();
    const std::string target = QFile::encodeName(QFileInfo(archive).absoluteFilePath()).toStdString();
    const std::string folder = fs::path(target).parent_path().string();
    // A name of this run only: other workstations may write the same day's archive.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // Built from the target's own path, so it lies in the same folder and the rename stays within
    // one file system. Example: Bk05032024.zip.pc1-4711.part for process 4711 on host pc1. The
    // unlink that follows removes a leftover of the same name, which ZIP_EXCL would otherwise
    // refuse.
    const std::string temp = target + "." + host + "-" + std::to_string(::getpid()) + ".part";
    ::unlink(temp.c_str());

    int err = 0;
    zip_t* za = zip_open(temp.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        result.error = QStringLiteral("Impossibile creare l'archivio: ") + QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return result;
    }
    BackupRun run;
    run.progress = &progress;
    // This loop only queues the entries; no file is opened yet. Reading, compressing and the
    // progress calls take place in zip_close.
    for (const std::string& rel : listing.files) {
        auto* entry = new EntrySource(&run, rootPath + "/" + rel, rel);
        zip_source_t* src = zip_source_function(za, &EntrySource::callback, entry);
        // Ownership moves in steps. Without a source the entry is still ours and is deleted by
        // hand; a source that was not added is released with zip_source_free, which deletes its
        // entry through the callback; once added, it belongs to the archive and goes with
        // zip_discard.
        if (!src) {
            delete entry;
            result.error = zipError(za);
            zip_discard(za);
            return result;
        }
        const zip_int64_t index = zip_file_add(za, rel.c_str(), src, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(src);
            result.failedFile = fromBytes(rel);
            result.error = zipError(za);
            zip_discard(za);
            return result;
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kCompressionLevel);
    }
    // A failed zip_close leaves the handle open, so it must still be discarded, and its error text
    // read before that. The reason kept by the run is preferred, since it names the file and the
    // system error.
    if (zip_close(za) != 0) {
        result.failedFile = fromBytes(run.failedFile);
        result.error = run.error.isEmpty() ? zipError(za) : run.error;
        zip_discard(za);
        ::unlink(temp.c_str());
        return result;
    }
    // The checks come before the rename: an archive that does not read back or cannot be flushed
    // to disk must not take the place of an older one.
    if (!archiveHolds(temp, listing.files.size()) || !syncFile(temp)) {
        ::unlink(temp.c_str());
        result.error = QStringLiteral("L'archivio scritto non è integro");
        return result;
    }
    // Replaces an existing archive in one step. The error text is built before the unlink, which
    // could change errno.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        result.error = QStringLiteral("Impossibile sostituire l'archivio: ") + systemError(errno);
        ::unlink(temp.c_str());
        return result;
    }
    syncFolder(folder);
    result.ok = true;
    result.files = static_cast<int>(listing.files.size());
    return result;
}

// --- pack and clear ---------------------------------------------------------------------

namespace {

// Paths relative to the program folder, without extension; openExclusive adds .dbf. There are 37
// here and 35 in the list for clearing, which lacks Dipend\Festivita and Dati\Iva. The order is
// the order of work and of the names shown.
const char* const kPackList[] = {
    "Dati\\MAGAZZI",       "Dati\\ANAGRA",        "Dati\\RICMAT",        "Dati\\MOVIME",
    "ORDINI\\RigOrd",      "ORDINI\\ElenOrd",     "Dipend\\Dipend",      "Dipend\\DipPres",
    "Dati\\Operat",        "Dati\\OperAbil",      "PREVEN\\ElenPrev",    "PREVEN\\RigPrev",
    "Commesse\\ElenComm",  "Commesse\\RigComm",   "Dati\\Dene",          "Ddt\\RigheDdt",
    "Ddt\\DdtDli",         "Dati\\Scadenze",      "Dati\\CatMer",        "Dipend\\Attrezzi_DIP",
    "Dipend\\DPI_DIP",     "Dipend\\Strume_DIP",  "Dipend\\Festivita",   "Dati\\ASPETTO",
    "Dati\\CAUSALE",       "Dati\\CONSUMO",       "Dati\\CORRIERI",      "Tracciati\\DOT_ATT",
    "Tracciati\\DOT_DPI",  "Tracciati\\DOT_STR",  "Commesse\\Noleggi",   "Commesse\\Conform",
    "Commesse\\ElenMat",   "Commesse\\TabSchema", "Commesse\\ElenNorme", "Dati\\NormeDef",
    "Dati\\Iva",
};

// The holidays are kept, and so are the VAT codes: installation data that no form rebuilds.
const char* const kClearList[] = {
    "Dati\\MAGAZZI",       "Dati\\ANAGRA",        "Dati\\RICMAT",        "Dati\\MOVIME",
    "ORDINI\\RigOrd",      "ORDINI\\ElenOrd",     "Dipend\\Dipend",      "Dipend\\DipPres",
    "Dati\\Operat",        "Dati\\OperAbil",      "PREVEN\\ElenPrev",    "PREVEN\\RigPrev",
    "Commesse\\ElenComm",  "Commesse\\RigComm",   "Dati\\Dene",          "Ddt\\RigheDdt",
    "Ddt\\DdtDli",         "Dati\\Scadenze",      "Dati\\CatMer",        "Dipend\\Attrezzi_DIP",
    "Dipend\\DPI_DIP",     "Dipend\\Strume_DIP",  "Dati\\ASPETTO",       "Dati\\CAUSALE",
    "Dati\\CONSUMO",       "Dati\\CORRIERI",      "Tracciati\\DOT_ATT",  "Tracciati\\DOT_DPI",
    "Tracciati\\DOT_STR",  "Commesse\\Noleggi",   "Commesse\\Conform",   "Commesse\\ElenMat",
    "Commesse\\TabSchema", "Commesse\\ElenNorme", "Dati\\NormeDef",
};

const QString kMissing = QStringLiteral("Archivio mancante");


// Carries a table from opening to its treatment. If opening failed, `table` is null and `outcome`
// says why; after a successful treatment it is null as well, because runBulk closes it.
struct Opened {
    std::unique_ptr<xbase::Table> table;
    TableOutcome outcome;
};

// Listed for installations carried over that still hold it; no form reads it
// and a new installation has none, so its absence is no fault to report.
bool absentOnPurpose(const Opened& o) {
    // Such a table is neither counted as treated nor listed as skipped. If it alone is missing, a
    // pack of the 37 tables reports 36.
    return o.outcome.status == TableOutcome::Missing && o.outcome.table == QLatin1String("Commesse\\RigComm");
}

Opened openExclusive(const QString& root, const char* name) {
    Opened o;
    o.outcome.table = QString::fromLatin1(name);
    const QString path = kit::ResolvePath(root, o.outcome.table + QStringLiteral(".dbf"));
    // Tested before the open so that an absent file gets a status of its own: the clear goes on
    // past a missing table but stops for one that is busy or fails to open.
    if (!QFileInfo(path).isFile()) {
        o.outcome.status = TableOutcome::Missing;
        o.outcome.error = kMissing;
        return o;
    }
    try {
        o.table = xbase::Table::open(QFile::encodeName(path).toStdString(), xbase::OpenOptions{false, false});
    } catch (const xbase::Error& e) {
        // A table in use is told apart from other errors, so that the operator reads the usual "in
        // use" text instead of the library's message.
        o.outcome.status = e.code() == xbase::ErrorCode::Busy ? TableOutcome::Busy : TableOutcome::Failed;
        o.outcome.error = o.outcome.status == TableOutcome::Busy ? kit::ArchivioInUsoText() : QString::fromLocal8Bit(e.what());
    }
    return o;
}

// Runs a bulk operation on a table held exclusively; false with the reason in `outcome`.
template <class Fn>
bool runBulk(Opened& o, Fn&& fn) {
    // Needs an open table; both callers test for null first. The table is closed on either path,
    // so it is not held while the remaining ones are worked on.
    try {
        fn(*o.table);
        o.table.reset();
        return true;
    } catch (const std::exception& e) {
        o.table.reset();
        o.outcome.status = TableOutcome::Failed;
        o.outcome.error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

}  // namespace

std::span<const char* const> PackList() { return kPackList; }
std::span<const char* const> ClearList() { return kClearList; }

// Takes the tables one at a time and independently: one that is busy, missing or failing is noted
// and the rest are still packed. If 37 are listed, one is in use and Commesse\RigComm is absent,
// 35 are processed and one is skipped.
MaintenanceResult PackTables(const QString& root, std::span<const char* const> tables, const TableProgress& progress) {
    MaintenanceResult r;
    int position = 0;
    for (const char* name : tables) {
        // Called before the table is opened and also for those later skipped, so the position
        // always follows the list and the bar reaches its end.
        if (progress) progress(++position, QString::fromLatin1(name));
        Opened o = openExclusive(root, name);
        if (!o.table) {
            if (!absentOnPurpose(o)) r.skipped.push_back(o.outcome);
            continue;
        }
        if (runBulk(o, [](xbase::Table& t) { t.pack(); }))
            ++r.processed;
        else
            r.skipped.push_back(o.outcome);
    }
    return r;
}

// Works in two passes: the first opens all the tables and keeps them open, the second empties
// them. A table that fails in the second pass does not stop those after it.
MaintenanceResult ClearTables(const QString& root, std::span<const char* const> tables, const TableProgress& progress) {
    MaintenanceResult r;
    // All of them held before any is emptied: a table in use anywhere stops
    // the clear before it has begun, rather than halfway.
    std::vector<Opened> held;
    held.reserve(tables.size());
    bool busy = false;
    for (const char* name : tables) {
        held.push_back(openExclusive(root, name));
        // A missing table does not count as an obstacle, since there is nothing in it to empty.
        if (held.back().outcome.status == TableOutcome::Busy || held.back().outcome.status == TableOutcome::Failed)
            busy = true;
    }
    if (busy) {
        // Releases what was held and lists the tables that stood in the way, together with any
        // missing ones. Nothing has been emptied and `processed` has not been raised, which is how
        // the form tells this case from a partial clear.
        for (Opened& o : held) {
            o.table.reset();
            if (o.outcome.status != TableOutcome::Done && !absentOnPurpose(o)) r.skipped.push_back(o.outcome);
        }
        return r;
    }
    int position = 0;
    for (Opened& o : held) {
        if (progress) progress(++position, o.outcome.table);
        if (!o.table) {
            if (!absentOnPurpose(o)) r.skipped.push_back(o.outcome);
            continue;
        }
        if (runBulk(o, [](xbase::Table& t) { t.zap(); }))
            ++r.processed;
        else
            r.skipped.push_back(o.outcome);
    }
    return r;
}

// --- the forms ------------------------------------------------------------------------------

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& at) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(at);
    return l;
}

QProgressBar* progressBar(QWidget* parent, const QRect& at) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("oProgressBar1"));
    bar->setGeometry(at);
    bar->setRange(0, 1);  // empty until the work sets its end (0..0 would show a busy bar)
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// The framed line that names the table being worked on.
QLabel* tableLabel(QWidget* parent, const QRect& at) {
    QLabel* l = label(parent, "oLabel2", {}, at);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    l->setIndent(6);
    return l;
}

// Lets the form repaint while the work blocks the event loop. Clicks and keys wait until later,
// but timers and posted events still run, so handlers can be entered in the middle of a job.
void paintNow() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

using TableWork = MaintenanceResult (*)(const QString& root, std::span<const char* const> tables,
                                        const TableProgress& progress);

// Runs a pack or clear over the program folder's tables, the bar and the
// label following it, under the wait cursor.
MaintenanceResult runOverTables(TableWork work, std::span<const char* const> tables, QProgressBar* bar,
                                QLabel* table) {
    // The end of the bar is the length of the list, 37 for a pack and 35 for a clear. As the
    // callback comes before each table, the bar is already full while the last one is being worked
    // on.
    bar->setRange(0, static_cast<int>(tables.size()));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MaintenanceResult r = work(kit::CPATH(), tables, [bar, table](int position, const QString& name) {
        bar->setValue(position);
        table->setText(name);
        paintNow();
    });
    QApplication::restoreOverrideCursor();
    return r;
}

// The tables a pack or clear left as they were, one line each.
// "N File trattati", as both summaries count.
QString treatedCount(const MaintenanceResult& r) {
    return QString::number(r.processed) + QStringLiteral(" File trattati");
}

// The tables left, one a line, under their heading.
QString notTreated(const MaintenanceResult& r) {
    QStringList lines;
    for (const TableOutcome& t : r.skipped) lines << t.table + QStringLiteral(": ") + t.error;
    return QStringLiteral("Archivi non trattati:\n") + lines.join(QLatin1Char('\n'));
}

}  // namespace

// --- Backup

Backup::Backup(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("Backup"));
    setWindowTitle(QStringLiteral("Backup archivi"));
    setWindowIcon(menuIcon(QStringLiteral("zip")));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(397, 150);

    oEdit1 = new QLineEdit(this);
    oEdit1->setObjectName(QStringLiteral("oEdit1"));
    oEdit1->setGeometry(8, 10, 381, 22);
    oEdit1->setReadOnly(true);
    oEdit1->setFocusPolicy(Qt::NoFocus);
    oProgressBar1 = progressBar(this, QRect(8, 42, 381, 20));
    oLabel1 = label(this, "oLabel1", {}, QRect(8, 68, 381, 18));
    oLabel2 = label(this, "oLabel2", {}, QRect(8, 94, 240, 18));
    oBtnAvvia = new kit::TButton(QStringLiteral("Avvia backup"), this);
    oBtnAvvia->setObjectName(QStringLiteral("oBtnAvvia"));
    oBtnAvvia->setGeometry(269, 112, 120, 28);

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(oBtnAvvia, OnClick, BtnAvviaClick);
}

Backup::~Backup() = default;

bool Backup::FormInitialize(QObject*) {
    kit::CentreOnScreen(this);
    // Counted before the start so that the operator sees the size of the job. The files are listed
    // again when the backup runs, so this number serves the label and the bar's first range only.
    nFiles_ = static_cast<int>(ListFiles(kit::CPATH()).files.size());
    oLabel2->setText(QString::number(nFiles_) + QStringLiteral(" Files da trattare"));
    return true;
}

// Runs the whole backup before returning. A failure leaves the form open with the reason on it, so
// the operator can press the button again; success or a cancelled file dialog closes it.
void Backup::BtnAvviaClick(QObject*) {
    const QString folder = BackupFolder();
    if (!QDir().mkpath(folder)) {
        outcome_ = Outcome::Failed;
        oLabel1->setText(QStringLiteral("Impossibile creare la cartella ") + QDir::toNativeSeparators(folder));
        kit::MSGALERT(QStringLiteral("Backup non eseguito"), {}, this);
        return;
    }
    const QString proposed = QDir(folder).filePath(BackupName(QDate::currentDate()));
    QString chosen = kit::GetSaveFileName(this, QStringLiteral("Backup archivi"), proposed, QStringLiteral("ZIP (*.zip)"));
    // `outcome_` is left as it was: if an earlier attempt failed and the operator now cancels, the
    // form still reports the failure to its caller.
    if (chosen.isEmpty()) {
        Close(kit::mrCancel);
        return;
    }
    // Added only to a name without any suffix: Copia becomes Copia.zip, while Copia.bak is kept as
    // typed.
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".zip");

    oLabel1->setText(QStringLiteral("Salvataggio ") + QDir::toNativeSeparators(chosen) + QStringLiteral(" in corso..."));
    // At least 1, because a range of 0..0 would turn the bar into a busy indicator.
    oProgressBar1->setRange(0, std::max(nFiles_, 1));
    oProgressBar1->setValue(0);
    oEdit1->clear();
    // The progress callback processes events during the run; with the button disabled, a second
    // backup cannot be started from within the first.
    oBtnAvvia->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    paintNow();
    const FileListing files = ListFiles(kit::CPATH());
    const BackupResult r = WriteBackup(kit::CPATH(), files, chosen, [this](int done, const QString& file) {
        if (done > oProgressBar1->maximum()) oProgressBar1->setMaximum(done);  // files added since the count
        oProgressBar1->setValue(done);
        oEdit1->setText(file);
        paintNow();
    });
    QApplication::restoreOverrideCursor();
    oBtnAvvia->setEnabled(true);
    if (r.ok) {
        outcome_ = Outcome::Done;
        kit::MSGINFO(QStringLiteral("Backup eseguito correttamente\nTotale file compressi ") +
                         QString::number(oProgressBar1->value()),
                     {}, this);
        Close(kit::mrOk);
        return;
    }
    outcome_ = Outcome::Failed;
    oEdit1->setText(r.failedFile);
    oLabel1->setText(r.error);
    kit::MSGALERT(QStringLiteral("Backup non eseguito"), {}, this);
}

// --- Compatta

namespace {
// Values of wParam for the forms' private message: kRun starts the form's work, kClear starts the
// clearing once the password has been accepted.
constexpr qint64 kRun = 1;
constexpr qint64 kClear = 2;
}  // namespace

Compatta::Compatta(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("Compatta"));
    setWindowTitle(QStringLiteral("Compatta archivi"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(397, 170);
    kit::CentreOnScreen(this);

    oLabel1 = label(this, "oLabel1", QStringLiteral("Sto compattando archivio :"), QRect(16, 24, 365, 18));
    oLabel2 = tableLabel(this, QRect(16, 48, 365, 26));
    oProgressBar1 = progressBar(this, QRect(16, 100, 365, 22));

    KIT_BIND(this, OnShow, FormShow);
    KIT_BIND_MESSAGE(kit::WM_PRIVATE, FormMessage);
}

Compatta::~Compatta() = default;

void Compatta::FormShow(QObject*) {
    // The work starts once the form is on the screen.
    if (started_) return;
    // The form may be shown more than once; the flag lets only the first showing post the message.
    started_ = true;
    PostMessage(kit::WM_PRIVATE, kRun);
}

void Compatta::FormMessage(QObject*, qint64 wParam, qint64) {
    if (wParam != kRun) return;
    // Returns when the whole list has been gone through. The summary gives the count in either
    // case and, if the pack is not complete, each table left with its reason.
    const MaintenanceResult r = runOverTables(&PackTables, PackList(), oProgressBar1, oLabel2);
    if (r.complete())
        kit::MSGINFO(QStringLiteral("Archivi compattati con successo!\n") + treatedCount(r), QStringLiteral("Velmaris"),
                     this);
    else
        kit::MSGALERT(QStringLiteral("Compattazione non completata!\n") + treatedCount(r) + QLatin1Char('\n') +
                          notTreated(r),
                      QStringLiteral("Velmaris"), this);
    // The form closes with mrOk after an incomplete pack as well; what went wrong is told in the
    // message box, not in the result.
    Close(kit::mrOk);
}

// --- CancellaArchivi

CancellaArchivi::CancellaArchivi(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("CancellaArchivi"));
    setWindowTitle(QStringLiteral("Cancellazione archivi"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(397, 170);
    kit::CentreOnScreen(this);

    oLabel3 = label(this, "oLabel3", QStringLiteral("Password:"), QRect(16, 18, 70, 22));
    oEdit1 = new kit::TEdit(this);
    oEdit1->setObjectName(QStringLiteral("oEdit1"));
    oEdit1->setGeometry(90, 18, 160, 22);
    oEdit1->setEchoMode(QLineEdit::Password);
    oLabel3->setBuddy(oEdit1);
    oLabel1 = label(this, "oLabel1", QStringLiteral("Sto cancellando archivio :"), QRect(16, 56, 365, 18));
    oLabel2 = tableLabel(this, QRect(16, 80, 365, 26));
    oProgressBar1 = progressBar(this, QRect(16, 126, 365, 22));
    // Tab or Enter leave the password for the bar, which runs the exit test.
    oProgressBar1->setFocusPolicy(Qt::TabFocus);

    KIT_BIND(this, OnShow, FormShow);
    KIT_BIND(oEdit1, OnExit, Edit1Exit);
    KIT_BIND_MESSAGE(kit::WM_PRIVATE, FormMessage);
}

CancellaArchivi::~CancellaArchivi() = default;

// `step_` leads the form through Start, Asking, Password, Working and Done. A refusal or a wrong
// password goes straight to Done, and no step leads back, so a further attempt needs a new form.
void CancellaArchivi::FormShow(QObject*) {
    if (step_ != Step::Start) return;
    step_ = Step::Asking;
    PostMessage(kit::WM_PRIVATE, kRun);
}

void CancellaArchivi::FormMessage(QObject*, qint64 wParam, qint64) {
    // Each message is accepted only in the step it belongs to, so a repeated or late one does
    // nothing.
    if (wParam == kRun && step_ == Step::Asking) {
        if (!kit::MSGYESNO(QStringLiteral("Confermi la cancellazione?"),
                           QStringLiteral("ATTENZIONE!!..Tutti i dati verranno persi!!"), this)) {
            step_ = Step::Done;
            Close(kit::mrCancel);
            return;
        }
        // The step is set before the focus moves, because Edit1Exit tests the text only in this
        // step; an exit raised earlier passes through untested.
        step_ = Step::Password;
        oEdit1->setFocus(Qt::OtherFocusReason);
    } else if (wParam == kClear && step_ == Step::Working) {
        clear();
    }
}

bool CancellaArchivi::Edit1Exit(QObject*) {
    if (step_ != Step::Password) return true;
    // The whole text, nothing more and nothing less, is the password.
    const bool right = deleteAllPasswordMatches(oEdit1->text());
    // Emptied whether right or wrong, so the typed text does not stay in the field while the
    // message box or the clear is on the screen.
    oEdit1->clear();
    if (!right) {
        // Set before the box and the close, so that another exit raised by either is not taken for
        // a second attempt.
        step_ = Step::Done;
        kit::MSGALERT(QStringLiteral("PassWord errata!!"), {}, this);
        Close(kit::mrCancel);
        return true;
    }
    // The order matters: disabling a field that has the focus makes it lose it, and with the step
    // already changed that exit is not tested against the emptied field.
    step_ = Step::Working;
    oEdit1->setEnabled(false);
    // The backup form and the clear run once the focus has settled.
    PostMessage(kit::WM_PRIVATE, kClear);
    return true;
}

void CancellaArchivi::clear() {
    kit::MSGYESNO(QStringLiteral("Prima della cancellazione definitiva si consiglia di effettuare un backup"), {}, this);
    // Taken out of the block because the backup form is destroyed at its end, before any table is
    // opened for clearing.
    Backup::Outcome backupOutcome;
    {
        Backup backup(this);
        backup.ShowModal();
        backupOutcome = backup.outcome();
    }
    // Set before the tables are touched: runOverTables processes events while it works, and a
    // second kClear arriving then must not start another clear.
    step_ = Step::Done;
    if (backupOutcome == Backup::Outcome::Failed) {
        kit::MSGALERT(QStringLiteral("Cancellazione non eseguita: il backup non è riuscito"), {}, this);
        Close(kit::mrCancel);
        return;
    }
    const MaintenanceResult r = runOverTables(&ClearTables, ClearList(), oProgressBar1, oLabel2);
    if (r.complete())
        kit::MSGINFO(QStringLiteral("Archivi cancellati con successo!\n") + treatedCount(r), QStringLiteral("Velmaris"),
                     this);
    else if (r.processed == 0)
        kit::MSGALERT(QStringLiteral("Cancellazione non eseguita!\n") + notTreated(r), QStringLiteral("Velmaris"), this);
    else
        kit::MSGALERT(QStringLiteral("Cancellazione non completata!\n") + treatedCount(r) + QLatin1Char('\n') +
                          notTreated(r),
                      QStringLiteral("Velmaris"), this);
    Close(kit::mrOk);
}

}  // namespace shell
