#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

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
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}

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
        return box.clickedButton() == yes;
    }

    QStringList open_files(const QString& title, const QString& filter) override {
        return QFileDialog::getOpenFileNames(parent_, title, QString(), filter);
    }

    QString open_file(const QString& title, const QString& filter) override {
        return QFileDialog::getOpenFileName(parent_, title, QString(), filter);
    }

    QString save_file(const QString& title, const QString& filter, const QString& proposed,
                      const QString& suffix) override {
        QFileDialog dlg(parent_, title, QString(), filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setDefaultSuffix(suffix);
        dlg.selectFile(proposed);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
        return dlg.selectedFiles().first();
    }

  private:
    QWidget* parent_;
};

}  // namespace

std::unique_ptr<Dialogs> make_qt_dialogs(QWidget* parent) {
    return std::make_unique<QtDialogs>(parent);
}

}  // namespace plenvor
