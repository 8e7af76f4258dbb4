/*
 * ListFiles reads a folder with readdir and judges each entry by its type, or, where that is
 * unknown or a link, by an fstatat that follows links; broken links go to `dead`. ReadWhole and
 * BlockReader open with O_CLOEXEC and refuse anything that is not a regular file. After the last
 * read they take a fresh fstat, replace its size with the count of bytes actually read and note
 * the wall-clock time the read ended. Errors carry strerror's text, and ENOENT or ENOTDIR at open
 * counts as Missing.
 */
#include "platform/DataFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace DataFolder {

namespace {
FileStamp StampFrom(const struct stat& st) {
    FileStamp s;
    s.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds are joined into one count: tv_sec 2 and tv_nsec 5 give 2000000005.
    s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}
}  // namespace

std::optional<std::vector<std::string>> ListFiles(const std::string& folder, std::vector<DeadEntry>* dead) {
    std::vector<std::string> names;
    // A fresh vector filled by the reusing form; a folder that cannot be listed gives nullopt
    // rather than an empty list.
    if (!ListFiles(folder, names, dead)) return std::nullopt;
    return names;
}

bool ListFiles(const std::string& folder, std::vector<std::string>& names, std::vector<DeadEntry>* dead) {
    // Entries filled so far; strings beyond it are left over from an earlier listing and are
    // dropped by the final resize.
    std::size_t count = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        names.clear();
        return false;
    }
    const int dfd = ::dirfd(dir);
    for (;;) {
        // readdir tells its own failure only through errno: nothing else
        // done in the loop may leave it set.
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) break;
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        bool regular = e->d_type == DT_REG;
        // Some file systems leave d_type unknown, and a link's own type says nothing of its
        // target, so these entries are looked up with fstatat, following links.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            if (::fstatat(dfd, e->d_name, &st, 0) == 0) {
                regular = S_ISREG(st.st_mode);
            } else {
                const int err = errno;
                // A link that leads nowhere is worth a word; an entry removed
                // since the listing began is simply gone.
                struct stat self {};
                // When d_type was unknown, a second look that does not follow links tells whether
                // the entry is itself a link.
                const bool link = e->d_type == DT_LNK ||
                                  (::fstatat(dfd, e->d_name, &self, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(self.st_mode));
                if (link && (err == ENOENT || err == ELOOP || err == ENOTDIR || err == ENAMETOOLONG)) {
                    if (dead) dead->push_back(DeadEntry{std::string(name), std::strerror(err)});
                    continue;
                }
                // Any other failure (no permission to look, an I/O error):
                // listed, so that the read meets it and says so.
                regular = link || err != ENOENT;
            }
        }
        if (!regular) continue;
        // A string from the previous listing is assigned over, keeping its storage.
        if (count < names.size())
            names[count].assign(name);
        else
            names.emplace_back(name);
        ++count;
    }
    // Only readdir can leave errno set here; a listing stopped by an error returns false with
    // `names` emptied, never a partial list.
    const bool failed = errno != 0;
    ::closedir(dir);
    names.resize(failed ? 0 : count);
    return !failed;
}

bool CanList(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    ::closedir(dir);
    return true;
}

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    // stat follows links, so the stamp is that of the target.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return StampFrom(st);
}

ReadResult ReadWhole(const std::string& path) {
    ReadResult r;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.errorNumber = errno;
        r.status = (r.errorNumber == ENOENT || r.errorNumber == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Failed;
        r.error = std::strerror(r.errorNumber);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.errorNumber = S_ISREG(st.st_mode) ? errno : 0;
        r.error = S_ISREG(st.st_mode) ? std::strerror(r.errorNumber) : "not a regular file";
        ::close(fd);
        return r;
    }
    r.stamp = StampFrom(st);
    // The size from fstat only reserves room, since the file may change while it is read; the loop
    // reads 64 KiB at a time until read returns 0.
    r.content.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            // An interrupted read is repeated; any other error empties the content and leaves the
            // status Failed.
            if (errno == EINTR) continue;
            r.errorNumber = errno;
            r.error = std::strerror(r.errorNumber);
            r.content.clear();
            ::close(fd);
            return r;
        }
        r.content.append(buf, static_cast<std::size_t>(n));
    }
    // A file written while it was read: the stamp must describe the content.
    struct stat after {};
    if (::fstat(fd, &after) == 0) r.stamp = StampFrom(after);
    // The size reported is the number of bytes read, whatever fstat says now; readAtNs stays 0
    // when the clock cannot be read.
    r.stamp.size = r.content.size();
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) == 0) r.readAtNs = std::int64_t{now.tv_sec} * 1000000000LL + now.tv_nsec;
    ::close(fd);
    r.status = ReadStatus::Ok;
    return r;
}

BlockReader::BlockReader(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        errorNumber_ = errno;
        // ENOENT or ENOTDIR at open is Missing, as in ReadWhole; any other error is Failed.
        status_ = (errorNumber_ == ENOENT || errorNumber_ == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Failed;
        error_ = std::strerror(errorNumber_);
        return;
    }
    struct stat st {};
    const bool looked = ::fstat(fd_, &st) == 0;
    // A failed fstat reports its errno, and a file that is not regular gets a fixed text with
    // number 0; both close the descriptor and leave the status Failed.
    if (!looked || !S_ISREG(st.st_mode)) {
        errorNumber_ = looked ? 0 : errno;
        error_ = looked ? "not a regular file" : std::strerror(errorNumber_);
        ::close(fd_);
        fd_ = -1;
        return;
    }
    stamp_ = StampFrom(st);
    status_ = ReadStatus::Ok;
}

BlockReader::~BlockReader() {
    if (fd_ >= 0) ::close(fd_);
}

// Closes the file after an error, so every later Append returns 0 through the status check.
void BlockReader::Fail(int number) {
    errorNumber_ = number;
    error_ = std::strerror(number);
    status_ = ReadStatus::Failed;
    ::close(fd_);
    fd_ = -1;
}

std::size_t BlockReader::Append(std::string& out, std::size_t bytes) {
    if (status_ != ReadStatus::Ok || atEnd_) return 0;
    const std::size_t before = out.size();
    // The string grows by `bytes` first so that read can write into it, and is cut back to what
    // arrived. Example: 100 asked with 30 left: one read gives 30, the next 0, so `out` grows by
    // 30, AtEnd turns true and 30 is returned; a further call returns 0 at once. Asking 0 bytes
    // returns 0 without reaching the end.
    out.resize(before + bytes);
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::read(fd_, out.data() + before + got, bytes - got);
        if (n == 0) {
            atEnd_ = true;
            break;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            out.resize(before);
            Fail(errno);
            return 0;
        }
        got += static_cast<std::size_t>(n);
    }
    out.resize(before + got);
    // `read_` is the total over all calls, used as the stamp's size once the end is reached.
    read_ += got;
    if (atEnd_) {
        // As ReadWhole: the stamp describes the content read.
        struct stat after {};
        if (::fstat(fd_, &after) == 0) stamp_ = StampFrom(after);
        stamp_.size = read_;
        timespec now{};
        if (::clock_gettime(CLOCK_REALTIME, &now) == 0)
            readAtNs_ = std::int64_t{now.tv_sec} * 1000000000LL + now.tv_nsec;
    }
    return got;
}

}  // namespace DataFolder
