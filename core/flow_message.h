#pragma once
// What a user-facing flow (preview, print, save) ends with: a message box to show, or nothing.
// Flows return this instead of showing boxes themselves, so the libraries stay free of widgets
// and the window shows every box through one interface.
#include <QString>

namespace plenvor {

struct FlowMessage {
    enum Icon { None, Information, Warning, Critical };
    Icon icon = None;
    QString title;
    QString text;

    static FlowMessage info(const QString& text) {
        return {Information, QStringLiteral("成功"), text};
    }
    static FlowMessage warning(const QString& text) {
        return {Warning, QStringLiteral("提示"), text};
    }
    static FlowMessage error(const QString& title, const QString& text) {
        return {Critical, title, text};
    }
    bool shown() const { return icon != None; }
};

}  // namespace plenvor
