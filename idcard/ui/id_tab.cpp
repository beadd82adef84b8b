#include "idcard/ui/id_tab.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "core/id_layout.h"
#include "core/modes.h"
#include "idcard/ui/crop_painter.h"
#include "idcard/ui/id_tab_texts.h"
#include "io/source_import.h"
#include "io/ui/file_flows.h"
#include "printing/ui/print_panel.h"
#include "printing/ui/printer_panels.h"
#include "ui/busy.h"
#include "ui/canvas.h"
#include "ui/controls.h"
#include "ui/flow_ui.h"
#include "ui/left_out.h"

namespace plenvor::idcard {

using namespace texts;

namespace {

const QString kCropAndGoOn = QStringLiteral("裁剪并继续");
const QString kWholeAndGoOn = QStringLiteral("按原图继续");
const QString kTitle = QStringLiteral("证件");

}  // namespace

IdTab::IdTab(FlowUi& ui, PrinterPanels& panels)
    : ui_(ui),
      panels_(panels),
      mode_(mode_value(start_mode<IdMode>())),
      wm_tx_(QStringLiteral("仅供XX使用")) {
    editor_.set_auto_detect(true);  // photos start with the corners on the document when found
}

// ---- Type and slots --------------------------------------------------------------------------

void IdTab::type_changed() {
    DocType& t = editor_.type();
    t.choose(type_combo_->currentText());
    cw_e_->setText(t.width_text);
    ch_e_->setText(t.height_text);
    cw_e_->setReadOnly(t.fields_read_only);
    ch_e_->setReadOnly(t.fields_read_only);
    pages_changed();
}

void IdTab::import(const QString& key) {
    const QString path = ui_.open_file(QStringLiteral("导入%1图片或PDF").arg(key), import_filter());
    if (!path.isEmpty()) import_path(key, path);
}

void IdTab::import_path(const QString& key, const QString& path) {
    ui_.run(
        [&] {
            try {
                const QImage image = BusySession(ui_, QStringLiteral("正在导入文件…")).run([&] {
                    return open_source_image(path);
                });
                const QSize canvas = canvas_size();
                const Redraw shown = editor_.import_source(key, path, image, canvas);
                select_side_radio(key);
                apply(shown, key, canvas);
            } catch (const std::exception& e) {
                ui_.show(FlowMessage::error(QStringLiteral("错误"), open_failure_text(path, e)));
            }
        },
        QStringLiteral("错误"));
    pages_changed();
}

void IdTab::clear(const QString& key) {
    edit(key, [&](QSize) { return editor_.clear(key); });
}

void IdTab::switch_side() {
    const QString key = sides_->checkedButton()->text();
    edit(key, [&](QSize canvas) { return editor_.switch_side(key, canvas); });
}

// ---- Views -----------------------------------------------------------------------------------

void IdTab::show_source(const QString& key) {
    edit(key, [&](QSize canvas) { return editor_.show_source(key, canvas); });
}

void IdTab::draw_crop_template(int cw, int ch, double mm_to_px) {
    const QSize canvas(cw, ch);
    idcard::draw_crop_template(
        *preview_.cv, reference_frame(canvas, mm_to_px, editor_.type().nominal_dims()), canvas);
}

void IdTab::draw_crop_corners(const QString& key, std::optional<QSize> canvas) {
    const std::optional<CornerQuad> quad = editor_.overlay_corners(key);
    if (!quad) return preview_.cv->delete_tag(kLinesTag);
    idcard::draw_crop_corners(*preview_.cv, *quad, editor_.active_corner(),
                              canvas.value_or(canvas_size()));
}

void IdTab::show_cropped(const QString& key) {
    edit(key, [&](QSize canvas) { return editor_.show_cropped(key, canvas); });
}

// ---- Editing ---------------------------------------------------------------------------------

void IdTab::press(QPointF pos) {
    edit(editor_.side(), [&](QSize canvas) {
        Redraw r = editor_.press(pos, canvas);
        if (r.kind == Redraw::Corners) select_corner_radio();
        return r;
    });
}

void IdTab::drag(QPointF pos) {
    edit(editor_.side(), [&](QSize) { return editor_.drag_to(pos); });
}

void IdTab::release() { editor_.release(); }

void IdTab::corner_selected() {
    const auto c = static_cast<Corner>(corners_->checkedId());
    edit(editor_.side(), [&](QSize) { return editor_.select_corner(c); });
}

void IdTab::move_corner(const QString& direction) {
    if (const std::optional<Direction> d = direction_from_name(direction))
        edit(editor_.side(), [&](QSize) { return editor_.move_corner(*d); });
}

bool IdTab::arrow(const QString& direction) {
    // Text fields, combo boxes (their open lists too) and spin boxes keep their arrow keys.
    const QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QComboBox*>(focus) ||
        qobject_cast<const QAbstractSpinBox*>(focus) || QApplication::activePopupWidget())
        return false;
    if (!nb_ || nb_->currentIndex() != 2) return false;
    move_corner(direction);
    return true;
}

