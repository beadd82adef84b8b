#pragma once
// The invoice tab and the ticket tab: one layout and one set of handlers, built twice from a
// table of captions, modes and messages. The tab owns its file list, its mode and its preview.
#include <QString>
#include <functional>
#include <vector>

#include "core/image_ops.h"
#include "io/source_list.h"
#include "ui/page_preview.h"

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
    // the cut guides.
    std::function<PageList(const std::vector<QImage>&, const QString& mode, bool cut_lines)> layout;
};

// The invoice tab's and the ticket tab's tables.
DocTabDef invoice_tab_def();
DocTabDef ticket_tab_def();

class DocTab {
  public:
    DocTab(DocTabDef def, FlowUi& ui, PrinterPanels& panels);
    DocTab(const DocTab&) = delete;
    DocTab& operator=(const DocTab&) = delete;

    // Adds the tab to the notebook with all its controls.
    void build(QTabWidget* nb, int left_width);

    // The page generator: the list's images in order, laid out in the current mode.
    PageList generate_pages() const;

    // Handlers of the tab's controls.
    void add();
    void add_paths(const QStringList& paths);  // files dropped on the list
    void remove();
    void clear();
    void select();
    void turn(const QString& d);
    void print();
    void save();
    void preview_pages();
    void prev_page();
    void next_page();

    SourceList items;
    QString mode;
    bool cut_lines = false;  // "裁切线": dashed guides where the sheet is cut
    PagePreview preview;
    QListWidget* lb = nullptr;
    PrintPanel* pv = nullptr;

  private:
    QWidget* build_list_frame(QWidget* parent);
    QLayout* build_turn_row(QWidget* parent);
    QWidget* build_mode_frame(QWidget* parent);
    QLayout* build_action_row(QWidget* parent);
    PageGenerator generator() {
        return [this] { return generate_pages(); };
    }

    const DocTabDef def_;
    FlowUi& ui_;
    PrinterPanels& panels_;
};

}  // namespace plenvor
