#include "app/doc_tab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>
#include <utility>

#include "app/list_ops.h"
#include "core/modes.h"
#include "core/page_layout.h"
#include "invoice/invoice_reader.h"
#include "invoice/ui/invoice_list_window.h"
#include "invoice/ui/list_marks.h"
#include "io/source_import.h"
#include "io/ui/file_flows.h"
#include "printing/ui/print_panel.h"
#include "printing/ui/printer_panels.h"
#include "ui/canvas.h"
#include "ui/controls.h"
#include "ui/file_drop.h"
#include "ui/flow_ui.h"
#include "ui/left_out.h"
#include "ui/ordered_list.h"
#include "ui/scroll_column.h"

namespace plenvor {

namespace {

template <class Mode>
QString mode_value(Mode mode) {
    return QString::fromLatin1(mode_name(mode));
}

// The images of the list in order; shares their pixels, copies nothing.
std::vector<QImage> images_of(const SourceList& items) {
    std::vector<QImage> out;
    out.reserve(items.size());
    for (const auto& it : items) out.push_back(it.image);
    return out;
}

// Buttons placed from the left with `gap` pixels on each side of each button.
QHBoxLayout* button_row(const std::vector<QPushButton*>& buttons, int gap) {
    auto* row = new QHBoxLayout;
    row->setSpacing(2 * gap);
    row->addSpacing(gap);
    for (QPushButton* b : buttons) row->addWidget(b);
    row->addStretch(1);
    return row;
}

}  // namespace

DocTabDef invoice_tab_def() {
    using M = InvoiceMode;
    return {QStringLiteral("  发票打印  "),
            QStringLiteral("PDF发票/图片"),
            QStringLiteral("选择发票图片或PDF"),
            QStringLiteral("发票"),
            QStringLiteral("发票"),
            {{QStringLiteral("单张发票打印（A4单上排版）"), mode_value(M::single),
              QStringLiteral("单张")},
             {QStringLiteral("单张发票重复打印两张（上下排版）"), mode_value(M::repeat),
              QStringLiteral("重复")},
             {QStringLiteral("两张不同发票合并打印（上下排版）"), mode_value(M::two),
              QStringLiteral("两张合并")},
             {QStringLiteral("多张发票自动排版打印（上下排版）"), mode_value(M::multi),
              QStringLiteral("多张")}},
            mode_value(start_mode<M>()),
            [](const std::vector<QImage>& images, const QString& mode, bool cut_lines) {
                return invoice_sequence(images, mode_or_last<M>(mode.toStdString()), cut_lines);
            },
            [](int n, const QString& mode) {
                return documents_placed(plan_invoice_pages(n, mode_or_last<M>(mode.toStdString())));
            }};
}

DocTabDef ticket_tab_def() {
    using M = TicketMode;
    return {QStringLiteral("  车票打印  "),
            QStringLiteral("PDF车票/图片"),
            QStringLiteral("选择火车票图片或PDF"),
            QStringLiteral("火车票"),
            QStringLiteral("车票"),
            {{QStringLiteral("单张车票打印（A4单上排版）"), mode_value(M::single),
              QStringLiteral("单张")},
             {QStringLiteral("2张车票打印（A4上下排版）"), mode_value(M::two),
              QStringLiteral("上下两张")},
             {QStringLiteral("2张车票打印（2×2同方向排版,旋转后效果更佳）"), mode_value(M::two22),
              QStringLiteral("2×2 两张")},
             {QStringLiteral("4张车票打印（2×2同方向排版,旋转后效果更佳）"), mode_value(M::four),
              QStringLiteral("2×2 四张")}},
            mode_value(start_mode<M>()),
            [](const std::vector<QImage>& images, const QString& mode, bool cut_lines) {
                return ticket_sequence(images, mode_or_last<M>(mode.toStdString()), cut_lines);
            },
            [](int n, const QString& mode) {
                return documents_placed(plan_ticket_pages(n, mode_or_last<M>(mode.toStdString())));
            }};
}

DocTab::DocTab(DocTabDef def, FlowUi& ui, PrinterPanels& panels)
    : def_(std::move(def)), ui_(ui), panels_(panels), mode_(def_.start_mode) {}

void DocTab::build(QTabWidget* nb, int left_width, const DocTabHandlers& on) {
    auto* tab = new QWidget(nb);
    nb->addTab(tab, def_.caption);
    auto* tab_lay = new QHBoxLayout(tab);
    tab_lay->setContentsMargins(6, 6, 6, 6);
    tab_lay->setSpacing(6);

    // Left column: fixed width whatever its content asks for. On a short screen all but the
    // action row scrolls, so that the buttons that finish the work stay in sight.
    auto* column = new QWidget(tab);
    column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* outer = new QVBoxLayout(column);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* left = new QWidget(column);
    left->setFixedWidth(left_width);
    auto* col = new QVBoxLayout(left);
    // Every block of the column keeps 5 pixels from its sides; blocks add their own margins.
    col->setContentsMargins(5, 5, 5, 0);
    col->setSpacing(0);
    col->addWidget(build_list_frame(left, on), 1);
    col->addLayout(build_turn_row(left, on));
    col->addSpacing(4);
    col->addWidget(build_mode_frame(left));
    col->addSpacing(4);
    pv_ = panels_.make_panel(left);
    outer->addWidget(new ScrollColumn(left, column), 1);
    outer->addLayout(build_action_row(column, on));
    tab_lay->addWidget(column);

    auto* right = new QVBoxLayout;
    preview_.build(tab, right, on.prev_page, on.next_page);
    preview_.cv->setAccessibleName(def_.caption.trimmed() + QStringLiteral("预览"));
    preview_.set_inputs([this] { return pages_key(); });
    tab_lay->addLayout(right, 1);

    // Ctrl+Z wherever the focus is on the tab (a field with its own undo keeps the key).
    auto* undo = new QShortcut(QKeySequence::Undo, tab, on.undo);
    undo->setContext(Qt::WidgetWithChildrenShortcut);
}

QWidget* DocTab::build_list_frame(QWidget* parent, const DocTabHandlers& on) {
    auto* frame = new QGroupBox(def_.list_caption, parent);
    auto* lay = new QVBoxLayout(frame);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lb_ = new OrderedList(frame, on.move_rows);
    lb_->setAccessibleName(def_.list_caption);
    lb_->setToolTip(
        QStringLiteral("Ctrl/Shift 可选多行；拖动或 Ctrl+↑/↓ 调整顺序（即打印顺序）；"
                       "Delete 移除，Ctrl+Z 撤销"));
    lb_->setMinimumHeight(lb_->fontMetrics().height() * 7);
    lb_->setFocusPolicy(Qt::ClickFocus);
    QObject::connect(lb_, &QListWidget::itemSelectionChanged, lb_, on.select);
    accept_file_drops(lb_, on.drop);
    // Keys of the list itself, while it has the focus.
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence::Delete, on.remove},
        {QKeySequence(Qt::CTRL | Qt::Key_Up), on.move_up},
        {QKeySequence(Qt::CTRL | Qt::Key_Down), on.move_down}};
    for (const auto& [key, handler] : keys) new QShortcut(key, lb_, handler, Qt::WidgetShortcut);
    auto* list_row = new QVBoxLayout;
    list_row->setContentsMargins(5, 5, 5, 3);
    list_row->addWidget(lb_);
    lay->addLayout(list_row, 1);
    // The options sit under the list, which gives up their height: the rows below stay put.
    lay->addLayout(build_options_row(frame));
    lay->addLayout(build_totals_row(frame));

    auto* buttons = button_row({make_button(frame, QStringLiteral("添 加"), 8, on.add),
                                make_button(frame, QStringLiteral("移 除"), 8, on.remove),
                                make_button(frame, QStringLiteral("清 空"), 8, on.clear)},
                               15);
    buttons->setContentsMargins(8, 0, 8, 10);
    lay->addLayout(buttons);
    return frame;
}

