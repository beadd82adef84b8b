#pragma once
// Starting a thread fails when the system runs short of memory or threads. Every helper thread
// of the program is started through here, and every caller has a way to do the work on the
// calling thread instead, so such a failure slows the work down but never ends the program.
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace plenvor {

namespace detail {
bool thread_start_should_fail();  // the test hook below
}

// A started thread running fn(), or a thread that is not joinable when none could be started.
template <typename Fn>
std::thread try_start_thread(Fn&& fn) {
    if (detail::thread_start_should_fail()) return {};
    try {
        return std::thread(std::forward<Fn>(fn));
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return {};
}

// For tests: the `n`th start from now on (1-based, counted over every thread) and every later
// one fail as if the system had no thread left; 0 lets every start succeed again.
void fail_thread_starts_from(int n);

}  // namespace plenvor
