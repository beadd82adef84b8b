#pragma once
// Runs a job per index on worker threads and hands the results back strictly in index order,
// keeping the memory of the results waiting ahead of the consumer, and of the jobs running,
// within a byte budget, so that decoding runs on as many cores as the budget feeds while memory
// stays the same however many files, and however many cores, there are.
//
// What a job costs is learnt from the jobs that finished (JobBytes), and every worker that ran
// one is counted at that cost from then on, for the buffers decoders keep per thread; before
// any job has finished, the caller's first estimate stands in for it, and without one a single
// job runs beside the one the consumer waits for. The job the consumer needs
// next always runs, so a job larger than the whole budget still gets done, alone; beyond it, no
// job starts while two or more results wait and hold an eighth of the budget. Workers are
// started only as the budget lets more jobs run at once: a thread that never ran a job holds none
// of the buffers decoders keep per thread. Workers that cannot be started are done without; when
// none can, take() runs each job itself.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/thread_start.h"

namespace plenvor {

// The memory of one job: `held`, what its result keeps until it is taken; `working`, what the
// job needed besides while it ran (the decoded file, the decoder's buffers).
struct JobBytes {
    size_t held = 0;
    size_t working = 0;
};

template <typename Result>
class OrderedPool {
  public:
    using Job = std::function<Result(int)>;
    using Cost = std::function<JobBytes(const Result&)>;

    // At most `threads` workers; `budget` bytes for the results ahead and the running jobs;
    // `estimate`, what a job is expected to cost until the first one has finished (none: unknown).
    OrderedPool(int count, int threads, size_t budget, Job job, Cost cost, JobBytes estimate = {})
        : count_(count),
          max_threads_(std::max(threads, 1)),
          budget_(budget),
          job_(std::move(job)),
          cost_(std::move(cost)),
          slots_(size_t(std::max(count, 0))),
          job_bytes_(estimate.held + estimate.working),
          estimated_(job_bytes_ > 0) {
        workers_.reserve(size_t(max_threads_));
        std::lock_guard lock(mutex_);
        start_workers();
    }
    ~OrderedPool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_workers_.notify_all();
        for (std::thread& w : workers_) w.join();
    }
    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    // Blocks until result `index` is ready and moves it out; rethrows the job's exception.
    // Every index must be taken, in increasing order: a result left untaken keeps its bytes
    // in the budget. Without workers, runs job `index` here.
    Result take(int index) {
        std::unique_lock lock(mutex_);
        if (workers_.empty()) {
            next_ = consumed_ = index + 1;
            lock.unlock();
            return job_(index);
        }
        result_ready_.wait(lock, [&] { return slots_[size_t(index)].done; });
        Slot slot = std::move(slots_[size_t(index)]);
        slots_[size_t(index)] = Slot{};
        held_ -= slot.held;
        --waiting_;
        consumed_ = index + 1;
        start_workers();
        lock.unlock();
        wake_workers_.notify_all();
        if (slot.error) std::rethrow_exception(slot.error);
        return std::move(*slot.value);
    }

    // The workers started so far: one more than ever ran jobs at once, at most.
    int workers_started() const {
        std::lock_guard lock(mutex_);
        return int(workers_.size());
    }

  private:
    struct Slot {
        bool done = false;
        std::optional<Result> value;
        std::exception_ptr error;
        size_t held = 0;
    };

    // Whether job next_ may start now. Callers hold the lock.
    bool may_start() const {
        if (next_ >= count_) return false;
        if (next_ == consumed_) return true;
        if (!job_bytes_) return running_ < 1;
        // Once two results or more, worth an eighth of the budget, wait, the consumer is what
        // holds the run back: starting more would only put more results, in fresh memory,
        // beside them.
        if (waiting_ >= 2 && held_ >= budget_ / kAheadShare) return false;
        // A worker that ran a job keeps its decoder's buffers when idle: it counts as running.
        const int busy = std::max(running_ + 1, workers_that_ran_);
        return held_ + size_t(busy) * job_bytes_ <= budget_;
    }

    // Starts a worker while there is a job to start and no idle worker to take it.
    void start_workers() {
        while (int(workers_.size()) < max_threads_ && idle_ == 0 && may_start()) {
            std::thread worker = try_start_thread([this] { work(); });
            if (!worker.joinable()) {
                max_threads_ = int(workers_.size());
                return;
            }
            workers_.push_back(std::move(worker));
            ++idle_;  // until it takes its job
        }
    }

    void work() {
        std::unique_lock lock(mutex_);
        bool ran = false;
        for (;;) {
            wake_workers_.wait(lock, [&] { return stopping_ || may_start(); });
            if (stopping_) return;
            --idle_;
            const int index = next_++;
            if (!ran) {
                ran = true;
                ++workers_that_ran_;
            }
            ++running_;
            start_workers();
            lock.unlock();
            Slot slot;
            try {
                slot.value.emplace(job_(index));
                const JobBytes bytes = cost_(*slot.value);
                slot.held = bytes.held;
                lock.lock();
                const size_t cost = bytes.held + bytes.working;
                job_bytes_ = estimated_ ? cost : std::max(job_bytes_, cost);
                estimated_ = false;
            } catch (...) {
                if (!lock.owns_lock()) lock.lock();
                slot.error = std::current_exception();
                slot.value.reset();
            }
            slot.done = true;
            held_ += slot.held;
            ++waiting_;
            slots_[size_t(index)] = std::move(slot);
            --running_;
            ++idle_;
            result_ready_.notify_all();
            wake_workers_.notify_all();
        }
    }

    static constexpr size_t kAheadShare = 8;

    const int count_;
    int max_threads_;
    const size_t budget_;
    Job job_;
    Cost cost_;
    std::vector<Slot> slots_;
    std::vector<std::thread> workers_;
    mutable std::mutex mutex_;
    std::condition_variable wake_workers_;
    std::condition_variable result_ready_;
    int next_ = 0;
    int consumed_ = 0;
    int running_ = 0;
    int idle_ = 0;
    int workers_that_ran_ = 0;
    size_t held_ = 0;
    int waiting_ = 0;   // results done and not yet taken
    size_t job_bytes_;  // the largest job seen, held and working bytes together
    bool estimated_;    // job_bytes_ is still the caller's estimate
    bool stopping_ = false;
};

}  // namespace plenvor
