#pragma once
// The identity tab's texts that both its controls and its handlers use.
#include <QString>

#include "core/id_layout.h"
#include "core/modes.h"

namespace plenvor::idcard::texts {

inline const QString kNoFileText = QStringLiteral("请添加相应证件");

struct ModeCaption {
    IdMode mode;
    const char* caption;
    const char* word;  // its short name in the note on what it leaves out
};

inline const ModeCaption kModeCaptions[] = {
    {IdMode::col, "单页双列排版（单上左右居中排版）", "双列"},
    {IdMode::row2, "单页双行排版（单上上下排版）", "双行"},
    {IdMode::single, "单页上下排版（单页上下居中排版）", "上下"},
    {IdMode::multi, "多证件上下排版（每页2张上下居中排版）", "多证件"},
};

inline QString mode_value(IdMode m) { return QString::fromLatin1(mode_name(m)); }

}  // namespace plenvor::idcard::texts
