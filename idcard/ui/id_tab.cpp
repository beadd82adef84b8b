#include "idcard/ui/id_tab.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/id_layout.h"
#include "core/modes.h"
#include "idcard/ui/crop_painter.h"
#include "io/source_import.h"
#include "io/ui/file_flows.h"
#include "printing/ui/print_panel.h"
#include "printing/ui/printer_panels.h"
#include "ui/busy.h"
#include "ui/canvas.h"
#include "ui/controls.h"
#include "ui/file_drop.h"
#include "ui/flow_ui.h"
#include "ui/left_out.h"
#include "ui/scroll_column.h"

namespace plenvor::idcard {

namespace {

const QString kNoFileText = QStringLiteral("请添加相应证件");
const QString kCropAndGoOn = QStringLiteral("裁剪并继续");
const QString kWholeAndGoOn = QStringLiteral("按原图继续");
const QString kTitle = QStringLiteral("证件");

struct ModeCaption {
    IdMode mode;
    const char* caption;
    const char* word;  // its short name in the note on what it leaves out
};
const ModeCaption kModeCaptions[] = {
    {IdMode::col, "单页双列排版（单上左右居中排版）", "双列"},
    {IdMode::row2, "单页双行排版（单上上下排版）", "双行"},
    {IdMode::single, "单页上下排版（单页上下居中排版）", "上下"},
    {IdMode::multi, "多证件上下排版（每页2张上下居中排版）", "多证件"},
};

struct CornerCaption {
    Corner corner;
    const char* caption;
};
const CornerCaption kCornerCaptions[] = {
    {Corner::tl, "左上"}, {Corner::tr, "右上"}, {Corner::bl, "左下"}, {Corner::br, "右下"}};

QString mode_value(IdMode m) { return QString::fromLatin1(mode_name(m)); }

QLabel* small_grey_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSize(9);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: gray;"));
    return label;
}

QFrame* vertical_separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLineEdit* entry(QWidget* parent, const QString& text, int chars, const QString& name) {
    auto* e = new QLineEdit(text, parent);
    e->setFixedWidth(char_width(e, chars) + 10);
    e->setAccessibleName(name);
    return e;
}

// A frame's rows: the style's side margins, but little room above, below and between rows, so
// that the whole column fits the window's nominal height with every control at its full size.
QVBoxLayout* rows_of(QGroupBox* box) {
    auto* lay = new QVBoxLayout(box);
    const QMargins sides = lay->contentsMargins();
    lay->setContentsMargins(sides.left(), 4, sides.right(), 4);
    lay->setSpacing(4);
    return lay;
}

QGroupBox* frame(const QString& caption, QWidget* parent) {
    auto* box = new QGroupBox(caption, parent);
    box->setAccessibleName(caption);
    return box;
}

// The position of a mouse event in whole canvas pixels.
QPointF whole_pixels(QPointF p) { return {std::floor(p.x()), std::floor(p.y())}; }

}  // namespace

IdTab::IdTab(FlowUi& ui, PrinterPanels& panels)
    : ui_(ui),
      panels_(panels),
      mode_(mode_value(start_mode<IdMode>())),
      wm_tx_(QStringLiteral("仅供XX使用")) {
    editor_.set_auto_detect(true);  // photos start with the corners on the document when found
}

