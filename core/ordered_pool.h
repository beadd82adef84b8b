#pragma once
// Runs a job per index on worker threads and hands the results back strictly in index order,
// never more than `window` results ahead of the consumer, so that decoding runs on every core
// while memory stays bounded by the window instead of the number of files. Workers that cannot
// be started are done without; when none can, take() runs each job itself.
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/thread_start.h"

namespace plenvor {

template <typename Result>
class OrderedPool {
  public:
    OrderedPool(int count, int threads, int window, std::function<Result(int)> job)
        : count_(count), window_(std::max(window, 1)), job_(std::move(job)), slots_(count) {
        workers_.reserve(size_t(std::max(threads, 1)));
        for (int t = 0; t < std::max(threads, 1); ++t) {
            std::thread worker = try_start_thread([this] { work(); });
            if (!worker.joinable()) break;
            workers_.push_back(std::move(worker));
        }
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
    // Indices must be taken in increasing order. Without workers, runs job `index` here; the
    // jobs of indices skipped over are then never run.
    Result take(int index) {
        if (workers_.empty()) {
            next_ = consumed_ = index + 1;
            return job_(index);
        }
        std::unique_lock lock(mutex_);
        result_ready_.wait(lock, [&] { return slots_[index].done; });
        Slot slot = std::move(slots_[index]);
        slots_[index] = Slot{};
        consumed_ = index + 1;
        lock.unlock();
        wake_workers_.notify_all();
        if (slot.error) std::rethrow_exception(slot.error);
        return std::move(*slot.value);
    }

  private:
    struct Slot {
        bool done = false;
        std::optional<Result> value;
        std::exception_ptr error;
    };

    void work() {
        for (;;) {
            int index;
            {
                std::unique_lock lock(mutex_);
                wake_workers_.wait(lock, [&] {
                    return stopping_ || (next_ < count_ && next_ < consumed_ + window_);
                });
                if (stopping_) return;
                index = next_++;
            }
            Slot slot;
            try {
                slot.value.emplace(job_(index));
            } catch (...) {
                slot.error = std::current_exception();
            }
            slot.done = true;
            {
                std::lock_guard lock(mutex_);
                slots_[index] = std::move(slot);
            }
            result_ready_.notify_all();
        }
    }

    const int count_;
    const int window_;
    std::function<Result(int)> job_;
    std::vector<Slot> slots_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_workers_;
    std::condition_variable result_ready_;
    int next_ = 0;
    int consumed_ = 0;
    bool stopping_ = false;
};

}  // namespace plenvor
