#pragma once
// Installed fonts for OFD text whose font is named rather than embedded (宋体, 楷体, 黑体,
// Courier New, ...), found through fontconfig (GDI on Windows). Internal to io/.
#include <QtGlobal>
#include <optional>
#include <string>
#include <vector>

namespace plenvor::ofd {

// An installed font file, mapped into memory for the life of the process.
struct InstalledFont {
    const unsigned char* data = nullptr;
    qint64 size = 0;
    int index = 0;  // the face within a font collection
};

// The installed font fontconfig finds for an OFD font name, its family name and its hints,
// preferring fonts that cover Simplified Chinese. Names of Chinese fonts that are not
// installed fall to the matching kind (Song and Kai styles to serif, Hei to sans-serif).
// nullopt only when no font file can be mapped at all. Thread-safe; results are cached.
std::optional<InstalledFont> installed_font(const std::string& name, const std::string& family,
                                            bool bold, bool serif, bool fixed_width);

// A font for the characters the chosen font lacks: sans-serif covering Simplified Chinese.
std::optional<InstalledFont> fallback_font(bool bold);

// For a name of one of the PostScript base families (Helvetica, Times, Courier, or their
// Windows forms Arial, Times New Roman, Courier New, in any style: "Helvetica-Bold",
// "ArialMT"), the families with the same metrics, Windows' own first and then the free clones
// a machine may have instead; empty for any other name. GDI, unlike fontconfig, knows none of
// these aliases.
std::vector<std::string> metric_equivalents(const std::string& name);

}  // namespace plenvor::ofd
