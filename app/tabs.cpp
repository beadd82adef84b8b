// The invoice and ticket tabs: one layout built twice, and the list operations behind it.
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/app.h"
#include "app/canvas.h"
#include "app/file_drop.h"
#include "app/widget_sizes.h"
#include "printing/ui/print_panel.h"

namespace plenvor {

struct App::TabTraits {
    QString caption;
    QString list_caption;
    std::vector<std::pair<QString, QString>> modes;  // caption, value
    QString default_mode;
    QString* mode;
    SourceList* items;
    std::function<void()> add, rm, clr, sel, print, save, prev, prev_page, next_page;
};

struct App::TabWidgets {
    QListWidget* lb;
    PrintPanel* pv;
    Canvas* cv;
    QLabel* pg_lbl;
};

namespace {

QPushButton* button(QWidget* parent, const QString& text, int chars, std::function<void()> f) {
    auto* b = new QPushButton(text, parent);
    set_width_chars(b, chars);
    QObject::connect(b, &QPushButton::clicked, parent, [f = std::move(f)] { f(); });
    return b;
}

// A row of buttons placed from the left with `gap` pixels on each side of each button.
QHBoxLayout* button_row(const std::vector<QPushButton*>& buttons, int gap) {
    auto* row = new QHBoxLayout;
    row->setSpacing(2 * gap);
    row->addSpacing(gap);
    for (QPushButton* b : buttons) row->addWidget(b);
    row->addStretch(1);
    return row;
}

}  // namespace

App::TabWidgets App::build_doc_tab(const TabTraits& tab_def) {
    auto* tab = new QWidget(nb);
    nb->addTab(tab, tab_def.caption);
    auto* tab_lay = new QHBoxLayout(tab);
    tab_lay->setContentsMargins(6, 6, 6, 6);
    tab_lay->setSpacing(6);

    // Left column: fixed width whatever its content asks for.
    auto* left = new QWidget(tab);
    left->setFixedWidth(LEFT_W);
    tab_lay->addWidget(left);
    auto* col = new QVBoxLayout(left);
    // Every block of the column keeps 5 pixels from its sides; blocks add their own margins.
    col->setContentsMargins(5, 5, 5, 0);
    col->setSpacing(0);

    auto* list_box = new QGroupBox(tab_def.list_caption, left);
    auto* list_lay = new QVBoxLayout(list_box);
    list_lay->setContentsMargins(5, 5, 5, 10);
    list_lay->setSpacing(3);
    auto* lb = new QListWidget(list_box);
    lb->setSelectionMode(QAbstractItemView::SingleSelection);
    lb->setMinimumHeight(lb->fontMetrics().height() * 7);
    lb->setFocusPolicy(Qt::ClickFocus);
    list_lay->addWidget(lb, 1);
    QObject::connect(lb, &QListWidget::itemSelectionChanged, lb, tab_def.sel);
    accept_file_drops(lb, [this, items = tab_def.items, lb](const QStringList& paths) {
        _add_paths(*items, lb, paths);
    });
    auto* list_buttons = button_row({button(list_box, QStringLiteral("添 加"), 8, tab_def.add),
                                     button(list_box, QStringLiteral("移 除"), 8, tab_def.rm),
                                     button(list_box, QStringLiteral("清 空"), 8, tab_def.clr)},
                                    15);
    list_buttons->setContentsMargins(8, 0, 8, 0);
    list_lay->addLayout(list_buttons);
    col->addWidget(list_box, 1);

    auto* rot = new QHBoxLayout;
    rot->setContentsMargins(5, 5, 0, 10);
    rot->setSpacing(0);
    rot->addWidget(new QLabel(QStringLiteral("旋 转:"), left));
    rot->addSpacing(8);
    auto* turn_left_btn = button(left, QStringLiteral("↺ 左 转"), 8, [] {});
    auto* turn_right_btn = button(left, QStringLiteral("↻ 右 转"), 8, [] {});
    rot->addWidget(turn_left_btn);
    rot->addSpacing(30);
    rot->addWidget(turn_right_btn);
    rot->addStretch(1);
    col->addLayout(rot);

    auto* mode_box = new QGroupBox(QStringLiteral("打印模式"), left);
    auto* mode_lay = new QVBoxLayout(mode_box);
    mode_lay->setContentsMargins(10, 3, 5, 3);
    mode_lay->setSpacing(6);
    auto* group = new QButtonGroup(mode_box);
    *tab_def.mode = tab_def.default_mode;
    for (const auto& [caption, value] : tab_def.modes) {
        auto* r = new QRadioButton(caption, mode_box);
        r->setChecked(value == tab_def.default_mode);
        group->addButton(r);
        mode_lay->addWidget(r);
        QObject::connect(r, &QRadioButton::toggled, r, [mode = tab_def.mode, value](bool on) {
            if (on) *mode = value;
        });
    }
    col->addSpacing(4);
    col->addWidget(mode_box);
    col->addSpacing(4);

    PrintPanel* pv = _make_print_panel(left);

    auto* actions = button_row({button(left, QStringLiteral("预  览"), 9, tab_def.prev),
                                button(left, QStringLiteral("打  印"), 9, tab_def.print),
                                button(left, QStringLiteral("另存PDF"), 9, tab_def.save)},
                               12);
    actions->setContentsMargins(5, 10, 5, 10);
    col->addLayout(actions);

    // Right area: the canvas over the page navigation row.
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    auto* cv = new Canvas(tab);
    right->addWidget(cv, 1);
    auto* nav = new QHBoxLayout;
    nav->setSpacing(0);
    auto* lbl = new QLabel(QStringLiteral("预览打印：共 0 页"), tab);
    lbl->setAlignment(Qt::AlignCenter);
    nav->addSpacing(20);
    nav->addWidget(button(tab, QStringLiteral("▲ 上一页"), 10, tab_def.prev_page));
    nav->addSpacing(20);
    nav->addWidget(lbl, 1);
    nav->addSpacing(20);
    nav->addWidget(button(tab, QStringLiteral("▼ 下一页"), 10, tab_def.next_page));
    nav->addSpacing(20);
    right->addLayout(nav);
    tab_lay->addLayout(right, 1);

    QObject::connect(turn_left_btn, &QPushButton::clicked, turn_left_btn,
                     [this, items = tab_def.items, lb, cv] {
                         _rotate_item(*items, lb, cv, QStringLiteral("left"));
                     });
    QObject::connect(turn_right_btn, &QPushButton::clicked, turn_right_btn,
                     [this, items = tab_def.items, lb, cv] {
                         _rotate_item(*items, lb, cv, QStringLiteral("right"));
                     });
    return {lb, pv, cv, lbl};
}

void App::_build_invoice_tab() {
    TabTraits tab_def{
        QStringLiteral("  发票打印  "),
        QStringLiteral("PDF发票/图片"),
        {{QStringLiteral("单张发票打印（A4单上排版）"), QStringLiteral("single")},
         {QStringLiteral("单张发票重复打印两张（上下排版）"), QStringLiteral("repeat")},
         {QStringLiteral("两张不同发票合并打印（上下排版）"), QStringLiteral("two")},
         {QStringLiteral("多张发票自动排版打印（上下排版）"), QStringLiteral("multi")}},
        QStringLiteral("two"),
        &_inv_mode,
        &invoices,
        [this] { _inv_add(); },
        [this] { _inv_rm(); },
        [this] { _inv_clr(); },
        [this] { _inv_sel(); },
        [this] { _inv_print(); },
        [this] { _do_save_pdf([this] { return _inv_gen_pages(); }, QStringLiteral("发票")); },
        [this] { _inv_prev(); },
        [this] { _inv_prev_page(); },
        [this] { _inv_next_page(); },
    };
    const TabWidgets w = build_doc_tab(tab_def);
    _inv_lb = w.lb;
    _inv_pv = w.pv;
    _inv_cv = w.cv;
    _inv_pg_lbl = w.pg_lbl;
    _inv_pages_cache.clear();
    _inv_page_idx = 0;
}

void App::_build_train_tab() {
    TabTraits tab_def{
        QStringLiteral("  车票打印  "),
        QStringLiteral("PDF车票/图片"),
        {{QStringLiteral("单张车票打印（A4单上排版）"), QStringLiteral("single")},
         {QStringLiteral("2张车票打印（A4上下排版）"), QStringLiteral("two")},
         {QStringLiteral("2张车票打印（2×2同方向排版,旋转后效果更佳）"), QStringLiteral("two22")},
         {QStringLiteral("4张车票打印（2×2同方向排版,旋转后效果更佳）"), QStringLiteral("four")}},
        QStringLiteral("two22"),
        &_tr_mode,
        &trains,
        [this] { _tr_add(); },
        [this] { _tr_rm(); },
        [this] { _tr_clr(); },
        [this] { _tr_sel(); },
        [this] { _tr_print(); },
        [this] { _do_save_pdf([this] { return _tr_generate_pages(); }, QStringLiteral("车票")); },
        [this] { _tr_prev(); },
        [this] { _tr_prev_page(); },
        [this] { _tr_next_page(); },
    };
    const TabWidgets w = build_doc_tab(tab_def);
    _tr_lb = w.lb;
    _tr_pv = w.pv;
    _tr_cv = w.cv;
    _tr_pg_lbl = w.pg_lbl;
    _tr_pages_cache.clear();
    _tr_page_idx = 0;
}

void App::_inv_add() { _add_files(invoices, _inv_lb, QStringLiteral("选择发票图片或PDF")); }
void App::_inv_rm() { _remove_item(invoices, _inv_lb); }
void App::_inv_clr() { _clear_items(invoices, _inv_lb); }
void App::_inv_sel() { _select_item(invoices, _inv_lb, _inv_cv); }
void App::_inv_print() {
    _do_print_safe([this] { return _inv_gen_pages(); }, _inv_pv, QStringLiteral("发票"));
}

void App::_tr_add() { _add_files(trains, _tr_lb, QStringLiteral("选择火车票图片或PDF")); }
void App::_tr_rm() { _remove_item(trains, _tr_lb); }
void App::_tr_clr() { _clear_items(trains, _tr_lb); }
void App::_tr_sel() { _select_item(trains, _tr_lb, _tr_cv); }
void App::_tr_print() {
    _do_print_safe([this] { return _tr_generate_pages(); }, _tr_pv, QStringLiteral("火车票"));
}

}  // namespace plenvor
