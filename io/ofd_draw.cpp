// The page items as MuPDF device calls. Every call that may throw runs inside its own
// attempt(), holding nothing but plain pointers, which are released after it either way; one
// item failing costs that item only.
#include "io/ofd_draw.h"

#include <vector>

#include "io/mupdf_context.h"
#include "io/ofd_fonts.h"
#include "io/ofd_page.h"
#include "io/source_import.h"

extern "C" {
#include <mupdf/fitz.h>
}

namespace plenvor::ofd {

namespace {

fz_matrix to_fz(const Matrix& m) {
    return {float(m.a), float(m.b), float(m.c), float(m.d), float(m.e), float(m.f)};
}

// Builds `path` into a new MuPDF path; the caller drops it.
fz_path* new_fz_path(fz_context* ctx, const Path& path) {
    fz_path* p = fz_new_path(ctx);
    for (const PathOp& op : path) {
        switch (op.kind) {
            case PathOp::Move:
                fz_moveto(ctx, p, op.p[0], op.p[1]);
                break;
            case PathOp::Line:
                fz_lineto(ctx, p, op.p[0], op.p[1]);
                break;
            case PathOp::Cubic:
                fz_curveto(ctx, p, op.p[0], op.p[1], op.p[2], op.p[3], op.p[4], op.p[5]);
                break;
            case PathOp::Close:
                fz_closepath(ctx, p);
                break;
        }
    }
    return p;
}

// A stroke state for `s`; the caller drops it. Reads `s` without copying it: nothing with a
// destructor may live in the frame MuPDF might jump out of.
fz_stroke_state* new_stroke(fz_context* ctx, const StrokeStyle& s) {
    const int dashes = int(s.dash.size());
    fz_stroke_state* st = fz_new_stroke_state_with_dash_len(ctx, dashes);
    st->linewidth = s.width;
    st->start_cap = st->dash_cap = st->end_cap = fz_linecap(s.cap);
    st->linejoin = fz_linejoin(s.join);
    st->miterlimit = s.miter;
    st->dash_phase = s.dash_offset;
    st->dash_len = dashes;
    for (int i = 0; i < dashes; ++i) st->dash_list[i] = s.dash[size_t(i)];
    return st;
}

// The stroke that outlines text: round joins, `width` wide.
fz_stroke_state* new_text_stroke(fz_context* ctx, float width) {
    fz_stroke_state* st = fz_new_stroke_state(ctx);
    st->linewidth = width;
    st->linejoin = FZ_LINEJOIN_ROUND;
    return st;
}

fz_font* load_font(MuPdfContext& mu, const unsigned char* data, size_t size, int index) {
    if (!data || size == 0) return nullptr;
    fz_buffer* buffer = nullptr;
    fz_font* font = nullptr;
    mu.attempt([&](fz_context* ctx) {
        buffer = fz_new_buffer_from_shared_data(ctx, data, size);
        font = fz_new_font_from_buffer(ctx, nullptr, buffer, index, 0);
    });
    fz_drop_buffer(mu.get(), buffer);  // the font holds its own reference
    return font;
}

fz_image* load_image(MuPdfContext& mu, const QByteArray& bytes) {
    fz_buffer* buffer = nullptr;
    fz_image* image = nullptr;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    mu.attempt([&](fz_context* ctx) {
        buffer = fz_new_buffer_from_shared_data(ctx, data, size);
        image = fz_new_image_from_buffer(ctx, buffer);  // reads the header only
    });
    fz_context* ctx = mu.get();
    fz_drop_buffer(ctx, buffer);
    if (image &&
        (image->w <= 0 || image->h <= 0 || qint64(image->w) * image->h > MAX_IMAGE_PIXELS)) {
        fz_drop_image(ctx, image);
        return nullptr;
    }
    return image;
}

// What MuPDF holds for one page's fonts and images, released together.
class Resources {
  public:
    Resources(MuPdfContext& mu, const Page& page) : mu_(mu) {
        for (const FontSource& f : page.fonts) {
            fz_font* font = nullptr;
            bool embedded = false;
            if (f.embedded) {
                font = load_font(mu, reinterpret_cast<const unsigned char*>(f.bytes.constData()),
                                 size_t(f.bytes.size()), 0);
                embedded = font != nullptr;
            }
            if (!font) font = load_font(mu, f.mapped, size_t(f.mapped_size), f.index);
            fonts_.push_back(font);
            embedded_.push_back(embedded);
        }
        for (const QByteArray& bytes : page.images) images_.push_back(load_image(mu, bytes));
    }
    ~Resources() {
        fz_context* ctx = mu_.get();
        for (fz_font* f : fonts_) fz_drop_font(ctx, f);
        fz_drop_font(ctx, fallback_);
        for (fz_image* i : images_) fz_drop_image(ctx, i);
    }
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    fz_font* font(int i) const { return i >= 0 ? fonts_[size_t(i)] : nullptr; }
    bool embedded(int i) const { return i >= 0 && embedded_[size_t(i)]; }
    fz_image* image(int i) const { return i >= 0 ? images_[size_t(i)] : nullptr; }

    // Sans-serif covering Chinese, for characters a font lacks; loaded when first needed.
    fz_font* fallback() {
        if (!fallback_tried_) {
            fallback_tried_ = true;
            if (const std::optional<InstalledFont> f = fallback_font(false))
                fallback_ = load_font(mu_, f->data, size_t(f->size), f->index);
        }
        return fallback_;
    }

