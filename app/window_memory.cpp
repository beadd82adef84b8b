/*
 * Applies saved settings to the window's controls and writes the user's later changes straight
 * back to the same QSettings store. The checks in `remembered` turn a raw stored value into an
 * optional, and an empty one leaves the control as it is. Apart from the printer, whose choice
 * waits for the list, a saved value is applied before its saving handler is connected, so that
 * handler does not write the restored value back. The handlers hold the store by reference and
 * their keys by value. remember_window drives the helpers tab by tab and takes the window's
 * geometry last.
 */
#include "app/window_memory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include "app/app.h"
#include "printing/print_job.h"
#include "printing/ui/print_panel.h"
#include "ui/controls.h"

namespace plenvor {

namespace remembered {

// Accepts a real boolean or the exact words, since an INI-backed QSettings hands a stored boolean
// back as text. A missing key, "1" or "TRUE" gives nothing.
std::optional<bool> flag(const QSettings& store, const QString& key) {
    const QVariant v = store.value(key);
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    const QString s = v.toString();
    if (s == QLatin1String("true")) return true;
    if (s == QLatin1String("false")) return false;
    return std::nullopt;
}

std::optional<int> whole(const QSettings& store, const QString& key, int lo, int hi) {
    bool ok = false;
    // Parsed as 64 bits and narrowed only after the range check, so 4294967297 is refused instead
    // of wrapping to 1. A missing key reads as an empty string, which fails to parse.
    const qlonglong n = store.value(key).toString().toLongLong(&ok);
    if (!ok || n < lo || n > hi) return std::nullopt;
    return int(n);
}

std::optional<QString> text(const QSettings& store, const QString& key, int max_chars) {
    const QVariant v = store.value(key);
    // An INI entry with unquoted commas comes back as a string list and is refused here. An empty
    // string passes and counts as a value.
    if (!v.isValid() || v.typeId() != QMetaType::QString) return std::nullopt;
    const QString s = v.toString();
    // size() counts UTF-16 units, so an emoji uses two of `max_chars`.
    if (s.size() > max_chars) return std::nullopt;
    for (const QChar c : s)
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
            return std::nullopt;
    return s;
}

}  // namespace remembered

namespace {

using remembered::flag;
using remembered::text;
using remembered::whole;

// Longest printer name or watermark text that is restored; one of 201 units counts as missing.
constexpr int kMaxText = 200;

// Keeps the window's size and place as it changes.
class GeometryKeeper : public QObject {
  public:
    // The window is the parent and so deletes the keeper; the store is only borrowed.
    GeometryKeeper(QMainWindow* window, QSettings& store)
        : QObject(window), window_(window), store_(store) {}

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Move || e->type() == QEvent::Resize)
            store_.setValue(QStringLiteral("window/geometry"), window_->saveGeometry());
        // False passes the event on, so the window still handles its own moves and resizes.
        return false;
    }

  private:
    QMainWindow* window_;
    QSettings& store_;
};

// Checks the radio button whose mode property equals the stored text; if none matches, the present
// choice stays. Buttons without that property, which the recursive search may also find, are
// skipped.
void remember_mode(QWidget* tab, QSettings& store, const QString& key) {
    const std::optional<QString> wanted = text(store, key, 16);
    const auto buttons = tab->findChildren<QRadioButton*>();
    for (QRadioButton* r : buttons) {
        const QVariant mode = r->property(kModeProperty);
        if (!mode.isValid()) continue;
        if (wanted && mode.toString() == *wanted) r->setChecked(true);
        QObject::connect(r, &QRadioButton::toggled, r, [&store, key, mode](bool on) {
            // A change of mode toggles one button off and another on; only the one going on
            // writes, so the key holds the new mode.
            if (on) store.setValue(key, mode.toString());
        });
    }
}

void remember_check(QCheckBox* box, QSettings& store, const QString& key) {
    // check_box returns null when no caption matches, and such a box is simply not remembered.
    if (!box) return;
    if (const auto on = flag(store, key)) box->setChecked(*on);
    QObject::connect(box, &QCheckBox::toggled, box,
                     [&store, key](bool on) { store.setValue(key, on); });
}

// Finds the box by its exact caption, so a caption changed in the tab must be changed in the
// callers here too.
QCheckBox* check_box(QWidget* tab, const QString& caption) {
    for (QCheckBox* b : tab->findChildren<QCheckBox*>())
        if (b->text() == caption) return b;
    return nullptr;
}

