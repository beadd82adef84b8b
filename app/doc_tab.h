#pragma once
// The invoice tab and the ticket tab: one layout and one set of handlers, built twice from a
// table of captions, modes and messages. The tab owns its file list, its mode and its preview.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/list_ops.h"
#include "core/image_ops.h"
#include "invoice/ledger.h"
#include "io/source_list.h"
#include "io/ui/file_flows.h"
#include "ui/page_preview.h"

class QLabel;
class QLayout;
class QListWidget;
class QTabWidget;
class QWidget;

namespace plenvor {

class FlowUi;
class PrintPanel;
class PrinterPanels;

struct ModeChoice {
    QString caption;  // the radio button's text
    QString value;    // the mode's name
    QString word;     // its short name in the note on what it leaves out: "单张"
};

struct DocTabDef {
    QString caption;       // the notebook tab
    QString list_caption;  // the frame around the list
    QString add_title;     // the open dialog of "添 加"
    QString print_label;   // names the documents in the print message
    QString save_label;    // the proposed PDF file name
    std::vector<ModeChoice> modes;
    QString start_mode;
    // The tab's layouts: pages for the images in list order and a mode name, with or without
    // the cut guides, each made when it is wanted.
    std::function<PageSequence(const std::vector<QImage>&, const QString& mode, bool cut_lines)>
        layout;
    // How many of `n` (at least 1) documents, from the first, the layouts place in `mode`.
    std::function<int(int n, const QString& mode)> placed;
};

// The invoice tab's and the ticket tab's tables.
DocTabDef invoice_tab_def();
DocTabDef ticket_tab_def();

// What the tab's controls call. App hands in its handlers by name, so that a control reaches
// nothing but the handler the window's table gives it; one left out does nothing.
struct DocTabHandlers {
    std::function<void()> add = [] {};                            // "添 加"
    std::function<void()> remove = [] {};                         // "移 除"
    std::function<void()> clear = [] {};                          // "清 空"
    std::function<void()> select = [] {};                         // the list's selection
    std::function<void(const QStringList&)> drop = [](auto&) {};  // files dropped on the list
    std::function<void(const QString&)> turn = [](auto&) {};  // "↺ 左 转" "left", "↻ 右 转" "right"
    std::function<void()> move_up = [] {};                    // Ctrl+↑ on the list
    std::function<void()> move_down = [] {};                  // Ctrl+↓ on the list
    // Rows dragged within the list: the rows, and the row they were dropped in front of.
    std::function<void(const std::vector<int>&, int)> move_rows = [](auto&, int) {};
    std::function<void()> undo = [] {};       // Ctrl+Z on the tab
    std::function<void()> preview = [] {};    // "预  览"
    std::function<void()> print = [] {};      // "打  印"
    std::function<void()> save = [] {};       // "另存PDF"
    std::function<void()> prev_page = [] {};  // "▲ 上一页"
    std::function<void()> next_page = [] {};  // "▼ 下一页"
};

class DocTab {
  public:
    DocTab(DocTabDef def, FlowUi& ui, PrinterPanels& panels);
    DocTab(const DocTab&) = delete;
    DocTab& operator=(const DocTab&) = delete;

    // Adds the tab to the notebook with all its controls, each calling its entry of `on`.
    void build(QTabWidget* nb, int left_width, const DocTabHandlers& on);

    // The page generator: the list's images in order, laid out in the current mode.
    PageList generate_pages() const { return pages().all(); }
    // The same pages unmade, for the flows that make them one at a time.
    PageSequence pages() const;
    // Names the documents in the proposed PDF file name.
    const QString& save_label() const { return def_.save_label; }

    // The work behind the tab's handlers. Adding reads each file's invoice on the import
    // worker beside decoding it; afterwards duplicate rows are marked, the totals line is
    // brought up to date, and one box offers to drop the copies the add brought.
    void add();
    void add_paths(const QStringList& paths);
    // "清 单": the table of the tab's invoices, with "导出 CSV".
    void show_list();
    // Removing, clearing and reordering act on every chosen row and can be undone once, until
    // files are added; a clear of more than one file asks first.
    void remove();
    void clear();
    // "↺ 左 转" ("left") and "↻ 右 转" ("right") on the selected row.
    void turn(const QString& d);
    // The list let go of images the preview's pages were made from: the preview keeps its
    // pages without them.
    void images_dropped();
    void move_up();
    void move_down();
    void move_rows(const std::vector<int>& rows, int before);
    void undo();
    // Lets go of what an undo would have brought back (at quit).
    void forget_undo() { undo_ = {}; }
    void select();
    void print();
    void preview_pages();
    void prev_page();
    void next_page();

    // Everything that may change the pages ends here: the list, the mode, "裁切线". Brings
    // the note on the rows the mode leaves out and the marks on the rows it uses up to date,
    // and tells the preview, which then shows whether its pages are still current.
    void pages_changed();
    // What the pages are made from: the mode, "裁切线" and every image in list order.
    PagesKey pages_key() const;

    // The state, which the window's names refer to.
    SourceList& items() { return items_; }
    QString& mode() { return mode_; }
    bool& cut_lines() { return cut_lines_; }  // "裁切线": dashed guides where the sheet is cut
    // "导入全部页面": each page of a PDF or OFD file added from now on is an item of its own.
    bool& all_pages() { return all_pages_; }
    PagePreview& preview() { return preview_; }
    QListWidget*& lb() { return lb_; }
    const invoice::Ledger& invoices() const { return ledger_; }
    PrintPanel*& pv() { return pv_; }

  private:
    QWidget* build_list_frame(QWidget* parent, const DocTabHandlers& on);
    QLayout* build_turn_row(QWidget* parent, const DocTabHandlers& on);
    QLayout* build_options_row(QWidget* parent);
    QWidget* build_mode_frame(QWidget* parent);
    QLayout* build_action_row(QWidget* parent, const DocTabHandlers& on);
    QLayout* build_totals_row(QWidget* parent);
    ReadBeside reader();
    void after_add(int first_new);
    // The list's three parts, the ledger first brought up to the items.
    TabList list();
    void reorder(const std::vector<int>& order);
    void show_marks();
    PageSequenceGenerator generator() {
        return [this] { return pages(); };
    }

    const DocTabDef def_;
    FlowUi& ui_;
    PrinterPanels& panels_;
    SourceList items_;
    QString mode_;
    bool cut_lines_ = false;
    bool all_pages_ = false;
    PagePreview preview_;
    QListWidget* lb_ = nullptr;
    PrintPanel* pv_ = nullptr;
    invoice::Ledger ledger_;  // entry i is the invoice of items_[i]
    QLabel* totals_ = nullptr;
    ListUndo undo_;  // the last remove, clear or reorder
};

}  // namespace plenvor
