// The identity-document editor without widgets: slot operations, views, corners and the crop.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineF>
#include <functional>

#include "core/errors.h"
#include "core/image_ops.h"
#include "idcard/crop_around.h"
#include "idcard/id_editor.h"
#include "synthetic/card_photos.h"

namespace {

using namespace plenvor::idcard;

const QSize kCanvas(540, 760);
const QString k1 = QStringLiteral("证件1"), k2 = QStringLiteral("证件2"),
              k3 = QStringLiteral("证件3"), k4 = QStringLiteral("证件4");

QImage solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(c);
    return img;
}

// Left half red, right half blue: shows turns and crops.
QImage halves(int w, int h) {
    QImage img = solid(w, h, Qt::red);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x) img.setPixelColor(x, y, Qt::blue);
    return img;
}

TEST(IdEditor, FreshEditor) {
    const IdEditor e;
    EXPECT_EQ(id_keys(), QStringList({"证件1", "证件2", "证件3", "证件4"}));
    for (const QString& k : id_keys()) {
        const DocSlot& s = e.slot(k);
        EXPECT_FALSE(s.src || s.has_crop() || s.corners || s.disp);
        EXPECT_EQ(s.rot, 0);
    }
    EXPECT_EQ(e.side(), k1);
    EXPECT_EQ(e.active_corner(), Corner::tl);
    EXPECT_FALSE(e.drag_corner());
    EXPECT_EQ(e.type().type, "身份证");
}

