/*
 * Shows message boxes and file dialogs with Qt's own widgets, behind the Dialogs interface. The
 * calls block in a modal dialog and turn the way it ended into a plain answer, a dismissed one
 * giving false, -1 or an empty result. The file dialogs also read and write a settings store, so
 * that each opens in the folder it was last used in.
 */
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <algorithm>
#include <vector>

#include "ui/dialogs.h"

namespace plenvor {

namespace {

QMessageBox::Icon box_icon(FlowMessage::Icon icon) {
    switch (icon) {
        case FlowMessage::Information:
            return QMessageBox::Information;
        case FlowMessage::Warning:
            return QMessageBox::Warning;
        case FlowMessage::Critical:
            return QMessageBox::Critical;
        case FlowMessage::None:
            break;
    }
    return QMessageBox::NoIcon;
}

class QtDialogs final : public Dialogs {
  public:
    // `folders` may be null: the dialogs then remember nothing. Neither pointer is owned, so both
    // must outlive this object.
    QtDialogs(QWidget* parent, QSettings* folders) : parent_(parent), folders_(folders) {}

    void message(const FlowMessage& msg) override {
        if (!msg.shown()) return;
        QMessageBox box(box_icon(msg.icon), msg.title, msg.text, QMessageBox::Ok, parent_);
        box.exec();
    }

    bool ask(const FlowMessage& msg, const QString& accept) override {
        QMessageBox box(box_icon(msg.icon), msg.title, msg.text, QMessageBox::NoButton, parent_);
        QPushButton* yes = box.addButton(accept, QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.exec();
        // The result of exec() has no fixed meaning for buttons added by hand, so the button
        // itself is compared. 取消, or a box closed through reject(), is no match and gives false.
        return box.clickedButton() == yes;
    }

    int choose(const FlowMessage& msg, const QStringList& choices) override {
        QMessageBox box(box_icon(msg.icon), msg.title, msg.text, QMessageBox::NoButton, parent_);
        std::vector<QPushButton*> buttons;
        for (const QString& c : choices)
            buttons.push_back(box.addButton(c, QMessageBox::AcceptRole));
        // Escape and the title bar's close button press it, so closing the box chooses nothing.
        box.setEscapeButton(box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole));
        // front() needs at least one button; with no choices, only 取消 is there.
        if (!buttons.empty()) box.setDefaultButton(buttons.front());
        box.exec();
        const auto pressed = std::find(buttons.begin(), buttons.end(), box.clickedButton());
        // The position in `buttons` is the position in `choices`: the second of three gives 1. 取消
        // is not among them, so it gives -1.
        return pressed == buttons.end() ? -1 : int(pressed - buttons.begin());
    }

    QStringList open_files(const QString& title, const QString& filter) override {
        const QStringList chosen =
            QFileDialog::getOpenFileNames(parent_, title, start_folder(title), filter);
        if (!chosen.isEmpty()) keep_folder(title, chosen.first());
        return chosen;
    }

    QString open_file(const QString& title, const QString& filter) override {
        const QString chosen =
            QFileDialog::getOpenFileName(parent_, title, start_folder(title), filter);
        if (!chosen.isEmpty()) keep_folder(title, chosen);
        return chosen;
    }

    QString save_file(const QString& title, const QString& filter, const QString& proposed,
                      const QString& suffix) override {
        QFileDialog dlg(parent_, title, start_folder(title), filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // Completes a name typed without a suffix: "report" with "pdf" becomes "report.pdf".
        dlg.setDefaultSuffix(suffix);
        dlg.selectFile(proposed);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
        keep_folder(title, dlg.selectedFiles().first());
        return dlg.selectedFiles().first();
    }

  private:
    // Each dialog, known by its title, opens where it was last used, while that folder exists.
    QString start_folder(const QString& title) const {
        if (!folders_) return {};
        const QVariant v = folders_->value(folder_key(title));
        // A stored value of another type counts as none. The length is tested before the disk is
        // asked about the folder, and an empty result leaves the starting folder to Qt.
        const QString dir = v.typeId() == QMetaType::QString ? v.toString() : QString();
        return dir.size() <= 4096 && QFileInfo(dir).isDir() ? dir : QString();
    }
    void keep_folder(const QString& title, const QString& chosen) {
        if (folders_) folders_->setValue(folder_key(title), QFileInfo(chosen).absolutePath());
    }
    // Dialogs with the same title share one folder, and a reworded title starts without one.
    static QString folder_key(const QString& title) { return QStringLiteral("folders/") + title; }

    QWidget* parent_;
    QSettings* folders_;
};

}  // namespace

std::unique_ptr<Dialogs> make_qt_dialogs(QWidget* parent, QSettings* folders) {
    return std::make_unique<QtDialogs>(parent, folders);
}

}  // namespace plenvor
