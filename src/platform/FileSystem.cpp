/*
 * Path helpers that turn a configured path into a slash-separated one, with file operations built
 * on POSIX calls. A write that replaces a file goes through a temporary in the same folder, named
 * "." plus the file name plus "." and six mkstemp characters, which is flushed and renamed over
 * the target, so readers see either the old content or the new. RemoveStaleTemporaryCopies clears
 * such leftovers. New files and folders made while running as root take their parent folder's
 * owner, and FileLock holds a flock that closing its descriptor releases.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/TextForms.h"
#include "platform/Clock.h"

namespace fs = std::filesystem;

namespace FileSystem {

// Backslashes become slashes and a leading drive letter with its colon is dropped, keeping the
// path rooted: "C:\data\in" gives "/data/in", and "D:" alone gives "/".
std::string NativePath(const std::string& configured) {
    std::string p = configured;
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        p = p.substr(2);
        if (p.empty() || p[0] != '/') p.insert(0, "/");
    }
    return p;
}

std::string Join(const std::string& folder, const std::string& name) {
    // An empty folder gives the bare name, and a folder ending in '/' gets no second slash: "/a/"
    // and "b" give "/a/b".
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string FileName(const std::string& path) {
    const auto pos = path.find_last_of('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string ParentFolder(const std::string& path) {
    const auto pos = path.find_last_of('/');
    // No slash means the current folder; a slash only at the front means the root: "/a" gives "/",
    // "/a/b" gives "/a".
    if (pos == std::string::npos) return ".";
    if (pos == 0) return "/";
    return path.substr(0, pos);
}

bool IsFile(const std::string& path) {
    // Errors are swallowed here and in the one-argument IsFolder: a path that cannot be looked at
    // counts as neither.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool IsFolder(const std::string& path, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A failure to look is reported in `error`, which sets it apart from a path that is simply not
    // a folder.
    if (ec) {
        error = ec.message();
        return false;
    }
    return fs::is_directory(status);
}

std::optional<std::string> WriteProbeFailure(const std::string& folder) {
    // Tries 1.tmp up to 10000.tmp; the "x" mode makes fopen fail on a name that exists, so an
    // existing file is never opened or removed. nullopt means a file could be made and removed;
    // otherwise the reason is returned.
    for (int n = 1; n <= 10000; ++n) {
        const std::string path = Join(folder, std::to_string(n) + ".tmp");
        errno = 0;
        std::FILE* f = std::fopen(path.c_str(), "wx");
        if (!f) {
            if (errno == EEXIST) continue;
            // fopen may fail without setting errno, and then the permission message is given.
            return std::string(std::strerror(errno ? errno : EACCES));
        }
        std::fclose(f);
        if (std::remove(path.c_str()) != 0) return std::string(std::strerror(errno));
        return std::nullopt;
    }
    return std::string("no free name for a test file");
}

namespace {
// Run as root on a folder that belongs to another user (a service's program
// folder), new files and folders take that folder's owner, so that the
// service can still write them.
// Only for what this process has just made: the file of `fd`, or the
// folder `path` that CreateFolder made.
void OwnLikeParent(const std::string& path, int fd = -1) {
    // Acts only when running as root and only when the parent is not owned by root's user and
    // group together.
    if (::geteuid() != 0) return;
    struct stat parent {};
    if (::stat(ParentFolder(path).c_str(), &parent) != 0) return;
    if (parent.st_uid == 0 && parent.st_gid == 0) return;
    // A descriptor is changed with fchown, a bare path with lchown, which changes a link itself
    // and not its target.
    const int result =
        fd >= 0 ? ::fchown(fd, parent.st_uid, parent.st_gid) : ::lchown(path.c_str(), parent.st_uid, parent.st_gid);
    if (result != 0) {
        // Kept as root's: the file is whole and usable, only the service
        // may not rewrite it, which it says when it tries.
    }
}
}  // namespace

int OpenFileForWriting(const std::string& path, int flags, unsigned newFileMode, bool* created) {
    if (created) *created = false;
    // O_NOFOLLOW makes a symbolic link at `path` fail with ELOOP instead of being opened through.
    flags |= O_CLOEXEC | O_NOFOLLOW;
    // Up to three rounds cover a file removed between the two opens; after three, ENOENT is
    // reported.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Created exclusively with mode 0600 and given `newFileMode` only afterwards; fchmod,
        // unlike the mode passed to open, is not reduced by the umask.
        int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            ::fchmod(fd, static_cast<mode_t>(newFileMode));
            OwnLikeParent(path, fd);
            if (created) *created = true;
            return fd;
        }
        // EEXIST means the file is there: it is opened as it is, without O_CREAT, and must be a
        // regular file, else EINVAL.
        if (errno != EEXIST) return -1;
        fd = ::open(path.c_str(), flags);
        if (fd < 0) {
            if (errno == ENOENT) continue;  // removed in between: make it again
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            errno = EINVAL;
            return -1;
        }
        return fd;
    }
    errno = ENOENT;
    return -1;
}

// True for a full disk or quota, a file too large, no permission, a read-only file system or a
// name too long; false for any other number.
bool RetryCannotClear(int errorNumber) {
    switch (errorNumber) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EACCES:
        case EPERM:
        case EROFS:
        case ENAMETOOLONG:
            return true;
        default:
            return false;
    }
}

bool CreateFolder(const std::string& path) {
    std::error_code ec;
    // The folders that do not exist yet, outermost first, to own them like their parents.
    std::vector<std::string> created;
    // Walking up from `path` while the folder does not exist, each missing one goes in front: with
    // /a present, "/a/b/c" gives "/a/b" then "/a/b/c". The check against the parent stops the walk
    // at the root.
    for (fs::path p = fs::path(path); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        created.insert(created.begin(), p.string());
        if (p == p.parent_path()) break;
    }
    // The error of create_directories goes unused; the result is whether `path` is a folder
    // afterwards.
    fs::create_directories(path, ec);
    for (const std::string& folder : created) OwnLikeParent(folder);
    return IsFolder(path);
}

std::optional<std::string> CreateFolderBelow(const std::string& base, const std::string& relative) {
    std::string path = base;
    const fs::path parts(relative);
    // Each component is made in turn; empty, "/" and "." are skipped, so an absolute `relative`
    // still lands under `base`, and ".." is refused before anything further is made.
    for (const fs::path& each : parts) {
        const std::string part = each.string();
        if (part.empty() || part == "/" || part == ".") continue;
        if (part == "..") return "the folder " + relative + " would lead out of " + base;
        path = Join(path, part);
        // mkdir's 0777 is reduced by the umask. A component that already exists is accepted only
        // when lstat shows a real folder, not a link to one.
        if (::mkdir(path.c_str(), 0777) == 0) {
            OwnLikeParent(path);
            continue;
        }
        if (errno != EEXIST) return "cannot create the folder " + path + ": " + std::strerror(errno);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return "cannot look at " + path + ": " + std::strerror(errno);
        if (S_ISLNK(st.st_mode)) return "the folder " + path + " is a symbolic link";
        if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
    }
    return std::nullopt;
}

namespace {
// The names of the entries of a folder of one kind (links followed).
std::vector<std::string> ListEntries(const std::string& folder, bool folders) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A folder that cannot be opened gives an empty list, an error while iterating stops with the
    // names found so far, and an entry whose type cannot be read is skipped.
    if (ec) return names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code ec2;
        if (folders ? it->is_directory(ec2) : it->is_regular_file(ec2))
            names.push_back(it->path().filename().string());
    }
    return names;
}
}  // namespace

std::vector<std::string> ListFiles(const std::string& folder) { return ListEntries(folder, false); }

std::vector<std::string> ListFolders(const std::string& folder) { return ListEntries(folder, true); }

std::optional<DateTime> LastWriteTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Whole seconds in local time; stat follows links.
    return LocalFromUnix(static_cast<long long>(st.st_mtime));
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> FreeBytes(const std::string& path) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
    // f_bavail counts the blocks available to an unprivileged process, multiplied by the fragment
    // size in bytes.
    return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool CopyFile(const std::string& from, const std::string& to, bool overwrite) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat source {};
    if (::fstat(in, &source) != 0 || !S_ISREG(source.st_mode)) {
        ::close(in);
        return false;
    }
    // The copy is made under a new name of its own and then put in place:
    // whatever has the name `to` (a link included) is replaced, never
    // written through.
    std::string tmpl = Join(ParentFolder(to), "." + FileName(to) + ".XXXXXX");
    // The temporary sits in the destination's folder, so the final rename or link stays on one
    // file system.
    const int out = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    // Only the source's permission bits (0777) are copied.
    bool ok = ::fchmod(out, source.st_mode & 0777) == 0;
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A read of 0 ends the copy; a negative result other than EINTR fails it.
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            // A write of 0 bytes counts as a failure, which ends both loops.
            ok = w > 0;
            if (ok) done += w;
        }
    }
    ::close(in);
    // The copy is flushed and closed before it takes the name, and a failure in either fails the
    // copy.
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    // rename replaces `to` in one step, while link fails with EEXIST when the name is taken.
    if (ok) {
        // Without overwrite, an existing `to` (even a dangling link) stays.
        ok = overwrite ? ::rename(tmpl.c_str(), to.c_str()) == 0 : ::link(tmpl.c_str(), to.c_str()) == 0;
        // After a rename the temporary name is gone. After a link both names refer to the copy,
        // and the temporary name is removed below, as it is on any failure.
        if (ok && overwrite) return true;
    }
    ::unlink(tmpl.c_str());
    return ok;
}

// rename works only within one file system; the result tells whether it succeeded.
bool MoveFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end sets eofbit and failbit but not badbit, so only badbit marks a read
    // error.
    if (in.bad()) return std::nullopt;
    return data;
}

std::optional<std::string> WriteFileAtomic(const std::string& path, const std::string& content, unsigned newFileMode) {
    const std::string folder = ParentFolder(path);
    std::string tmpl = Join(folder, "." + FileName(path) + ".XXXXXX");
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    // mkstemp fills in the six X's in place and opens the new file exclusively, in the target's
    // own folder.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return std::string("cannot create a temporary file in ") + TextForms::PathExcerpt(folder) + ": " +
               std::strerror(errno);
    }
    const std::string tmp(name.data());
    // The message is built from errno before close and unlink can change it, and the temporary is
    // removed on every failure path.
    auto fail = [&](const char* what) {
        std::string msg = std::string(what) + " " + tmp + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(tmp.c_str());
        return msg;
    };
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        done += static_cast<size_t>(n);
    }
    // Keep the permissions and owner of the regular file being replaced. A
    // link (or anything else) in its place is not followed: the new file
    // replaces the link and takes nothing from what it points to, so that a
    // link planted there cannot lend its target's owner to what is written.
    // A new file gets `newFileMode` and, written by root, its folder's owner.
    struct stat st {};
    // lstat does not follow links, so only a regular file already at `path` passes on its mode
    // and, when running as root, its owner.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::fchmod(fd, st.st_mode & 0777);
        if (::geteuid() == 0 && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Left as root's: the content is saved all the same.
        }
    } else {
        ::fchmod(fd, static_cast<mode_t>(newFileMode));
        OwnLikeParent(path, fd);
    }
    // The content is flushed before the rename, so the name never leads to a file whose data has
    // not reached the disk.
    if (::fsync(fd) != 0) return fail("cannot flush");
    if (::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return std::string("cannot close ") + tmp + ": " + std::strerror(errno);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const std::string msg = std::string("cannot rename ") + tmp + " to " + path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return msg;
    }
    // Syncing the folder makes the rename itself durable; a failure here is not reported, since
    // the file is already in place.
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return std::nullopt;
}

std::vector<std::string> RemoveStaleTemporaryCopies(const std::string& path) {
    std::vector<std::string> removed;
    // Example: for "/etc/app/config.ini", ".config.ini.a1B2c3" in /etc/app matches and is removed,
    // but ".config.ini.bak" is too short; a name that cannot be removed is left out of the result.
    const std::string prefix = "." + FileName(path) + ".";
    const std::string folder = ParentFolder(path);
    for (const std::string& name : ListFiles(folder)) {
        // mkstemp's six characters after the prefix.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (RemoveFile(Join(folder, name))) removed.push_back(name);
    }
    return removed;
}

std::optional<FileLock> FileLock::Acquire(const std::string& path, bool wait, std::string& error) {
    // Opened read-write, and created if missing, through OpenFileForWriting, so a link or a file
    // that is not regular is refused; ELOOP and EINVAL are turned into plain words.
    const int fd = OpenFileForWriting(path, O_RDWR, kProgramFileMode);
    if (fd < 0) {
        error = std::string("cannot open ") + path + ": " +
                (errno == ELOOP ? std::string("it is a symbolic link")
                 : errno == EINVAL ? std::string("it is not a regular file")
                                   : std::string(std::strerror(errno)));
        return std::nullopt;
    }
    // Exclusive flock. Without `wait`, EWOULDBLOCK means another holder and leaves `error` empty,
    // which callers can tell from a real failure; EINTR is retried only when waiting.
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno == EINTR && wait) continue;
        error = errno == EWOULDBLOCK ? std::string() : std::string("cannot lock ") + path + ": " + std::strerror(errno);
        ::close(fd);
        return std::nullopt;
    }
    return FileLock(fd);
}

std::optional<FileLock> FileLock::AcquireFolder(const std::string& folder, std::string& error) {
    // The folder itself is opened and locked, waiting until it is free.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open ") + folder + ": " + std::strerror(errno);
        return std::nullopt;
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        error = std::string("cannot lock ") + folder + ": " + std::strerror(errno);
        ::close(fd);
        return std::nullopt;
    }
    return FileLock(fd);
}

// The moved-from lock keeps -1, so only one object ever closes the descriptor.
FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    // A move onto itself does nothing; otherwise the lock held now is released before the other's
    // is taken.
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
    fd_ = -1;
}

bool FileLock::Write(const std::string& text) {
    // The file is emptied and the text written at offset 0; a short write returns false.
    if (fd_ < 0 || ::ftruncate(fd_, 0) != 0) return false;
    return ::pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

bool AppendText(const std::string& path, const std::string& text, unsigned newFileMode) {
    // Created if missing with `newFileMode`; O_APPEND puts each write at the current end.
    const int fd = OpenFileForWriting(path, O_WRONLY | O_APPEND, newFileMode);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // close must succeed as well, so a failing close also gives false.
    return ::close(fd) == 0 && ok;
}

}  // namespace FileSystem