void IdTab::build(QTabWidget* nb, int left_width, const IdTabHandlers& on) {
    nb_ = nb;
    auto* tab_page = new QWidget(nb);
    nb->addTab(tab_page, QStringLiteral("  证件打印  "));
    auto* tab_lay = new QHBoxLayout(tab_page);
    tab_lay->setContentsMargins(6, 6, 6, 6);
    tab_lay->setSpacing(3);

    // The column is taller than a laptop's screen holds: there all but the action row scrolls,
    // so that the buttons that finish the work stay in sight.
    auto* column = new QWidget(tab_page);
    column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* outer = new QVBoxLayout(column);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(5);
    auto* left = new QWidget(column);
    left->setFixedWidth(left_width);
    auto* col = new QVBoxLayout(left);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(5);
    col->addWidget(build_type_frame(left, on));
    col->addWidget(build_slot_frame(left, on));
    col->addWidget(build_adjust_frame(left, on));
    col->addWidget(build_mode_frame(left));
    col->addWidget(build_watermark_frame(left));
    pv_ = panels_.make_panel(left);
    // 1:1 is this tab's whole purpose: a fitted page prints the card a few per cent small.
    pv_->actual_size_check()->setChecked(true);
    outer->addWidget(new ScrollColumn(left, column));
    outer->addLayout(build_action_row(column, on));
    outer->addStretch(1);
    tab_lay->addWidget(column);

    auto* right = new QVBoxLayout;
    build_canvas(tab_page, right, on);
    tab_lay->addLayout(right, 1);
}

void IdTab::build_canvas(QWidget* tab, QVBoxLayout* area, const IdTabHandlers& on) {
    preview_.build(tab, area, on.prev_page, on.next_page);
    preview_.set_inputs([this] { return pages_key(); });
    Canvas* cv = preview_.cv;
    cv->setAccessibleName(QStringLiteral("证件裁剪区域"));
    QObject::connect(cv, &Canvas::pressed, cv,
                     [press = on.press](QPointF p) { press(whole_pixels(p)); });
    QObject::connect(cv, &Canvas::dragged, cv,
                     [drag = on.drag](QPointF p) { drag(whole_pixels(p)); });
    QObject::connect(cv, &Canvas::released, cv, [release = on.release](QPointF) { release(); });
    accept_file_drops(cv, [this, import_path = on.import_path](const QStringList& paths) {
        import_path(editor_.side(), paths.front());
    });
}

QWidget* IdTab::build_type_frame(QWidget* parent, const IdTabHandlers& on) {
    auto* box = frame(QStringLiteral("证件类型"), parent);
    auto* lay = rows_of(box);
    auto* type_row = new QHBoxLayout;
    type_row->addWidget(new QLabel(QStringLiteral("证件类型:"), box));
    type_combo_ = new QComboBox(box);
    type_combo_->addItems(type_list());
    type_combo_->setMinimumContentsLength(24);
    type_combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    type_combo_->setAccessibleName(QStringLiteral("证件类型"));
    type_row->addWidget(type_combo_);
    type_row->addStretch(1);
    lay->addLayout(type_row);
    QObject::connect(type_combo_, &QComboBox::currentIndexChanged, box, on.type_changed);

    auto* size_row = new QHBoxLayout;
    size_row->addWidget(new QLabel(QStringLiteral("宽 (mm):"), box));
    cw_e_ = entry(box, editor_.type().width_text, 8, QStringLiteral("宽 (mm)"));
    size_row->addWidget(cw_e_);
    size_row->addWidget(new QLabel(QStringLiteral("高 (mm):"), box));
    ch_e_ = entry(box, editor_.type().height_text, 8, QStringLiteral("高 (mm)"));
    size_row->addWidget(ch_e_);
    size_row->addStretch(1);
    lay->addLayout(size_row);
    cw_e_->setReadOnly(true);
    ch_e_->setReadOnly(true);
    QObject::connect(cw_e_, &QLineEdit::textChanged, box, [this](const QString& t) {
        editor_.type().width_text = t;
        pages_changed();
    });
    QObject::connect(ch_e_, &QLineEdit::textChanged, box, [this](const QString& t) {
        editor_.type().height_text = t;
        pages_changed();
    });

    size_hint_ =
        small_grey_label(QStringLiteral("身份证/银行卡类，实际尺寸: W85.5×H53.9mm；"), box);
    size_hint_->setAlignment(Qt::AlignLeft);
    lay->addWidget(size_hint_);
    return box;
}

