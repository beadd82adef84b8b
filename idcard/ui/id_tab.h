#pragma once
// The identity-document tab: the document type, the four slot rows, the crop editor's controls
// and canvas, the mode, the watermark, printing and the page preview. The editing itself is
// IdEditor's; the handlers here read the controls, call it and draw what it returns.
#include <QImage>
#include <QPointF>
#include <QString>
#include <functional>
#include <map>
#include <optional>

#include "core/image_ops.h"
#include "idcard/id_editor.h"
#include "ui/page_preview.h"

class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace plenvor {

class FlowUi;
class PrintPanel;
class PrinterPanels;

namespace idcard {

// What the tab's controls call. The window hands in its handlers by name, so that a control
// reaches nothing but the handler the window's table gives it; one left out does nothing.
struct IdTabHandlers {
    std::function<void()> type_changed = [] {};                     // the type combo box
    std::function<void(const QString& key)> import = [](auto&) {};  // a row's "添加"
    std::function<void(const QString& key)> clear = [](auto&) {};   // a row's "移除"
    // A file dropped on a row (its key) or on the canvas (the current slot's key).
    std::function<void(const QString& key, const QString& path)> import_path = [](auto&, auto&) {};
    std::function<void()> switch_side = [] {};                            // the slot radio buttons
    std::function<void(const QString& direction)> rotate = [](auto&) {};  // "↺ 旋转": "left"
    std::function<void(int delta)> rotate_angle = [](int) {};             // "↷" 1, "↶" -1
    std::function<void()> confirm_crop = [] {};                           // "✄ 裁剪确认"
    std::function<void()> corner_selected = [] {};  // the corner radio buttons
    std::function<void()> auto_detect = [] {};      // "自动识别"
    std::function<void(const QString& direction)> move_corner = [](auto&) {};  // "◀" "▲" "▼" "▶"
    // The canvas's left button, at whole canvas pixels.
    std::function<void(QPointF)> press = [](QPointF) {};
    std::function<void(QPointF)> drag = [](QPointF) {};
    std::function<void()> release = [] {};
    std::function<void()> preview = [] {};    // "预  览"
    std::function<void()> print = [] {};      // "打  印"
    std::function<void()> save = [] {};       // "另存PDF"
    std::function<void()> prev_page = [] {};  // "▲ 上一页"
    std::function<void()> next_page = [] {};  // "▼ 下一页"
};

class IdTab {
  public:
    IdTab(FlowUi& ui, PrinterPanels& panels);
    IdTab(const IdTab&) = delete;
    IdTab& operator=(const IdTab&) = delete;

    // Adds the tab to the notebook with all its controls, each calling its entry of `on`.
    void build(QTabWidget* nb, int left_width, const IdTabHandlers& on);

    // ---- Type and slots ------------------------------------------------------------------------
    void type_changed();
    SizeMm crop_dims() const { return editor_.type().crop_dims(); }
    void import(const QString& key);                            // "添加": an open dialog
    void import_path(const QString& key, const QString& path);  // also files dropped on a row
    void clear(const QString& key);                             // "移除"
    void switch_side();                                         // the slot radio buttons

    // ---- Views ---------------------------------------------------------------------------------
    void show_source(const QString& key);
    void draw_crop_template(int cw, int ch, double mm_to_px);
    void draw_crop_corners(const QString& key, std::optional<QSize> canvas = std::nullopt);
    void show_cropped(const QString& key);

    // ---- Editing the current slot --------------------------------------------------------------
    void press(QPointF pos);
    void drag(QPointF pos);
    void release();
    void corner_selected();
    void move_corner(const QString& direction);
    // The arrow keys of the main window; true when the key was used here.
    bool arrow(const QString& direction);
    void rotate(const QString& direction);
    void rotate_angle(int delta);
    void auto_detect();  // "自动识别"
    void confirm_crop();

