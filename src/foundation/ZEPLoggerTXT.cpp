#include "foundation/ZEPLoggerTXT.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/TextForms.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

ZEPLoggerTXT::ZEPLoggerTXT(const IClock& clock) : clock_(clock) {}

ZEPLoggerTXT::~ZEPLoggerTXT() {
    if (fd_ >= 0) ::close(fd_);
}

void ZEPLoggerTXT::LogPath(const std::string& path) {
    logPath_ = path;
    FileSystem::CreateFolder(path);
}

void ZEPLoggerTXT::closeLog() {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (enabled_ && fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void ZEPLoggerTXT::AssertVerbosity() {
    WriteLog("[Log Verbosity is set to " + std::to_string(verbosity_) + ", Log Date is " +
                 TextForms::ShortDate(clock_.Now()) + "]",
             0);
}

void ZEPLoggerTXT::WriteLog(const std::string& text, int level) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (level > 9) level = 9;
    if (level < 0) level = 0;
    if (!enabled_) return;
    if (fd_ < 0) OpenLog();
    if (verbosity_ < level) return;
    recent_[recentNext_] = text;
    recentNext_ = (recentNext_ + 1) % recent_.size();
    if (level == 0 && echo_) echo_(text);
    WriteLine(text);
}

bool ZEPLoggerTXT::RecentlyWritten(const std::string& text) const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (text.empty()) return false;
    for (const std::string& r : recent_) {
        if (r == text) return true;
    }
    return false;
}

void ZEPLoggerTXT::OpenLog() {
    const DateTime now = clock_.Now();
    const std::string name = FileSystem::Join(logPath_, prefix_ + TextForms::LogFileStamp(now) + postfix_ + ".log");
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    fd_ = fd;
    currentFile_ = name;
    logDate_ = now.date();
    if (logHandleAssertion_) WriteHandleFile(name);
}

void ZEPLoggerTXT::WriteHandleFile(const std::string& logFile) const {
    if (handleFilePath_.empty()) return;
    FileSystem::RemoveFile(handleFilePath_);
    FileSystem::AppendText(handleFilePath_, logFile + "\r\n");
}

void ZEPLoggerTXT::WriteLine(const std::string& text) {
    if (!enabled_ || fd_ < 0) return;
    DateTime now = clock_.Now();
    if (now.date() != logDate_) {
        // The run has crossed midnight: carry on in a new file that names the old one.
        const std::string previous = currentFile_;
        ::close(fd_);
        fd_ = -1;
        WriteLog("Previous log file for this session = " + previous, 0);
        if (fd_ < 0) return;
        now = clock_.Now();
    }
    const std::string line = TextForms::TimeOfDay(now) + " : " + text + "\r\n";
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // a caller never fails because of the log
        }
        done += static_cast<size_t>(n);
    }
}

void ZEPLoggerTXT::LSM_Init(int keepDays) {
    if (keepDays < 7) keepDays = 7;
    if (keepDays > 1000) keepDays = 1000;
    keepDays_ = keepDays;
    // File names are case-sensitive here, so the folder is used as configured.
    sweepDir_ = logPath_;
    WriteLog(
        "Logs in '" + sweepDir_ + "' will be removed after they are older than " + std::to_string(keepDays_) + " days.",
        0);
    lastSweepHour_.reset();
    sweepReady_ = true;
}

void ZEPLoggerTXT::LSM_Run() {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!sweepReady_) return;
    const DateTime now = clock_.Now();
    const DateTime hourStart = now.date().addSeconds(now.hour() * 3600);
    if (lastSweepHour_ && !(hourStart > *lastSweepHour_)) return;
    lastSweepHour_ = hourStart;

    const DateTime cutoff = now.addDays(-keepDays_);
    long count = 0;
    std::uint64_t bytes = 0;
    for (const std::string& name : FileSystem::ListFiles(sweepDir_)) {
        const std::string path = FileSystem::Join(sweepDir_, name);
        const DateTime written = GetLastModifiedFileTime(path);
        const std::uint32_t size = static_cast<std::uint32_t>(GetFileSizeInBytes(path));
        if (written < cutoff && KillFileAndDiscardError(path)) {
            ++count;
            bytes += size;
        }
    }
    if (count > 0) {
        WriteLine("Removed " + std::to_string(count) + " logs. Freed " +
                  TextForms::GroupedNumber2(static_cast<double>(bytes) / 1024.0) + " kB of disk space.");
    }
}

DateTime ZEPLoggerTXT::GetLastModifiedFileTime(const std::string& path) const {
    const auto t = FileSystem::LastWriteTime(path);
    return t ? *t : clock_.Now();
}

std::int32_t ZEPLoggerTXT::GetFileSizeInBytes(const std::string& path) const {
    const auto s = FileSystem::FileSize(path);
    return s ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*s & 0xFFFFFFFFu)) : 0;
}

bool ZEPLoggerTXT::KillFileAndDiscardError(const std::string& path) const { return FileSystem::RemoveFile(path); }