QWidget* IdTab::build_slot_frame(QWidget* parent, const IdTabHandlers& on) {
    auto* box = frame(QStringLiteral("添加证件"), parent);
    auto* lay = rows_of(box);
    lay->setSpacing(2);
    for (const QString& key : id_keys()) {
        // Each row is a widget of its own so that a file dropped on it goes into its slot.
        auto* row_widget = new QWidget(box);
        auto* row = new QHBoxLayout(row_widget);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(key + ':', row_widget));
        auto* name = new QLabel(row_widget);
        name->setFixedWidth(char_width(name, 23));
        name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        lbls_[key] = name;
        set_slot_label(key, kNoFileText, "#BBBBBB");
        row->addWidget(name);
        auto* add = make_button(row_widget, QStringLiteral("添加"), 5,
                                [import = on.import, key] { import(key); });
        auto* rm = make_button(row_widget, QStringLiteral("移除"), 5,
                               [clear = on.clear, key] { clear(key); });
        add->setAccessibleDescription(key);
        rm->setAccessibleDescription(key);
        row->addWidget(add);
        row->addWidget(rm);
        row->addStretch(1);
        accept_file_drops(row_widget,
                          [import_path = on.import_path, key](const QStringList& paths) {
                              import_path(key, paths.front());
                          });
        lay->addWidget(row_widget);
    }
    return box;
}

QWidget* IdTab::build_adjust_frame(QWidget* parent, const IdTabHandlers& on) {
    auto* box = frame(QStringLiteral("尺寸调整"), parent);
    auto* lay = rows_of(box);
    lay->addLayout(build_side_row(box, on));
    lay->addLayout(build_turn_row(box, on));
    lay->addLayout(build_corner_row(box, on));
    lay->addLayout(build_arrow_row(box, on));
    return box;
}

QHBoxLayout* IdTab::build_side_row(QWidget* box, const IdTabHandlers& on) {
    auto* row = new QHBoxLayout;
    sides_ = new QButtonGroup(box);
    for (const QString& key : id_keys()) {
        auto* r = new QRadioButton(key, box);
        r->setChecked(key == editor_.side());
        sides_->addButton(r);
        row->addWidget(r);
        QObject::connect(r, &QRadioButton::toggled, r,
                         [switch_side = on.switch_side](bool checked) {
                             if (checked) switch_side();
                         });
    }
    row->addStretch(1);
    return row;
}

QHBoxLayout* IdTab::build_turn_row(QWidget* box, const IdTabHandlers& on) {
    auto* row = new QHBoxLayout;
    row->setSpacing(3);
    row->addWidget(
        make_button(box, QStringLiteral("↺ 旋转"), 8, [rotate = on.rotate] { rotate("left"); }));
    row->addWidget(vertical_separator(box));
    QPushButton* clockwise =
        make_button(box, QStringLiteral("↷"), 3, [turn = on.rotate_angle] { turn(1); });
    clockwise->setToolTip(QStringLiteral("顺时针旋转 1°"));
    row->addWidget(clockwise);
    QPushButton* counter =
        make_button(box, QStringLiteral("↶"), 3, [turn = on.rotate_angle] { turn(-1); });
    counter->setToolTip(QStringLiteral("逆时针旋转 1°"));
    row->addWidget(counter);
    rot_lbl_ = new QLabel(QStringLiteral(" 0°"), box);
    QFont bold = rot_lbl_->font();
    bold.setPointSize(9);
    bold.setBold(true);
    rot_lbl_->setFont(bold);
    rot_lbl_->setFixedWidth(char_width(rot_lbl_, 5));
    rot_lbl_->setAlignment(Qt::AlignCenter);
    // Its name is the angle it shows, as any label's is; what the angle means goes with it.
    rot_lbl_->setAccessibleDescription(QStringLiteral("旋转角度"));
    row->addWidget(rot_lbl_);
    row->addWidget(vertical_separator(box));
    row->addWidget(make_button(box, QStringLiteral("✄ 裁剪确认"), 12, on.confirm_crop));
    row->addStretch(1);
    return row;
}

