/*
 * Words the note about documents a layout does not print, and marks the list rows to match.
 */
#include "ui/left_out.h"

#include <QListWidget>
#include <QPalette>
#include <QStringList>

namespace plenvor {

QString left_out_text(const QString& mode, const QString& where, int used, int total) {
    if (used < 1 || used >= total) return {};
    // With 2 of 5 used, the numbers read "1、2" and the remainder is 3.
    QStringList numbers;
    for (int i = 1; i <= used; ++i) numbers << QString::number(i);
    return QStringLiteral("%1模式只使用%2第 %3 张，其余 %4 张未打印")
        .arg(mode, where, numbers.join(u'、'))
        .arg(total - used);
}

void mark_used_rows(QListWidget* lb, int used) {
    const bool some_left_out = used < lb->count();
    const QBrush grey = lb->palette().brush(QPalette::Disabled, QPalette::Text);
    for (int i = 0; i < lb->count(); ++i) {
        QListWidgetItem* row = lb->item(i);
        QFont f = lb->font();
        f.setBold(some_left_out && i < used);
        row->setFont(f);
        const bool left_out = some_left_out && i >= used;
        // An invalid QVariant clears what an earlier call set, so a row that is used again returns
        // to the list's own colour.
        row->setData(Qt::ForegroundRole, left_out ? QVariant(grey) : QVariant());
        row->setData(Qt::AccessibleDescriptionRole,
                     left_out ? QVariant(kNotPrintedText) : QVariant());
    }
}

}  // namespace plenvor
