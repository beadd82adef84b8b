#include "core/fc_font.h"

#include <fontconfig/fontconfig.h>

#include <QFile>

namespace plenvor::fc {

namespace {
const FcChar8* text(const char* s) { return reinterpret_cast<const FcChar8*>(s); }
}  // namespace

std::optional<FontFile> best_match(const FontWish& wish) {
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    for (const std::string& family : wish.families)
        if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, text(family.c_str()));
    if (wish.lang) FcPatternAddString(pattern, FC_LANG, text(wish.lang));
    if (wish.bold)
        FcPatternAddInteger(pattern, FC_WEIGHT, *wish.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    FcLangSet* langs = nullptr;
    const bool covers = !wish.require_lang || !wish.lang ||
                        (FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
                         FcLangSetHasLang(langs, text(wish.lang)) == FcLangEqual);
    std::optional<FontFile> found;
    FcChar8* file = nullptr;
    int index = 0;
    if (covers && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found = FontFile{QFile::decodeName(reinterpret_cast<const char*>(file)), index};
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace plenvor::fc
