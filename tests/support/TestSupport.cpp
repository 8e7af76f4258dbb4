/*
 * Test helpers: a temporary folder made with mkdtemp and removed with all its contents on
 * destruction, and a tmpfs mounted over such a folder that can be filled to its last byte and
 * emptied again. There are also whole-file text reading and writing, parsing of session log lines,
 * and setting a file's modification time from a local date-time. SmallFileSystem owns its TempDir,
 * so its destructor body detaches the mount before the member folder is removed.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "x27350-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Gives the owner full rights first, so that a folder whose permissions a test took away can
    // still be removed by remove_all. Errors are caught in ec rather than thrown.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

SmallFileSystem::SmallFileSystem(const std::string& size) {
    // A failed mount leaves mounted_ false, and tests then use the plain folder or skip.
    mounted_ = ::geteuid() == 0 &&
               ::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + size).c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

void SmallFileSystem::Fill() {
    const int fd = ::open(file(".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string block(4096, 'x');
    // Keeps writing whole blocks until write returns 0 or -1, which on a full tmpfs is the
    // out-of-space error.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last few bytes of a block.
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

void SmallFileSystem::Free() { ::unlink(file(".filler").c_str()); }

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> LogLines(const std::string& file) {
    std::vector<std::string> lines;
    const std::string text = ReadText(file);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        // Skips the 11-character "hh:mm:ss : " prefix and stops at the CRLF, so "10:15:00 :
        // Started\r\n" gives "Started".
        lines.push_back(text.substr(start + 11, end - start - 11));
        start = end + 2;
    }
    return lines;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void SetFileTime(const std::string& path, DateTime t) {
    std::tm tm{};
    tm.tm_year = t.year() - 1900;
    tm.tm_mon = t.month() - 1;
    tm.tm_mday = t.day();
    tm.tm_hour = t.hour();
    tm.tm_min = t.minute();
    tm.tm_sec = t.second();
    // With -1, mktime decides from the process time zone whether summer time applies, so the parts
    // are read as local time.
    tm.tm_isdst = -1;
    const std::time_t when = std::mktime(&tm);
    // Access and modification times are both set to the same instant.
    struct utimbuf times {
        when, when
    };
    ::utime(path.c_str(), &times);
}
