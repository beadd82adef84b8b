#include "source_list.h"

#include <algorithm>

#include "source_import.h"

namespace plenvor {

namespace {

// The path as failures name it: with the page's number when the file's pages are items.
QString failure_name(const QString& path, int page, int page_count) {
    return QStringLiteral("%1（第 %2/%3 页）").arg(path).arg(page + 1).arg(page_count);
}

}  // namespace

OpenedFile open_chosen_file(const QString& path, const QString& ext) {
    OpenedFile opened;
    opened.kind = source_kind(ext);
    try {
        DocumentPage page = open_source_page(path, opened.kind, 0);
        opened.image = std::move(page.image);
        opened.page_count = page.page_count;
    } catch (const std::exception& e) {
        opened.failure_text = open_failure_text(path, e);
    }
    return opened;
}

OpenedFile open_chosen_page(const QString& path, const QString& ext, int page, int page_count) {
    OpenedFile opened;
    opened.kind = source_kind(ext);
    opened.page = page;
    opened.page_count = page_count;
    opened.split = true;
    try {
        opened.image = open_source_page(path, opened.kind, page).image;
    } catch (const std::exception& e) {
        opened.failure_text = open_failure_text(failure_name(path, page, page_count), e);
    }
    return opened;
}

CountedFile count_chosen_file(const QString& path, const QString& ext) {
    try {
        return {source_page_count(path, source_kind(ext)), {}};
    } catch (const std::exception& e) {
        return {0, open_failure_text(path, e)};
    }
}

bool has_page(const SourceList& items, const QString& path, int page) {
    return std::any_of(items.begin(), items.end(), [&](const SourceItem& item) {
        return item.path == path && item.page == page;
    });
}

AddOutcome add_opened_file(SourceList& items, const QString& path, OpenedFile opened) {
    if (!opened.failure_text.isEmpty()) return {AddOutcome::Failed, {}, opened.failure_text};
    items.push_back({path, std::move(opened.image), opened.page});
    const QString label = opened.split
                              ? page_label(path, opened.kind, opened.page, opened.page_count)
                              : source_label(path, opened.kind, opened.page_count);
    return {AddOutcome::Added, label, {}};
}

AddOutcome add_one_file(SourceList& items, const QString& path, const QString& ext) {
    if (has_page(items, path)) return {AddOutcome::Duplicate, {}, {}};
    return add_opened_file(items, path, open_chosen_file(path, ext));
}

}  // namespace plenvor
