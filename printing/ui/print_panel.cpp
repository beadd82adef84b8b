#include "printing/ui/print_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include "printing/print_job.h"
#include "ui/controls.h"

namespace plenvor {

PrintPanel::PrintPanel(QWidget* parent, const QStringList& choices)
    : QGroupBox(QStringLiteral("打印设置"), parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 5, 6, 5);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);

    grid->addWidget(new QLabel(QStringLiteral("打印机:"), this), 0, 0, Qt::AlignLeft);
    ptr_ = new QComboBox(this);  // a plain combo box is read-only: only its list can be picked
    ptr_->addItems(choices);
    ptr_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ptr_->setMinimumContentsLength(28);
    ptr_->setAccessibleName(QStringLiteral("打印机"));
    grid->addWidget(ptr_, 0, 1, 1, 5);

    grid->addWidget(new QLabel(QStringLiteral("颜   色:"), this), 1, 0, Qt::AlignLeft);
    color_ = new QRadioButton(QStringLiteral("彩 色"), this);
    mono_ = new QRadioButton(QStringLiteral("黑 白"), this);
    color_->setChecked(true);
    auto* group = new QButtonGroup(this);
    group->addButton(color_);
    group->addButton(mono_);
    grid->addWidget(color_, 1, 1, Qt::AlignLeft);
    grid->addWidget(mono_, 1, 2, Qt::AlignLeft);
    auto* copies_lbl = new QLabel(QStringLiteral("数 量:"), this);
    copies_lbl->setContentsMargins(8, 0, 0, 0);
    grid->addWidget(copies_lbl, 1, 3, Qt::AlignLeft);
    n_ = new QSpinBox(this);
    n_->setRange(printing::kMinCopies, printing::kMaxCopies);
    n_->setValue(1);
    n_->setWrapping(false);
    n_->setAccessibleName(QStringLiteral("数量"));
    n_->setFixedWidth(char_width(n_, 4) + 28);
    grid->addWidget(n_, 1, 4, Qt::AlignLeft);

    const QString actual_caption = QStringLiteral("按实际尺寸打印（不缩放）");
    actual_ = new QCheckBox(actual_caption, this);
    actual_->setAccessibleName(actual_caption);
    grid->addWidget(actual_, 2, 1, 1, 5, Qt::AlignLeft);
    grid->setColumnStretch(5, 1);
}

PrintSettings PrintPanel::values() const {
    PrintSettings s;
    // The placeholder is no printer: while the list is loading, or when none was found, the
    // print goes to the default printer, and without one says that there is no printer.
    s.ptr = ptr_->currentText() == kLoadingPrinters ? QString() : ptr_->currentText();
    s.clr = mono_->isChecked() ? QStringLiteral("mono") : QStringLiteral("color");
    s.n = n_->value();
    s.actual_size = actual_->isChecked();
    return s;
}

void apply_combo_fill(QComboBox* combo, const ComboFill& fill) {
    if (!fill.replace) return;
    combo->clear();
    combo->addItems(fill.choices);
    combo->setCurrentIndex(fill.selected);
}

}  // namespace plenvor