// The printer comes back once discovery has filled the list and only if it is still there.
void remember_panel(PrintPanel* panel, QSettings& store, const QString& group) {
    const QString printer_key = group + QStringLiteral("/printer");
    if (const auto name = text(store, printer_key, kMaxText)) {
        QComboBox* combo = panel->printer_combo();
        auto choose = [combo, name = *name] {
            const int i = combo->findText(name);
            if (i >= 0) combo->setCurrentIndex(i);
        };
        // Discovery replaces the placeholder with the list once; the first fill decides.
        auto* once = new QObject(combo);
        // The call is queued so that the lookup runs after the code filling the list has returned,
        // when rows added one by one are all there. It is posted to `once` before deleteLater, so
        // it is delivered before `once` goes; the deletion also ends this connection.
        QObject::connect(combo->model(), &QAbstractItemModel::rowsInserted, once, [choose, once] {
            QMetaObject::invokeMethod(once, choose, Qt::QueuedConnection);
            once->deleteLater();
        });
    }
    // activated comes only from the user's own choice, so filling the list or restoring the
    // printer does not overwrite the stored name.
    QObject::connect(panel->printer_combo(), &QComboBox::activated, panel,
                     [&store, printer_key, combo = panel->printer_combo()] {
                         store.setValue(printer_key, combo->currentText());
                     });
    const QString colour_key = group + QStringLiteral("/colour");
    if (const auto colour = text(store, colour_key, 8)) {
        if (*colour == QLatin1String("mono")) panel->mono_radio()->setChecked(true);
        if (*colour == QLatin1String("color")) panel->color_radio()->setChecked(true);
    }
    // Listening to one button is enough for the pair: mono going off means colour was chosen. The
    // literals are stored as QString, the type text() requires.
    QObject::connect(
        panel->mono_radio(), &QRadioButton::toggled, panel,
        [&store, colour_key](bool mono) { store.setValue(colour_key, mono ? "mono" : "color"); });
    const QString copies_key = group + QStringLiteral("/copies");
    if (const auto n = whole(store, copies_key, printing::kMinCopies, printing::kMaxCopies))
        panel->copies_spin()->setValue(*n);
    // valueChanged also fires for setValue, hence the connection after the restore.
    QObject::connect(panel->copies_spin(), &QSpinBox::valueChanged, panel,
                     [&store, copies_key](int n) { store.setValue(copies_key, n); });
    remember_check(panel->actual_size_check(), store, group + QStringLiteral("/actual_size"));
}

// The type is restored before the sizes because the read-only test below depends on which type is
// selected.
void remember_id_type(App& app, QSettings& store) {
    QComboBox* type = app._id_type_combo;
    if (const auto name = text(store, QStringLiteral("id/type"), 16)) {
        const int i = type->findText(*name);
        if (i >= 0) type->setCurrentIndex(i);
    }
    // The custom size only for the custom type, whose fields are the user's to edit.
    const struct {
        QLineEdit* edit;
        const char* key;
    } sizes[] = {{app._id_cw_e, "id/width"}, {app._id_ch_e, "id/height"}};
    for (const auto& s : sizes) {
        const QString key = QString::fromLatin1(s.key);
        if (!s.edit->isReadOnly())
            if (const auto t = text(store, key, 16)) s.edit->setText(*t);
        // Connected even while the field is read-only, since the user may switch to the custom
        // type later. textEdited ignores setText, so sizes filled in by the program are not
        // stored.
        QObject::connect(s.edit, &QLineEdit::textEdited, s.edit,
                         [&store, key](const QString& t) { store.setValue(key, t); });
    }
    QObject::connect(type, &QComboBox::currentTextChanged, type,
                     [&store](const QString& t) { store.setValue(QStringLiteral("id/type"), t); });
}

void remember_watermark(QWidget* tab, QSettings& store) {
    remember_check(check_box(tab, QStringLiteral("启用水印")), store,
                   QStringLiteral("id/watermark"));
    for (QLineEdit* e : tab->findChildren<QLineEdit*>()) {
        // The accessible name singles out the watermark field among the tab's line edits.
        if (e->accessibleName() != QStringLiteral("文字水印")) continue;
        if (const auto t = text(store, QStringLiteral("id/watermark_text"), kMaxText))
            e->setText(*t);
        QObject::connect(e, &QLineEdit::textEdited, e, [&store](const QString& t) {
            store.setValue(QStringLiteral("id/watermark_text"), t);
        });
    }
}

}  // namespace

void remember_window(App& app, QSettings& store) {
    const struct {
        int tab;
        const char* group;
        // The numbers are page positions in the tab widget and must follow its order; the group
        // prefixes the keys, as in "ticket/copies".
        PrintPanel* panel;
    } tabs[] = {{0, "invoice", app._inv_pv}, {1, "ticket", app._tr_pv}, {2, "id", app._id_pv}};
    for (const auto& t : tabs) {
        QWidget* page = app.nb->widget(t.tab);
        const QString group = QString::fromLatin1(t.group);
        remember_mode(page, store, group + QStringLiteral("/mode"));
        if (t.tab < 2) {
            remember_check(check_box(page, QStringLiteral("裁切线")), store,
                           group + QStringLiteral("/cut_lines"));
            remember_check(check_box(page, QStringLiteral("导入全部页面")), store,
                           group + QStringLiteral("/all_pages"));
        }
        remember_panel(t.panel, store, group);
    }
    remember_id_type(app, store);
    remember_watermark(app.nb->widget(2), store);
    // restoreGeometry shrinks a size kept on a larger screen to this one's free area and moves
    // the window into it; once the window manager has framed the window, its real frame is
    // kept within that area too (place_at_start).
    const QVariant geometry = store.value(QStringLiteral("window/geometry"));
    if (geometry.typeId() == QMetaType::QByteArray)
        app.root->restoreGeometry(geometry.toByteArray());
    // Installed after the restore, so the moves and resizes that restoreGeometry makes at once are
    // not saved.
    app.root->installEventFilter(new GeometryKeeper(app.root, store));
}

}  // namespace plenvor