QLayout* DocTab::build_turn_row(QWidget* parent, const DocTabHandlers& on) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(5, 5, 5, 10);
    row->setSpacing(0);
    row->addWidget(new QLabel(QStringLiteral("旋 转:"), parent));
    row->addSpacing(8 + 15);  // the label's own 8 pixels, then the button's 15
    row->addWidget(
        make_button(parent, QStringLiteral("↺ 左 转"), 8, [turn = on.turn] { turn("left"); }));
    row->addSpacing(15 + 15);
    row->addWidget(
        make_button(parent, QStringLiteral("↻ 右 转"), 8, [turn = on.turn] { turn("right"); }));
    row->addStretch(1);
    return row;
}

QLayout* DocTab::build_options_row(QWidget* parent) {
    // Off at start: a file's first page stands for it, its row saying how many pages it has.
    auto* all = new QCheckBox(QStringLiteral("导入全部页面"), parent);
    all->setAccessibleName(QStringLiteral("导入全部页面"));
    all->setToolTip(QStringLiteral("PDF 或 OFD 文件的每一页各成一项；只影响之后添加的文件"));
    all->setChecked(all_pages_);
    QObject::connect(all, &QCheckBox::toggled, all, [this](bool on) { all_pages_ = on; });
    // Off at start: the guides are drawn on the pages, so the preview, the print and the PDF
    // all show them.
    auto* cut = new QCheckBox(QStringLiteral("裁切线"), parent);
    cut->setAccessibleName(QStringLiteral("裁切线"));
    cut->setToolTip(QStringLiteral("在两张发票或四张车票之间画出虚线，方便裁开"));
    cut->setChecked(cut_lines_);
    QObject::connect(cut, &QCheckBox::toggled, cut, [this](bool on) {
        cut_lines_ = on;
        pages_changed();
    });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(5, 0, 5, 3);
    row->setSpacing(15);
    row->addWidget(all);
    row->addWidget(cut);
    row->addStretch(1);
    return row;
}

