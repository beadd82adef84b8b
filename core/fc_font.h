#pragma once
// Not on Windows: installed fonts found through fontconfig, the boundary between the watermark
// or the OFD reader and the system's font configuration (core/gdi_font.h is Windows' side).
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace plenvor::fc {

struct FontFile {
    QString path;
    int index = 0;  // the face within a collection
};

struct FontWish {
    std::vector<std::string> families;  // in order of preference; fontconfig adds substitutes
    const char* lang = nullptr;         // a language the font should cover, e.g. "zh-cn"
    bool require_lang = false;          // only a font that covers `lang` counts
    std::optional<bool> bold;           // unset: fontconfig's default weight
};

// fontconfig's best match for `wish`, or nullopt when there is none (or it does not cover the
// required language). Never throws.
std::optional<FontFile> best_match(const FontWish& wish);

}  // namespace plenvor::fc
