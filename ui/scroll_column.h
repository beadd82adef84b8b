#pragma once
// A tab's column of controls, of fixed width, that scrolls up and down when the window is too
// short for all of it, rather than squeezing its controls below the size their text needs.
// Its scroll bar, while it shows, goes beside the column, not over it; while everything fits
// the column looks, measures and behaves as it would without the scroll area. While it
// scrolls, the wheel over a choice box or number box without the focus scrolls the column.
#include <QScrollArea>

namespace plenvor {

class ScrollColumn : public QScrollArea {
  public:
    // Takes `column`, whose width is fixed, as the scrolled content.
    ScrollColumn(QWidget* column, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    int width_with_bar() const;
};

}  // namespace plenvor
