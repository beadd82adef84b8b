/*
 * Works out a processor count from cgroup quota texts, and which cgroup folders to look for them
 * in. The two processors_in functions parse their texts and share processors_for, which does the
 * rounding. cgroup_cpu_folders finds the mounts in mountinfo, then matches the process's cgroup
 * lines to them and lists each folder up to the mount point. The parsing works on views into the
 * caller's texts; only the returned folders own their strings.
 */
#include "core/cpu_quota.h"

#include <charconv>
#include <climits>
#include <cstdint>

namespace plenvor::detail {

namespace {

// Empty parts are kept and an empty text gives one empty part, so the result has at least one
// element and f[0] can be read unchecked.
std::vector<std::string_view> split(std::string_view text, char by) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(by, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::string_view trimmed(std::string_view text) {
    const size_t begin = text.find_first_not_of(" \t\n");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\n") - begin + 1);
}

// The whole text must be a number: "12x", an empty text and a value beyond int64_t give nullopt.
// "-1" does parse, and processors_for then treats it as no limit.
std::optional<int64_t> number(std::string_view text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int> processors_for(std::optional<int64_t> quota, std::optional<int64_t> period) {
    if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
    // Rounds up without adding to the quota first, which could overflow: 150000 over 100000 gives
    // 1 + 1 = 2, and 50000 over 100000 gives 0 + 1 = 1.
    const int64_t whole = *quota / *period + (*quota % *period != 0);
    return int(std::min<int64_t>(whole, INT_MAX));
}

// Compares whole items, so "cpu" is found in "cpu,cpuacct" but not in "cpuset".
bool lists(std::string_view comma_list, std::string_view name) {
    for (std::string_view item : split(comma_list, ','))
        if (item == name) return true;
    return false;
}

struct Mount {
    std::string_view root;   // the folder of the hierarchy mounted here
    std::string_view point;  // where it is mounted
};

// The mounts of the cgroup2 hierarchy and of the v1 hierarchy with the cpu controller.
void find_mounts(std::string_view mountinfo, std::optional<Mount>& v2, std::optional<Mount>& v1) {
    for (std::string_view line : split(mountinfo, '\n')) {
        const std::vector<std::string_view> f = split(line, ' ');
        // Optional fields, none or several, start at index 6 and end with a lone "-"; the type,
        // source and super options follow it.
        size_t dash = 6;
        while (dash < f.size() && f[dash] != "-") ++dash;
        // Also skips short lines and lines without a dash, which makes f[3] and f[4] below valid.
        if (dash + 3 >= f.size()) continue;
        const std::string_view type = f[dash + 1];
        if (type == "cgroup2" && !v2) v2 = Mount{f[3], f[4]};
        if (type == "cgroup" && !v1 && lists(f[dash + 3], "cpu")) v1 = Mount{f[3], f[4]};
    }
}

// The cgroup's folder and every folder above it up to the mount point.
void add_folders(const Mount& mount, std::string_view path, bool v2,
                 std::vector<CgroupCpuFiles>& folders) {
    std::string_view below = path;
    if (mount.root != "/") {
        // The character after the root must be a slash, or root "/a/b" would also claim "/a/bc". A
        // path outside the root leaves just the mount point.
        const bool inside = path.substr(0, mount.root.size()) == mount.root &&
                            (path.size() == mount.root.size() || path[mount.root.size()] == '/');
        below = inside ? path.substr(mount.root.size()) : std::string_view();
    }
    std::string dir(mount.point);
    for (std::string_view part : split(below, '/'))
        if (!part.empty() && part != "." && part != "..") (dir += '/') += part;
    for (;;) {
        folders.push_back({dir, v2});
        if (dir.size() <= mount.point.size()) return;
        // Each part added one slash and a name, so cutting at the last slash goes up one folder
        // and ends exactly at the mount point.
        dir.resize(dir.rfind('/'));
    }
}

}  // namespace

std::optional<int> processors_in_cpu_max(std::string_view text) {
    const std::vector<std::string_view> f = split(trimmed(text), ' ');
    if (f.size() > 2 || f[0] == "max") return std::nullopt;
    // A lone quota gets a period of 100000, so "250000" gives 3.
    return processors_for(number(f[0]), f.size() == 2 ? number(f[1]) : int64_t(100000));
}

std::optional<int> processors_in_cfs_quota(std::string_view quota, std::string_view period) {
    return processors_for(number(trimmed(quota)), number(trimmed(period)));
}

std::vector<CgroupCpuFiles> cgroup_cpu_folders(std::string_view mountinfo,
                                               std::string_view proc_self_cgroup) {
    std::optional<Mount> v2, v1;
    find_mounts(mountinfo, v2, v1);
    std::vector<CgroupCpuFiles> folders;
    for (std::string_view line : split(proc_self_cgroup, '\n')) {
        const size_t first = line.find(':');
        // The path may itself contain colons, so only the first two separate fields. With no first
        // colon the search starts at npos and fails; adding 1 would wrap it round to 0.
        const size_t second = line.find(':', first == line.npos ? first : first + 1);
        if (second == line.npos) continue;
        const std::string_view id = line.substr(0, first);
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        if (path.empty() || path[0] != '/') continue;
        if (id == "0" && controllers.empty() && v2) add_folders(*v2, path, true, folders);
        if (lists(controllers, "cpu") && v1) add_folders(*v1, path, false, folders);
    }
    return folders;
}

}  // namespace plenvor::detail
