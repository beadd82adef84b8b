#include "ui/file_drop.h"

#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

namespace plenvor {

namespace {

QStringList local_paths(const QMimeData* mime) {
    QStringList out;
    if (!mime || !mime->hasUrls()) return out;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) out << url.toLocalFile();
    return out;
}

class DropFilter : public QObject {
  public:
    DropFilter(QObject* parent, std::function<void(const QStringList&)> on_drop)
        : QObject(parent), on_drop_(std::move(on_drop)) {}

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* de = static_cast<QDropEvent*>(e);
                if (local_paths(de->mimeData()).isEmpty()) return false;
                de->setDropAction(Qt::CopyAction);
                de->accept();
                return true;
            }
            case QEvent::Drop: {
                auto* de = static_cast<QDropEvent*>(e);
                const QStringList paths = local_paths(de->mimeData());
                if (paths.isEmpty()) return false;
                de->setDropAction(Qt::CopyAction);
                de->accept();
                on_drop_(paths);
                return true;
            }
            default:
                return false;
        }
    }

  private:
    std::function<void(const QStringList&)> on_drop_;
};

}  // namespace

void accept_file_drops(QWidget* target, std::function<void(const QStringList&)> on_drop) {
    target->setAcceptDrops(true);
    target->installEventFilter(new DropFilter(target, std::move(on_drop)));
}

void accept_file_drops(QListWidget* lb, std::function<void(const QStringList&)> on_drop) {
    if (lb->dragDropMode() == QAbstractItemView::NoDragDrop)  // a list that drags keeps it
        lb->setDragDropMode(QAbstractItemView::DropOnly);
    lb->setAcceptDrops(true);
    accept_file_drops(lb->viewport(), std::move(on_drop));
}

}  // namespace plenvor
