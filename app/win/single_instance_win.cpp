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

void ensure_single_instance(bool (*hand_over)()) {
    void* h = nullptr;
    if (!another_instance_running(&h)) return;  // the handle stays open until the process ends
    if (!hand_over || !hand_over())
        MessageBoxW(nullptr, L"程序已在运行，请勿重复启动！", L"Plenvor",
                    MB_OK | MB_ICONEXCLAMATION);
    CloseHandle(h);
    std::exit(0);
}

std::wstring handover_pipe_name() {
    wchar_t user[257] = L"";
    DWORD size = 257;
    if (!GetUserNameW(user, &size)) user[0] = 0;
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return L"Plenvor_v2_files_" + std::to_wstring(session) + L"_" + user;
}

}  // namespace plenvor::win
