#pragma once
// Document types and their sizes in millimetres.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "core/geometry.h"

namespace plenvor::idcard {

struct SizeMm {
    double w = 0;
    double h = 0;
    friend bool operator==(SizeMm, SizeMm) = default;
};

struct Preset {
    const char* name;  // UTF-8 type name
    SizeMm size;
};
using PresetTable = std::array<Preset, 3>;

// Nominal document sizes: only the grey reference frame of the source view uses them.
inline const PresetTable PRESETS_STD = {{
    {"身份证", {85.5, 53.9}},
    {"银行卡", {85.5, 53.9}},
    {"户口簿", {150.0, 115.0}},
}};
// Crop sizes: the size of every cropped image and of every document on the printed page, a
// few millimetres larger than the document so that its edge is never cut.
inline const PresetTable PRESETS_CROP = {{
    {"身份证", {89.5, 57.9}},
    {"银行卡", {89.5, 57.9}},
    {"户口簿", {155.0, 120.0}},
}};
// The type list and the values of the size fields come from the crop sizes.
inline const PresetTable& PRESETS = PRESETS_CROP;

inline const QString CUSTOM_TYPE = QStringLiteral("自定义");
inline constexpr SizeMm DEFAULT_CROP_SIZE{89.5, 57.9};
inline constexpr SizeMm DEFAULT_NOMINAL_SIZE{85.5, 53.9};
// A custom side above this is refused like a non-number: nothing larger fits an A4 sheet, and
// a few metres would ask for gigabytes of pixels.
inline constexpr double MAX_CUSTOM_MM = 500.0;

// The size of `type` in `table`, or nothing for a type not in it.
const SizeMm* find_preset(const PresetTable& table, const QString& type);

// "身份证", "银行卡", "户口簿", "自定义": the keys of PRESETS in order, then the custom type.
QStringList type_list();

// The state behind the type combo box and the two size fields, which hold text as typed.
struct DocType {
    QString type = QStringLiteral("身份证");
    QString width_text = QStringLiteral("89.5");
    QString height_text = QStringLiteral("57.9");
    bool fields_read_only = true;

    // The handler of the type choice: a preset fills the fields with its crop size and locks
    // them; the custom type unlocks them and keeps their text.
    void choose(const QString& new_type);

    // The crop size in millimetres: the preset's for a preset type, otherwise the two fields;
    // DEFAULT_CROP_SIZE when either field is not a finite number, is 0 or less, or is above
    // MAX_CUSTOM_MM.
    SizeMm crop_dims() const;

    // The crop size in page pixels (mm2px of each side): 1057 x 683 for the cards.
    Size crop_px() const;

    // The nominal size for the reference frame; DEFAULT_NOMINAL_SIZE for the custom type.
    SizeMm nominal_dims() const;
};

// A size field's number as the fields read it ("" or "abc" give nothing).
std::optional<double> read_mm(const QString& text);

}  // namespace plenvor::idcard
