#pragma once
// Image kernels split large images between two threads. A thread that is itself one of several
// workers keeping every core busy (batch decoding, say) marks itself with this guard for as
// long as it works: kernels called from it then run on it alone, instead of starting helper
// threads that would only compete with the other workers.
namespace plenvor {

namespace detail {
inline thread_local bool kernels_on_this_thread_only = false;
}

class KernelsOnThisThreadOnly {
  public:
    KernelsOnThisThreadOnly() : previous_(detail::kernels_on_this_thread_only) {
        detail::kernels_on_this_thread_only = true;
    }
    ~KernelsOnThisThreadOnly() { detail::kernels_on_this_thread_only = previous_; }
    KernelsOnThisThreadOnly(const KernelsOnThisThreadOnly&) = delete;
    KernelsOnThisThreadOnly& operator=(const KernelsOnThisThreadOnly&) = delete;

  private:
    bool previous_;
};

}  // namespace plenvor
