#include "foundation/ZEPLoggerTXT.h"

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/TextForms.h"
#include "foundation/LineDeferral.h"
#include "foundation/SettingKeys.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Signals.h"

namespace {
// The free space is looked at after this many bytes of lines.
constexpr std::uint64_t kFreeCheckBytes = 256 * 1024;

std::string Megabytes(std::uint64_t bytes) {
    constexpr std::uint64_t mb = 1024 * 1024;
    if (bytes % mb != 0) return std::to_string(bytes) + " bytes";
    return std::to_string(bytes / mb) + " MB";
}
}  // namespace

ZEPLoggerTXT::ZEPLoggerTXT(const IClock& clock) : clock_(clock) {}

ZEPLoggerTXT::~ZEPLoggerTXT() {
    StopWriter();
    ReportWriteFailure();
    if (fd_ >= 0) ::close(fd_);
}

void ZEPLoggerTXT::WriteInBackground(bool on) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!on) StopWriter();
    background_ = on;
}

void ZEPLoggerTXT::Flush() {
    SettleThreadLines();
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    Drain();
    ReportWriteFailure();
}

void ZEPLoggerTXT::Drain() {
    std::unique_lock<std::mutex> q(queueMutex_);
    idle_.wait(q, [this] { return waiting_.empty() && !writing_; });
}

void ZEPLoggerTXT::StopWriter() {
    if (!writer_.joinable()) return;
    {
        const std::lock_guard<std::mutex> q(queueMutex_);
        stopWriter_ = true;
    }
    queued_.notify_one();
    writer_.join();
    stopWriter_ = false;
}

// The file descriptor changes only while no line waits (Drain comes first),
// so the lines taken together all belong to the file open when they were
// handed over.
void ZEPLoggerTXT::WriterLoop() {
    std::string lines;
    for (;;) {
        int fd = -1;
        {
            std::unique_lock<std::mutex> q(queueMutex_);
            queued_.wait(q, [this] { return !waiting_.empty() || stopWriter_; });
            if (waiting_.empty()) return;  // stopping, everything written
            if (!stopWriter_) {
                // A moment for the lines that follow to join these: one
                // write for many instead of a wake-up and a write per line.
                q.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                q.lock();
            }
            lines.swap(waiting_);
            writing_ = true;
            fd = fd_;
        }
        std::size_t done = 0;
        while (fd >= 0 && done < lines.size()) {
            const ssize_t n = ::write(fd, lines.data() + done, lines.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                // A caller never fails because of the log: the next line it writes learns of it.
                writeError_.store(errno);
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        lines.clear();
        {
            const std::lock_guard<std::mutex> q(queueMutex_);
            writing_ = false;
        }
        idle_.notify_all();
    }
}

void ZEPLoggerTXT::Emit(const std::string& line) {
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            writeError_.store(errno);  // a caller never fails because of the log
            return;
        }
        done += static_cast<size_t>(n);
    }
}

void ZEPLoggerTXT::LogPath(const std::string& path) {
    logPath_ = path;
    FileSystem::CreateFolder(path);
}

void ZEPLoggerTXT::closeLog() {
    SettleThreadLines();
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    Drain();
    ReportWriteFailure();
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
    if (ILineDeferral* deferral = ThreadLineDeferral()) {
        deferral->DeferLog(*this, text, level);
        return;
    }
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
    SettleThreadLines();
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
    const int fd = FileSystem::OpenFileForWriting(name, O_WRONLY | O_APPEND, FileSystem::kProgramFileMode);
    if (fd < 0) return;
    fd_ = fd;
    currentFile_ = name;
    logDate_ = now.date();
    const auto size = FileSystem::FileSize(name);
    fileBytes_ = size ? *size : 0;
    sinceFreeCheck_ = 0;
    writeError_.store(0);
    if (logHandleAssertion_) WriteHandleFile(name);
    // A file stopped once stays stopped when it is opened again.
    if (name == stoppedFile_) return;
    stoppedWhy_.clear();
    EnoughFreeSpace();
}