TEST(IdEditor, PhotoOnTheCanvasAndItsCropAsInTheExample) {
    IdEditor e;
    const Redraw shown = e.import_source(k3, "photo.jpg", halves(4000, 3000), kCanvas);
    EXPECT_EQ(e.side(), k3);  // the imported slot becomes current
    ASSERT_EQ(shown.kind, Redraw::Source);
    const DisplayMap& m = shown.source->map;
    EXPECT_DOUBLE_EQ(m.s, 0.135);
    EXPECT_EQ(m.o, QPoint(0, 177));
    EXPECT_EQ(QSize(m.w, m.h), QSize(540, 405));
    EXPECT_DOUBLE_EQ(m.mm_to_px, 460 / 89.5);
    EXPECT_EQ(shown.source->image.size(), QSize(540, 405));
    EXPECT_EQ(shown.source->frame, QRect(270 - 219, 380 - 138, 439, 277));
    EXPECT_EQ(e.current().disp, m);
    const CornerQuad& q = *e.current().corners;
    EXPECT_NEAR(q.tl.x(), 25.698, 1e-3);
    EXPECT_NEAR(q.br.y(), 177 + 405 - 25.698, 1e-3);

    EXPECT_EQ(c2i(q, m, QSize(4000, 3000)),
              (SourceQuad{{190, 190}, {3809, 190}, {190, 2809}, {3809, 2809}}));

    const Redraw cropped = e.confirm_crop(kCanvas);
    ASSERT_EQ(cropped.kind, Redraw::Cropped);
    EXPECT_FALSE(cropped.message.shown());
    EXPECT_EQ(e.current().crp.size(), QSize(1057, 683));
    EXPECT_EQ(e.current().crp.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(e.current().crp.pixelColor(1046, 672), QColor(Qt::blue));
    EXPECT_FALSE(e.current().disp);
    EXPECT_EQ(cropped.cropped->layout.rect, QRect(40, 231, 460, 297));
    EXPECT_EQ(cropped.cropped->layout.text_pt, 57);

    // A second confirmation in the cropped view does nothing, silently.
    const Redraw again = e.confirm_crop(kCanvas);
    EXPECT_EQ(again.kind, Redraw::Nothing);
    EXPECT_FALSE(again.message.shown());

    // A click on the cropped view discards the crop and brings back the same corners.
    const Redraw back = e.press({5, 5}, kCanvas);
    EXPECT_EQ(back.kind, Redraw::Source);
    EXPECT_FALSE(e.current().has_crop());
    EXPECT_EQ(*e.current().corners, q);
    EXPECT_FALSE(e.drag_corner());
}

TEST(IdEditor, HouseholdRegisterGeometry) {
    IdEditor e;
    e.type().choose("户口簿");
    const Redraw shown = e.import_source(k1, "p.png", solid(400, 300, Qt::gray), kCanvas);
    EXPECT_DOUBLE_EQ(shown.source->map.mm_to_px, 460 / 155.0);
    EXPECT_EQ(shown.source->frame.size(), QSize(445, 341));
    EXPECT_EQ(cropped_layout(kCanvas, e.type().crop_dims()).rect.size(), QSize(460, 356));
    // A canvas not laid out yet is drawn as 100 x 100.
    EXPECT_EQ(e.show_source(k1, QSize(1, 1)).source->map.o, QPoint(0, 12));
}

// Every row of the operation table, from a slot that holds a source, a crop, corners that are
// not the defaults, a display mapping and a fine rotation of 5 degrees.
enum class Src { Same, New, Turned, Empty };
enum class Crop { Same, Empty, New };
// OnThePhoto: moved with the photo onto the new mapping, each corner on the same source point.
enum class Corners { Same, OnThePhoto, Defaults, Empty, OnePoint };
enum class Disp { Same, New, Removed };

struct OpCase {
    const char* name;
    std::function<void(IdEditor&)> op;
    Src src;
    Crop crop;
    Corners corners;
    Disp disp;
    int rot;
};

class OperationTable : public testing::TestWithParam<OpCase> {};

const QSize kOtherCanvas(600, 800);  // ops redraw on another size, so a new mapping shows

TEST_P(OperationTable, ChangesTheSlotAsTheTableSays) {
    const OpCase c = GetParam();
    IdEditor e;
    const QImage source = halves(400, 300);
    e.import_source(k1, "a.png", source, kCanvas);
    for (int i = 0; i < 5; ++i) e.rotate_angle(+1, kCanvas);
    e.confirm_crop(kCanvas);
    e.switch_side(k1, kCanvas);  // back to the source view, crop kept
    const CornerQuad defaults = *e.current().corners;
    e.press(defaults.tl, kCanvas);
    e.drag_to(defaults.tl + QPointF(3, 4));
    e.release();
    const DocSlot before = e.current();
    ASSERT_TRUE(before.has_crop() && before.disp && before.rot == 5);

    c.op(e);
    const DocSlot& after = e.slot(k1);
    switch (c.src) {
        case Src::Same:
            EXPECT_EQ(after.src->image, source);
            break;
        case Src::New:
            EXPECT_EQ(after.src->path, "b.png");
            break;
        case Src::Turned:
            EXPECT_EQ(after.src->image, plenvor::turn_left(source));
            break;
        case Src::Empty:
            EXPECT_FALSE(after.src);
            break;
    }
    switch (c.crop) {
        case Crop::Same:
            EXPECT_EQ(after.crp, before.crp);
            break;
        case Crop::Empty:
            EXPECT_FALSE(after.has_crop());
            break;
        case Crop::New:
            EXPECT_TRUE(after.has_crop());
            EXPECT_NE(after.crp, before.crp);
            break;
    }
    switch (c.corners) {
        case Corners::Same:
            EXPECT_EQ(after.corners, before.corners);
            break;
        case Corners::OnThePhoto: {
            ASSERT_TRUE(after.corners && after.disp);
            const DisplayMap& was = *before.disp;
            const DisplayMap& now = *after.disp;
            for (Corner k : kCorners) {
                const QPointF on_photo = (before.corners->at(k) - QPointF(was.o)) / was.s;
                const QPointF there = (after.corners->at(k) - QPointF(now.o)) / now.s;
                EXPECT_NEAR(there.x(), on_photo.x(), 1e-9);
                EXPECT_NEAR(there.y(), on_photo.y(), 1e-9);
            }
            break;
        }
        case Corners::Defaults:
            ASSERT_TRUE(after.corners && after.disp);
            EXPECT_EQ(*after.corners, default_corners(*after.disp));
            break;
        case Corners::Empty:
            EXPECT_FALSE(after.corners);
            break;
        case Corners::OnePoint:
            EXPECT_EQ(*after.corners,
                      before.corners->with(Corner::br, before.corners->br - QPointF(7, 7)));
            break;
    }
    switch (c.disp) {
        case Disp::Same:
            EXPECT_EQ(after.disp, before.disp);
            break;
        case Disp::New:
            ASSERT_TRUE(after.disp);
            EXPECT_NE(after.disp, before.disp);
            break;
        case Disp::Removed:
            EXPECT_FALSE(after.disp);
            break;
    }
    EXPECT_EQ(after.rot, c.rot);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OperationTable,
    testing::Values(OpCase{"import",
                           [](IdEditor& e) {
                               e.import_source(k1, "b.png", solid(50, 80, Qt::green), kOtherCanvas);
                           },
                           Src::New, Crop::Empty, Corners::Defaults, Disp::New, 0},
                    OpCase{"remove", [](IdEditor& e) { e.clear(k1); }, Src::Empty, Crop::Empty,
                           Corners::Empty, Disp::Same, 0},
                    OpCase{"switch", [](IdEditor& e) { e.switch_side(k1, kOtherCanvas); },
                           Src::Same, Crop::Same, Corners::OnThePhoto, Disp::New, 5},
                    OpCase{"source_view", [](IdEditor& e) { e.show_source(k1, kOtherCanvas); },
                           Src::Same, Crop::Same, Corners::OnThePhoto, Disp::New, 5},
                    OpCase{"cropped_view", [](IdEditor& e) { e.show_cropped(k1, kOtherCanvas); },
                           Src::Same, Crop::Same, Corners::Same, Disp::Removed, 5},
                    OpCase{"turn_90", [](IdEditor& e) { e.rotate_left(kOtherCanvas); }, Src::Turned,
                           Crop::Empty, Corners::Defaults, Disp::New, 0},
                    OpCase{"turn_1", [](IdEditor& e) { e.rotate_angle(+1, kOtherCanvas); },
                           Src::Same, Crop::Same, Corners::Defaults, Disp::New, 6},
                    OpCase{"corner_drag",
                           [](IdEditor& e) {
                               const QPointF br = e.current().corners->br;
                               e.press(br, kOtherCanvas);
                               e.drag_to(br - QPointF(7, 7));
                           },
                           Src::Same, Crop::Same, Corners::OnePoint, Disp::Same, 5},
                    OpCase{"click_cropped_view",
                           [](IdEditor& e) {
                               e.show_cropped(k1, kCanvas);
                               e.press({0, 0}, kOtherCanvas);
                           },
                           Src::Same, Crop::Empty, Corners::OnThePhoto, Disp::New, 5},
                    OpCase{"confirm", [](IdEditor& e) { e.confirm_crop(kOtherCanvas); }, Src::Same,
                           Crop::New, Corners::Same, Disp::Removed, 5}),
    [](const testing::TestParamInfo<OpCase>& info) { return std::string(info.param.name); });

TEST(IdEditor, FineRotationWrapsAndQuarterTurnsDropIt) {
    IdEditor e;
    EXPECT_EQ(e.rotate_angle(-1, kCanvas).kind, Redraw::Nothing);  // no source: nothing
    e.import_source(k1, "a.png", halves(40, 30), kCanvas);
    const Redraw r = e.rotate_angle(-1, kCanvas);
    EXPECT_EQ(e.current().rot, 359);
    EXPECT_EQ(r.source->angle, 359);
    e.set_fine_rotation(k1, 355);
    for (int i = 0; i < 12; ++i) e.rotate_angle(+1, kCanvas);
    EXPECT_EQ(e.current().rot, 7);
    e.rotate_left(kCanvas);
    EXPECT_EQ(e.current().rot, 0);
    EXPECT_EQ(e.current().turned_source(), plenvor::turn_left(halves(40, 30)));

    IdEditor empty;
    const Redraw warned = empty.rotate_left(kCanvas);
    EXPECT_EQ(warned.message.title, "提示");
    EXPECT_EQ(warned.message.text, "请先导入图片。");
}

struct HitCase {
    QPointF press;
    std::optional<Corner> want;
};
class HitTest : public testing::TestWithParam<HitCase> {};

TEST_P(HitTest, GrabsTheNearestCornerWithinTwelvePixels) {
    const CornerQuad q{{100, 100}, {110, 100}, {100, 300}, {108, 300}};  // tl, tr, bl, br
    EXPECT_EQ(hit_corner(q, GetParam().press), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HitTest,
    testing::Values(HitCase{{88, 100}, Corner::tl},      // exactly 12 px
                    HitCase{{87.5, 100}, std::nullopt},  // 12.5 px
                    HitCase{{105, 100}, Corner::tr},     // tie between tl and tr: the later
                    HitCase{{104, 300}, Corner::br},     // tie between bl and br: the later
                    HitCase{{102, 300}, Corner::bl},     // nearer wins whatever the order
                    HitCase{{105, 200}, std::nullopt}));

TEST(IdEditor, DragsAndStepsStopAtTheDisplayedImage) {
    IdEditor e;
    e.import_source(k1, "a.png", solid(4000, 3000, Qt::gray), kCanvas);  // shown at (0,177) 540x405
    const CornerQuad q = *e.current().corners;
    // The press 10 px away grabs; the first move puts the corner under the pointer.
    EXPECT_EQ(e.press(q.tl + QPointF(6, 8), kCanvas).kind, Redraw::Corners);
    EXPECT_EQ(e.drag_corner(), Corner::tl);
    e.drag_to({30, 200});
    EXPECT_EQ(e.current().corners->tl, QPointF(30, 200));
    e.drag_to({-50, 900});
    EXPECT_EQ(e.current().corners->tl, QPointF(0, 582));  // far edge included
    e.release();
    EXPECT_EQ(e.drag_to({10, 300}).kind, Redraw::Nothing);

    // A press away from every corner grabs nothing; the selected corner stays.
    e.select_corner(Corner::br);
    e.press({270, 380}, kCanvas);
    EXPECT_FALSE(e.drag_corner());
    EXPECT_EQ(e.active_corner(), Corner::br);

    const double step = 0.1 * 460 / 89.5;
    const QPointF br = e.current().corners->br;
    e.move_corner(Direction::up);
    EXPECT_NEAR(e.current().corners->br.y(), br.y() - step, 1e-9);
    e.select_corner(Corner::tl);
    for (int i = 0; i < 5; ++i) e.move_corner(Direction::left);
    EXPECT_EQ(e.current().corners->tl.x(), 0);

    // Nothing moves in the cropped view.
    e.show_cropped(k1, kCanvas);
    const CornerQuad frozen = *e.current().corners;
    EXPECT_EQ(e.move_corner(Direction::right).kind, Redraw::Nothing);
    EXPECT_EQ(*e.current().corners, frozen);
}

TEST(IdEditor, CropSizeTest) {
    IdEditor e;
    e.set_source(k1, "a.png", solid(200, 100, Qt::gray));
    struct Case {
        SourceQuad q;
        bool refused;
    };
    const Case cases[] = {
        {{{10, 10}, {19, 10}, {10, 60}, {19, 60}}, true},   // 9 across
        {{{10, 10}, {20, 10}, {10, 60}, {20, 60}}, false},  // 10 across
        {{{10, 10}, {90, 10}, {10, 19}, {90, 19}}, true},   // 9 down
        {{{90, 10}, {10, 10}, {90, 60}, {10, 60}}, true},   // left and right crossed
        {{{0, 0}, {200, 0}, {0, 100}, {200, 100}}, false},  // the whole image
    };
    for (const Case& c : cases) {
        const plenvor::FlowMessage m = e.crop_from_source(k1, c.q);
        EXPECT_EQ(m.shown(), c.refused);
        if (c.refused) {
            EXPECT_EQ(m.text, "裁剪区域太小，请重新选择。");
        }
    }
    EXPECT_EQ(e.slot(k1).crp.size(), QSize(1057, 683));

    IdEditor none;
    EXPECT_EQ(none.confirm_crop(kCanvas).message.text, "请先导入图片。");
}

TEST(IdEditor, RemovingAndSwitchingClearTheCanvasOnlyForTheCurrentSlot) {
    IdEditor e;
    e.import_source(k2, "a.png", solid(40, 30, Qt::gray), kCanvas);
    e.import_source(k1, "b.png", solid(40, 30, Qt::gray), kCanvas);
    EXPECT_EQ(e.clear(k2).kind, Redraw::Nothing);
    EXPECT_EQ(e.clear(k1).kind, Redraw::Clear);
    EXPECT_EQ(e.switch_side(k4, kCanvas).kind, Redraw::Clear);
    EXPECT_EQ(e.side(), k4);
}

TEST(IdEditor, PagesTakeCropsOrTurnedSourcesInSlotOrder) {
    IdEditor e;
    EXPECT_THROW(e.generate_pages(plenvor::IdMode::multi, true, "水印"), plenvor::UserInputError);
    e.set_source(k4, "d.png", solid(1057, 683, QColor(30, 60, 200)));
    e.set_source(k2, "b.png", solid(300, 300, QColor(200, 30, 30)));
    e.set_fine_rotation(k2, 45);  // no crop: the turned source, white corners included
    const plenvor::PageList pages =
        e.generate_pages(plenvor::IdMode::multi, false, "水印");  // switched off
    ASSERT_EQ(pages.size(), 1u);
    const QImage& page = pages[0];
    // Slot 2 on top, stretched to the card; its corners are the rotation's white.
    EXPECT_EQ(page.pixelColor(712 + 528, 565 + 341), QColor(200, 30, 30));
    EXPECT_EQ(page.pixelColor(712 + 3, 565 + 3), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(712 + 528, 2259 + 341), QColor(30, 60, 200));
    EXPECT_EQ(page.pixelColor(711, 2259), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(712, 2259), QColor(30, 60, 200));

    // A crop made for another type is stretched to the current type's size; its pixels stay.
    e.crop_from_source(k4, {{0, 0}, {1057, 0}, {0, 683}, {1057, 683}});
    const QImage crop = e.slot(k4).crp;
    e.type().choose("户口簿");
    EXPECT_EQ(e.slot(k4).crp, crop);
    EXPECT_EQ(e.page_images()[3].size(), QSize(1057, 683));
    EXPECT_EQ(e.generate_pages(plenvor::IdMode::single, false, "").size(), 1u);
}

// With detection on (the window's setting), a photographed card starts with the corners around
// it after an import and after a quarter turn; a photo without one keeps the default corners.
TEST(IdEditorDetection, CornersStartAroundAPhotographedCard) {
    plenvor::synthetic::PhotoRequest request;
    request.seed = 7;
    request.size = QSize(1600, 1200);
    const plenvor::synthetic::CardPhoto photo = plenvor::synthetic::make_card_photo(request);
    const auto& t = *photo.corners;
    const SourceQuadF truth{t[0], t[1], t[2], t[3]};

    IdEditor off;
    off.import_source(k1, "card.jpg", photo.image, kCanvas);
    EXPECT_EQ(*off.current().corners, default_corners(*off.current().disp));

    IdEditor e;
    e.set_auto_detect(true);
    e.import_source(k1, "card.jpg", photo.image, kCanvas);
    const CornerQuad want = to_canvas(crop_corners_around(truth, e.type()), *e.current().disp);
    const CornerQuad got = *e.current().corners;
    for (Corner c : kCorners)  // 1 mm of the card is about 0.8 canvas pixels here
        EXPECT_LT(QLineF(got.at(c), want.at(c)).length(), 1.0) << corner_name(c).toStdString();

    // "自动识别" after the corners were moved puts them back; the cropped view is left alone.
    e.press(got.tl, kCanvas);
    e.drag_to(got.tl + QPointF(30, 30));
    EXPECT_EQ(e.detect_corners().kind, Redraw::Corners);
    EXPECT_EQ(*e.current().corners, got);
    e.confirm_crop(kCanvas);
    EXPECT_EQ(e.detect_corners().kind, Redraw::Nothing);

    // A quarter turn looks again, on the turned photo.
    e.show_source(k1, kCanvas);
    e.rotate_left(kCanvas);
    EXPECT_NE(*e.current().corners, default_corners(*e.current().disp));

    // Nothing to find: the default corners stay and the button says so.
    e.import_source(k2, "blank.png", solid(1600, 1200, Qt::gray), kCanvas);
    EXPECT_EQ(*e.current().corners, default_corners(*e.current().disp));
    const Redraw none = e.detect_corners();
    EXPECT_EQ(none.message.text, kNotFoundText);
    EXPECT_EQ(*e.current().corners, default_corners(*e.current().disp));
    e.clear(k2);
    EXPECT_EQ(e.detect_corners().message.text, kNoSourceText);
}

}  // namespace
