#pragma once
// plenvor-compose's usage text. The lists of modes and document types come from the tables the
// commands read them with, so the text cannot name a mode the tool refuses.
#include <string>

namespace plenvor::cli {

// The whole text, UTF-8, ending in a line break.
std::string usage_text();

}  // namespace plenvor::cli
