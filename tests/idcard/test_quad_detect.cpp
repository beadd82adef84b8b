// Finding the document by itself: accuracy on a small synthetic set, the corner order, the
// document types, and images that hold no document or hardly any pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <cmath>

#include "idcard/quad_detect.h"
#include "synthetic/card_photos.h"

namespace {

using plenvor::idcard::detect_document_quad;
using plenvor::idcard::DocType;
using plenvor::idcard::SizeMm;
using plenvor::idcard::SourceQuadF;
using plenvor::synthetic::CardPhoto;
using plenvor::synthetic::make_card_photo;
using plenvor::synthetic::PhotoRequest;

constexpr SizeMm kCard{85.5, 53.9};

// The largest corner error, in millimetres of the card; infinite when nothing was found.
double worst_error_mm(const CardPhoto& photo, const std::optional<SourceQuadF>& found) {
    if (!found) return INFINITY;
    const QPointF got[4] = {found->tl, found->tr, found->bl, found->br};
    double worst = 0;
    for (int i = 0; i < 4; ++i) worst = std::max(worst, photo.corner_error_mm(i, got[i]));
    return worst;
}

QImage solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(c);
    return img;
}

// The measurement of bench/measure_detection on a set small enough for every run: every
// surface, light and dark cards, smaller photos than a phone's so that it takes seconds.
TEST(DetectDocumentQuad, FindsCardsToOneMillimetreAndSeesNoneWhereThereIsNone) {
    constexpr int kCards = 20, kEmpty = 10;
    int within = 0, ghosts = 0;
    std::string misses;
    for (int n = 0; n < kCards + kEmpty; ++n) {
        PhotoRequest request;
        request.seed = 7000 + uint32_t(n);
        request.size = n % 3 == 0 ? QSize(2000, 1500) : QSize(1600, 1200);
        request.card = n < kCards;
        request.surface = plenvor::synthetic::kSurfaces[n % 4];
        request.dark_card = n % 2 == 1;
        const CardPhoto photo = make_card_photo(request);
        const auto found = detect_document_quad(photo.image, kCard);
        const bool good = request.card ? worst_error_mm(photo, found) <= 1.0 : !found;
        if (request.card)
            within += good;
        else
            ghosts += !good;
        if (!good)
            misses += std::to_string(request.seed) + " " + photo.describe().toStdString() + "\n";
    }
    EXPECT_GE(within, kCards * 95 / 100) << misses;
    EXPECT_LE(ghosts, kEmpty * 5 / 100) << misses;
}

// Hard desks, small photos: stripes beside the card's edge, print on a form, a light card
// on light wood seen mostly by its shadow, a dark one on dark grain. In each the card's
// portrait is an outline of about the card's shape inside it, and the card's own edge is faint
// in places: the portrait must not be taken for the card, even where the card's own outline is
// only found around it.
TEST(DetectDocumentQuad, FindsCardsOnHardDesks) {
    struct Case {
        uint32_t seed;
        QSize size;
        const char* desk;
        std::optional<plenvor::synthetic::Surface> surface = {};
        std::optional<bool> dark_card = {};
    };
    const Case cases[] = {
        {40048, {1600, 1200}, "stripes, light card"},
        {40139, {1280, 960}, "stripes, dark card"},
        {40108, {1600, 1200}, "printed form"},
        {40258, {1600, 1200}, "light wood, portrait inside"},
        {40107, {2000, 1500}, "light wood, edge seen by its shadow"},
        {40389, {1280, 960}, "dark grain"},
        {40449, {1280, 960}, "light wood, grain running on past a faint corner"},
        {40888, {1600, 1200}, "light wood, about half of the faint edge seen"},
        {50257, {2000, 1500}, "light wood, a side on a plank's seam beside the faint edge"},
        {142369, {1280, 960}, "light wood, a side on a grain line a few mm outside the edge"},
        {141989, {1280, 960}, "dark grain, a side on a plank's seam outside the edge"},
        {122411,
         {2000, 1500},
         "stripes of the card's colour cut every side into short pieces",
         plenvor::synthetic::Surface::stripes,
         true},
        {101599, {1280, 960}, "stripes, only the portrait's outline proposed"},
        {124514,
         {2000, 1500},
         "checks of the card's colour, only the portrait seen whole",
         plenvor::synthetic::Surface::checks,
         true},
        {120540, {4000, 3000}, "stripes, a short side seen for a tenth, a shadow beside the edge"},
    };
    for (const Case& c : cases) {
        PhotoRequest request;
        request.seed = c.seed;
        request.size = c.size;
        request.hard_desks = true;
        request.surface = c.surface;
        request.dark_card = c.dark_card;
        const CardPhoto photo = make_card_photo(request);
        EXPECT_LE(worst_error_mm(photo, detect_document_quad(photo.image, kCard)), 1.0)
            << c.desk << ": " << photo.describe().toStdString();
    }
    // The same desks without a card: checks and stripes cross in card-shaped outlines, forms
    // are printed with boxes.
    for (plenvor::synthetic::Surface surface : plenvor::synthetic::kHardSurfaces) {
        PhotoRequest request;
        request.seed = 7100;
        request.size = {1600, 1200};
        request.card = false;
        request.surface = surface;
        const CardPhoto photo = make_card_photo(request);
        EXPECT_FALSE(detect_document_quad(photo.image, kCard)) << photo.describe().toStdString();
    }
}

