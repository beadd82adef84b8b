#pragma once
// The title-bar and task-bar icons of a window drawn from the icon file's own 32 and 16 pixel
// images, which Windows picks better than a scaled copy of the largest one. Qt-free so that it
// builds with a bare MinGW cross compiler.

namespace plenvor::win {

// For `hwnd` (an HWND) and then its parent, skipping a null handle: loads `ico_path` at 32 x 32
// and at 16 x 16 and sends each that loaded as the big and the small icon (WM_SETICON). Any
// failure ends it silently; what was sent stays. The loaded icons live as long as the process.
void set_native_icons(void* hwnd, const wchar_t* ico_path);

}  // namespace plenvor::win
