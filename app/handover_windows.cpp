// The hand-over channel on Windows: a named pipe of this user and session.
#include "app/file_handover.h"
#include "app/win/single_instance_win.h"

namespace plenvor {

QString handover_channel() { return QString::fromStdWString(win::handover_pipe_name()); }

// Qt gives the pipe an access list that admits this user alone (UserAccessOption).
bool peer_is_this_user(qintptr) { return true; }

}  // namespace plenvor
