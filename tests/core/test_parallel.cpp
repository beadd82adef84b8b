// Splitting kernels over two threads, and workers that keep kernels on their own thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/ordered_pool.h"
#include "core/parallel.h"
#include "core/thread_start.h"
#include "core/usable_processors.h"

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
    if (plenvor::usable_processors() < 2) GTEST_SKIP() << "one core";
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
    if (plenvor::usable_processors() >= 2) {
        EXPECT_EQ(run(100).bands.size(), 2u);  // unmarked
    }
}

// Threads that cannot be started: the calling thread does the work.
class NoThreads : public testing::Test {
  protected:
    void TearDown() override { plenvor::fail_thread_starts_from(0); }
};

TEST_F(NoThreads, BothBandsRunHereWhenNoHelperStarts) {
    plenvor::fail_thread_starts_from(1);
    Calls calls = run(100);
    std::sort(calls.bands.begin(), calls.bands.end());
    const std::vector<std::pair<int, int>> expected = {{0, 56}, {56, 100}};
    if (plenvor::usable_processors() >= 2) {
        EXPECT_EQ(calls.bands, expected);
    }
    EXPECT_EQ(calls.threads, std::set{std::this_thread::get_id()});
}

// The pool keeps the workers that did start; with none, take() runs each job itself.
TEST_F(NoThreads, PoolResultsStayCompleteAndInOrder) {
    for (const int fail_from : {0, 1, 2}) {
        plenvor::fail_thread_starts_from(fail_from);
        plenvor::OrderedPool<int> pool(
            9, 2, 30, [](int i) { return i * i; },
            [](int) {
                return plenvor::JobBytes{10, 0};
            });
        for (int i = 0; i < 9; ++i) EXPECT_EQ(pool.take(i), i * i) << "fail from " << fail_from;
    }
}

// A kernel that throws in either band: the exception reaches the caller once both bands have
// ended, instead of ending the program.
class ThrowingBand : public testing::TestWithParam<int> {};

TEST_P(ThrowingBand, ReachesTheCaller) {
    const int throwing_begin = GetParam();  // -1: both bands throw
    EXPECT_THROW(
        plenvor::detail::run_in_two_bands(100, true, 8,
                                          [&](int begin, int) {
                                              if (throwing_begin < 0 || begin == throwing_begin)
                                                  throw std::runtime_error("band");
                                          }),
        std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Bands, ThrowingBand, testing::Values(0, 56, -1));

}  // namespace