    // ---- Pages ---------------------------------------------------------------------------------
    // Before preview, print or save make pages: when slots have corners moved but not
    // confirmed, one box for this action names them and offers "裁剪并继续" (confirm their crops,
    // as "✄ 裁剪确认" would) or "按原图继续" (leave them as they are, for this action only).
    // Whether the action goes on: false when the box is closed, or a crop is refused.
    bool settle_unconfirmed_corners();
    QImage scale_to_1to1(const QImage& img) const;
    PageList generate_pages() const;
    // Names the documents in the print message and the proposed PDF file name.
    static const QString& label();
    void preview_pages();
    void prev_page();
    void next_page();
    void print();
    // What the pages are made from: the slots' documents, the type, the mode and the
    // watermark text as the pages take it.
    PagesKey pages_key() const;
    // After anything that may change the pages: brings the note on the documents the mode
    // leaves out and the marks on the slot rows up to date, and tells the preview, which then
    // shows whether its pages are still current.
    void pages_changed();

    // ---- State, which the window's names refer to ----------------------------------------------
    IdEditor& editor() { return editor_; }  // the slots, the current slot and corner, the type
    QString& mode() { return mode_; }       // "col", "row2", "single" or "multi"
    bool& wm_on() { return wm_on_; }        // the watermark switch
    QString& wm_tx() { return wm_tx_; }     // the watermark text
    PagePreview& preview() { return preview_; }
    QComboBox*& type_combo() { return type_combo_; }
    QLineEdit*& cw_e() { return cw_e_; }
    QLineEdit*& ch_e() { return ch_e_; }
    QLabel*& size_hint() { return size_hint_; }
    std::map<QString, QLabel*>& lbls() { return lbls_; }  // file-name label per slot key
    QLabel*& rot_lbl() { return rot_lbl_; }
    PrintPanel*& pv() { return pv_; }

  private:
    QWidget* build_type_frame(QWidget* parent, const IdTabHandlers& on);
    QWidget* build_slot_frame(QWidget* parent, const IdTabHandlers& on);
    QWidget* build_adjust_frame(QWidget* parent, const IdTabHandlers& on);
    QHBoxLayout* build_side_row(QWidget* box, const IdTabHandlers& on);
    QHBoxLayout* build_turn_row(QWidget* box, const IdTabHandlers& on);
    QHBoxLayout* build_corner_row(QWidget* box, const IdTabHandlers& on);
    QHBoxLayout* build_arrow_row(QWidget* box, const IdTabHandlers& on);
    QWidget* build_mode_frame(QWidget* parent);
    QWidget* build_watermark_frame(QWidget* parent);
    QHBoxLayout* build_action_row(QWidget* parent, const IdTabHandlers& on);
    void build_canvas(QWidget* tab, QVBoxLayout* area, const IdTabHandlers& on);

    // Runs one editing operation on the canvas size of the moment and draws what it returns for
    // slot `key`. A failure (memory running out, say) is shown in the error box "错误"; the
    // editor changes nothing before its images exist, so the slot stays as it was.
    void edit(const QString& key, const std::function<Redraw(QSize canvas)>& op);
    // The canvas size the views use, after pending layout has settled.
    QSize canvas_size() const;
    // Draws what the editor asked for, for slot `key` on a canvas of `canvas` (the size the
    // editor was given), and shows its message.
    void apply(const Redraw& redraw, const QString& key, QSize canvas);
    void select_side_radio(const QString& key);
    void select_corner_radio();
    void set_slot_label(const QString& key, const QString& text, const char* colour);
    // The slot's row as its state is: the file's name, marked when the pages cut the document
    // from its detected corners; or the prompt of an empty slot.
    void refresh_slot_label(const QString& key);
    PageGenerator generator() const {
        return [this] { return generate_pages(); };
    }

    FlowUi& ui_;
    PrinterPanels& panels_;
    IdEditor editor_;
    QString mode_;
    bool wm_on_ = false;
    QString wm_tx_;
    PagePreview preview_;
    QComboBox* type_combo_ = nullptr;
    QLineEdit* cw_e_ = nullptr;
    QLineEdit* ch_e_ = nullptr;
    QLabel* size_hint_ = nullptr;
    std::map<QString, QLabel*> lbls_;
    QLabel* rot_lbl_ = nullptr;
    PrintPanel* pv_ = nullptr;
    QTabWidget* nb_ = nullptr;
    QButtonGroup* sides_ = nullptr;
    QButtonGroup* corners_ = nullptr;
    // While the mode leaves documents out: the rows of the filled slots it uses and leaves out.
    enum class SlotMark { used, left_out };
    std::map<QString, SlotMark> slot_marks_;
};

}  // namespace idcard
}  // namespace plenvor
