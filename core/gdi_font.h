#pragma once
// Windows only: a Chinese font found through GDI, the boundary between the watermark and
// Windows' font service.
#include <QByteArray>
#include <QString>
#include <optional>

namespace plenvor::gdi {

struct FontBytes {
    QString family;   // the family name GDI knows the font by, e.g. "Noto Sans CJK SC"
    QByteArray data;  // the whole font file; for a collection (.ttc) every face of it
};

// The bytes of an installed Chinese font: Microsoft YaHei, SimSun or Noto Sans CJK SC when GDI
// has one of them, else the first family GDI lists for Simplified Chinese (GB2312). GDI hands
// over the data wherever the file lives, so this also finds the fonts Wine takes from the
// host. Empty when there is none or GDI fails. Never throws.
std::optional<FontBytes> chinese_font();

}  // namespace plenvor::gdi