  private:
    MuPdfContext& mu_;
    std::vector<fz_font*> fonts_;
    std::vector<bool> embedded_;
    std::vector<fz_image*> images_;
    fz_font* fallback_ = nullptr;
    bool fallback_tried_ = false;
};

void draw_path(MuPdfContext& mu, fz_device* dev, const PathItem& item, fz_matrix ctm) {
    fz_path* path = nullptr;
    fz_stroke_state* stroke = nullptr;
    mu.attempt([&](fz_context* ctx) {
        path = new_fz_path(ctx, item.path);
        if (item.fill)
            fz_fill_path(ctx, dev, path, item.even_odd, ctm, fz_device_rgb(ctx), item.fill->rgb,
                         item.fill->alpha, fz_default_color_params);
        if (item.stroke) {
            stroke = new_stroke(ctx, item.style);
            fz_stroke_path(ctx, dev, path, stroke, ctm, fz_device_rgb(ctx), item.stroke->rgb,
                           item.stroke->alpha, fz_default_color_params);
        }
    });
    fz_drop_stroke_state(mu.get(), stroke);
    fz_drop_path(mu.get(), path);
}

void draw_text(MuPdfContext& mu, fz_device* dev, const TextItem& item, Resources& res,
               fz_matrix ctm) {
    // Characters the font lacks come from the fallback: none is drawn as an empty box.
    fz_font* fallback = res.fallback();
    fz_font* font = res.font(item.font);
    const bool embedded = res.embedded(item.font);
    if (!font) font = fallback;
    if (!font) return;
    fz_text* text = nullptr;
    fz_stroke_state* stroke = nullptr;
    mu.attempt([&](fz_context* ctx) {
        text = fz_new_text(ctx);
        const float sx = item.size * item.hscale;
        const float shear = item.italic ? 0.21f * item.size : 0;
        float x = 0, advance = 0;
        for (const Glyph& g : item.glyphs) {
            x = g.placement == Glyph::At              ? g.x
                : g.placement == Glyph::AfterPrevious ? x + g.x
                                                      : x + advance;
            advance = 0;
            if (g.gid == -2) continue;  // drawn with the glyph before it
            fz_font* f = font;
            int gid = 0;
            if (embedded && g.gid >= 0) {
                gid = g.gid;
            } else {
                gid = fz_encode_character(ctx, f, int(g.unicode));
                if (!gid && fallback && f != fallback && g.unicode > 0x20) {
                    f = fallback;
                    gid = fz_encode_character(ctx, f, int(g.unicode));
                }
            }
            advance = fz_advance_glyph(ctx, f, gid, 0) * sx;
            if (!gid && !(embedded && g.gid == 0)) continue;  // no glyph anywhere: leave a gap
            fz_show_glyph(ctx, text, f, fz_matrix{sx, 0, shear, -item.size, x, g.y}, gid,
                          int(g.unicode), 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
        }
        if (item.fill)
            fz_fill_text(ctx, dev, text, ctm, fz_device_rgb(ctx), item.fill->rgb, item.fill->alpha,
                         fz_default_color_params);
        if (item.stroke || (item.embolden && item.fill)) {
            // Without a stroke of its own, bold wanted from a regular font: a thin outline.
            stroke = new_text_stroke(ctx, item.stroke ? item.stroke_width : item.size * 0.03f);
            const Colour& c = item.stroke ? *item.stroke : *item.fill;
            fz_stroke_text(ctx, dev, text, stroke, ctm, fz_device_rgb(ctx), c.rgb, c.alpha,
                           fz_default_color_params);
        }
    });
    fz_drop_stroke_state(mu.get(), stroke);
    fz_drop_text(mu.get(), text);
}

// Pushes the item's clips; returns how many the device holds, each to be popped.
int push_clips(MuPdfContext& mu, fz_device* dev, const std::vector<Clip>& clips, fz_matrix ctm) {
    int pushed = 0;
    for (const Clip& clip : clips) {
        fz_path* path = nullptr;
        const fz_matrix m = fz_concat(to_fz(clip.ctm), ctm);
        const bool ok = mu.attempt([&](fz_context* ctx) {
            path = new_fz_path(ctx, clip.path);
            fz_clip_path(ctx, dev, path, clip.even_odd, m, fz_infinite_rect);
        });
        fz_drop_path(mu.get(), path);
        if (ok) ++pushed;
    }
    return pushed;
}

}  // namespace

void draw_page(MuPdfContext& mu, fz_device* dev, const Page& page, const Matrix& to_device) {
    Resources res(mu, page);
    const fz_matrix device = to_fz(to_device);
    for (const Item& item : page.items) {
        if (mu.out_of_time()) return;  // the caller refuses the page
        const int pushed = push_clips(mu, dev, item.clips, device);
        if (const auto* p = std::get_if<PathItem>(&item.what)) {
            draw_path(mu, dev, *p, fz_concat(to_fz(p->ctm), device));
        } else if (const auto* t = std::get_if<TextItem>(&item.what)) {
            draw_text(mu, dev, *t, res, fz_concat(to_fz(t->ctm), device));
        } else if (const auto* i = std::get_if<ImageItem>(&item.what)) {
            if (fz_image* image = res.image(i->image)) {
                const fz_matrix ctm = fz_concat(to_fz(i->ctm), device);
                mu.attempt([&](fz_context* ctx) {
                    fz_fill_image(ctx, dev, image, ctm, i->alpha, fz_default_color_params);
                });
            }
        } else if (const auto* n = std::get_if<NestedItem>(&item.what)) {
            draw_page(mu, dev, *page.nested[size_t(n->page)], concat(n->ctm, to_device));
        }
        for (int k = 0; k < pushed; ++k)
            mu.attempt([&](fz_context* ctx) { fz_pop_clip(ctx, dev); });
    }
}

}  // namespace plenvor::ofd