void IdTab::rotate(const QString& direction) {
    if (direction != QLatin1String("left")) return;
    edit(editor_.side(), [&](QSize canvas) { return editor_.rotate_left(canvas); });
}

void IdTab::auto_detect() {
    edit(editor_.side(), [&](QSize) { return editor_.detect_corners(); });
}

void IdTab::rotate_angle(int delta) {
    edit(editor_.side(), [&](QSize canvas) { return editor_.rotate_angle(delta, canvas); });
}

void IdTab::confirm_crop() {
    edit(editor_.side(), [&](QSize canvas) { return editor_.confirm_crop(canvas); });
}

// ---- Pages -----------------------------------------------------------------------------------

QImage IdTab::scale_to_1to1(const QImage& img) const {
    return id_scale_to_1to1(img, editor_.type().crop_px());
}

PageList IdTab::generate_pages() const {
    return editor_.generate_pages(mode_or_last<IdMode>(mode_.toStdString()), wm_on_, wm_tx_);
}

PagesKey IdTab::pages_key() const {
    PagesKey key = editor_.page_inputs();
    key << mode_ << (wm_on_ ? wm_tx_.trimmed() : QString());
    return key;
}

void IdTab::pages_changed() {
    // The pages take the filled slots in order, without gaps; the one-page modes the first two.
    QStringList filled;
    for (const QString& key : id_keys())
        if (editor_.slot(key).src) filled << key;
    const IdMode mode = mode_or_last<IdMode>(mode_.toStdString());
    const int used = id_documents_placed(int(filled.size()), mode);
    QString word;
    for (const ModeCaption& m : kModeCaptions)
        if (m.mode == mode) word = QString::fromUtf8(m.word);
    preview_.set_note(
        left_out_text(word, QStringLiteral("已添加证件中的"), used, int(filled.size())));
    slot_marks_.clear();
    if (used < filled.size())
        for (int i = 0; i < filled.size(); ++i)
            slot_marks_[filled[i]] = i < used ? SlotMark::used : SlotMark::left_out;
    for (const QString& key : id_keys()) refresh_slot_label(key);
    preview_.inputs_changed();
}

bool IdTab::settle_unconfirmed_corners() {
    const QStringList keys = editor_.unconfirmed_slots();
    if (keys.isEmpty()) return true;
    const int choice = ui_.choose(FlowMessage::warning(unconfirmed_corners_text(keys)),
                                  {kCropAndGoOn, kWholeAndGoOn});
    if (choice == 1) return true;
    if (choice != 0) return false;
    bool cropped = false;
    ui_.run(
        [&] {
            const FlowMessage refused = editor_.crop_unconfirmed();
            ui_.show(refused);
            cropped = !refused.shown();
        },
        QStringLiteral("错误"));
    pages_changed();
    return cropped;
}

void IdTab::preview_pages() {
    if (settle_unconfirmed_corners()) preview_.preview(generator(), ui_);
}
void IdTab::prev_page() {
    // Before the first preview the page buttons make one.
    if (!preview_.cache.empty() || settle_unconfirmed_corners())
        preview_.step(-1, generator(), ui_);
}
void IdTab::next_page() {
    if (!preview_.cache.empty() || settle_unconfirmed_corners())
        preview_.step(+1, generator(), ui_);
}
void IdTab::print() {
    if (settle_unconfirmed_corners()) print_pages(generator(), pv_, kTitle, ui_, panels_.spooler());
}
const QString& IdTab::label() { return kTitle; }

