#pragma once
// The layout modes of the three tabs and their names: the names are the values the window's
// mode buttons hold and the words plenvor-compose's --mode takes. One table per kind of
// document, in the order the window lists them, shared by both.
#include <array>
#include <optional>
#include <string_view>

namespace plenvor {

enum class InvoiceMode { single, repeat, two, multi };
enum class TicketMode { single, two, two22, four };
enum class IdMode { col, row2, single, multi };

template <class Mode>
struct ModeInfo {
    Mode mode;
    std::string_view name;
};

template <class Mode>
struct ModeTable;

template <>
struct ModeTable<InvoiceMode> {
    static constexpr std::array<ModeInfo<InvoiceMode>, 4> all{{{InvoiceMode::single, "single"},
                                                               {InvoiceMode::repeat, "repeat"},
                                                               {InvoiceMode::two, "two"},
                                                               {InvoiceMode::multi, "multi"}}};
    static constexpr InvoiceMode start = InvoiceMode::two;
};

template <>
struct ModeTable<TicketMode> {
    static constexpr std::array<ModeInfo<TicketMode>, 4> all{{{TicketMode::single, "single"},
                                                              {TicketMode::two, "two"},
                                                              {TicketMode::two22, "two22"},
                                                              {TicketMode::four, "four"}}};
    static constexpr TicketMode start = TicketMode::two22;
};

template <>
struct ModeTable<IdMode> {
    static constexpr std::array<ModeInfo<IdMode>, 4> all{{{IdMode::col, "col"},
                                                          {IdMode::row2, "row2"},
                                                          {IdMode::single, "single"},
                                                          {IdMode::multi, "multi"}}};
    static constexpr IdMode start = IdMode::multi;
};

// The mode chosen when a tab is built, and plenvor-compose's default.
template <class Mode>
constexpr Mode start_mode() {
    return ModeTable<Mode>::start;
}

template <class Mode>
constexpr std::string_view mode_name(Mode mode) {
    for (const auto& m : ModeTable<Mode>::all)
        if (m.mode == mode) return m.name;
    return {};
}

// The mode of exactly this name (case and blanks count), or nothing.
template <class Mode>
constexpr std::optional<Mode> parse_mode(std::string_view name) {
    for (const auto& m : ModeTable<Mode>::all)
        if (m.name == name) return m.mode;
    return std::nullopt;
}

// The layouts treat a value outside the table as their last mode ("multi" for invoices and
// identity documents, "four" for tickets): the mode that places every document.
template <class Mode>
constexpr Mode mode_or_last(std::string_view name) {
    return parse_mode<Mode>(name).value_or(ModeTable<Mode>::all.back().mode);
}

static_assert(mode_name(InvoiceMode::two) == "two" &&
              mode_or_last<TicketMode>("x") == TicketMode::four);

}  // namespace plenvor