void ZEPLoggerTXT::WriteHandleFile(const std::string& logFile) const {
    if (handleFilePath_.empty()) return;
    FileSystem::RemoveFile(handleFilePath_);
    FileSystem::AppendText(handleFilePath_, logFile + "\r\n", FileSystem::kProgramFileMode);
}

void ZEPLoggerTXT::WriteLine(const std::string& text) {
    if (!enabled_ || fd_ < 0) return;
    DateTime now = clock_.Now();
    if (now.date() != logDate_) {
        // The run has crossed midnight: carry on in a new file that names the old one.
        const std::string previous = currentFile_;
        Drain();
        ::close(fd_);
        fd_ = -1;
        WriteLog("Previous log file for this session = " + previous, 0);
        if (fd_ < 0) return;
        now = clock_.Now();
    }
    ReportWriteFailure();
    if (!stoppedWhy_.empty()) return;
    if (timeShown_ != now) {
        timeText_ = TextForms::TimeOfDay(now);
        timeShown_ = now;
    }
    if (!Admit(timeText_.size() + 3 + text.size() + 2)) return;
    if (background_ && HandOver(timeText_, text)) return;
    Emit(timeText_ + " : " + text + "\r\n");
    ReportWriteFailure();
}

bool ZEPLoggerTXT::Admit(std::uint64_t bytes) {
    // Room is kept for the line that says the file stops.
    const std::uint64_t notice = currentFile_.size() + 256;
    if (fileBytes_ + bytes + notice > maxBytes_) {
        Stop("it has reached its size limit of " + Megabytes(maxBytes_) + " (" + Path(Key::LogMaxMb) + ")", true);
        return false;
    }
    sinceFreeCheck_ += bytes;
    if (sinceFreeCheck_ >= kFreeCheckBytes) {
        sinceFreeCheck_ = 0;
        if (!EnoughFreeSpace()) return false;
    }
    fileBytes_ += bytes;
    return true;
}

bool ZEPLoggerTXT::EnoughFreeSpace() {
    const auto free = freeSpace_ ? freeSpace_(logPath_) : FileSystem::FreeBytes(logPath_);
    if (!free || *free >= minFree_) return true;
    // What is left of the disk belongs to the values and the program's own files.
    Stop("the file system holding it has less than " + Megabytes(minFree_) + " free", true);
    return false;
}

void ZEPLoggerTXT::ReportWriteFailure() {
    // Asked for every line: a look before the exchange.
    if (writeError_.load(std::memory_order_relaxed) == 0) return;
    const int error = writeError_.exchange(0);
    if (error == 0 || !stoppedWhy_.empty() || fd_ < 0) return;
    Stop(std::string("it cannot be written (") + std::strerror(error) + ")", false);
}

void ZEPLoggerTXT::Stop(const std::string& why, bool inFile) {
    stoppedWhy_ = why;
    stoppedFile_ = currentFile_;
    const std::string notice =
        "The session log " + currentFile_ + " stops here: " + why + ". The program goes on without it.";
    if (inFile) {
        const std::string time = TextForms::TimeOfDay(clock_.Now());
        if (!background_ || !HandOver(time, notice)) Emit(time + " : " + notice + "\r\n");
    }
    if (echo_) {
        echo_(notice);
    } else {
        const std::string line = notice + "\n";
        if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
            // nowhere else to say it
        }
    }
}

// The line put together where it waits for the writer thread; false when
// there is no such thread (it could not be started).
bool ZEPLoggerTXT::HandOver(const std::string& time, const std::string& text) {
    try {
        if (!writer_.joinable()) {
            const Signals::NoSignalsForNewThreads quiet;
            writer_ = std::thread([this] { WriterLoop(); });
        }
    } catch (const std::exception&) {
        background_ = false;
        return false;
    }
    bool first = false;
    {
        const std::lock_guard<std::mutex> q(queueMutex_);
        first = waiting_.empty();
        waiting_ += time;
        waiting_ += " : ";
        waiting_ += text;
        waiting_ += "\r\n";
    }
    // The writer is woken for the first line of a batch only.
    if (first) queued_.notify_one();
    return true;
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
