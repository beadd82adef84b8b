#include "source_list.h"

#include <algorithm>

#include "source_import.h"

namespace plenvor {

AddOutcome add_one_file(SourceList& items, const QString& path, const QString& ext) {
    const bool duplicate = std::any_of(items.begin(), items.end(),
                                       [&](const SourceItem& item) { return item.path == path; });
    if (duplicate) return {AddOutcome::Duplicate, {}, {}};
    const bool is_pdf = ext == QStringLiteral(".pdf");
    try {
        QImage image = is_pdf ? pdf_to_image(path) : decode_image_file(path);
        items.push_back({path, std::move(image)});
        return {AddOutcome::Added, source_label(path, is_pdf), {}};
    } catch (const std::exception& e) {
        return {AddOutcome::Failed, {}, open_failure_text(path, QString::fromUtf8(e.what()))};
    }
}

}  // namespace plenvor
