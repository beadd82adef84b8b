#pragma once
// The Windows single-instance guard: a named mutex in the machine-wide namespace, held until
// the process ends. Qt-free so that it builds with a bare MinGW cross compiler.

#include <string>

namespace plenvor::win {

inline constexpr wchar_t kMutexName[] = L"Global\\Plenvor_v2_Mutex";

// Creates (or opens) the mutex and reports whether it existed before. The handle is kept open
// for the life of the process, or handed back through `handle` for the caller to close. Any
// failure counts as "not running", so start-up never depends on the guard.
bool another_instance_running(void** handle = nullptr);

// Returns when this process may go on. When another copy runs: calls `hand_over` (which gives
// the running copy this start's files and says whether it took them; null: there are none),
// shows the warning box unless it returned true, closes the mutex handle and ends the process
// with exit status 0, before any window exists.
void ensure_single_instance(bool (*hand_over)() = nullptr);

// The name of the pipe that hands files to the running window: one per user and session.
std::wstring handover_pipe_name();

}  // namespace plenvor::win
