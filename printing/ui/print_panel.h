#pragma once
// The print settings panel shown on every tab: printer, colour mode, copies and printing at
// actual size. Its values are read from the controls at the moment of use.
#include <QGroupBox>

#include "printing/print_flow.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;

namespace plenvor {

class PrintPanel : public QGroupBox {
  public:
    // Offers `choices`; the first, when there is one, becomes the printer value.
    PrintPanel(QWidget* parent, const QStringList& choices);

    // The controls' values now; the placeholder "加载中..." reads as "" (the default printer).
    PrintSettings values() const;

    QComboBox* printer_combo() const { return ptr_; }
    QRadioButton* color_radio() const { return color_; }
    QRadioButton* mono_radio() const { return mono_; }
    QSpinBox* copies_spin() const { return n_; }
    QCheckBox* actual_size_check() const { return actual_; }

  private:
    QComboBox* ptr_;
    QRadioButton* color_;
    QRadioButton* mono_;
    QSpinBox* n_;
    QCheckBox* actual_;
};

// Replaces a combo box's choices as discovery decided.
void apply_combo_fill(QComboBox* combo, const ComboFill& fill);

}  // namespace plenvor
