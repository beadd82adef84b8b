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

class IdTab {
  public:
    IdTab(FlowUi& ui, PrinterPanels& panels);
    IdTab(const IdTab&) = delete;
    IdTab& operator=(const IdTab&) = delete;

    // Adds the tab to the notebook with all its controls.
    void build(QTabWidget* nb, int left_width);

    // ---- Type and slots ------------------------------------------------------------------------
    void type_changed();
    SizeMm crop_dims() const { return editor.type().crop_dims(); }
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
    QImage scale_to_1to1(const QImage& img) const;
    PageList generate_pages() const;
    void preview_pages();
    void prev_page();
    void next_page();
    void print();
    void save();

    // ---- State ---------------------------------------------------------------------------------
    IdEditor editor;     // the slots, the current slot and corner, the type
    QString mode;        // "col", "row2", "single" or "multi"
    bool wm_on = false;  // the watermark switch
    QString wm_tx;       // the watermark text
    PagePreview preview;
    QComboBox* type_combo = nullptr;
    QLineEdit* cw_e = nullptr;
    QLineEdit* ch_e = nullptr;
    QLabel* size_hint = nullptr;
    std::map<QString, QLabel*> lbls;  // file-name label per slot key
    QLabel* rot_lbl = nullptr;
    PrintPanel* pv = nullptr;
    QWidget* tab_page = nullptr;

  private:
    QWidget* build_type_frame(QWidget* parent);
    QWidget* build_slot_frame(QWidget* parent);
    QWidget* build_adjust_frame(QWidget* parent);
    QHBoxLayout* build_side_row(QWidget* box);
    QHBoxLayout* build_turn_row(QWidget* box);
    QHBoxLayout* build_corner_row(QWidget* box);
    QHBoxLayout* build_arrow_row(QWidget* box);
    QWidget* build_mode_frame(QWidget* parent);
    QWidget* build_watermark_frame(QWidget* parent);
    QHBoxLayout* build_action_row(QWidget* parent);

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
    PageGenerator generator() const {
        return [this] { return generate_pages(); };
    }

    FlowUi& ui_;
    PrinterPanels& panels_;
    QTabWidget* nb_ = nullptr;
    QButtonGroup* sides_ = nullptr;
    QButtonGroup* corners_ = nullptr;
};

}  // namespace idcard
}  // namespace plenvor
