// Linux: the affinity mask from sched_getaffinity, the quota from the process's cgroups.
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/cpu_quota.h"
#include "core/usable_processors.h"

namespace plenvor {

namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The processors in this thread's affinity mask; a mask is sized for far more processors than
// the fixed cpu_set_t holds when the system has them.
int affinity_processors() {
    for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
        const size_t bytes = CPU_ALLOC_SIZE(cpus);
        std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(cpus),
                                                             [](cpu_set_t* s) { CPU_FREE(s); });
        if (!set) return 1;
        if (sched_getaffinity(0, bytes, set.get()) == 0)
            return std::max(1, CPU_COUNT_S(bytes, set.get()));
        if (errno != EINVAL) return 1;
    }
    return 1;
}

// The lowest quota of the process's cgroup or any above it, or nullopt when none is set.
std::optional<int> quota_processors() {
    std::optional<int> lowest;
    for (const detail::CgroupCpuFiles& f : detail::cgroup_cpu_folders(
             file_text("/proc/self/mountinfo"), file_text("/proc/self/cgroup"))) {
        const std::optional<int> here =
            f.v2 ? detail::processors_in_cpu_max(file_text(f.dir + "/cpu.max"))
                 : detail::processors_in_cfs_quota(file_text(f.dir + "/cpu.cfs_quota_us"),
                                                   file_text(f.dir + "/cpu.cfs_period_us"));
        if (here && (!lowest || *here < *lowest)) lowest = here;
    }
    return lowest;
}

}  // namespace

int usable_processors() {
    static const int processors = [] {
        try {
            return std::max(1,
                            std::min(affinity_processors(), quota_processors().value_or(INT_MAX)));
        } catch (...) {  // out of memory reading a file
            return std::max(1, affinity_processors());
        }
    }();
    return processors;
}

}  // namespace plenvor
