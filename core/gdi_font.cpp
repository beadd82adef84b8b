#include "gdi_font.h"

#include <windows.h>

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

// The bytes of `family` when GDI has it: a font it substitutes for the name does not count.
std::optional<FontBytes> font_bytes(HDC dc, const QString& family) {
    LOGFONTW lf{};
    lf.lfCharSet = GB2312_CHARSET;
    lf.lfHeight = -64;
    lf.lfWeight = FW_NORMAL;
    family.left(LF_FACESIZE - 1).toWCharArray(lf.lfFaceName);
    const std::unique_ptr<HFONT__, FontDeleter> font(CreateFontIndirectW(&lf));
    if (!font) return std::nullopt;
    const HGDIOBJ old = SelectObject(dc, font.get());
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    QByteArray data;
    if (family.compare(QString::fromWCharArray(face), Qt::CaseInsensitive) == 0) {
        // A collection's file from its start; a single font's file when it is no collection.
        data = font_data(dc, kCollectionTag);
        if (data.isEmpty()) data = font_data(dc, 0);
    }
    SelectObject(dc, old);
    if (data.isEmpty()) return std::nullopt;
    return FontBytes{family, std::move(data)};
}

}  // namespace

std::optional<FontBytes> chinese_font() {
    const std::unique_ptr<HDC__, DcDeleter> dc(CreateCompatibleDC(nullptr));
    if (!dc) return std::nullopt;
    // The preferred ones by name: GDI may know a font it does not list (Wine lists no
    // OpenType CJK font, yet selects Noto Sans CJK by name).
    std::vector<QString> families = {QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"),
                                     QStringLiteral("Noto Sans CJK SC")};
    LOGFONTW want{};
    want.lfCharSet = GB2312_CHARSET;
    EnumFontFamiliesExW(dc.get(), &want, collect_family, reinterpret_cast<LPARAM>(&families), 0);
    for (const QString& family : families) {
        if (auto bytes = font_bytes(dc.get(), family)) return bytes;
    }
    return std::nullopt;
}

}  // namespace plenvor::gdi
