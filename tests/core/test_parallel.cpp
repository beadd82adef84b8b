// Splitting kernels over two threads, and workers that keep kernels on their own thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/parallel.h"

namespace {

struct Calls {
    std::vector<std::pair<int, int>> bands;
    std::set<std::thread::id> threads;
};

Calls run(int n) {
    Calls calls;
    std::mutex mutex;
    plenvor::detail::run_in_two_bands(n, true, 8, [&](int begin, int end) {
        std::lock_guard lock(mutex);
        calls.bands.emplace_back(begin, end);
        calls.threads.insert(std::this_thread::get_id());
    });
    return calls;
}

TEST(TwoBands, SplitsOnAnAlignedRowAndCoversEveryRow) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
    Calls calls = run(100);
    ASSERT_EQ(calls.bands.size(), 2u);
    std::sort(calls.bands.begin(), calls.bands.end());
    EXPECT_EQ(calls.bands[0], std::make_pair(0, 56));  // 50 rounded up to a multiple of 8
    EXPECT_EQ(calls.bands[1], std::make_pair(56, 100));
    EXPECT_EQ(calls.threads.size(), 2u);
}

TEST(TwoBands, MarkedWorkerKeepsTheWholeRangeOnItsThread) {
    {
        const plenvor::KernelsOnThisThreadOnly marked;
        Calls calls = run(100);
        ASSERT_EQ(calls.bands.size(), 1u);
        EXPECT_EQ(calls.bands[0], std::make_pair(0, 100));
        EXPECT_EQ(*calls.threads.begin(), std::this_thread::get_id());
    }
    if (std::thread::hardware_concurrency() >= 2) EXPECT_EQ(run(100).bands.size(), 2u);  // unmarked
}

}  // namespace
