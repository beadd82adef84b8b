#include "watermark.h"

#include "core/image_alloc.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#ifdef _WIN32
#include "core/gdi_font.h"
#else
#include "core/fc_font.h"
#endif

#include "image_ops.h"
#include "rotate.h"

namespace plenvor {
namespace {

struct FontFile {
    QString path;
    int index = 0;
    QByteArray data;  // the font itself when it came from memory rather than from `path`
};

// ---- Finding the font files -------------------------------------------------------------

QStringList font_folders() {
#ifdef _WIN32
    return QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
#else
    return {QStringLiteral("/usr/share/fonts"), QStringLiteral("/usr/local/share/fonts"),
            QDir::homePath() + QStringLiteral("/.fonts"),
            QDir::homePath() + QStringLiteral("/.local/share/fonts")};
#endif
}

// The first file called `name` (letter case ignored, as on Windows) in the font folders and
// their subfolders.
QString find_font_file(const QString& name) {
    for (const QString& folder : font_folders()) {
        QDirIterator it(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext()) return it.next();
    }
    return {};
}

// The fonts to try, in order. Looked up once per process: searching the font folders takes
// longer than drawing a watermark, and fonts are not installed while the program runs.
const std::vector<FontFile>& font_chain() {
    static const std::vector<FontFile> chain = [] {
        std::vector<FontFile> fonts;
        // The two Windows collections, first face each.
        for (const char* name : {"msyh.ttc", "simsun.ttc"}) {
            const QString path = find_font_file(QString::fromLatin1(name));
            if (!path.isEmpty()) fonts.push_back({path, 0, {}});
        }
#ifdef _WIN32
        // Without either (Wine, or a Windows without its Chinese fonts): whichever font GDI
        // offers for Simplified Chinese, taken as bytes since its file may be anywhere.
        if (fonts.empty())
            if (auto gdi = gdi::chinese_font())
                fonts.push_back(
                    {QStringLiteral("GDI:") + gdi->family, gdi->index, std::move(gdi->data)});
#else
        // Watermark texts are Chinese: a font without Chinese glyphs would draw empty boxes,
        // so a Chinese font comes before whatever fontconfig offers by default.
        if (auto cjk = fc::best_match({{"sans-serif"}, "zh-cn", true, {}}))
            fonts.push_back({cjk->path, cjk->index, {}});
        if (auto any = fc::best_match({{"sans-serif"}, nullptr, false, {}}))
            fonts.push_back({any->path, any->index, {}});
#endif
        return fonts;
    }();
    return chain;
}

// ---- FreeType ---------------------------------------------------------------------------

struct FtLibraryDeleter {
    void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FtFaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FtLibrary = std::unique_ptr<FT_LibraryRec_, FtLibraryDeleter>;
using FtFace = std::unique_ptr<FT_FaceRec_, FtFaceDeleter>;

// A document must never go out without its watermark because memory ran short: FreeType's
// out-of-memory error is ours, not a font that cannot be used.
constexpr char kWatermarkTask[] = "添加水印";

FT_Error checked(FT_Error error) {
    if (error == FT_Err_Out_Of_Memory) throw OutOfMemory(kWatermarkTask);
    return error;
}

FtLibrary open_freetype() {
    FT_Library lib = nullptr;
    if (checked(FT_Init_FreeType(&lib)) != 0) return nullptr;
    return FtLibrary(lib);
}

// The first font of the chain that loads and takes the pixel size; null when none does.
FtFace load_font(FT_Library lib, int pixel_size) {
    for (const FontFile& font : font_chain()) {
        FT_Face face = nullptr;
        const FT_Error error = checked(
            font.data.isEmpty()
                ? FT_New_Face(lib, QFile::encodeName(font.path).constData(), font.index, &face)
                : FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(font.data.constData()),
                                     FT_Long(font.data.size()), font.index, &face));
        if (error != 0) continue;
        FtFace owned(face);
        if (checked(FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixel_size))) == 0) return owned;
    }
    return nullptr;
}

// One rendered glyph, placed relative to the drawing origin: the left end of the line and the
// top of the font's line (the ascender line), y pointing down.
struct PlacedGlyph {
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<uchar> coverage;  // w * h, 0 to 255
};

struct TextRun {
    std::vector<PlacedGlyph> glyphs;
    int left = 0, top = 0, right = 0, bottom = 0;  // the box the glyphs cover
};

