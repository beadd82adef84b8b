#include "app/win/native_icons_win.h"

#include <windows.h>

namespace plenvor::win {

namespace {

HICON load_icon(const wchar_t* path, int size) {
    return static_cast<HICON>(LoadImageW(nullptr, path, IMAGE_ICON, size, size, LR_LOADFROMFILE));
}

}  // namespace

void set_native_icons(void* hwnd, const wchar_t* ico_path) {
    const HWND window = static_cast<HWND>(hwnd);
    const HWND handles[] = {window, window ? GetParent(window) : nullptr};
    for (HWND h : handles) {
        if (!h) continue;
        if (HICON big = load_icon(ico_path, 32))
            SendMessageW(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        if (HICON small = load_icon(ico_path, 16))
            SendMessageW(h, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    }
}

}  // namespace plenvor::win
