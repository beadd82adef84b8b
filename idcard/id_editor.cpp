#include "idcard/id_editor.h"

#include <stdexcept>

#include "core/id_layout.h"
#include "core/resize.h"
#include "core/rotate.h"
#include "idcard/crop_around.h"
#include "idcard/quad_detect.h"

namespace plenvor::idcard {

const QStringList& id_keys() {
    static const QStringList keys = {QStringLiteral("证件1"), QStringLiteral("证件2"),
                                     QStringLiteral("证件3"), QStringLiteral("证件4")};
    return keys;
}

QString unconfirmed_corners_text(const QStringList& keys) {
    return keys.join(QStringLiteral("、")) + QStringLiteral(" 的角点已调整但尚未裁剪确认");
}

namespace {

Redraw warning(const QString& text) {
    Redraw r;
    r.message = FlowMessage::warning(text);
    return r;
}

Redraw of_kind(Redraw::Kind kind) {
    Redraw r;
    r.kind = kind;
    return r;
}

// The display resize needs at least one pixel even where the map's truncated size is 0 (a
// sliver of an image on a small canvas).
QImage resized_for_display(const QImage& img, int w, int h) {
    return resize_lanczos(img, std::max(1, w), std::max(1, h));
}

// `image` turned by `rot` at the size and place `map` gives the full turned image. A photo many
// times larger than the view is first reduced by whole-pixel averaging to about twice the
// displayed size, and only that copy is turned: the view of a 12-megapixel photo then costs a
// few milliseconds instead of a full turn and resize, and looks the same.
QImage display_image(const QImage& image, int rot, const DisplayMap& map) {
    const int k = std::max(1, static_cast<int>(1.0 / (2.0 * map.s)));
    return resized_for_display(rotate_cw_expand(reduce_box(image, k), rot), map.w, map.h);
}

}  // namespace

IdEditor::IdEditor() : side_(id_keys().front()) {}

const DocSlot& IdEditor::slot(const QString& key) const {
    const qsizetype i = id_keys().indexOf(key);
    if (i < 0) throw std::invalid_argument("no such slot: " + key.toStdString());
    return slots_[size_t(i)];
}

DocSlot& IdEditor::slot_mut(const QString& key) { return const_cast<DocSlot&>(slot(key)); }

void IdEditor::set_source(const QString& key, const QString& path, const QImage& image) {
    DocSlot& s = slot_mut(key);
    s.src = SourceDoc{path, image};
    s.drop_crop();
    s.rot = 0;
    s.reset_corners();
}

void IdEditor::set_fine_rotation(const QString& key, int degrees) {
    slot_mut(key).rot = ((degrees % 360) + 360) % 360;
}

Redraw IdEditor::import_source(const QString& key, const QString& path, const QImage& image,
                               QSize canvas) {
    slot(key);  // refuses an unknown key before anything is drawn
    Redraw r = source_redraw(image, 0, canvas);
    std::optional<CornerQuad> found;
    if (auto_detect_) found = found_corners(image, r.source->map);
    set_source(key, path, image);
    side_ = key;
    DocSlot& s = slot_mut(key);
    if (found) s.place_corners(*found, true);
    return shown_source(s, std::move(r));
}

Redraw IdEditor::clear(const QString& key) {
    DocSlot& s = slot_mut(key);
    s.src.reset();
    s.drop_crop();
    s.rot = 0;
    s.reset_corners();
    return of_kind(key == side_ ? Redraw::Clear : Redraw::Nothing);
}

Redraw IdEditor::switch_side(const QString& key, QSize canvas) {
    DocSlot& s = slot_mut(key);  // refuses an unknown key before anything changes
    if (!s.src) {
        side_ = key;
        return of_kind(Redraw::Clear);
    }
    Redraw r = source_redraw(s.src->image, s.rot, canvas);
    side_ = key;
    return shown_again(s, std::move(r));
}

Redraw IdEditor::source_redraw(const QImage& image, int rot, QSize reported) const {
    const QSize canvas = usable_canvas(reported);
    const DisplayMap map =
        display_map(rotated_cw_size(image.size(), rot), canvas, type_.crop_dims());
    Redraw r = of_kind(Redraw::Source);
    r.source = SourceView{display_image(image, rot, map), map,
                          reference_frame(canvas, map.mm_to_px, type_.nominal_dims()), rot};
    return r;
}

Redraw IdEditor::shown_source(DocSlot& s, Redraw r) {
    s.disp = r.source->map;
    s.corners_map = s.disp;
    if (!s.corners) s.place_corners(default_corners(*s.disp), false);
    return r;
}

Redraw IdEditor::shown_again(DocSlot& s, Redraw r) {
    if (s.corners_map)
        for (std::optional<CornerQuad>* q : {&s.corners, &s.placed, &s.cropped_from})
            if (*q) **q = carry_over(**q, *s.corners_map, r.source->map);
    return shown_source(s, std::move(r));
}

Redraw IdEditor::show_source(const QString& key, QSize canvas) {
    DocSlot& s = slot_mut(key);
    if (!s.src) return {};
    return shown_again(s, source_redraw(s.src->image, s.rot, canvas));
}

Redraw IdEditor::cropped_redraw(const QImage& crop, QSize reported) const {
    Redraw r = of_kind(Redraw::Cropped);
    if (crop.isNull()) return r;
    const CroppedLayout layout = cropped_layout(usable_canvas(reported), type_.crop_dims());
    r.cropped =
        CroppedView{resized_for_display(crop, layout.rect.width(), layout.rect.height()), layout};
    return r;
}

Redraw IdEditor::show_cropped(const QString& key, QSize canvas) {
    DocSlot& s = slot_mut(key);
    Redraw r = cropped_redraw(s.crp, canvas);
    s.disp.reset();
    return r;
}

std::optional<CornerQuad> IdEditor::overlay_corners(const QString& key) {
    DocSlot& s = slot_mut(key);
    if (!s.disp) return std::nullopt;
    if (!s.corners) s.place_corners(default_corners(*s.disp), false);
    return s.corners;
}

Redraw IdEditor::rotate_left(QSize canvas) {
    DocSlot& s = slot_mut(side_);
    if (!s.src) return warning(kNoSourceText);
    QImage turned = turn_left(s.src->image);
    Redraw r = source_redraw(turned, 0, canvas);
    std::optional<CornerQuad> found;
    if (auto_detect_) found = found_corners(turned, r.source->map);
    s.src->image = std::move(turned);
    s.drop_crop();
    s.rot = 0;  // a fine rotation is dropped, not added to the quarter turn
    s.reset_corners();
    if (found) s.place_corners(*found, true);
    return shown_source(s, std::move(r));
}

Redraw IdEditor::rotate_angle(int delta, QSize canvas) {
    DocSlot& s = slot_mut(side_);
    if (!s.src) return {};
    const int rot = (((s.rot + delta) % 360) + 360) % 360;
    Redraw r = source_redraw(s.src->image, rot, canvas);
    s.rot = rot;
    // The crop stays in use for the pages until it is replaced or dropped explicitly. The new
    // corners are the defaults: the document is not looked for again, so a slot cut from its
    // detected corners goes back to its whole image until "自动识别" finds it in the new turn.
    s.reset_corners();
    return shown_source(s, std::move(r));
}

Redraw IdEditor::press(QPointF pos, QSize canvas) {
    DocSlot& s = slot_mut(side_);
    if (s.has_crop() && !s.disp) {
        // The crop is dropped only once the source view that replaces it has been drawn.
        Redraw r = s.src ? source_redraw(s.src->image, s.rot, canvas) : Redraw{};
        s.drop_crop();
        return s.src ? shown_again(s, std::move(r)) : r;
    }
    if (!s.corners) return {};
    drag_ = hit_corner(*s.corners, pos);
    if (!drag_) return {};
    active_ = *drag_;
    return of_kind(Redraw::Corners);
}

std::optional<CornerQuad> IdEditor::found_corners(const QImage& turned,
                                                  const DisplayMap& map) const {
    const std::optional<SourceQuadF> doc = detect_document_quad(turned, type_);
    if (!doc) return std::nullopt;
    return to_canvas(crop_corners_around(*doc, type_), map);
}

Redraw IdEditor::detect_corners() {
    DocSlot& s = slot_mut(side_);
    if (!s.src) return warning(kNoSourceText);
    if (!s.disp) return {};
    const std::optional<CornerQuad> found = found_corners(s.turned_source(), *s.disp);
    if (!found) return warning(kNotFoundText);
    s.place_corners(*found, true);
    return of_kind(Redraw::Corners);
}

Redraw IdEditor::drag_to(QPointF pos) {
    DocSlot& s = slot_mut(side_);
    if (!drag_ || !s.corners || !s.disp) return {};
    s.corners = s.corners->with(*drag_, clamp_to_display(pos, *s.disp));
    return of_kind(Redraw::Corners);
}

Redraw IdEditor::select_corner(Corner c) {
    active_ = c;
    return of_kind(current().corners ? Redraw::Corners : Redraw::Nothing);
}

Redraw IdEditor::move_corner(Direction dir) {
    DocSlot& s = slot_mut(side_);
    if (!s.corners || !s.disp) return {};
    s.corners = step_corner(*s.corners, active_, dir, *s.disp);
    return of_kind(Redraw::Corners);
}

Redraw IdEditor::confirm_crop(QSize canvas) {
    DocSlot& s = slot_mut(side_);
    if (!s.src) return warning(kNoSourceText);
    if (!s.corners) return warning(kNoCornersText);
    if (!s.disp) return {};
    auto made = crop_from_corners(s);
    if (auto* refused = std::get_if<FlowMessage>(&made)) {
        Redraw r;
        r.message = *refused;
        return r;
    }
    QImage& crop = std::get<QImage>(made);
    Redraw r = cropped_redraw(crop, canvas);
    s.set_crop(std::move(crop), s.corners);
    s.disp.reset();
    return r;
}

std::variant<QImage, FlowMessage> IdEditor::crop_from_corners(const DocSlot& s) const {
    return make_crop(s, c2i(*s.corners, *s.disp, s.turned_size()));
}

std::optional<SourceQuad> IdEditor::auto_crop_corners(const DocSlot& s) {
    if (!s.src || s.has_crop() || !s.disp || !s.corners_as_detected()) return std::nullopt;
    const SourceQuad q = c2i(*s.corners, *s.disp, s.turned_size());
    if (crop_too_small(q)) return std::nullopt;
    return q;
}

bool IdEditor::auto_cropped(const QString& key) const {
    return auto_crop_corners(slot(key)).has_value();
}

QStringList IdEditor::unconfirmed_slots() const {
    QStringList keys;
    for (const QString& key : id_keys())
        if (const DocSlot& s = slot(key); s.disp && s.corners_unconfirmed()) keys << key;
    return keys;
}

FlowMessage IdEditor::crop_unconfirmed() {
    // Every crop is made before any is stored: one refused leaves every slot as it was.
    const QStringList keys = unconfirmed_slots();
    std::vector<QImage> crops;
    for (const QString& key : keys) {
        auto made = crop_from_corners(slot(key));
        if (auto* refused = std::get_if<FlowMessage>(&made)) {
            FlowMessage m = *refused;
            m.text = key + QStringLiteral("：") + m.text;
            return m;
        }
        crops.push_back(std::move(std::get<QImage>(made)));
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        DocSlot& s = slot_mut(keys[i]);
        s.set_crop(std::move(crops[size_t(i)]), s.corners);
    }
    return {};
}

std::variant<QImage, FlowMessage> IdEditor::make_crop(const DocSlot& s,
                                                      const SourceQuad& corners) const {
    if (!s.src) return FlowMessage::warning(kNoSourceText);
    if (crop_too_small(corners)) return FlowMessage::warning(kCropTooSmallText);
    const Size target = type_.crop_px();
    // Cropped through the turn rather than from a turned copy of the whole photo.
    return warp_quad_turned(s.src->image, s.rot, to_warp_quad(corners), target.w, target.h);
}

FlowMessage IdEditor::crop_from_source(const QString& key, const SourceQuad& corners) {
    DocSlot& s = slot_mut(key);
    auto made = make_crop(s, corners);
    if (auto* refused = std::get_if<FlowMessage>(&made)) return *refused;
    s.set_crop(std::move(std::get<QImage>(made)), std::nullopt);
    return {};
}

QImage IdEditor::page_image(const QString& key) const {
    const DocSlot& s = slot(key);
    if (s.has_crop()) return s.crp;
    // Cut exactly as "✄ 裁剪确认" would cut it from these corners, every time anew.
    if (const std::optional<SourceQuad> q = auto_crop_corners(s))
        return std::get<QImage>(make_crop(s, *q));
    return s.turned_source();
}

std::vector<QImage> IdEditor::page_images() const {
    std::vector<QImage> images;
    for (const QString& key : id_keys()) images.push_back(page_image(key));
    return images;
}

QVariantList IdEditor::page_inputs() const {
    QVariantList inputs;
    for (const DocSlot& s : slots_) {
        inputs << (s.src ? s.src->image.cacheKey() : 0) << s.crp.cacheKey() << s.rot;
        if (const std::optional<SourceQuad> q = auto_crop_corners(s))
            inputs << q->tl << q->tr << q->bl << q->br;
        else
            inputs << QVariant();
    }
    inputs << type_.type << type_.width_text << type_.height_text;
    return inputs;
}

PageList IdEditor::generate_pages(IdMode mode, bool watermark_on,
                                  const QString& watermark_text) const {
    return id_pages(page_images(), mode, watermark_on ? watermark_text : QString(),
                    type_.crop_px());
}

}  // namespace plenvor::idcard
