#pragma once
// Reading a Linux control group's CPU quota, as pure functions over the texts of the files
// involved, so that every form can be tested without the cgroup it describes. Internal to
// core/.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plenvor::detail {

// The processors a cgroup v2 "cpu.max" text ("QUOTA PERIOD", "max PERIOD" or "QUOTA") allows,
// rounded up and at least 1; nullopt for no limit ("max") or a text that is not of that form.
std::optional<int> processors_in_cpu_max(std::string_view text);

// The same for cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us texts; a quota of -1 is no
// limit.
std::optional<int> processors_in_cfs_quota(std::string_view quota, std::string_view period);

struct CgroupCpuFiles {
    std::string dir;  // a cgroup's folder, where cpu.max or cpu.cfs_quota_us would be
    bool v2 = false;
    bool operator==(const CgroupCpuFiles&) const = default;
};

// The folders whose quota limits this process, from its own cgroup's up to the hierarchy's
// root (a quota on any of them applies), given the texts of /proc/self/mountinfo and
// /proc/self/cgroup. A hierarchy that is not mounted, or lines that do not parse, give no
// folders.
std::vector<CgroupCpuFiles> cgroup_cpu_folders(std::string_view mountinfo,
                                               std::string_view proc_self_cgroup);

}  // namespace plenvor::detail
