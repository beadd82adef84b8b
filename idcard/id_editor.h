#pragma once
// The identity-document editor without widgets: the four slots, the shared editor state and
// the document type, with every editing operation of the tab as one call. Operations that
// change what the canvas shows return a Redraw saying what to draw; the tab draws it and
// shows its message, and does nothing else.
#include <QImage>
#include <QSize>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <optional>
#include <variant>

#include "core/flow_message.h"
#include "core/image_ops.h"
#include "core/modes.h"
#include "idcard/crop_geometry.h"
#include "idcard/doc_slot.h"
#include "idcard/doc_types.h"

namespace plenvor::idcard {

// "证件1" to "证件4": slot keys in row order and page order.
const QStringList& id_keys();

inline const QString kNoSourceText = QStringLiteral("请先导入图片。");
inline const QString kNoCornersText = QStringLiteral("请先调整裁剪区域。");
inline const QString kCropTooSmallText = QStringLiteral("裁剪区域太小，请重新选择。");
inline const QString kNotFoundText = QStringLiteral("未能自动识别证件边缘，请手动调整角点。");
// "证件1 的角点已调整但尚未裁剪确认", naming every slot of `keys` ("证件1、证件3 的…").
QString unconfirmed_corners_text(const QStringList& keys);

// What the source view draws, all in canvas pixels.
struct SourceView {
    QImage image;  // the turned source resized to map.w x map.h (at least 1 x 1)
    DisplayMap map;
    QRect frame;    // the reference frame
    int angle = 0;  // for the rotation label, "{angle}°"
};

// What the cropped view draws.
struct CroppedView {
    QImage image;  // the crop resized to layout.rect's size
    CroppedLayout layout;
};

struct Redraw {
    enum Kind {
        Nothing,  // the canvas stays as it is
        Clear,    // delete everything on the canvas
        Source,   // full redraw: `source`, then the corner overlay
        Cropped,  // full redraw: `cropped`, or an empty canvas when the slot has no crop
        Corners,  // redraw only the corner overlay of the current slot
    } kind = Nothing;
    std::optional<SourceView> source;
    std::optional<CroppedView> cropped;
    FlowMessage message;  // a warning to show (the canvas is then unchanged)
};

// Every operation makes the images it needs before it changes anything: when one throws
// (OutOfMemory), the slots and the editor state are as they were.
class IdEditor {
  public:
    IdEditor();

    // ---- State ---------------------------------------------------------------------------
    const DocSlot& slot(const QString& key) const;
    const DocSlot& current() const { return slot(side_); }
    const QString& side() const { return side_; }
    Corner active_corner() const { return active_; }
    std::optional<Corner> drag_corner() const { return drag_; }
    DocType& type() { return type_; }
    const DocType& type() const { return type_; }

    // ---- Slot rows -----------------------------------------------------------------------
    // A file read by the caller goes into the slot: new source, no crop, no corners, fine
    // rotation 0; the slot becomes current and its source view is drawn.
    Redraw import_source(const QString& key, const QString& path, const QImage& image,
                         QSize canvas);
    // Empties the slot (its display mapping stays); clears the canvas if it is current.
    Redraw clear(const QString& key);
    // Makes `key` current and shows its source view, or clears the canvas for an empty slot.
    // Corners put down on an earlier view keep their points on the photo (see show_source).
    Redraw switch_side(const QString& key, QSize canvas);

    // ---- Views ---------------------------------------------------------------------------
    // New display mapping, default corners if it has none; Nothing without a source. Corners it
    // has move with the photo onto the new mapping: the canvas may have changed size since.
    Redraw show_source(const QString& key, QSize canvas);
    // Removes the display mapping and shows the crop.
    Redraw show_cropped(const QString& key, QSize canvas);
    // The corners the overlay of `key` shows: nothing without a display mapping (the cropped
    // view draws no overlay); the default corners, stored first, when the slot has none.
    std::optional<CornerQuad> overlay_corners(const QString& key);

    // Whether an import or a quarter turn looks for the document in the photo and starts the
    // corners around it (by the crop margin, in its perspective) instead of 5 mm inside the
    // displayed image. Off by default; the window turns it on.
    void set_auto_detect(bool on) { auto_detect_ = on; }

