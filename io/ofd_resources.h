#pragma once
// Resources of an OFD document by their ID, as the reader collects them. Internal to io/.
#include <map>
#include <string>

#include "io/ofd_package.h"

namespace plenvor::ofd {

struct Res {
    const XmlNode* node;
    std::string file;  // the resource file
    std::string base;  // a name inside its BaseLoc folder, to resolve its files from
};
using ResMap = std::map<std::string, Res>;

// The resource of that ID; nullptr when `id` is null or names none.
inline const Res* find(const ResMap& map, const std::string* id) {
    if (!id) return nullptr;
    const auto it = map.find(*id);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace plenvor::ofd
