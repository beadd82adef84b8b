#pragma once
// A list box whose rows the user puts into another order by dragging them. The view moves
// nothing itself: it tells its owner which rows were dropped where, and the owner, who keeps
// data beside every row, moves the rows and the data together. Several rows can be chosen
// (Ctrl- and Shift-click, Ctrl+A) and dragged at once.
#include <QListWidget>
#include <functional>
#include <vector>

namespace plenvor {

class OrderedList : public QListWidget {
  public:
    // `rows`: the dragged rows, ascending. `before`: the row they are dropped in front of, in
    // the numbering before the move (the row count: at the end).
    using MoveRows = std::function<void(const std::vector<int>& rows, int before)>;

    OrderedList(QWidget* parent, MoveRows on_move);

    // The chosen rows, ascending.
    std::vector<int> selected_rows() const;

  protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    void startDrag(Qt::DropActions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    // The rows a drag of this very list carries; none for anything else.
    std::vector<int> own_rows(const QMimeData* mime) const;
    MoveRows on_move_;
};

}  // namespace plenvor
