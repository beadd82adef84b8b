#include "source_list.h"

#include <algorithm>

#include "source_import.h"

namespace plenvor {

OpenedFile open_chosen_file(const QString& path, const QString& ext) {
    OpenedFile opened;
    opened.kind = source_kind(ext);
    try {
        opened.image = open_source_image(path, opened.kind);
    } catch (const std::exception& e) {
        opened.failure_text = open_failure_text(path, e);
    }
    return opened;
}

bool has_path(const SourceList& items, const QString& path) {
    return std::any_of(items.begin(), items.end(),
                       [&](const SourceItem& item) { return item.path == path; });
}

AddOutcome add_opened_file(SourceList& items, const QString& path, OpenedFile opened) {
    if (!opened.failure_text.isEmpty()) return {AddOutcome::Failed, {}, opened.failure_text};
    items.push_back({path, std::move(opened.image)});
    return {AddOutcome::Added, source_label(path, opened.kind), {}};
}

AddOutcome add_one_file(SourceList& items, const QString& path, const QString& ext) {
    if (has_path(items, path)) return {AddOutcome::Duplicate, {}, {}};
    return add_opened_file(items, path, open_chosen_file(path, ext));
}

}  // namespace plenvor