QWidget* DocTab::build_mode_frame(QWidget* parent) {
    auto* frame = new QGroupBox(QStringLiteral("打印模式"), parent);
    auto* lay = new QVBoxLayout(frame);
    lay->setContentsMargins(10, 3, 5, 3);
    lay->setSpacing(6);
    auto* group = new QButtonGroup(frame);
    for (const ModeChoice& choice : def_.modes) {
        auto* r = new QRadioButton(choice.caption, frame);
        r->setProperty(kModeProperty, choice.value);
        r->setChecked(choice.value == mode_);
        group->addButton(r);
        lay->addWidget(r);
        QObject::connect(r, &QRadioButton::toggled, r, [this, value = choice.value](bool on) {
            if (!on) return;
            mode_ = value;
            pages_changed();
        });
    }
    return frame;
}

QLayout* DocTab::build_action_row(QWidget* parent, const DocTabHandlers& on) {
    auto* row = button_row({make_button(parent, QStringLiteral("预  览"), 9, on.preview),
                            make_button(parent, QStringLiteral("打  印"), 9, on.print),
                            make_button(parent, QStringLiteral("另存PDF"), 9, on.save)},
                           12);
    row->setContentsMargins(5 + 5, 10, 5 + 5, 10);  // the column's 5 pixels, then the row's
    return row;
}

PageSequence DocTab::pages() const { return def_.layout(images_of(items_), mode_, cut_lines_); }

PagesKey DocTab::pages_key() const {
    PagesKey key{mode_, cut_lines_};
    for (const SourceItem& it : items_) key.append(it.image.cacheKey());
    return key;
}

void DocTab::pages_changed() {
    if (!lb_) return;  // not built yet
    const int n = int(items_.size());
    const int used = n > 0 ? def_.placed(n, mode_) : 0;
    QString word;
    for (const ModeChoice& choice : def_.modes)
        if (choice.value == mode_) word = choice.word;
    preview_.set_note(left_out_text(word, QStringLiteral("列表中的"), used, n));
    mark_used_rows(lb_, used);
    preview_.inputs_changed();
}

QLayout* DocTab::build_totals_row(QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(5, 0, 5, 3);
    totals_ = new QLabel(parent);
    totals_->setObjectName(QStringLiteral("totals"));
    show_totals(totals_, ledger_);
    row->addWidget(totals_, 1);
    auto* list = new QPushButton(QStringLiteral("清 单"), parent);
    list->setAccessibleName(QStringLiteral("清单"));
    list->setToolTip(QStringLiteral("列出本页的发票：号码、日期、金额，可导出 CSV"));
    QObject::connect(list, &QPushButton::clicked, list, [this] { show_list(); });
    row->addWidget(list);
    return row;
}

ReadBeside DocTab::reader() {
    return [this](const QString& path, const OpenedFile& opened) -> std::function<void()> {
        invoice::InvoiceData data =
            invoice::read_invoice(path, opened.kind, opened.image, opened.page);
        return [this, path, page = opened.page, data = std::move(data)] {
            ledger_.add(path, data, {}, page);
        };
    };
}

