#pragma once
// The operating system's reason for a failed file operation, as the message boxes show it.
#include <QString>

namespace plenvor {

// The reason behind errno value `err`: for the failures a user can act on, our own words first
// and the system's text after them ("磁盘空间不足（No space left on device）"); otherwise the
// system's text alone. Empty for 0.
QString system_reason(int err);

}  // namespace plenvor
