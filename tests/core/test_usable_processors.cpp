// The processor count the pools take: the affinity mask of a real process, and every form of
// the cgroup quota files.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/cpu_quota.h"
#include "core/usable_processors.h"

namespace {

using plenvor::detail::CgroupCpuFiles;

// Run by the test below in a process started under taskset; skipped in the suite itself.
TEST(UsableProcessorsChild, Print) {
    if (!std::getenv("PLENVOR_PRINT_USABLE_PROCESSORS")) GTEST_SKIP() << "run by the test below";
    std::printf("usable=%d\n", plenvor::usable_processors());
}

int usable_under_taskset(const std::string& cpus) {
    const std::string command = "PLENVOR_PRINT_USABLE_PROCESSORS=1 taskset -c " + cpus + " /proc/" +
                                std::to_string(getpid()) +
                                "/exe --gtest_filter=UsableProcessorsChild.Print 2>&1";
    FILE* child = popen(command.c_str(), "r");
    if (!child) return -1;
    int usable = -1;
    char line[512];
    while (std::fgets(line, sizeof line, child)) std::sscanf(line, "usable=%d", &usable);
    pclose(child);
    return usable;
}

TEST(UsableProcessors, FollowTheAffinityMaskOfTheProcess) {
    if (std::system("taskset -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no taskset";
    cpu_set_t mine;
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    std::string cpus;
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (!CPU_ISSET(cpu, &mine)) continue;
        if (taken++) cpus += ',';
        cpus += std::to_string(cpu);
        // The quota of this process's cgroup holds for the child as well.
        EXPECT_EQ(usable_under_taskset(cpus), std::min(taken, plenvor::usable_processors()))
            << "taskset -c " << cpus;
    }
    EXPECT_GE(plenvor::usable_processors(), 1);
    EXPECT_LE(plenvor::usable_processors(), CPU_COUNT(&mine));
}

TEST(CpuQuota, CgroupV2CpuMax) {
    const struct {
        const char* text;
        std::optional<int> processors;
    } cases[] = {
        {"max 100000\n", std::nullopt},
        {"max", std::nullopt},
        {"200000 100000\n", 2},
        {"50000 100000", 1},
        {"150000 100000", 2},
        {"100000 100000", 1},
        {"1 100000", 1},
        {"800000 50000\n", 16},
        {"300000", 3},  // the period left at its default
        {"0 100000", std::nullopt},
        {"-5 100000", std::nullopt},
        {"200000 0", std::nullopt},
        {"", std::nullopt},
        {"garbage", std::nullopt},
        {"200000 100000 7", std::nullopt},
        {"2e5 100000", std::nullopt},
        {"200000  100000", std::nullopt},
        {"99999999999999999999 1", std::nullopt},
        {"9223372036854775807 1", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plenvor::detail::processors_in_cpu_max(c.text), c.processors)
            << '"' << c.text << '"';
}

TEST(CpuQuota, CgroupV1CfsQuota) {
    EXPECT_EQ(plenvor::detail::processors_in_cfs_quota("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(plenvor::detail::processors_in_cfs_quota("250000\n", "100000\n"), 3);
    EXPECT_EQ(plenvor::detail::processors_in_cfs_quota("50000", "100000"), 1);
    EXPECT_EQ(plenvor::detail::processors_in_cfs_quota("", ""), std::nullopt);
    EXPECT_EQ(plenvor::detail::processors_in_cfs_quota("100000", "x"), std::nullopt);
}

// Lines as /proc/self/mountinfo writes them.
constexpr char kUnified[] =
    "24 30 0:22 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 "
    "rw,nsdelegate\n"
    "30 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
constexpr char kHybrid[] =
    "33 25 0:28 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n"
    "34 25 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "35 25 0:30 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n";
// A container that sees its own cgroup mounted as the hierarchy's root.
constexpr char kContainerV1[] =
    "40 38 0:31 /docker/abc /sys/fs/cgroup/cpu ro,nosuid - cgroup cgroup rw,cpu\n";

TEST(CpuQuota, FoldersFromTheCgroupUpToTheMountedRoot) {
    const struct {
        const char* mountinfo;
        const char* cgroup;
        std::vector<CgroupCpuFiles> folders;
    } cases[] = {
        {kUnified,
         "0::/user.slice/job.scope\n",
         {{"/sys/fs/cgroup/user.slice/job.scope", true},
          {"/sys/fs/cgroup/user.slice", true},
          {"/sys/fs/cgroup", true}}},
        {kUnified, "0::/\n", {{"/sys/fs/cgroup", true}}},
        {kHybrid,
         "5:cpuset:/\n4:cpu,cpuacct:/ci/7\n0::/ci/7\n",
         {{"/sys/fs/cgroup/cpu,cpuacct/ci/7", false},
          {"/sys/fs/cgroup/cpu,cpuacct/ci", false},
          {"/sys/fs/cgroup/cpu,cpuacct", false},
          {"/sys/fs/cgroup/unified/ci/7", true},
          {"/sys/fs/cgroup/unified/ci", true},
          {"/sys/fs/cgroup/unified", true}}},
        {kContainerV1, "3:cpu:/docker/abc\n", {{"/sys/fs/cgroup/cpu", false}}},
        {kContainerV1,
         "3:cpu:/docker/abc/inner\n",
         {{"/sys/fs/cgroup/cpu/inner", false}, {"/sys/fs/cgroup/cpu", false}}},
        {kContainerV1, "3:cpu:/elsewhere\n", {{"/sys/fs/cgroup/cpu", false}}},
        {kUnified, "0::/../../x\n", {{"/sys/fs/cgroup/x", true}, {"/sys/fs/cgroup", true}}},
        {kUnified, "", {}},               // no cgroup line
        {"", "0::/user.slice\n", {}},     // cgroup2 not mounted
        {kHybrid, "4:cpuacct:/a\n", {}},  // no cpu controller
        {"garbage\n- - -\n", "garbage\n::\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plenvor::detail::cgroup_cpu_folders(c.mountinfo, c.cgroup), c.folders)
            << c.cgroup;
}

}  // namespace