void DocTab::show_marks() {
    // An item added by another route than the tab's (none today) is read on the spot.
    while (ledger_.entries().size() < items_.size()) {
        const SourceItem& item = items_[ledger_.entries().size()];
        ledger_.add(item.path,
                    invoice::read_invoice(item.path, source_kind(file_extension(item.path)),
                                          item.image, item.page),
                    {}, item.page);
    }
    mark_rows(lb_, ledger_);
    show_totals(totals_, ledger_);
}

void DocTab::after_add(int first_new) {
    // Files came in: the undo lets go of what it kept, so that a cleared batch does not stay in
    // memory under the next one.
    if (int(items_.size()) > first_new) undo_ = {};
    show_marks();
    std::vector<int> drop = ask_to_drop_new_copies(ledger_, first_new, ui_);
    if (drop.empty()) return;
    std::reverse(drop.begin(), drop.end());
    remove_rows(list(), drop);  // part of the add, not an edit to undo: released at once
    show_marks();
}

void DocTab::add() {
    const int first = int(items_.size());
    choose_and_add_files(items_, lb_, def_.add_title, ui_, reader(), all_pages_);
    after_add(first);
    pages_changed();
}

void DocTab::add_paths(const QStringList& paths) {
    const int first = int(items_.size());
    add_paths_to_list(items_, lb_, paths, ui_, reader(), all_pages_);
    after_add(first);
    pages_changed();
}

TabList DocTab::list() {
    show_marks();
    return {items_, ledger_, lb_};
}

void DocTab::remove() {
    const std::vector<int> rows = selected_rows(lb_);
    if (rows.empty()) return;
    undo_ = remove_rows(list(), rows);
    images_dropped();
    show_marks();
    pages_changed();
}

void DocTab::clear() {
    const int n = int(items_.size());
    if (n == 0) return;
    if (n > 1) {
        const FlowMessage box{
            FlowMessage::Warning, QStringLiteral("清空列表"),
            QStringLiteral("确定清空列表中的 %1 个文件？可按 Ctrl+Z 撤销。").arg(n)};
        if (!ui_.ask(box, QStringLiteral("清 空"))) return;
    }
    std::vector<int> all(static_cast<size_t>(n));
    std::iota(all.begin(), all.end(), 0);
    undo_ = remove_rows(list(), all);
    images_dropped();
    show_marks();
    pages_changed();
}

void DocTab::turn(const QString& d) {
    const PagesKey before = pages_key();
    ui_.run([&] { rotate_item(items_, lb_, preview_.cv, d); }, QStringLiteral("错误"));
    if (pages_key() != before) images_dropped();
    pages_changed();
}

void DocTab::images_dropped() {
    if (!preview_.cache.empty()) preview_.cache.keep_encoded();
}

void DocTab::reorder(const std::vector<int>& order) {
    ListUndo moved = reorder_rows(list(), order);
    if (moved.empty()) return;  // nothing moved: the last edit stays the one to undo
    undo_ = std::move(moved);
    show_marks();
    pages_changed();
}

void DocTab::move_up() { reorder(order_moving_up(int(items_.size()), selected_rows(lb_))); }
void DocTab::move_down() { reorder(order_moving_down(int(items_.size()), selected_rows(lb_))); }
void DocTab::move_rows(const std::vector<int>& rows, int before) {
    reorder(order_dropping(int(items_.size()), rows, before));
}

void DocTab::undo() {
    if (!undo_edit(list(), undo_)) return;
    show_marks();
    pages_changed();
}

void DocTab::show_list() {
    InvoiceListWindow window(ledger_, def_.list_caption + QStringLiteral("清单"), ui_,
                             ui_.window());
    const FlowUi::LocalLoop modal(ui_);
    window.exec();
}
void DocTab::select() { select_item(items_, lb_, preview_.cv); }

void DocTab::print() { print_pages(generator(), pv_, def_.print_label, ui_, panels_.spooler()); }

void DocTab::preview_pages() { preview_.preview(generator(), ui_); }
void DocTab::prev_page() { preview_.step(-1, generator(), ui_); }
void DocTab::next_page() { preview_.step(+1, generator(), ui_); }

}  // namespace plenvor
