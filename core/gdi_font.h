#pragma once
// Windows only: installed fonts found through GDI, the boundary between the watermark or the
// OFD reader and Windows' font service. GDI hands over a font's data wherever its file lives,
// so this also finds the fonts Wine takes from the host.
#include <QByteArray>
#include <QString>
#include <optional>

namespace plenvor::gdi {

struct FontBytes {
    QString family;   // the family name GDI knows the font by, e.g. "Noto Sans CJK SC"
    QByteArray data;  // the whole font file; for a collection (.ttc) every face of it
    int index = 0;    // the face of `family` within the collection (0 when no face names it)
};

// The font GDI has under the family name `family` (bold or regular), or nullopt when GDI only
// has a substitute for that name or fails. Never throws.
std::optional<FontBytes> font_named(const QString& family, bool bold = false);

// An installed Chinese font: Microsoft YaHei, SimSun or Noto Sans CJK SC when GDI has one of
// them, else the first family GDI lists for Simplified Chinese (GB2312); nullopt when there is
// none or GDI fails. Never throws.
std::optional<FontBytes> chinese_font();

}  // namespace plenvor::gdi
