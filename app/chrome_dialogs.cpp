#include "app/chrome_dialogs.h"

#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QScreen>
#include <QSize>
#include <QVBoxLayout>
#include <algorithm>

#include "app/title.h"
#include "app/window_fit.h"
#include "core/geometry.h"
#include "ui/controls.h"
#include "ui/scroll_column.h"

namespace plenvor {

namespace {

QLabel* text_label(const QString& text, int points, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSize(points);
    f.setBold(bold);
    label->setFont(f);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Lines wrap at `px` pixels: the label is as wide as its longest line, but never wider.
void wrap_at(QLabel* label, int px) {
    int longest = 0;
    for (const QString& line : label->text().split('\n'))
        longest = std::max(longest, label->fontMetrics().horizontalAdvance(line));
    label->setWordWrap(true);
    label->setFixedWidth(std::min(px, longest + 1));
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Adds `w` with `above` and `below` pixels of space.
void add_spaced(QVBoxLayout* lay, QWidget* w, int above, int below,
                Qt::Alignment align = Qt::AlignHCenter) {
    lay->addSpacing(above);
    lay->addWidget(w, 0, align);
    lay->addSpacing(below);
}

QDialog* new_dialog(QWidget* owner, const QString& title, int padding) {
    auto* dlg = new QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dlg->setWindowTitle(title);
    dlg->setAccessibleName(title);
    dlg->setWindowModality(Qt::WindowModal);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    auto* lay = new QVBoxLayout(dlg);
    lay->setContentsMargins(padding, padding, padding, padding);
    lay->setSpacing(0);
    return dlg;
}

// "确  定", 10 characters wide, centred, closing the dialog; then the size is fixed.
void finish_dialog(QDialog* dlg, int space_above) {
    auto* lay = static_cast<QVBoxLayout*>(dlg->layout());
    auto* ok = make_button(dlg, QStringLiteral("确  定"), 10, [dlg] { dlg->accept(); });
    ok->setDefault(true);
    add_spaced(lay, ok, space_above, 0);
    lay->setSizeConstraint(QLayout::SetFixedSize);  // not resizable
}

}  // namespace

const QStringList& help_lines() {
    static const QStringList lines = {
        QStringLiteral("【发票打印】"),
        QStringLiteral(
            "  · 1. 点“添 加”（或 Ctrl+O）导入发票：PNG/JPG/PDF/OFD 等格式，可一次选多个"),
        QStringLiteral("  · 2. 选中一行可查看（Ctrl/Shift 可选多行），“左 转/右 转”调整方向，"
                       "“移 除/清 空”整理列表；拖动行调整顺序，即打印顺序"),
        QStringLiteral("  · 3. 选择打印模式：单张、重复只用列表第 1 张，两张合并用前 2 "
                       "张，多张自动排版用全部（每页 2 张）"),
        QStringLiteral("  · 4. “预  览”查看，“打  印”或“另存PDF”输出"),
        QString(),
        QStringLiteral("【车票打印】"),
        QStringLiteral(
            "  · 步骤同发票；单张用第 1 张，2 张模式用前 2 张，4 张(2×2)模式用全部（每页 4 张）"),
        QStringLiteral("  · 2×2 排版时先把车票旋转为同一方向效果更佳"),
        QString(),
        QStringLiteral("【证件打印】"),
        QStringLiteral("  · 1. 选择证件类型，在证件1～证件4 各点“添加”导入正反面"),
        QStringLiteral("  · 2. 导入时自动找出证件的四个角：找到的证件在预览、打印和保存时按这四个角"
                       "自动裁剪，该行和画布上显示“（已自动裁剪）”"),
        QStringLiteral(
            "  · 3. 角点不准时拖动它，或用 ◀ ▲ ▼ ▶ 和方向键按 0.1 mm 微调，再点“✄ "
            "裁剪确认”；调整后未确认就预览、打印或保存，会先询问“裁剪并继续”还是“按原图继续”"),
        QStringLiteral("  · 4. 歪斜时用 ↷ ↶ 逐度旋转（角点回到默认位置，可再点“自动识别”），“↺ "
                       "旋转”转 90° 并重新识别"),
        QStringLiteral("  · 5. 选择排版和水印，预览后打印或另存 PDF"),
        QStringLiteral("  · 1:1 实际尺寸打印需勾选“按实际尺寸打印（不缩放）”，证件页默认已勾选"),
        QString(),
        QStringLiteral("【打印与保存】"),
        QStringLiteral("  · 自动获取本机所有打印机，可选彩色/黑白和份数"),
        QStringLiteral("  · “另存PDF”保存到您在保存对话框中选择的位置"),
        QString(),
        QStringLiteral("【快捷键】"),
        QStringLiteral(
            "  · Ctrl+O 添加文件，Ctrl+P 打印，Ctrl+S 另存PDF，F1 使用说明，Ctrl+Q 退出"),
        QStringLiteral("  · 列表中：Ctrl+A 全选，Delete 移除，Ctrl+↑/↓ 上移/下移，Ctrl+Z 撤销"),
        QStringLiteral("        "),
    };
    return lines;
}

const QString& about_copyright() {
    static const QString line = QStringLiteral("© 2026 Plenvor 开发者");
    return line;
}

const QStringList& about_notice() {
    static const QStringList paragraphs = {
        QStringLiteral("Plenvor 是独立编写的办公小工具，用于在本机排版、打印您本人的票据和证件。"),
        QStringLiteral(
            "程序不联网，不收集也不上传任何数据；导入的文件只在本机内存中处理，退出即全部释放。"),
        QStringLiteral(
            "复印身份证等证件时，请启用水印并写明用途（如“仅供XX使用”），以免复印件被挪作他用。"),
        QStringLiteral("请勿用于伪造、变造票据或证件等违法用途，由此产生的后果由使用者自行承担。"),
    };
    return paragraphs;
}

QDialog* make_help_dialog(QWidget* owner) {
    QDialog* dlg = new_dialog(owner, QStringLiteral("使用说明"), 20);
    auto* lay = static_cast<QVBoxLayout*>(dlg->layout());
    add_spaced(lay, text_label(TITLE + QStringLiteral(" 使用说明"), 14, true, dlg), 0, 10);
    add_spaced(lay, separator(dlg), 4, 4, {});
    QLabel* body = text_label(help_lines().join('\n'), 10, false, dlg);
    wrap_at(body, 420);
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* text = new ScrollColumn(body, dlg);
    add_spaced(lay, text, 8, 8, Qt::AlignLeft);
    add_spaced(lay, separator(dlg), 4, 4, {});
    finish_dialog(dlg, 10);
    // On a short screen the text scrolls, so that "确  定" stays on the screen.
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QMargins frame = expected_frame(dlg);
        const int rest = dlg->sizeHint().height() - text->sizeHint().height();
        text->setMaximumHeight(
            std::max(text->minimumSizeHint().height(),
                     screen->availableGeometry().height() - frame.top() - frame.bottom() - rest));
    }
    return dlg;
}

QDialog* make_about_dialog(QWidget* owner) {
    QDialog* dlg = new_dialog(owner, QStringLiteral("关于"), 24);
    auto* lay = static_cast<QVBoxLayout*>(dlg->layout());
    add_spaced(lay, text_label(TITLE, 18, true, dlg), 0, 2);
    add_spaced(lay, text_label(VER, 11, false, dlg), 0, 10);
    add_spaced(lay, separator(dlg), 6, 6, {});
    QLabel* about = text_label(QStringLiteral("一款简洁高效的发票、火车票、证件打印工具，\n支持 A4 "
                                              "纸自动排版、批量合并打印、PDF 导出。"),
                               10, false, dlg);
    wrap_at(about, 360);
    about->setAlignment(Qt::AlignCenter);
    add_spaced(lay, about, 6, 6);
    add_spaced(lay, separator(dlg), 6, 6, {});
    add_spaced(lay, text_label(about_copyright(), 10, false, dlg), 6, 6);
    QLabel* notice = text_label(about_notice().join(QStringLiteral("\n\n")), 9, false, dlg);
    wrap_at(notice, 380);
    notice->setAlignment(Qt::AlignCenter);
    notice->setStyleSheet(QStringLiteral("color: gray;"));
    add_spaced(lay, notice, 10, 2);
    finish_dialog(dlg, 18);
    return dlg;
}

QPoint centred_position(QPoint main_pos, QSize main_size, QSize dialog) {
    return {main_pos.x() + floor_half(main_size.width() - dialog.width()),
            main_pos.y() + floor_half(main_size.height() - dialog.height())};
}

}  // namespace plenvor
