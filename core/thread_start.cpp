#include "core/thread_start.h"

#include <atomic>

namespace plenvor {

namespace {
std::atomic<int> fail_from{0};
std::atomic<int> started{0};
}  // namespace

void fail_thread_starts_from(int n) {
    started = 0;
    fail_from = n;
}

bool detail::thread_start_should_fail() {
    const int n = ++started;
    return fail_from > 0 && n >= fail_from;
}

}  // namespace plenvor
