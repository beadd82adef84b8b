// The identity tab's controls: the frames, rows and canvas of the tab, each wired to its handler.
#include "idcard/ui/id_tab.h"

#include <QAbstractSpinBox>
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

#include "idcard/ui/id_tab_texts.h"
#include "printing/ui/print_panel.h"
#include "printing/ui/printer_panels.h"
#include "ui/canvas.h"
#include "ui/controls.h"
#include "ui/file_drop.h"
#include "ui/scroll_column.h"

namespace plenvor::idcard {

namespace {

using namespace texts;

// One corner radio button. The table's order is only the order on screen: the button's id comes
// from `corner`, so rows may be moved without changing which corner a button selects.
struct CornerCaption {
    Corner corner;
    const char* caption;
};
const CornerCaption kCornerCaptions[] = {
    {Corner::tl, "左上"}, {Corner::tr, "右上"}, {Corner::bl, "左下"}, {Corner::br, "右下"}};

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

// The fixed width sets both minimum and maximum, so a caller that wants a stretching field has to
// lift both, as build_watermark_frame() does. The accessible name is needed because the caption
// beside the field is a separate label that is not tied to it.
QLineEdit* entry(QWidget* parent, const QString& text, int chars, const QString& name) {
    auto* e = new QLineEdit(text, parent);
    e->setFixedWidth(char_width(e, chars) + 10);
    e->setAccessibleName(name);
    return e;
}

// A frame's rows: the style's side margins, but little room above, below and between rows, so
// that the whole column fits the window's nominal height with every control at its full size.
QVBoxLayout* rows_of(QGroupBox* box) {
    // The layout is installed on the box before its margins are read, because they come from the
    // style of the widget it belongs to. The side margins are kept and the top and bottom ones
    // replaced.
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

// Builds a column of controls on the left and the canvas on the right. Some connections capture
// `this`, so the tab must live as long as its widgets can emit. Initial values are put into the
// controls before their signals are connected, so building runs none of the handlers.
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
    // Fixed in width, so that extra window width goes to the canvas, which is added below with the
    // stretch factor.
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
    // Kept in pv_ because print() later reads its settings from this panel.
    pv_ = panels_.make_panel(left);
    // 1:1 is this tab's whole purpose: a fitted page prints the card a few per cent small.
    pv_->actual_size_check()->setChecked(true);
    outer->addWidget(new ScrollColumn(left, column));
    // Added to the outer layout, not to `left`, which is what keeps it out of the part that
    // scrolls.
    outer->addLayout(build_action_row(column, on));
    outer->addStretch(1);
    tab_lay->addWidget(column);

    auto* right = new QVBoxLayout;
    build_canvas(tab_page, right, on);
    tab_lay->addLayout(right, 1);
}

void IdTab::build_canvas(QWidget* tab, QVBoxLayout* area, const IdTabHandlers& on) {
    // Must come first: the lines below use preview_.cv, and the page buttons get their handlers
    // here.
    preview_.build(tab, area, on.prev_page, on.next_page);
    // Lets the preview ask for the current inputs whenever pages_changed() notifies it, instead of
    // being handed a copy that could go stale.
    preview_.set_inputs([this] { return pages_key(); });
    Canvas* cv = preview_.cv;
    cv->setAccessibleName(QStringLiteral("证件裁剪区域"));
    // Positions are rounded down, not towards zero: 12.7 becomes 12, and -0.3 becomes -1, so a
    // point just outside the left or top edge does not turn into pixel 0. The handler is copied
    // into the lambda, so it does not depend on `on` outliving this call.
    QObject::connect(cv, &Canvas::pressed, cv,
                     [press = on.press](QPointF p) { press(whole_pixels(p)); });
    QObject::connect(cv, &Canvas::dragged, cv,
                     [drag = on.drag](QPointF p) { drag(whole_pixels(p)); });
    // The position is dropped, since the last drag step has already placed the corner.
    QObject::connect(cv, &Canvas::released, cv, [release = on.release](QPointF) { release(); });
    // The current slot is read when the file is dropped, not when the tab is built. Of several
    // files dropped together the first is taken; the list must not be empty.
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
    // Filling an empty combo box selects its first entry and emits currentIndexChanged. The
    // connection is made afterwards because type_changed() writes to cw_e_ and ch_e_, which are
    // still null here.
    type_combo_->addItems(type_list());
    type_combo_->setMinimumContentsLength(24);
    // The width follows the 24 characters set above instead of the longest type name, so a long
    // entry cannot widen the column.
    type_combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    type_combo_->setAccessibleName(QStringLiteral("证件类型"));
    type_row->addWidget(type_combo_);
    type_row->addStretch(1);
    lay->addLayout(type_row);
    QObject::connect(type_combo_, &QComboBox::currentIndexChanged, box, on.type_changed);

    auto* size_row = new QHBoxLayout;
    size_row->addWidget(new QLabel(QStringLiteral("宽 (mm):"), box));
    // Starts with the text the editor's type already holds, so that field and type agree without a
    // signal.
    cw_e_ = entry(box, editor_.type().width_text, 8, QStringLiteral("宽 (mm)"));
    size_row->addWidget(cw_e_);
    size_row->addWidget(new QLabel(QStringLiteral("高 (mm):"), box));
    ch_e_ = entry(box, editor_.type().height_text, 8, QStringLiteral("高 (mm)"));
    size_row->addWidget(ch_e_);
    size_row->addStretch(1);
    lay->addLayout(size_row);
    // The fields start locked; type_changed() then sets this for each chosen type from its
    // fields_read_only.
    cw_e_->setReadOnly(true);
    ch_e_->setReadOnly(true);
    // textChanged is emitted for typing and for setText() alike, so the texts type_changed() fills
    // in pass through here too. The type is updated before pages_changed(), which compares the
    // pages against the new size. The text is stored as typed, even when it is half finished or
    // empty.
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
    // Closer than the 4 pixels rows_of() sets, as this frame holds one row for each slot.
    lay->setSpacing(2);
    for (const QString& key : id_keys()) {
        // Each row is a widget of its own so that a file dropped on it goes into its slot.
        auto* row_widget = new QWidget(box);
        auto* row = new QHBoxLayout(row_widget);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(key + ':', row_widget));
        auto* name = new QLabel(row_widget);
        // A fixed width keeps a long file name from pushing the buttons aside, and gives
        // refresh_slot_label() a known room to shorten the name to.
        name->setFixedWidth(char_width(name, 23));
        name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The label has to be in the map before the next line: set_slot_label() looks it up with
        // at(), which throws for a missing key.
        lbls_[key] = name;
        set_slot_label(key, kNoFileText, "#BBBBBB");
        row->addWidget(name);
        // `key` is captured by value, as the loop's reference is gone by the time the button is
        // clicked.
        auto* add = make_button(row_widget, QStringLiteral("添加"), 5,
                                [import = on.import, key] { import(key); });
        auto* rm = make_button(row_widget, QStringLiteral("移除"), 5,
                               [clear = on.clear, key] { clear(key); });
        // The two buttons have the same captions in each row, so the slot key is what tells a
        // screen reader user which document they act on.
        add->setAccessibleDescription(key);
        rm->setAccessibleDescription(key);
        row->addWidget(add);
        row->addWidget(rm);
        row->addStretch(1);
        // A drop goes into this row's slot whichever slot is current. As on the canvas, the first
        // file of several is used.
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
        // The caption must be exactly the slot key: switch_side() reads it back as the key and
        // select_side_radio() finds the button by it.
        auto* r = new QRadioButton(key, box);
        r->setChecked(key == editor_.side());
        sides_->addButton(r);
        row->addWidget(r);
        // Changing the slot toggles two buttons, the old one off and the new one on. Acting on the
        // checked one alone gives one switch_side() for each change.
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
    // "left" is the one direction IdTab::rotate() accepts.
    row->addWidget(
        make_button(box, QStringLiteral("↺ 旋转"), 8, [rotate = on.rotate] { rotate("left"); }));
    row->addWidget(vertical_separator(box));
    // A positive step turns clockwise and a negative one counter-clockwise; the two buttons send 1
    // and -1.
    QPushButton* clockwise =
        make_button(box, QStringLiteral("↷"), 3, [turn = on.rotate_angle] { turn(1); });
    clockwise->setToolTip(QStringLiteral("顺时针旋转 1°"));
    row->addWidget(clockwise);
    QPushButton* counter =
        make_button(box, QStringLiteral("↶"), 3, [turn = on.rotate_angle] { turn(-1); });
    counter->setToolTip(QStringLiteral("逆时针旋转 1°"));
    row->addWidget(counter);
    // Shows zero until apply() draws a source view and writes that view's angle here; other
    // redraws leave the text as it was.
    rot_lbl_ = new QLabel(QStringLiteral(" 0°"), box);
    QFont bold = rot_lbl_->font();
    bold.setPointSize(9);
    bold.setBold(true);
    rot_lbl_->setFont(bold);
    // Fixed, so that the buttons to the right do not move when the angle grows from one digit to
    // two.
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
        // Checked before toggled is connected, so that showing the editor's starting corner does
        // not call corner_selected() during the build.
        r->setChecked(c.corner == editor_.active_corner());
        // The id must be the Corner value: corner_selected() casts checkedId() back to a Corner,
        // and select_corner_radio() looks the button up by it. Without an id Qt would assign
        // negative numbers of its own.
        corners_->addButton(r, int(c.corner));
        row->addWidget(r);
        QObject::connect(r, &QRadioButton::toggled, r,
                         [corner_selected = on.corner_selected](bool checked) {
                             // The corner that loses its check emits as well; ignoring it leaves
                             // one edit for each change.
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
    // The direction words must be ones direction_from_name() knows, because move_corner() silently
    // ignores others. They are the same kind of words arrow() passes on for the keyboard.
    const Arrow arrows[] = {{"◀", "left", "角点左移 0.1 mm"},
                            {"▲", "up", "角点上移 0.1 mm"},
                            {"▼", "down", "角点下移 0.1 mm"},
                            {"▶", "right", "角点右移 0.1 mm"}};
    for (const Arrow& a : arrows) {
        // The lambda owns its direction as a QString, so it needs nothing from the local table
        // after this method returns.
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
        // Keeps the mode's value on the button, so that it can be recognised without relying on
        // its caption.
        r->setProperty(kModeProperty, value);
        // Compares with the mode the constructor set; the group then keeps one button checked at a
        // time.
        r->setChecked(value == mode_);
        group->addButton(r);
        lay->addWidget(r, 0, Qt::AlignLeft);
        // Unlike the controls that call `on`, these write the tab's state directly. The button
        // being switched off is ignored, and mode_ is set before pages_changed(), which reads it
        // to work out which documents find a place.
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
    // Set before the connection below, so the starting state is shown without a pages_changed().
    on->setChecked(wm_on_);
    QObject::connect(on, &QCheckBox::toggled, box, [this](bool checked) {
        wm_on_ = checked;
        pages_changed();
    });
    lay->addWidget(on);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("文字水印:"), box));
    auto* text = entry(box, wm_tx_, 30, QStringLiteral("文字水印"));
    // Lifts the fixed width entry() gave the field: with no upper limit and a minimum of 0, the
    // stretch factor below lets it take the rest of the row, and a long text cannot widen the
    // column.
    text->setMaximumWidth(QWIDGETSIZE_MAX);
    text->setMinimumWidth(0);
    // The text is stored while the watermark is off too, so it is there once switched on. Until
    // then pages_key() leaves it out, and typing does not make the preview outdated.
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
    // Saving has no method of its own in IdTab; what this button does comes entirely from the
    // handler passed in, and without one it does nothing.
    row->addWidget(make_button(parent, QStringLiteral("另存PDF"), 9, on.save));
    row->addStretch(1);
    return row;
}

}  // namespace plenvor::idcard
