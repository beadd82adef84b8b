#include "gdi_font.h"

#include <windows.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <vector>

namespace plenvor::gdi {
namespace {

// GetFontData's table tag for the whole collection file: 'ttcf' read as a little-endian DWORD.
constexpr DWORD kCollectionTag = 0x66637474;

struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
struct FontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
};

int CALLBACK collect_family(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM out) {
    // Names starting with '@' are the vertical-writing twins of the same fonts.
    if ((type & TRUETYPE_FONTTYPE) && lf->lfFaceName[0] != L'@')
        reinterpret_cast<std::vector<QString>*>(out)->push_back(
            QString::fromWCharArray(lf->lfFaceName));
    return 1;
}

QByteArray font_data(HDC dc, DWORD table) {
    const DWORD size = GetFontData(dc, table, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0) return {};
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    if (GetFontData(dc, table, 0, data.data(), size) != size) return {};
    return data;
}

// The face of the collection `data` whose family is `family`; 0 when none is.
int face_of_family(const QByteArray& data, const QString& family) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return 0;
    int found = 0;
    for (FT_Long i = 0, n = 1; i < n; ++i) {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data.constData()),
                               FT_Long(data.size()), i, &face) != 0)
            break;
        n = face->num_faces;
        const bool match = face->family_name && family == QString::fromUtf8(face->family_name);
        FT_Done_Face(face);
        if (match) {
            found = int(i);
            break;
        }
    }
    FT_Done_FreeType(lib);
    return found;
}

}  // namespace

std::optional<FontBytes> font_named(const QString& family, bool bold) {
    const std::unique_ptr<HDC__, DcDeleter> dc(CreateCompatibleDC(nullptr));
    if (!dc) return std::nullopt;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = -64;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    family.left(LF_FACESIZE - 1).toWCharArray(lf.lfFaceName);
    const std::unique_ptr<HFONT__, FontDeleter> font(CreateFontIndirectW(&lf));
    if (!font) return std::nullopt;
    const HGDIOBJ old = SelectObject(dc.get(), font.get());
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc.get(), LF_FACESIZE, face);
    QByteArray data;
    if (family.compare(QString::fromWCharArray(face), Qt::CaseInsensitive) == 0) {
        // A collection's file from its start; a single font's file when it is no collection.
        data = font_data(dc.get(), kCollectionTag);
        if (data.isEmpty()) data = font_data(dc.get(), 0);
    }
    SelectObject(dc.get(), old);
    if (data.isEmpty()) return std::nullopt;
    const int index = face_of_family(data, family);
    return FontBytes{family, std::move(data), index};
}

std::optional<FontBytes> chinese_font() {
    // The preferred ones by name: GDI may know a font it does not list (Wine lists no
    // OpenType CJK font, yet selects Noto Sans CJK by name).
    std::vector<QString> families = {QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"),
                                     QStringLiteral("Noto Sans CJK SC")};
    {
        const std::unique_ptr<HDC__, DcDeleter> dc(CreateCompatibleDC(nullptr));
        if (!dc) return std::nullopt;
        LOGFONTW want{};
        want.lfCharSet = GB2312_CHARSET;
        EnumFontFamiliesExW(dc.get(), &want, collect_family, reinterpret_cast<LPARAM>(&families),
                            0);
    }
    for (const QString& family : families) {
        if (auto bytes = font_named(family)) return bytes;
    }
    return std::nullopt;
}

}  // namespace plenvor::gdi
