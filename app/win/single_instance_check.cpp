// Run under Wine by the Windows checks: the first mutex of the process is new, a second one by
// the same name reports the running instance. Exit status 0 when both hold.
#include <windows.h>

#include <cstdio>

#include "app/win/single_instance_win.h"

int main() {
    void* first = nullptr;
    void* second = nullptr;
    const bool first_sees_other = plenvor::win::another_instance_running(&first);
    const bool second_sees_other = plenvor::win::another_instance_running(&second);
    int failures = 0;
    if (first == nullptr || first_sees_other) {
        std::printf("FAIL: the first mutex should be new\n");
        ++failures;
    }
    if (!second_sees_other) {
        std::printf("FAIL: the second mutex should report a running instance\n");
        ++failures;
    }
    if (second) CloseHandle(second);
    if (first) CloseHandle(first);
    void* again = nullptr;
    if (plenvor::win::another_instance_running(&again)) {
        std::printf("FAIL: the mutex should be gone once every handle is closed\n");
        ++failures;
    }
    if (again) CloseHandle(again);
    if (failures == 0) std::printf("single_instance_check: ok\n");
    return failures == 0 ? 0 : 1;
}