TextRun render_text(FT_Face face, const QString& text) {
    TextRun run;
    const int ascender = int((face->size->metrics.ascender + 32) >> 6);
    FT_Pos pen = 0;  // 26.6 fixed point
    bool any = false;
    for (const char32_t ch : text.toUcs4()) {
        if (checked(FT_Load_Char(face, ch, FT_LOAD_DEFAULT | FT_LOAD_RENDER)) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            PlacedGlyph g;
            g.x = int((pen + 32) >> 6) + slot->bitmap_left;
            g.y = ascender - slot->bitmap_top;
            g.w = int(bm.width);
            g.h = int(bm.rows);
            g.coverage.resize(size_t(g.w) * g.h);
            for (int r = 0; r < g.h; ++r)
                std::copy_n(bm.buffer + ptrdiff_t(r) * bm.pitch, g.w,
                            g.coverage.begin() + ptrdiff_t(r) * g.w);
            if (!any) {
                run.left = g.x, run.top = g.y, run.right = g.x + g.w, run.bottom = g.y + g.h;
                any = true;
            } else {
                run.left = std::min(run.left, g.x);
                run.top = std::min(run.top, g.y);
                run.right = std::max(run.right, g.x + g.w);
                run.bottom = std::max(run.bottom, g.y + g.h);
            }
            run.glyphs.push_back(std::move(g));
        }
        pen += slot->advance.x;
    }
    return run;
}

// a * b / 255, rounded to nearest.
inline int mul255(int a, int b) {
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Paints the run's coverage into an alpha mask with its origin at (x, y), as ink of alpha
// `ink` laid through the coverage over what is there. Clipped to the mask.
void stamp(QImage& mask, const TextRun& run, int x, int y, int ink) {
    for (const PlacedGlyph& g : run.glyphs) {
        for (int r = 0; r < g.h; ++r) {
            const int my = y + g.y + r;
            if (my < 0 || my >= mask.height()) continue;
            uchar* line = mask.scanLine(my);
            for (int c = 0; c < g.w; ++c) {
                const int mx = x + g.x + c;
                if (mx < 0 || mx >= mask.width()) continue;
                const int cov = g.coverage[size_t(r) * g.w + c];
                if (cov == 0) continue;
                const int t = ink * cov + line[mx] * (255 - cov) + 128;
                line[mx] = uchar((t + (t >> 8)) >> 8);
            }
        }
    }
}

}  // namespace

QImage add_watermark(const QImage& img, const QString& text, double opacity) {
    const QImage src = to_rgb888(img);
    const int w = src.width(), h = src.height();
    const int s = std::min(w, h);
    const int pad = static_cast<int>(s * 0.06);
    const int ow = w + 2 * pad, oh = h + 2 * pad;

    QImage out = new_rgb_image(ow, oh, kWatermarkTask);
    fill_white(out);
    paste_at(out, src, pad, pad);

    const int fs = std::max(24, static_cast<int>(s * 0.08));
    const FtLibrary lib = open_freetype();
    const FtFace face = lib ? load_font(lib.get(), fs) : nullptr;
    if (!face) return out;
    const TextRun run = [&] {
        try {
            return render_text(face.get(), text);
        } catch (const std::bad_alloc&) {
            throw OutOfMemory(kWatermarkTask);
        }
    }();
    const int tw = run.right - run.left, th = run.bottom - run.top;

    // The ink is black throughout, so the overlay is fully described by its alpha.
    const int ink = static_cast<int>(255 * opacity);
    QImage overlay = new_image(ow, oh, QImage::Format_Alpha8, kWatermarkTask);
    overlay.fill(0);
    for (const double f : {0.15, 0.5, 0.85}) {
        // Centred by the box's size, drawn from the origin: the box's offset from the origin
        // is deliberately not subtracted.
        const int x = static_cast<int>(w * f - tw / 2.0) + pad;
        const int y = static_cast<int>(h * f - th / 2.0) + pad;
        stamp(overlay, run, x, y, ink);
    }
    const QImage turned = rotate_mask_ccw_about(overlay, 10.0, ow / 2, oh / 2);

    for (int y = 0; y < oh; ++y) {
        const uchar* a = turned.constScanLine(y);
        uchar* d = out.scanLine(y);
        for (int x = 0; x < ow; ++x, d += 3) {
            if (a[x] == 0) continue;
            const int keep = 255 - a[x];
            d[0] = uchar(mul255(d[0], keep));
            d[1] = uchar(mul255(d[1], keep));
            d[2] = uchar(mul255(d[2], keep));
        }
    }
    return out;
}

QString watermark_font_description() {
    const auto& chain = font_chain();
    if (chain.empty()) return {};
    return QStringLiteral("%1 (face %2)").arg(chain.front().path).arg(chain.front().index);
}

}  // namespace plenvor
