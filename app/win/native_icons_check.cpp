// Run under Wine by the Windows checks: a window given the icon file beside this program has a
// big and a small icon afterwards, and a missing file or a null window changes nothing and does
// not fail. Exit status 0 when all hold.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/win/native_icons_win.h"

int main() {
    wchar_t exe[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring ico(exe, n);
    ico = ico.substr(0, ico.find_last_of(L"\\/") + 1) + L"Plenvor.ico";

    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PlenvorIconCheck";
    RegisterClassW(&wc);
    // A message-only window: it keeps its icons like any other and needs no display.
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"Plenvor v2.0", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, wc.hInstance, nullptr);
    int failures = 0;
    if (!window) {
        std::printf("FAIL: no window\n");
        return 1;
    }
    plenvor::win::set_native_icons(window, L"C:\\no\\such\\Plenvor.ico");
    if (SendMessageW(window, WM_GETICON, ICON_BIG, 0) != 0) {
        std::printf("FAIL: a missing file set an icon\n");
        ++failures;
    }
    plenvor::win::set_native_icons(nullptr, ico.c_str());
    plenvor::win::set_native_icons(window, ico.c_str());
    if (SendMessageW(window, WM_GETICON, ICON_BIG, 0) == 0) {
        std::printf("FAIL: no big icon\n");
        ++failures;
    }
    if (SendMessageW(window, WM_GETICON, ICON_SMALL, 0) == 0) {
        std::printf("FAIL: no small icon\n");
        ++failures;
    }
    DestroyWindow(window);
    if (failures == 0) std::printf("native_icons_check: ok\n");
    return failures == 0 ? 0 : 1;
}
