#pragma once
// Saying what a layout leaves out. The one-page modes place only the first one or two
// documents; the note under the preview says so, and the list shows which rows are used.
#include <QString>

class QListWidget;

namespace plenvor {

// What a row that the mode leaves out says to screen readers, beside its file's name.
inline const QString kNotPrintedText = QStringLiteral("未打印");

// "{mode}模式只使用{where}第 1 张，其余 4 张未打印" for `used` of `total` documents, the used
// ones numbered "1、2" when there are two; empty when nothing is left out. `mode` is the mode's
// short name ("单张"), `where` what they are counted in ("列表中的").
QString left_out_text(const QString& mode, const QString& where, int used, int total);

// When rows are left out: the first `used` rows bold, the others grey and described as
// kNotPrintedText. When none is, every row plain. The rows' texts stay the files' labels.
void mark_used_rows(QListWidget* lb, int used);

}  // namespace plenvor
