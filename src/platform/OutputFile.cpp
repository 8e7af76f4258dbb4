/*
 * Writes output through one POSIX descriptor per OutputFile, in three kinds made by the three
 * factories: a file appended to, a replacement written under a hidden random name beside the file
 * it replaces, and a scratch file whose name is removed at once. A replacement keeps its target in
 * target_. Commit flushes it, closes it and renames it over that target. Until then, Discard
 * (called through Release by the destructor and by move assignment) removes it. Failures build
 * their text through Failure, which also records errno in a caller's pointer or in the object's
 * errorNumber_. RemoveStalePartials finds leftover replacements by the same name pattern and tells
 * a live one by the exclusive flock its writer holds.
 */
#include "platform/OutputFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>

#include "base/TextForms.h"
#include "platform/FileSystem.h"

namespace FileSystem {

namespace {
std::string Failure(const std::string& what, const std::string& path, int* errorNumber = nullptr) {
    // errno is read once, before any string is built, so the number handed back and the reason in
    // the text are those of the failed call.
    const int number = errno;
    if (errorNumber) *errorNumber = number;
    return what + " " + TextForms::PathExcerpt(path) + ": " + std::strerror(number);
}

// fsync answers these for a file or folder that has nothing to flush (a
// device, a pipe, a file system that does not flush folders).
bool NothingToFlush(int error) { return error == EINVAL || error == EROFS || error == ENOTSUP; }

std::string RandomSuffix() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 gen{std::random_device{}()};
    // sizeof counts the closing NUL, so the last index is sizeof - 2: with 62 letters and digits
    // sizeof is 63 and picks run 0 to 61. The generator is seeded once and shared by every call.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string s(6, ' ');
    for (char& c : s) c = kLetters[pick(gen)];
    return s;
}
}  // namespace

std::optional<OutputFile> OutputFile::OpenForAppend(const std::string& path, std::string& error, int* errorNumber) {
    struct stat st {};
    // Looked at before open, because O_CREAT gives no sign of having created the file; created_
    // later tells Sync to flush the folder too.
    const bool existed = ::stat(path.c_str(), &st) == 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Failure("cannot open", path, errorNumber);
        return std::nullopt;
    }
    OutputFile file(fd, path);
    file.created_ = !existed;
    return file;
}

namespace {
// The file a replacement of `target` replaces: `target` itself or, when it
// is a link to a regular file, the file the link leads to (the link stays).
// `exists` tells whether there is a regular file there; a target that is a
// folder, device or anything else gives nothing, with the reason in `error`.
std::optional<std::string> ReplacedFile(const std::string& target, bool& exists, std::string& error) {
    exists = false;
    struct stat st {};
    // A target that cannot be looked at is taken as new: exists stays false and no mode or owner
    // is kept.
    if (::stat(target.c_str(), &st) != 0) return target;  // a new file (a dangling link is replaced)
    if (!S_ISREG(st.st_mode)) {
        error = "cannot replace " + TextForms::PathExcerpt(target) + ": it is not a regular file";
        return std::nullopt;
    }
    exists = true;
    struct stat link {};
    // lstat tells a link from the file itself; only a link is resolved.
    if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return target;
    std::error_code ec;
    // canonical follows every link in a chain, so the replacement is made beside the last file and
    // the rename leaves each link in place.
    const auto resolved = std::filesystem::canonical(target, ec);
    if (ec) {
        error = "cannot follow the link " + TextForms::PathExcerpt(target) + ": " + ec.message();
        return std::nullopt;
    }
    return resolved.string();
}

// The hidden name of a replacement of `real` is this plus six letters or digits.
std::string PartialPrefix(const std::string& real) { return "." + FileName(real) + ".partial-"; }
}  // namespace

