// Windows: the process's affinity mask. A mask covers one processor group; a process that may
// run on the whole of a machine with several groups is given all of their processors.
#include <windows.h>

#include <algorithm>
#include <bitset>

#include "core/usable_processors.h"

namespace plenvor {

int usable_processors() {
    static const int processors = [] {
        DWORD_PTR process_mask = 0, system_mask = 0;
        if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) return 1;
        if (process_mask == system_mask && GetActiveProcessorGroupCount() > 1)
            return std::max(1, int(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));
        return std::max(1, int(std::bitset<sizeof(DWORD_PTR) * 8>(process_mask).count()));
    }();
    return processors;
}

}  // namespace plenvor
