#pragma once
// The values of OFD attributes and element texts: arrays of numbers ("1 2.5 g 3 1"), colour
// components, UTF-8 text. Pure functions of their text. Internal to io/.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/ofd_package.h"
#include "io/ofd_page.h"

namespace plenvor::ofd {

// The tokens of an OFD array, separated by white space (or commas).
std::vector<std::string_view> tokens(std::string_view s);

// One number as OFD writes it ("+1.5", "-2", "3e2"); nothing for anything else or a value
// that is not finite.
std::optional<double> to_number(std::string_view t);

// The leading numbers of an array, up to the first token that is not one.
std::vector<double> numbers(std::string_view s);

// DeltaX and DeltaY: numbers, where "g N v" stands for N times v. At most `needed` values.
std::vector<double> deltas(const std::string* s, size_t needed);

// UTF-8 to code points; malformed bytes become U+FFFD.
std::u32string code_points(std::string_view s);

// Colour components as written: decimal, or hexadecimal after '#'.
std::vector<double> components(std::string_view s);

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};

// "x y w h"; nothing when fewer than four numbers lead.
std::optional<Box> box_of(std::string_view s);

// An attribute read as a value: nothing (or the fallback) when absent or not of that kind.
std::optional<double> number_attr(const XmlNode& n, std::string_view name);
double number_or(const XmlNode& n, std::string_view name, double fallback);
bool bool_or(const XmlNode& n, std::string_view name, bool fallback);
std::optional<Matrix> matrix_attr(const XmlNode& n, std::string_view name);
// The element's Boundary; an empty box when absent or malformed.
Box box_attr(const XmlNode& n);

}  // namespace plenvor::ofd
