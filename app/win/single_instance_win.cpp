#include "app/win/single_instance_win.h"

#include <windows.h>

#include <cstdlib>

namespace plenvor::win {

bool another_instance_running(void** handle) {
    HANDLE h = CreateMutexW(nullptr, FALSE, kMutexName);
    const DWORD err = GetLastError();  // read at once: any later call may overwrite it
    if (handle) *handle = h;
    return h != nullptr && err == ERROR_ALREADY_EXISTS;  // 183
}

void ensure_single_instance() {
    void* h = nullptr;
    if (!another_instance_running(&h)) return;  // the handle stays open until the process ends
    MessageBoxW(nullptr, L"程序已在运行，请勿重复启动！", L"Plenvor", MB_OK | MB_ICONEXCLAMATION);
    CloseHandle(h);
    std::exit(0);
}

}  // namespace plenvor::win