TEST(DetectDocumentQuad, RoundedCornersAreWhereTheStraightEdgesMeet) {
    // A wide radius, no JPEG: a corner placed on the arc would be 2 mm off.
    PhotoRequest request;
    request.seed = 11;
    request.size = {1600, 1200};
    request.corner_radius_mm = 5;
    request.jpeg_quality = 0;
    const CardPhoto photo = make_card_photo(request);
    EXPECT_LT(worst_error_mm(photo, detect_document_quad(photo.image, kCard)), 0.3);
}

TEST(DetectDocumentQuad, SizesComeFromTheDocumentType) {
    DocType type;
    EXPECT_EQ(plenvor::idcard::detection_size(type), kCard);
    type.choose(QStringLiteral("户口簿"));
    EXPECT_EQ(plenvor::idcard::detection_size(type), (SizeMm{150, 115}));
    // The custom type looks for its crop size, not the card frame it draws.
    type.choose(plenvor::idcard::CUSTOM_TYPE);
    type.width_text = QStringLiteral("120");
    type.height_text = QStringLiteral("80");
    EXPECT_EQ(plenvor::idcard::detection_size(type), (SizeMm{120, 80}));

    // A register page, square-cornered with a printed form, found as a register page.
    PhotoRequest page;
    page.seed = 21;
    page.size = {2000, 1500};
    page.card_w_mm = 150;
    page.card_h_mm = 115;
    page.corner_radius_mm = 0;
    page.max_fill = 0.7;
    const CardPhoto photo = make_card_photo(page);
    DocType reg;
    reg.choose(QStringLiteral("户口簿"));
    EXPECT_LE(worst_error_mm(photo, detect_document_quad(photo.image, reg)), 1.0);
}

TEST(DetectDocumentQuad, TopEdgeRunsAlongTheWidthEvenWhenTheCardStandsUpright) {
    PhotoRequest request;
    request.seed = 31;
    request.size = {1600, 1200};
    const CardPhoto photo = make_card_photo(request);
    const QImage upright = photo.image.transformed(QTransform().rotate(90));
    const auto found = detect_document_quad(upright, kCard);
    ASSERT_TRUE(found);
    const double top = std::hypot(found->tr.x() - found->tl.x(), found->tr.y() - found->tl.y());
    const double left = std::hypot(found->bl.x() - found->tl.x(), found->bl.y() - found->tl.y());
    EXPECT_GT(top, left * 1.3);
    EXPECT_GT(found->tr.x() - found->tl.x(), -1e-9);  // tl -> tr does not point left
}

TEST(DetectDocumentQuad, ImagesWithoutADocument) {
    struct Case {
        const char* name;
        QImage image;
    };
    QImage gradient(800, 600, QImage::Format_RGB888);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) gradient.setPixelColor(x, y, QColor(x / 4, y / 3, 90));
    const Case cases[] = {
        {"null", QImage()},
        {"31 x 31", solid(31, 31, Qt::white)},
        {"5000 x 1", solid(5000, 1, Qt::gray)},
        {"1 x 5000", solid(1, 5000, Qt::gray)},
        {"5000 x 40 with a card-like block",
         [] {
             QImage img = solid(5000, 40, Qt::white);
             QPainter(&img).fillRect(100, 5, 45, 28, Qt::black);
             return img;
         }()},
        {"white", solid(4000, 3000, Qt::white)},
        {"black", solid(1200, 900, Qt::black)},
        {"gradient", gradient},
        {"indexed", solid(300, 200, Qt::red).convertToFormat(QImage::Format_Indexed8)},
    };
    for (const Case& c : cases) EXPECT_FALSE(detect_document_quad(c.image, kCard)) << c.name;
    EXPECT_FALSE(detect_document_quad(solid(800, 600, Qt::white), SizeMm{0, 50}));
}

TEST(DetectDocumentQuad, ACardAtOrAcrossTheEdgeGivesNothingOrCornersInsideTheImage) {
    // A dark card on a light desk, its outline shifted so far that it touches the border or
    // runs out of the picture.
    for (int shift : {0, 40, 80, 160, 320}) {
        QImage img = solid(1000, 750, QColor(215, 210, 200));
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(1000 - 330 + shift, 375);
        p.rotate(8);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 45, 90));
        p.drawRoundedRect(QRectF(-256, -161, 513, 323), 19, 19);
        p.end();
        const auto found = detect_document_quad(img, kCard);
        if (shift == 0) {
            EXPECT_TRUE(found) << "the whole card in the picture";
        }
        if (!found) continue;
        for (QPointF c : {found->tl, found->tr, found->bl, found->br}) {
            EXPECT_GE(c.x(), 0) << shift;
            EXPECT_LE(c.x(), 1000) << shift;
            EXPECT_GE(c.y(), 0) << shift;
            EXPECT_LE(c.y(), 750) << shift;
        }
    }
}

}  // namespace
