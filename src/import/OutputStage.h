#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/DateTime.h"
#include "foundation/LineDeferral.h"
#include "import/CommonTypeVarRec.h"

// What the importing thread had counted when it handed a job over: a run
// that ends at a failed job takes back what the thread counted after it.
struct ImportPosition {
    std::int32_t physicalReads = 0;
    std::int32_t sourceFailures = 0;
    std::int32_t attemptedVariables = 0;
    std::int32_t failedValidation = 0;
    std::int32_t variablesStarted = 0;
    std::int32_t variablesWithoutRecord = 0;
};

// One piece of an import's output, done in its turn.
struct OutputJob {
    enum class Kind : std::uint8_t {
        Variable,  // the variable whose values follow (`record`)
        Value,     // one value of it: `number` (its text made in turn) or `text`
        Activity,  // a line of LogActivity (`pw`)
        Log,       // a line of the session log (`log`)
    };
    Kind kind = Kind::Value;
    bool isText = false;
    std::int32_t level = 0;
    std::int32_t listLevel = 0;
    DateTime stamp;
    double number = 0;
    long attempts = 0;
    long wait = 0;
    std::string text;
    CommonTypeVarRecPtr record;
    ProcessWide* pw = nullptr;
    ZEPLoggerTXT* log = nullptr;
    ImportPosition position;
};

// Gives out an import's output on a thread of its own, in the order the
// importing thread handed it over: the values (their texts, the writes and
// the lines that tell of them) and, while the stage is open, every line the
// importing thread gives meanwhile (LogActivity and the session log, from
// whichever part of the program), so that the output reads as if the
// importing thread had given it out itself. The importing thread goes on
// with the next values meanwhile; it hands the jobs over in batches.
//
// A job that fails for good (a value that could not be written) ends the
// stage: the jobs after it are dropped, and the importing thread, when it
// next looks (Failed), ends its run as if that write had failed there,
// taking back what it counted after it (FailedAt).
class OutputStage final : public ILineDeferral {
public:
    // Does a Variable or Value job on the stage's thread; false when it
    // failed for good, with why the run ends in `endedBy` (may stay empty).
    using Execute = std::function<bool(OutputJob& job, std::string& endedBy)>;
    // Where the importing thread stands, taken with each job.
    using Position = std::function<ImportPosition()>;

    OutputStage(Execute execute, Position position);
    ~OutputStage() override;
    OutputStage(const OutputStage&) = delete;
    OutputStage& operator=(const OutputStage&) = delete;

    // The calling thread's lines go through the stage from now on; a
    // failure before is forgotten.
    void Open();
    bool IsOpen() const { return open_; }
    // Settles, and the calling thread's lines go out at once again.
    void Close();
    // A new job at the end of the queue, for the caller to fill in before
    // it adds the next one or settles the stage (dropped once the stage has
    // failed).
    OutputJob& Add(OutputJob::Kind kind) { return Add(kind, position_()); }
    // The same, where the importing thread says where it stands.
    OutputJob& Add(OutputJob::Kind kind, const ImportPosition& at);
    // Returns once every job handed over is done or dropped.
    void Settle() override;

    // On the stage's thread: runs `task` on the importing thread, and
    // returns once it has run there, with what it threw. The importing
    // thread runs it when it next looks (Serve), or while it waits for the
    // stage; so the run's hooks are only ever called on its own thread.
    void OnImportingThread(const std::function<void()>& task);
    // On the importing thread: runs what the stage's thread asked for, if anything.
    void Serve() {
        if (asked_.load(std::memory_order_acquire)) ServeNow();
    }
    bool OnStageThread() const { return std::this_thread::get_id() == workerId_; }

    // A job failed for good; what follows holds from then on, and all of it
    // once the stage is settled.
    bool Failed() const { return failed_.load(std::memory_order_acquire); }
    const ImportPosition& FailedAt() const { return failedAt_; }
    const std::string& EndedBy() const { return endedBy_; }
    // What the failed job threw; null when it failed without.
    std::exception_ptr Error() const { return error_; }

    void DeferActivity(ProcessWide& pw, const std::string& text, int level, int listLevel) override;
    void DeferLog(ZEPLoggerTXT& log, const std::string& text, int level) override;

private:
    using Batch = std::vector<OutputJob>;
    // Hands the pending jobs to the worker; with `waitForRoom`, once it has
    // fewer than its fill waiting.
    void HandOver(bool waitForRoom);
    // Waits under `lock` until `ready`, running meanwhile what the stage's thread asks for.
    template <typename Ready>
    void WaitServing(std::unique_lock<std::mutex>& lock, Ready ready);
    void ServeNow();
    void WorkerLoop();
    void Run(OutputJob& job);

    // The importing thread's side, the worker's, what they share under the
    // lock, and the two flags, each on cache lines of their own: a value
    // passes every one of them, and a line that both threads write would
    // pass from core to core with each.
    static constexpr std::size_t kLine = 64;

    Execute execute_;
    Position position_;
    bool open_ = false;
    // The importing thread's jobs not handed over yet.
    Batch pending_;
    // Where the jobs go once the stage has failed.
    OutputJob dropped_;

    alignas(kLine) std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable done_;
    std::vector<Batch> inbox_;  // handed over, not taken by the worker yet
    std::size_t waiting_ = 0;   // jobs in the inbox
    std::vector<Batch> spare_;  // emptied batches, their room kept
    bool busy_ = false;         // the worker is doing jobs it took
    bool stop_ = false;
    // What the worker asks the importing thread to run, and whether it ran.
    const std::function<void()>* task_ = nullptr;
    std::exception_ptr taskError_;
    std::condition_variable served_;

    alignas(kLine) std::atomic<bool> idle_{true};  // the worker waits for jobs
    alignas(kLine) std::atomic<bool> failed_{false};
    alignas(kLine) std::atomic<bool> asked_{false};

    // The worker's: set before `failed_`.
    alignas(kLine) bool failedHere_ = false;
    ImportPosition failedAt_;
    std::string endedBy_;
    std::exception_ptr error_;
    std::thread worker_;
    std::thread::id workerId_;
};
