#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/DateTime.h"

class IClock;

// The session log: one text file per run and calendar day in the log folder,
// one time-stamped line per message, filtered by verbosity. Also sweeps old
// files from the log folder and, for the service, names the current file in
// a handle file that the status view reads.
class ZEPLoggerTXT {
public:
    explicit ZEPLoggerTXT(const IClock& clock);
    ~ZEPLoggerTXT();
    ZEPLoggerTXT(const ZEPLoggerTXT&) = delete;
    ZEPLoggerTXT& operator=(const ZEPLoggerTXT&) = delete;

    void LogHandleAssertion(bool value) { logHandleAssertion_ = value; }
    // Where the handle file is written (program folder, executable name, ".log_handle").
    void HandleFilePath(const std::string& path) { handleFilePath_ = path; }
    const std::string& HandleFilePath() const { return handleFilePath_; }

    // Setting the folder creates it; failure is ignored (logging then stays closed).
    void LogPath(const std::string& path);
    const std::string& LogPath() const { return logPath_; }
    void Prefix(const std::string& v) { prefix_ = v; }
    const std::string& Prefix() const { return prefix_; }
    void Postfix(const std::string& v) { postfix_ = v; }
    const std::string& Postfix() const { return postfix_; }
    void Verbosity(int v) { verbosity_ = v; }
    int Verbosity() const { return verbosity_; }
    // Kept for the callers that set it; every line reaches the file at once
    // (or, with WriteInBackground, as soon as the writer thread gets to it).
    void BufferLength(int v) { bufferLength_ = v; }
    int BufferLength() const { return bufferLength_; }
    void Enabled(bool v) { enabled_ = v; }
    bool Enabled() const { return enabled_; }

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& CurrentFile() const { return currentFile_; }

    void closeLog();
    // Lines handed to a writer thread of the log's own, which writes them as
    // soon as it can (in one go when several are waiting), instead of a
    // write per line on the caller's thread: for the batch front end and
    // the service, whose imports write a line per value. Off by default.
    // Every line is in the file once Flush, closeLog or the destructor returns.
    void WriteInBackground(bool on);
    void Flush();
    void AssertVerbosity();
    void WriteLog(const std::string& text, int level);

    // Level-0 lines also go to `echo` (the service hands them to the system
    // journal through standard error), whether or not the file could be
    // opened; the file's content does not change. Empty switches it off.
    void LevelZeroEcho(std::function<void(const std::string&)> echo) { echo_ = std::move(echo); }
    // Whether `text` is one of the last few lines that passed the verbosity
    // filter, so that a caller does not log the same message twice in a row.
    bool RecentlyWritten(const std::string& text) const;

    // The bounds of a session log file: it takes no more lines once it would
    // grow beyond `MaxFileBytes`, once the file system holding it has less
    // than `FreeSpaceFloor` bytes left (looked at every few hundred kB
    // written), or once a write fails (a full disk, the file-size limit of
    // `ulimit -f`). It says so once, as its last line where it can and on
    // standard error (through the level-0 echo when there is one), and the
    // program goes on; the next file (a new day, a new run) starts afresh.
    static constexpr std::uint64_t kDefaultMaxFileBytes = 100ull << 20;
    static constexpr std::uint64_t kDefaultFreeSpaceFloor = 64ull << 20;
    void MaxFileBytes(std::uint64_t bytes) { maxBytes_ = bytes; }
    std::uint64_t MaxFileBytes() const { return maxBytes_; }
    void FreeSpaceFloor(std::uint64_t bytes) { minFree_ = bytes; }
    // How the free space of the log folder is asked; the file system's answer by default.
    void FreeSpaceProbe(std::function<std::optional<std::uint64_t>(const std::string& folder)> probe) {
        freeSpace_ = std::move(probe);
    }

    void LSM_Init(int keepDays);
    void LSM_Run();

    // Last-write time in local time; the current moment when it cannot be
    // read, so that such a file never counts as old.
    DateTime GetLastModifiedFileTime(const std::string& path) const;
    std::int32_t GetFileSizeInBytes(const std::string& path) const;
    bool KillFileAndDiscardError(const std::string& path) const;

private:
    void OpenLog();
    void WriteLine(const std::string& text);
    void WriteHandleFile(const std::string& logFile) const;
    void Emit(const std::string& line);
    // Counts a line of `bytes` into the file; false (after Stop) when the
    // file must not take it.
    bool Admit(std::uint64_t bytes);
    bool EnoughFreeSpace();
    // The file takes no more lines, for `why`: said once (in the file too
    // when `inFile`).
    void Stop(const std::string& why, bool inFile);
    // Stops the file when a write of it has failed.
    void ReportWriteFailure();
    bool HandOver(const std::string& time, const std::string& text);
    void WriterLoop();
    // Waits until the writer thread has written every line handed to it.
    void Drain();
    void StopWriter();

    const IClock& clock_;
    // The window's thread and an import's worker thread both write lines.
    mutable std::recursive_mutex mutex_;
    std::string logPath_;
    std::string prefix_;
    std::string postfix_;
    int verbosity_ = 0;
    int bufferLength_ = 1024;
    bool enabled_ = false;
    bool logHandleAssertion_ = false;
    std::string handleFilePath_;

    std::function<void(const std::string&)> echo_;
    std::array<std::string, 4> recent_;
    std::size_t recentNext_ = 0;

    int fd_ = -1;

    std::uint64_t maxBytes_ = kDefaultMaxFileBytes;
    std::uint64_t minFree_ = kDefaultFreeSpaceFloor;
    std::function<std::optional<std::uint64_t>(const std::string&)> freeSpace_;
    std::uint64_t fileBytes_ = 0;       // in the current file, written or handed to the writer
    std::uint64_t sinceFreeCheck_ = 0;  // bytes since the free space was last looked at
    std::string stoppedWhy_;            // why the current file takes no more lines
    std::string stoppedFile_;           // the last file that was stopped
    std::atomic<int> writeError_{0};    // errno of a failed write, until it is reported

    // The writer thread: lines waiting, and whether it is writing some.
    bool background_ = false;
    std::thread writer_;
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::condition_variable idle_;
    std::string waiting_;
    bool writing_ = false;
    bool stopWriter_ = false;
    std::string currentFile_;
    DateTime logDate_;
    // The time text of the last line, for the lines of the same second.
    std::optional<DateTime> timeShown_;
    std::string timeText_;

    int keepDays_ = 30;
    std::string sweepDir_;
    bool sweepReady_ = false;
    std::optional<DateTime> lastSweepHour_;
};
