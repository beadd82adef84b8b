#include "idcard/doc_types.h"

#include <cmath>

namespace plenvor::idcard {

const SizeMm* find_preset(const PresetTable& table, const QString& type) {
    for (const Preset& p : table)
        if (type == QString::fromUtf8(p.name)) return &p.size;
    return nullptr;
}

QStringList type_list() {
    QStringList types;
    for (const Preset& p : PRESETS) types.append(QString::fromUtf8(p.name));
    types.append(CUSTOM_TYPE);
    return types;
}

std::optional<double> read_mm(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

void DocType::choose(const QString& new_type) {
    type = new_type;
    if (const SizeMm* size = find_preset(PRESETS, new_type)) {
        width_text = QString::number(size->w, 'f', 1);
        height_text = QString::number(size->h, 'f', 1);
        fields_read_only = true;
    } else {
        fields_read_only = false;
    }
}

SizeMm DocType::crop_dims() const {
    if (const SizeMm* size = find_preset(PRESETS_CROP, type)) return *size;
    const auto w = read_mm(width_text), h = read_mm(height_text);
    // Zero or negative sizes would divide by zero in the canvas scale and make empty images.
    auto usable = [](std::optional<double> v) { return v && *v > 0 && *v <= MAX_CUSTOM_MM; };
    if (!usable(w) || !usable(h)) return DEFAULT_CROP_SIZE;
    return {*w, *h};
}

Size DocType::crop_px() const {
    const SizeMm mm = crop_dims();
    // A positive size below a tenth of a millimetre would give 0 pixels.
    return {std::max(1, mm2px(mm.w)), std::max(1, mm2px(mm.h))};
}

SizeMm DocType::nominal_dims() const {
    if (const SizeMm* size = find_preset(PRESETS_STD, type)) return *size;
    return DEFAULT_NOMINAL_SIZE;
}

}  // namespace plenvor::idcard
