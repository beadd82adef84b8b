#include "idcard/doc_slot.h"

#include "core/rotate.h"

namespace plenvor::idcard {

QString corner_name(Corner c) {
    switch (c) {
        case Corner::tl:
            return QStringLiteral("tl");
        case Corner::tr:
            return QStringLiteral("tr");
        case Corner::bl:
            return QStringLiteral("bl");
        case Corner::br:
            return QStringLiteral("br");
    }
    return {};
}

std::optional<Corner> corner_from_name(const QString& name) {
    for (Corner c : kCorners)
        if (corner_name(c) == name) return c;
    return std::nullopt;
}

QPointF CornerQuad::at(Corner c) const {
    switch (c) {
        case Corner::tl:
            return tl;
        case Corner::tr:
            return tr;
        case Corner::bl:
            return bl;
        case Corner::br:
            return br;
    }
    return {};
}

CornerQuad CornerQuad::with(Corner c, QPointF p) const {
    CornerQuad q = *this;
    switch (c) {
        case Corner::tl:
            q.tl = p;
            break;
        case Corner::tr:
            q.tr = p;
            break;
        case Corner::bl:
            q.bl = p;
            break;
        case Corner::br:
            q.br = p;
            break;
    }
    return q;
}

void DocSlot::place_corners(const CornerQuad& q, bool by_detection) {
    corners = q;
    placed = q;
    placed_by_detection = by_detection;
}

void DocSlot::reset_corners() {
    corners.reset();
    placed.reset();
    placed_by_detection = false;
}

void DocSlot::set_crop(QImage crop, std::optional<CornerQuad> from) {
    crp = std::move(crop);
    cropped_from = from;
}

void DocSlot::drop_crop() {
    crp = QImage();
    cropped_from.reset();
}

bool DocSlot::corners_as_detected() const {
    return placed_by_detection && corners && corners == placed;
}

bool DocSlot::corners_unconfirmed() const {
    if (!src || !corners || corners == placed) return false;
    return !(has_crop() && corners == cropped_from);
}

QImage DocSlot::turned_source() const {
    if (!src) return {};
    return rotate_cw_expand(src->image, rot);
}

QSize DocSlot::turned_size() const {
    if (!src) return {};
    return rotated_cw_size(src->image.size(), rot);
}

}  // namespace plenvor::idcard
