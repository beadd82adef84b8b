#pragma once
// How many threads the program's pools should keep busy: the processors this process may run
// on, not the machine's. Under an affinity mask (taskset, start /affinity), a container's CPU
// quota or a CI runner's limit the machine's count is too many, and the extra threads only
// fight over the few processors there are.
namespace plenvor {

// The processors this process may run on (its affinity mask), lowered to the CPU quota of its
// control group where it has one (cgroup v2 cpu.max, v1 cfs quota), rounded up; at least 1.
// Learnt at the first call and kept: a later change of the mask is not seen. Never throws.
int usable_processors();

}  // namespace plenvor
