#pragma once
// The window starts as the user left it: each tab's mode, "裁切线", each print panel's printer
// (when it still exists), colour, copies and actual size, the identity tab's document type and
// custom size, the watermark switch and text, and the window's size and place. Kept with
// QSettings in the platform's usual place; the file lists are never kept.
//
// A value comes back only when it passes its check (the right kind, within range, one of the
// control's choices); any other value, however damaged or hostile the store, leaves that
// control as a fresh start has it, with no box.
#include <QSettings>

namespace plenvor {

class App;

// Puts the remembered values into `app`'s controls, as if the user had set them, then keeps
// `store` current as the user changes them. `store` outlives `app`'s window.
void remember_window(App& app, QSettings& store);

// The checks, one per kind of value. Nothing when the value is missing or fails its check.
namespace remembered {
std::optional<bool> flag(const QSettings& store, const QString& key);
std::optional<int> whole(const QSettings& store, const QString& key, int lo, int hi);
// Text of at most `max_chars` characters, without control characters.
std::optional<QString> text(const QSettings& store, const QString& key, int max_chars);
}  // namespace remembered

}  // namespace plenvor
