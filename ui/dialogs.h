#pragma once
// Every message box and file dialog of the window goes through this interface, so the flows can
// be driven without a person at the screen.
#include <QString>
#include <QStringList>
#include <memory>

#include "core/flow_message.h"

class QSettings;
class QWidget;

namespace plenvor {

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // A modal box with one OK button; returns when it is closed. Does nothing for a message
    // that is not to be shown.
    virtual void message(const FlowMessage& msg) = 0;
    // A modal question with the buttons `accept` and "取消"; whether `accept` was pressed.
    virtual bool ask(const FlowMessage& msg, const QString& accept) = 0;
    // A modal question with one button per entry of `choices`, then "取消"; the index of the
    // choice pressed, or -1 for "取消" and for a box closed without a choice.
    virtual int choose(const FlowMessage& msg, const QStringList& choices) = 0;
    // A modal open dialog in which several files can be chosen; the paths in the order the
    // dialog returns them, or an empty list when cancelled.
    virtual QStringList open_files(const QString& title, const QString& filter) = 0;
    // A modal open dialog for one file; its path, or empty when cancelled.
    virtual QString open_file(const QString& title, const QString& filter) = 0;
    // A modal save dialog proposing `proposed`; the platform asks before an existing file is
    // chosen, and `suffix` is added to a name typed without one. Empty when cancelled.
    virtual QString save_file(const QString& title, const QString& filter, const QString& proposed,
                              const QString& suffix) = 0;
};

// The Qt dialogs, owned by `parent` for stacking. With `folders`, each file dialog opens in the
// folder it was last used in (kept there under its title, while that folder exists).
std::unique_ptr<Dialogs> make_qt_dialogs(QWidget* parent, QSettings* folders = nullptr);

}  // namespace plenvor