QHBoxLayout* IdTab::build_corner_row(QWidget* box, const IdTabHandlers& on) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("角点:"), box));
    corners_ = new QButtonGroup(box);
    for (const CornerCaption& c : kCornerCaptions) {
        auto* r = new QRadioButton(QString::fromUtf8(c.caption), box);
        r->setChecked(c.corner == editor_.active_corner());
        corners_->addButton(r, int(c.corner));
        row->addWidget(r);
        QObject::connect(r, &QRadioButton::toggled, r,
                         [corner_selected = on.corner_selected](bool checked) {
                             if (checked) corner_selected();
                         });
    }
    row->addStretch(1);
    row->addWidget(make_button(box, QStringLiteral("自动识别"), 7, on.auto_detect));
    return row;
}

QHBoxLayout* IdTab::build_arrow_row(QWidget* box, const IdTabHandlers& on) {
    auto* row = new QHBoxLayout;
    struct Arrow {
        const char* caption;
        const char* direction;
        const char* tip;  // the caption is only a symbol
    };
    const Arrow arrows[] = {{"◀", "left", "角点左移 0.1 mm"},
                            {"▲", "up", "角点上移 0.1 mm"},
                            {"▼", "down", "角点下移 0.1 mm"},
                            {"▶", "right", "角点右移 0.1 mm"}};
    for (const Arrow& a : arrows) {
        QPushButton* b =
            make_button(box, QString::fromUtf8(a.caption), 3,
                        [move = on.move_corner, d = QString::fromLatin1(a.direction)] { move(d); });
        b->setToolTip(QString::fromUtf8(a.tip));
        row->addWidget(b);
    }
    row->addWidget(small_grey_label(QStringLiteral("(支持方向键调整)"), box));
    row->addStretch(1);
    return row;
}

QWidget* IdTab::build_mode_frame(QWidget* parent) {
    auto* box = frame(QStringLiteral("打印模式"), parent);
    auto* lay = rows_of(box);
    auto* group = new QButtonGroup(box);
    for (const ModeCaption& m : kModeCaptions) {
        auto* r = new QRadioButton(QString::fromUtf8(m.caption), box);
        const QString value = mode_value(m.mode);
        r->setProperty(kModeProperty, value);
        r->setChecked(value == mode_);
        group->addButton(r);
        lay->addWidget(r, 0, Qt::AlignLeft);
        QObject::connect(r, &QRadioButton::toggled, r, [this, value](bool on) {
            if (!on) return;
            mode_ = value;
            pages_changed();
        });
    }
    return box;
}

QWidget* IdTab::build_watermark_frame(QWidget* parent) {
    auto* box = frame(QStringLiteral("水印设置"), parent);
    auto* lay = rows_of(box);
    auto* on = new QCheckBox(QStringLiteral("启用水印"), box);
    on->setChecked(wm_on_);
    QObject::connect(on, &QCheckBox::toggled, box, [this](bool checked) {
        wm_on_ = checked;
        pages_changed();
    });
    lay->addWidget(on);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("文字水印:"), box));
    auto* text = entry(box, wm_tx_, 30, QStringLiteral("文字水印"));
    text->setMaximumWidth(QWIDGETSIZE_MAX);
    text->setMinimumWidth(0);
    QObject::connect(text, &QLineEdit::textChanged, box, [this](const QString& t) {
        wm_tx_ = t;
        pages_changed();
    });
    row->addWidget(text, 1);
    lay->addLayout(row);
    return box;
}

QHBoxLayout* IdTab::build_action_row(QWidget* parent, const IdTabHandlers& on) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(12);
    row->addWidget(make_button(parent, QStringLiteral("预  览"), 9, on.preview));
    row->addWidget(make_button(parent, QStringLiteral("打  印"), 9, on.print));
    row->addWidget(make_button(parent, QStringLiteral("另存PDF"), 9, on.save));
    row->addStretch(1);
    return row;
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
