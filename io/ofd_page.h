#pragma once
// An OFD page as plain data: what to draw, in drawing order, with every reference resolved and
// every resource's bytes at hand. The reader (ofd_reader.cpp) fills it from a package without
// drawing; the drawer (ofd_draw.cpp) draws it without reading. Internal to io/.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace plenvor::ofd {

// x' = a x + c y + e, y' = b x + d y + f: the order OFD (and MuPDF) write matrices in.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
// `first`, then `then`.
Matrix concat(const Matrix& first, const Matrix& then);
inline Matrix translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
inline Matrix scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

struct Colour {
    float rgb[3] = {0, 0, 0};  // 0..1
    float alpha = 1;
};

struct PathOp {
    enum Kind : std::uint8_t { Move, Line, Cubic, Close } kind;
    float p[6];  // Move, Line: one point; Cubic: two control points, then the end
};
using Path = std::vector<PathOp>;

// The outline an AbbreviatedData string describes (S, M, L, Q, B, A, C; a command letter may be
// left out before a repeated one). Quadratic curves and arcs become cubic curves. Stops at the
// first token it cannot read, keeping what came before.
// At most about `max_ops` operations are made (an arc may add a few past it).
Path parse_abbreviated_data(std::string_view data, size_t max_ops = size_t(-1));

// A clip area: the page is drawn only where `path`, placed by `ctm`, covers.
struct Clip {
    Path path;
    Matrix ctm;
    bool even_odd = false;
};

struct StrokeStyle {
    float width = 0.353f;  // millimetres, before the object's matrix
    int cap = 0;           // 0 butt, 1 round, 2 square
    int join = 0;          // 0 miter, 1 round, 2 bevel
    float miter = 3.528f;
    float dash_offset = 0;
    std::vector<float> dash;
};

struct PathItem {
    Path path;
    Matrix ctm;  // object space to page millimetres
    std::optional<Colour> fill;
    std::optional<Colour> stroke;
    bool even_odd = false;
    StrokeStyle style;
};

struct Glyph {
    enum Placement : std::uint8_t {
        At,             // x is the pen position
        AfterPrevious,  // x is the distance from the previous glyph's pen position
        AfterAdvance,   // one advance of the previous glyph after it (x unused)
    };
    char32_t unicode = 0;
    int gid = -1;        // the embedded font's glyph number when the file gives it; -2: drawn by
                         // the previous glyph (one glyph for several characters)
    float x = 0, y = 0;  // object space; y is always the baseline itself
    Placement placement = At;
};

struct TextItem {
    int font = -1;   // index into Page::fonts; -1 is the system fallback
    float size = 0;  // em size in millimetres
    float hscale = 1;
    bool italic = false;
    bool embolden = false;  // bold wanted but the font is not bold: stroke the outlines too
    Matrix ctm;
    std::optional<Colour> fill;
    std::optional<Colour> stroke;
    float stroke_width = 0.353f;
    std::vector<Glyph> glyphs;
};

struct ImageItem {
    int image = -1;  // index into Page::images
    Matrix ctm;      // the unit square, top row first, to page millimetres
    float alpha = 1;
};

// Another OFD's first page (a seal drawn as OFD), placed by `ctm` from its millimetres.
struct NestedItem {
    int page = -1;  // index into Page::nested
    Matrix ctm;
};

struct Item {
    std::vector<Clip> clips;  // all apply
    std::variant<PathItem, TextItem, ImageItem, NestedItem> what;
};

// A font to load: an embedded font file, or an installed font (the same bytes MuPDF and
// FreeType read, mapped once per process).
struct FontSource {
    QByteArray bytes;                       // embedded
    const unsigned char* mapped = nullptr;  // installed
    qint64 mapped_size = 0;
    int index = 0;  // face in a collection
    bool embedded = false;
};

struct Page {
    double x_mm = 0, y_mm = 0, w_mm = 0, h_mm = 0;  // the physical box
    std::vector<Item> items;                        // in drawing order
    std::vector<FontSource> fonts;
    std::vector<QByteArray> images;
    std::vector<std::unique_ptr<Page>> nested;
};

class Package;
class Budget;

// Reads page `index` (0 the first) of document 1 of the package, with its templates, annotations
// and seals, within `budget`; the other pages' files are not read. `depth` counts the seals
// drawn as OFD above this one; `document_pages`, when given, gets the number of pages of the
// document. Throws ImportError, also for an index past the last page.
Page read_page(Package& package, Budget& budget, int index, int depth = 0,
               int* document_pages = nullptr);

// The number of pages of document 1, read from the document's page list alone. Throws
// ImportError for a package without a readable document or without pages.
int page_count(Package& package);

}  // namespace plenvor::ofd
