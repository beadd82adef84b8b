#pragma once
// Synthetic photos of a card (or a register page) lying on a desk, with the true corners, for
// the corner detector's tests, benchmark and measurement. Every photo follows from its request
// alone: the same request gives the same pixels on every run.
//
// Positions are continuous photo pixels: pixel (x, y) covers [x, x + 1) x [y, y + 1), the
// convention the crop warp reads corners in.
#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace plenvor::synthetic {

enum class Surface {
    wood,
    paper,
    cloth,
    table,
    // The hard desks: gingham checks and wide stripes, turned against the card; bright white
    // paper and light wood under a light card; dark grain under a dark card; paper printed
    // with forms, tables and boxes.
    checks,
    stripes,
    white_paper,
    light_wood,
    dark_grain,
    printed,
};
// The everyday desks, drawn from by default.
inline constexpr std::array<Surface, 4> kSurfaces = {Surface::wood, Surface::paper, Surface::cloth,
                                                     Surface::table};
inline constexpr std::array<Surface, 6> kHardSurfaces = {Surface::checks,      Surface::stripes,
                                                         Surface::white_paper, Surface::light_wood,
                                                         Surface::dark_grain,  Surface::printed};
const char* surface_name(Surface s);
// The surface of that name, if there is one.
std::optional<Surface> surface_named(const QString& name);

struct PhotoRequest {
    uint32_t seed = 1;
    QSize size{4000, 3000};
    bool card = true;  // false: the desk with its clutter and light, no card
    double card_w_mm = 85.5;
    double card_h_mm = 53.9;
    // Rounded corners of an ID-1 card; 0 gives a square-cornered page with a printed form.
    double corner_radius_mm = 3.18;
    // Share of the photo's shorter side the card's width spans, before tilt.
    double min_fill = 0.35;
    double max_fill = 0.85;
    double max_tilt_deg = 20;      // the camera's tilt off the card's normal
    double max_rotation_deg = 30;  // in-plane rotation, either way
    // The desk is drawn from kHardSurfaces rather than kSurfaces. White paper and light wood
    // always carry a light card, dark grain a dark one.
    bool hard_desks = false;
    // Fixed choices for tests; otherwise they follow from the seed.
    std::optional<Surface> surface;
    std::optional<bool> dark_card;
    int jpeg_quality = -1;  // -1: from the seed, 72 to 92; 0: no JPEG round trip
};

struct CardPhoto {
    QImage image;        // RGB888 of the requested size
    QByteArray encoded;  // the JPEG file `image` was decoded from; empty without JPEG
    // Where the card's straight edges meet, in the card's own order tl, tr, bl, br (its
    // printed top-left first). Empty without a card.
    std::optional<std::array<QPointF, 4>> corners;
    std::array<double, 9> photo_to_card{};  // homography, photo pixels -> card millimetres
    Surface surface = Surface::table;
    bool dark_card = false;
    double tilt_deg = 0;
    double rotation_deg = 0;
    double px_per_mm = 0;  // the card's mean scale in the photo

    // Millimetres on the card's plane between `found` and corner `i` (0 tl, 1 tr, 2 bl, 3 br):
    // the point is taken back through the card's perspective first, so one millimetre is one
    // millimetre of the card wherever it sits in the photo.
    double corner_error_mm(int i, QPointF found) const;
    // One line for reports: surface, card colour, tilt, rotation, scale.
    QString describe() const;
};

CardPhoto make_card_photo(const PhotoRequest& request);

}  // namespace plenvor::synthetic
