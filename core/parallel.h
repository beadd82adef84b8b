#pragma once
// Splitting a kernel's rows between the two cores the program targets. Internal to core/.
#include <algorithm>
#include <exception>
#include <thread>

#include "core/kernel_threads.h"
#include "core/thread_start.h"
#include "core/usable_processors.h"

namespace plenvor::detail {

// Calls fn(begin, end) over [0, n) in two bands, one on a helper thread, when `worth_it`
// (the work clearly outweighs starting a thread, about a tenth of a millisecond), the process
// may use a second processor and the calling thread is not marked as one of several busy workers
// (kernel_threads.h); otherwise calls fn(0, n) here. The split point is a multiple of `align`.
// fn must be safe to run on two disjoint bands at once. When no helper can be started, both
// bands run here. An exception from either band is rethrown here once both have ended (the
// first band's when both throw).
template <typename Fn>
void run_in_two_bands(int n, bool worth_it, int align, Fn&& fn) {
    if (!worth_it || n < 2 * align || usable_processors() < 2 || kernels_on_this_thread_only) {
        fn(0, n);
        return;
    }
    const int split = (n / 2 + align - 1) / align * align;
    std::exception_ptr helper_failed;
    std::thread helper = try_start_thread([&] {
        try {
            fn(split, n);
        } catch (...) {
            helper_failed = std::current_exception();
        }
    });
    try {
        fn(0, split);
    } catch (...) {
        if (helper.joinable()) helper.join();
        throw;
    }
    if (helper.joinable())
        helper.join();
    else
        fn(split, n);
    if (helper_failed) std::rethrow_exception(helper_failed);
}

}  // namespace plenvor::detail