std::optional<OutputFile> OutputFile::CreateReplacement(const std::string& target, std::string& error,
                                                        int* errorNumber) {
    bool exists = false;
    const auto real = ReplacedFile(target, exists, error);
    if (!real) return std::nullopt;
    // The mode and owner to keep: those of the regular file replaced, looked
    // at without following a link (ReplacedFile resolved the operator's).
    struct stat st {};
    // keep stays false for a new target, whose file then gets 0644 less the umask.
    const bool keep = exists && ::lstat(real->c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const std::string folder = ParentFolder(*real);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = Join(folder, PartialPrefix(*real) + RandomSuffix());
        // O_EXCL refuses a name already there, so no other run's file is reused, and O_NOFOLLOW
        // refuses a link at that name.
        const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            // Only a taken name leads to another random name; any other failure ends the search
            // with its reason.
            if (errno == EEXIST) continue;
            error = Failure("cannot create a temporary file in", folder, errorNumber);
            return std::nullopt;
        }
        // Held while the file is written, so that RemoveStalePartials of
        // another run tells it from one that a killed run left behind.
        ::flock(fd, LOCK_EX | LOCK_NB);
        OutputFile file(fd, name);
        file.target_ = *real;
        if (keep) {
            // As the file replaced was: its readers and owner keep their access.
            (void)::fchmod(fd, st.st_mode & 0777);
            // Only root may give a file away, so others skip fchown, and its failure is passed
            // over.
            if (::geteuid() == 0 && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
                // Left as root's: the output is whole, only its owner differs.
            }
        }
        return file;
    }
    error = "cannot create a temporary file in " + TextForms::PathExcerpt(folder) + ": every name tried was taken";
    return std::nullopt;
}

std::vector<std::string> RemoveStalePartials(const std::string& target) {
    std::vector<std::string> removed;
    bool exists = false;
    std::string unused;
    const auto real = ReplacedFile(target, exists, unused);
    if (!real) return removed;
    const std::string folder = ParentFolder(*real);
    const std::string prefix = PartialPrefix(*real);
    // Whose partial files these may be: this user's and, run by root, the
    // owner of the file replaced, whom CreateReplacement gives them.
    const uid_t me = ::geteuid();
    // alsoOwner differs from me only when run as root over an existing regular file.
    uid_t alsoOwner = me;
    struct stat replaced {};
    if (me == 0 && exists && ::lstat(real->c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
        alsoOwner = replaced.st_uid;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return removed;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        // Exactly the prefix plus six characters, all letters or digits, as RandomSuffix makes
        // them.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            continue;
        const std::string path = Join(folder, name);
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;  // links stay
        if (named.st_uid != me && named.st_uid != alsoOwner) continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        // Still the file looked at, and no run is writing it.
        const bool stale = ::fstat(fd, &opened) == 0 && opened.st_ino == named.st_ino &&
                           opened.st_dev == named.st_dev && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (stale && ::unlink(path.c_str()) == 0) removed.push_back(path);
        ::close(fd);
    }
    // Directory order is unspecified; sorting gives the same list for the same folder.
    std::sort(removed.begin(), removed.end());
    return removed;
}

std::optional<OutputFile> OutputFile::CreateScratch(const std::string& folder, const std::string& hint,
                                                    std::string& error, int* errorNumber) {
    // mkostemp replaces the six trailing X in place, so the name must be a writable, NUL-ended
    // buffer rather than the string.
    std::string tmpl = Join(folder, hint + "-XXXXXX");
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        error = Failure("cannot create a temporary file in", folder, errorNumber);
        return std::nullopt;
    }
    OutputFile file(fd, name.data());
    // Unlinked at once: the descriptor alone keeps the file alive, and target_ stays empty, so
    // Discard never tries to remove a name already gone.
    if (::unlink(name.data()) != 0) {
        error = Failure("cannot remove the name of", file.path_, errorNumber);
        return std::nullopt;
    }
    return file;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      created_(other.created_),
      committed_(other.committed_),
      errorNumber_(other.errorNumber_) {
    // A moved-from string is only valid, not surely empty; clearing it keeps the source's
    // destructor from unlinking the file this object now owns.
    other.target_.clear();
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        // Release first closes this object's descriptor and removes its own uncommitted
        // replacement, before it takes the other's.
        Release();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        target_ = std::move(other.target_);
        other.target_.clear();
        created_ = other.created_;
        committed_ = other.committed_;
        errorNumber_ = other.errorNumber_;
    }
    return *this;
}

OutputFile::~OutputFile() { Release(); }

