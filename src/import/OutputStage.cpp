#include "import/OutputStage.h"

#include <utility>

#include "foundation/CommonGlobals.h"
#include "foundation/ZEPLoggerTXT.h"
#include "platform/Signals.h"

namespace {
// Jobs gathered before they are handed over while the worker is busy, and
// while it waits for work: a lock per batch rather than per value, and a
// waiting worker not left idle for long.
constexpr std::size_t kBatch = 512;
constexpr std::size_t kBatchWhileIdle = 32;
// Jobs handed over that the worker has not taken yet, at most: beyond it
// the importing thread waits (a target that retries slowly does not let
// the run read far ahead of it).
constexpr std::size_t kMaxWaiting = 16 * 1024;
}  // namespace

OutputStage::OutputStage(Execute execute, Position position)
    : execute_(std::move(execute)), position_(std::move(position)) {
    pending_.reserve(kBatch);
}

OutputStage::~OutputStage() {
    if (open_) Close();
    if (!worker_.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    queued_.notify_one();
    worker_.join();
}

void OutputStage::Open() {
    if (!worker_.joinable()) {
        const Signals::NoSignalsForNewThreads quiet;
        worker_ = std::thread([this] { WorkerLoop(); });
        workerId_ = worker_.get_id();
    }
    // Settled since the last Close: the worker does not look at these now.
    failedHere_ = false;
    failed_.store(false, std::memory_order_relaxed);
    failedAt_ = {};
    endedBy_.clear();
    error_ = nullptr;
    open_ = true;
    SetThreadLineDeferral(this);
}

void OutputStage::Close() {
    SetThreadLineDeferral(nullptr);
    Settle();
    open_ = false;
}

OutputJob& OutputStage::Add(OutputJob::Kind kind, const ImportPosition& at) {
    if (Failed()) {
        dropped_ = OutputJob();
        return dropped_;
    }
    if (pending_.size() >= kBatch || (pending_.size() >= kBatchWhileIdle && idle_.load(std::memory_order_relaxed))) {
        // Only a value waits for room: a line may come from anywhere on the
        // importing thread, a hook among them.
        HandOver(kind == OutputJob::Kind::Value);
    }
    OutputJob& job = pending_.emplace_back();
    job.kind = kind;
    job.position = at;
    return job;
}

void OutputStage::HandOver(bool waitForRoom) {
    if (pending_.empty()) return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (waitForRoom) WaitServing(lock, [this] { return waiting_ < kMaxWaiting; });
        waiting_ += pending_.size();
        inbox_.push_back(std::move(pending_));
        if (spare_.empty()) {
            pending_ = Batch();
        } else {
            pending_ = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (pending_.capacity() < kBatch) pending_.reserve(kBatch);
    queued_.notify_one();
}

void OutputStage::Settle() {
    HandOver(false);
    std::unique_lock<std::mutex> lock(mutex_);
    WaitServing(lock, [this] { return inbox_.empty() && !busy_; });
}

template <typename Ready>
void OutputStage::WaitServing(std::unique_lock<std::mutex>& lock, Ready ready) {
    for (;;) {
        done_.wait(lock, [this, &ready] { return ready() || task_ != nullptr; });
        if (ready()) return;
        lock.unlock();
        ServeNow();
        lock.lock();
    }
}

void OutputStage::ServeNow() {
    const std::function<void()>* task = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        task = task_;
    }
    if (!task) return;
    std::exception_ptr error;
    try {
        (*task)();
    } catch (...) {
        error = std::current_exception();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        task_ = nullptr;
        taskError_ = error;
        asked_.store(false, std::memory_order_relaxed);
    }
    served_.notify_all();
}

void OutputStage::OnImportingThread(const std::function<void()>& task) {
    std::unique_lock<std::mutex> lock(mutex_);
    task_ = &task;
    taskError_ = nullptr;
    asked_.store(true, std::memory_order_release);
    // The importing thread may be waiting for the stage.
    done_.notify_all();
    served_.wait(lock, [this] { return task_ == nullptr; });
    if (taskError_) std::rethrow_exception(std::exchange(taskError_, nullptr));
}

void OutputStage::DeferActivity(ProcessWide& pw, const std::string& text, int level, int listLevel) {
    OutputJob& job = Add(OutputJob::Kind::Activity);
    job.pw = &pw;
    job.text = text;
    job.level = level;
    job.listLevel = listLevel;
}

void OutputStage::DeferLog(ZEPLoggerTXT& log, const std::string& text, int level) {
    OutputJob& job = Add(OutputJob::Kind::Log);
    job.log = &log;
    job.text = text;
    job.level = level;
}

void OutputStage::WorkerLoop() {
    std::vector<Batch> work;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            for (Batch& batch : work) spare_.push_back(std::move(batch));
            work.clear();
            busy_ = false;
            idle_.store(true, std::memory_order_relaxed);
            done_.notify_all();
            queued_.wait(lock, [this] { return !inbox_.empty() || stop_; });
            if (inbox_.empty()) return;
            work.swap(inbox_);
            waiting_ = 0;
            busy_ = true;
            idle_.store(false, std::memory_order_relaxed);
        }
        // Room in the inbox again.
        done_.notify_all();
        for (Batch& batch : work) {
            for (OutputJob& job : batch) Run(job);
            batch.clear();
        }
    }
}

void OutputStage::Run(OutputJob& job) {
    if (failedHere_) return;
    std::string endedBy;
    try {
        switch (job.kind) {
            case OutputJob::Kind::Activity:
                LogActivity(*job.pw, job.text, job.level, job.listLevel);
                return;
            case OutputJob::Kind::Log:
                job.log->WriteLog(job.text, job.level);
                return;
            case OutputJob::Kind::Variable:
            case OutputJob::Kind::Value:
                if (execute_(job, endedBy)) return;
                break;
        }
    } catch (...) {
        error_ = std::current_exception();
    }
    failedAt_ = job.position;
    endedBy_ = std::move(endedBy);
    failedHere_ = true;
    failed_.store(true, std::memory_order_release);
}
