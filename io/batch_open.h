#pragma once
// Opening a batch of chosen files, as the window's lists and the command-line tool do: each
// file is opened on a worker thread, in list order, and handed to the caller in that order,
// with the files opened ahead of the caller kept within kBatchBytes.
#include <cstddef>
#include <functional>
#include <utility>

#include "core/kernel_threads.h"
#include "core/ordered_pool.h"
#include "core/usable_processors.h"

namespace plenvor {

// The memory for files opened ahead of the one being used and for the files being opened,
// decoders' buffers included.
inline constexpr size_t kBatchBytes = size_t(256) << 20;

template <typename Item>
class BatchOpener {
  public:
    // open(i) opens item i on a worker thread; it may throw, and take(i) rethrows. bytes(item)
    // says what the item keeps and what opening it took (ordered_pool.h); `estimate`, what the
    // caller expects of the first items, lets as many start at once as it allows. Kernels called
    // from open(i) stay on its thread: the workers already fill the processors.
    BatchOpener(int count, std::function<Item(int)> open,
                std::function<JobBytes(const Item&)> bytes, size_t budget = kBatchBytes,
                JobBytes estimate = {})
        : pool_(count, usable_processors(), budget, marked(std::move(open)), std::move(bytes),
                estimate) {}

    // Item i, once opened. Every item must be taken, in increasing order.
    Item take(int i) { return pool_.take(i); }

  private:
    static std::function<Item(int)> marked(std::function<Item(int)> open) {
        return [open = std::move(open)](int i) {
            const KernelsOnThisThreadOnly one_thread_per_file;
            return open(i);
        };
    }

    OrderedPool<Item> pool_;
};

}  // namespace plenvor