std::string OutputFile::Failed(const std::string& what, const std::string& path) const {
    // errorNumber_ is mutable, so const members such as Size can record the number too.
    return Failure(what, path, &errorNumber_);
}

void OutputFile::Release() {
    // Discard closes a replacement's descriptor before unlinking its name; for other kinds it does
    // nothing and the descriptor is closed here.
    Discard();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool OutputFile::Discard() {
    // Only an uncommitted replacement has target_ set: Commit clears it after the rename, so a
    // committed file is never removed.
    if (target_.empty()) return false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
    target_.clear();
    return true;
}

std::optional<std::uint64_t> OutputFile::Size(std::string& error) const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        error = Failed("cannot read the size of", path_);
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

bool OutputFile::Write(std::string_view text, std::string& error) {
    size_t done = 0;
    // write may take only part of the text; the loop goes on from where it stopped and retries a
    // call cut short by a signal.
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = Failed("cannot write", path_);
            return false;
        }
        if (n == 0) {
            // A write of zero bytes would loop forever; it is reported as EIO so that the text has
            // a reason and ErrorNumber a value.
            errno = EIO;
            error = Failed("cannot write", path_);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool OutputFile::WriteContentOf(const OutputFile& from, std::string& error) {
    std::string chunk(1 << 20, '\0');
    for (off_t at = 0;;) {
        // pread reads at an explicit offset and leaves from's own position alone; the loop ends at
        // the first read of zero bytes.
        const ssize_t n = ::pread(from.fd_, chunk.data(), chunk.size(), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = Failed("cannot read", from.path_);
            return false;
        }
        if (n == 0) return true;
        if (!Write(std::string_view(chunk.data(), static_cast<size_t>(n)), error)) return false;
        at += n;
    }
}

bool OutputFile::CutBack(std::uint64_t size, std::string& error) {
    struct stat st {};
    // ftruncate fails on a device or pipe, so a file that is not regular counts as done; if fstat
    // itself fails, ftruncate's failure is reported.
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode)) return true;
    if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        error = Failed("cannot cut back", path_);
        return false;
    }
    return true;
}

bool OutputFile::Sync(std::string& error) {
    if (::fsync(fd_) != 0 && !NothingToFlush(errno)) {
        error = Failed("cannot flush to disk", path_);
        return false;
    }
    // Only a file OpenForAppend made has a new entry in its folder; a replacement's folder is
    // flushed by Commit.
    return !created_ || SyncFolder(ParentFolder(path_), error, &errorNumber_);
}

bool OutputFile::Commit(std::string& error) {
    if (target_.empty()) {
        error = "cannot rename " + path_ + ": it is not a replacement";
        return false;
    }
    // Content reaches the disk before the rename, so after a crash the target's name never leads
    // to a file missing what was written.
    if (::fsync(fd_) != 0 && !NothingToFlush(errno)) {
        error = Failed("cannot flush to disk", path_);
        Discard();
        return false;
    }
    // fd_ becomes -1 before close so that, whether close fails or not, Discard and Release never
    // close it a second time.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        error = Failed("cannot close", path_);
        Discard();
        return false;
    }
    // rename replaces the target in one step: a reader opens the old file or the new, never part
    // of it.
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
        // errno is copied at once: the message names two paths, so it is built here rather than
        // through Failed, and Discard below may change errno.
        errorNumber_ = errno;
        error = "cannot rename " + path_ + " to " + target_ + ": " + std::strerror(errorNumber_);
        Discard();
        return false;
    }
    // The folder comes from target_ before it is cleared; committed_ is set before the folder
    // sync, so Committed holds even if that sync fails.
    const std::string folder = ParentFolder(target_);
    path_ = target_;
    target_.clear();
    committed_ = true;
    return SyncFolder(folder, error, &errorNumber_);
}

bool SyncFolder(const std::string& folder, std::string& error, int* errorNumber) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is passed over as success.
    if (fd < 0) return true;
    const bool ok = ::fsync(fd) == 0 || NothingToFlush(errno);
    if (!ok) error = Failure("cannot flush to disk the folder", folder, errorNumber);
    ::close(fd);
    return ok;
}

}  // namespace FileSystem