    // ---- Editing the current slot --------------------------------------------------------
    // "自动识别": looks for the document in the current slot's source view and puts the
    // corners around it. Warns without a source or when nothing is found (the corners stay);
    // nothing in the cropped view.
    Redraw detect_corners();
    // 90 degrees counter-clockwise: the turned image replaces the source; crop, corners and
    // fine rotation are dropped. Warns without a source.
    Redraw rotate_left(QSize canvas);
    // One degree (delta +1 clockwise, -1 counter-clockwise), kept in 0..359; new default
    // corners; the crop stays. Nothing without a source.
    Redraw rotate_angle(int delta, QSize canvas);
    // Left-button press: in the cropped view it discards the crop and shows the source with
    // the corners the crop was made from, on the same points of the photo; otherwise it grabs
    // the corner under the press.
    Redraw press(QPointF pos, QSize canvas);
    // Pointer moved with the button held: the grabbed corner goes to the pointer, limited to
    // the displayed image.
    Redraw drag_to(QPointF pos);
    void release() { drag_.reset(); }
    Redraw select_corner(Corner c);
    // Steps the selected corner by 0.1 mm; nothing in the cropped view.
    Redraw move_corner(Direction dir);
    // Confirms the crop from the current corners and shows the cropped view; warns when there
    // is no source, no corners, or the area is too small; nothing in the cropped view.
    Redraw confirm_crop(QSize canvas);

    // ---- Without a canvas (batch use) ----------------------------------------------------
    void set_source(const QString& key, const QString& path, const QImage& image);
    void set_fine_rotation(const QString& key, int degrees);  // kept in 0..359
    // Crops the slot's turned source from corners in its pixels (already limited to it) at
    // the current crop size. Returns the warning to show, or nothing after storing the crop.
    FlowMessage crop_from_source(const QString& key, const SourceQuad& corners);

    // ---- Pages ---------------------------------------------------------------------------
    // Whether the pages cut the slot from its corners by themselves: it has no confirmed crop,
    // and its corners are where detection put them, untouched, on a source view that maps them
    // back to a crop "✄ 裁剪确认" would accept.
    bool auto_cropped(const QString& key) const;
    // The slots, in order, whose corners the user moved without confirming a crop from where
    // they are now (on a source view, where a confirmation can cut them).
    QStringList unconfirmed_slots() const;
    // Confirms the crop of every slot unconfirmed_slots() names, as "✄ 裁剪确认" would, without
    // drawing. Returns the warning that refuses one, naming its slot; then nothing is stored.
    FlowMessage crop_unconfirmed();
    // The slot's document as the pages take it: the confirmed crop; else, when auto_cropped(),
    // the crop "✄ 裁剪确认" would cut from its corners now; else the turned source; else a null
    // image.
    QImage page_image(const QString& key) const;
    // page_image of every slot, in order.
    std::vector<QImage> page_images() const;
    // What page_images and the crop size are made from: per slot its source's, its crop's
    // QImage::cacheKey, its fine rotation and the corners an automatic crop cuts from, then the
    // type and its size texts. Two lists
    // differ whenever the documents on the pages could. Never throws.
    QVariantList page_inputs() const;
    // The page generator: throws UserInputError when no slot is filled.
    PageList generate_pages(IdMode mode, bool watermark_on, const QString& watermark_text) const;

  private:
    DocSlot& slot_mut(const QString& key);
    // The corners around the document found in `turned` (the slot's source as the view shows
    // it), in canvas pixels of `map`; nothing when no document is found.
    std::optional<CornerQuad> found_corners(const QImage& turned, const DisplayMap& map) const;
    // What the source view of `image` turned by `rot` draws; changes nothing.
    Redraw source_redraw(const QImage& image, int rot, QSize canvas) const;
    // What the cropped view of `crop` draws; changes nothing.
    Redraw cropped_redraw(const QImage& crop, QSize canvas) const;
    // Keeps the display mapping of a drawn source view, and default corners if there are none.
    // For corners put down on that very mapping (or none): an import, a turn.
    static Redraw shown_source(DocSlot& s, Redraw r);
    // The same for a source view that shows the slot's source at its turn again, on a mapping
    // that may differ from the last one (the canvas changed size): the corners, and the corners
    // they are compared with, move onto it and stay on the same points of the photo. Equal
    // corners stay equal, so "untouched" and "confirmed from these corners" still hold.
    static Redraw shown_again(DocSlot& s, Redraw r);
    // The crop of the slot's turned source, or the warning that refuses it; changes nothing.
    std::variant<QImage, FlowMessage> make_crop(const DocSlot& s, const SourceQuad& corners) const;
    // make_crop from the slot's canvas corners through its display mapping (both present).
    std::variant<QImage, FlowMessage> crop_from_corners(const DocSlot& s) const;
    // The source corners the pages cut an auto-cropped slot from; nothing when it is not.
    static std::optional<SourceQuad> auto_crop_corners(const DocSlot& s);

    std::array<DocSlot, 4> slots_;
    QString side_;
    Corner active_ = Corner::tl;
    std::optional<Corner> drag_;
    DocType type_;
    bool auto_detect_ = false;
};

}  // namespace plenvor::idcard