// ---- Drawing ---------------------------------------------------------------------------------

void IdTab::edit(const QString& key, const std::function<Redraw(QSize)>& op) {
    ui_.run(
        [&] {
            const QSize canvas = canvas_size();
            apply(op(canvas), key, canvas);
        },
        QStringLiteral("错误"));
    // Most edits leave the pages as they were (a corner moved before the crop), some do not (a
    // crop confirmed or dropped, a turn): the key tells.
    pages_changed();
}

QSize IdTab::canvas_size() const {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return preview_.cv->layout_size();
}

void IdTab::apply(const Redraw& r, const QString& key, QSize canvas) {
    Canvas& cv = *preview_.cv;
    switch (r.kind) {
        case Redraw::Nothing:
            break;
        case Redraw::Clear:
            cv.delete_all();
            cv.drop_display_image();
            break;
        case Redraw::Source:
            draw_source_view(cv, *r.source, canvas, *editor_.overlay_corners(key),
                             editor_.active_corner());
            rot_lbl_->setText(QStringLiteral("%1°").arg(r.source->angle));
            break;
        case Redraw::Cropped:
            cv.delete_all();
            cv.drop_display_image();
            if (r.cropped) draw_cropped_view(cv, *r.cropped);
            break;
        case Redraw::Corners:
            draw_crop_corners(key, canvas);
            break;
    }
    if (r.kind == Redraw::Source || r.kind == Redraw::Corners)
        draw_auto_crop_note(cv, editor_.auto_cropped(key), canvas);
    refresh_slot_label(key);
    ui_.show(r.message);
}

void IdTab::select_side_radio(const QString& key) {
    const QSignalBlocker quiet(sides_);
    for (QAbstractButton* b : sides_->buttons())
        if (b->text() == key) {
            const QSignalBlocker quiet_button(b);
            b->setChecked(true);
        }
}

void IdTab::select_corner_radio() {
    QAbstractButton* b = corners_->button(int(editor_.active_corner()));
    const QSignalBlocker quiet(b);
    b->setChecked(true);
}

void IdTab::refresh_slot_label(const QString& key) {
    const DocSlot& s = editor_.slot(key);
    if (!s.src) return set_slot_label(key, kNoFileText, "#BBBBBB");
    const QString name = source_label(s.src->path, source_kind(file_extension(s.src->path)));
    if (!editor_.auto_cropped(key)) return set_slot_label(key, name, "black");
    // A long name gives way, so the mark always shows.
    const QLabel* label = lbls_.at(key);
    QFont font = label->font();  // as set_slot_label will show it
    const auto mark = slot_marks_.find(key);
    font.setBold(mark != slot_marks_.end() && mark->second == SlotMark::used);
    const QFontMetrics fm(font);
    const int room = label->width() - fm.horizontalAdvance(kAutoCroppedText);
    set_slot_label(key, fm.elidedText(name, Qt::ElideMiddle, room) + kAutoCroppedText, "black");
}

void IdTab::set_slot_label(const QString& key, const QString& text, const char* colour) {
    QLabel* label = lbls_.at(key);
    label->setText(text);
    const auto mark = slot_marks_.find(key);
    const bool used = mark != slot_marks_.end() && mark->second == SlotMark::used;
    const bool left_out = mark != slot_marks_.end() && mark->second == SlotMark::left_out;
    const QString style = QStringLiteral("color: %1;%2")
                              .arg(QLatin1String(left_out ? "gray" : colour),
                                   used ? QStringLiteral(" font-weight: bold;") : QString());
    // Every drag step comes here for all four rows: a style sheet set anew polishes again.
    if (label->styleSheet() != style) label->setStyleSheet(style);
    label->setAccessibleDescription(left_out ? kNotPrintedText : QString());
}

}  // namespace plenvor::idcard
