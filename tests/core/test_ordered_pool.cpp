// The ordered pool under its byte budget: how far it runs ahead of a slow consumer, how many
// workers it starts, and jobs larger than the whole budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/ordered_pool.h"

namespace {

using plenvor::JobBytes;

// Bytes in use at any moment, counted by the jobs and the consumer as they go, and the most
// seen.
struct Meter {
    std::atomic<int> now{0};
    std::atomic<int> most{0};
    std::atomic<int> running{0};
    std::atomic<int> most_running{0};
    void add(int bytes) {
        const int total = now += bytes;
        int seen = most;
        while (total > seen && !most.compare_exchange_weak(seen, total)) {
        }
    }
};

struct Seen {
    int most_bytes;
    int most_running;
    int workers;
};

// 24 jobs of `held` + `working` bytes on up to 8 workers, taken by a consumer slower than
// the jobs.
Seen run(int held, int working, size_t budget) {
    Meter m;
    plenvor::OrderedPool<int> pool(
        24, 8, budget,
        [&](int i) {
            m.add(held + working);
            const int r = ++m.running;
            m.most_running = std::max(m.most_running.load(), r);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --m.running;
            m.add(-working);
            return i;
        },
        [&](int) {
            return JobBytes{size_t(held), size_t(working)};
        });
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(pool.take(i), i);
        m.add(-held);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return {m.most.load(), m.most_running.load(), pool.workers_started()};
}

TEST(OrderedPoolBudget, RunsAheadOfTheConsumerWithinTheBudget) {
    const Seen r = run(10, 30, 200);
    EXPECT_LE(r.most_bytes, 200 + 10);  // and the result the consumer has just taken
    EXPECT_GE(r.most_bytes, 120);       // it did run ahead, more than a job or two
    EXPECT_GE(r.most_running, 2);
    EXPECT_LE(r.workers, 6);  // 200 / 40 jobs at once, and one that waits
}

// Behind a consumer far slower than the jobs, the results waiting stay near an eighth of the
// budget (here 50 bytes, plus what the jobs already running when it was reached add), however
// much more the budget would hold.
TEST(OrderedPoolBudget, ResultsWaitingForASlowConsumerStayNearAnEighthOfTheBudget) {
    Meter waiting;
    plenvor::OrderedPool<int> pool(
        24, 8, 400,
        [&](int i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            waiting.add(10);
            return i;
        },
        [](int) {
            return JobBytes{10, 1};
        },
        JobBytes{10, 1});
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(pool.take(i), i);
        waiting.add(-10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_LE(waiting.most.load(), 50 + 8 * 10);
    EXPECT_GE(waiting.most.load(), 30);  // it still runs ahead
}

TEST(OrderedPoolBudget, AJobLargerThanTheBudgetRunsAlone) {
    const Seen r = run(50, 50, 30);
    EXPECT_EQ(r.most_running, 1);
    EXPECT_LE(r.most_bytes, 150);  // the job running and the result the consumer holds
    EXPECT_LE(r.workers, 2);
}

// With an estimate of what a job costs, as many jobs start at once as it lets the budget hold,
// before any has finished: the jobs wait for one another until four are running, or a second
// has passed (without the estimate, the first job waits that long beside only one other).
TEST(OrderedPoolBudget, AnEstimateStartsJobsBeforeAnyHasFinished) {
    std::atomic<int> started{0};
    std::atomic<bool> met{false};
    plenvor::OrderedPool<int> pool(
        8, 8, 200,
        [&](int i) {
            ++started;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (started < 4 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (i == 0) met = started >= 4;
            return i;
        },
        [](int) {
            return JobBytes{10, 30};
        },
        JobBytes{10, 30});
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pool.take(i), i);
    EXPECT_TRUE(met);
}

// An estimate far above what jobs cost gives way to the first job's real cost: the pool then
// runs ahead as far as without one.
TEST(OrderedPoolBudget, AnEstimateGivesWayToTheFirstCost) {
    Meter m;
    plenvor::OrderedPool<int> pool(
        24, 8, 200,
        [&](int i) {
            m.add(40);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            m.add(-30);
            return i;
        },
        [](int) {
            return JobBytes{10, 30};
        },
        JobBytes{1000, 1000});
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(pool.take(i), i);
        m.add(-10);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_GE(m.most.load(), 120);
}

TEST(OrderedPoolBudget, AFailedJobReachesItsTakeOnly) {
    plenvor::OrderedPool<int> pool(
        6, 4, 1000,
        [](int i) {
            if (i == 2) throw std::runtime_error("job 2");
            return i;
        },
        [](int) {
            return JobBytes{1, 1};
        });
    for (int i = 0; i < 6; ++i) {
        if (i == 2)
            EXPECT_THROW(pool.take(i), std::runtime_error);
        else
            EXPECT_EQ(pool.take(i), i);
    }
}

}  // namespace
