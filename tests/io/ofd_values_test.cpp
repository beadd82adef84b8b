// The values of OFD attributes: arrays with repetitions, colour components, UTF-8 text, boxes
// and matrices that are too short.
#include <gtest/gtest.h>

#include <limits>

#include "io/ofd_values.h"

namespace plenvor::ofd {
namespace {

TEST(OfdValues, NumbersStopAtTheFirstTokenThatIsNotOne) {
    const struct {
        const char* text;
        std::vector<double> want;
    } cases[] = {
        {"1 2.5\t-3,4", {1, 2.5, -3, 4}},
        {"+1 -2e1", {1, -20}},
        {"1 2 x 3", {1, 2}},
        {"  ", {}},
        {"1 inf 2", {1}},
        {"1 1e999 2", {1}},  // out of range is not a number
        {"1 nan", {1}},
        {"0x10", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(numbers(c.text), c.want) << c.text;
}

TEST(OfdValues, DeltasExpandRepetitionsUpToWhatIsNeeded) {
    const struct {
        const char* text;
        size_t needed;
        std::vector<double> want;
    } cases[] = {
        {"g 3 1", 5, {1, 1, 1}},
        {"2 g 3 1 4", 10, {2, 1, 1, 1, 4}},
        {"g 3 1", 2, {1, 1}},
        {"1 2 3", 1, {1}},
        {"g 4000000000 7", 3, {7, 7, 7}},  // a huge count fills only what is needed
        {"g 1e300 7", 2, {7, 7}},          // even one no integer type holds
        {"g 0 5 6", 3, {6}},
        {"1 g 2", 3, {1}},       // a repetition without its value ends the list
        {"1 g -1 2 3", 3, {1}},  // and so does a negative count
        {"1 g x 2", 3, {1}},
        {"1 y 2", 3, {1}},
        {"", 3, {}},
    };
    for (const auto& c : cases) {
        const std::string s = c.text;
        EXPECT_EQ(deltas(&s, c.needed), c.want) << c.text << " / " << c.needed;
    }
    EXPECT_TRUE(deltas(nullptr, 5).empty());
}

TEST(OfdValues, CodePointsReplaceMalformedBytesOneByOne) {
    const struct {
        const char* text;
        std::u32string want;
    } cases[] = {
        {"A\xe4\xb8\xad", U"A\u4e2d"},          // 中
        {"\xc3\xa9", U"\u00e9"},                // é
        {"\xf0\x9f\x98\x80!", U"\U0001F600!"},  // four bytes
        {"\xff"
         "A",
         U"\uFFFD"
         "A"},  // no such lead byte
        {"\x80"
         "A",
         U"\uFFFD"
         "A"},                          // a continuation byte alone
        {"\xe4\xb8", U"\uFFFD\uFFFD"},  // cut short at the end
        {"\xe4"
         "AB",
         U"\uFFFD"
         "AB"},                                   // lead byte followed by no continuation
        {"\xf0\x9f\x98", U"\uFFFD\uFFFD\uFFFD"},  // four-byte lead with only three
        {"", U""},
    };
    for (const auto& c : cases) EXPECT_EQ(code_points(c.text), c.want) << c.text;
}

TEST(OfdValues, ComponentsAreDecimalOrHexadecimal) {
    const struct {
        const char* text;
        std::vector<double> want;
    } cases[] = {
        {"255 0 128", {255, 0, 128}},
        {"#FF #00 #80", {255, 0, 128}},
        {"#ff 10 #A", {255, 10, 10}},
        {"#FF #GG 3", {255}},
        {"# 1", {}},
        {"0.5 x 1", {0.5}},
    };
    for (const auto& c : cases) EXPECT_EQ(components(c.text), c.want) << c.text;
}

TEST(OfdValues, BoxesAndMatricesNeedAllTheirNumbers) {
    EXPECT_FALSE(box_of("0 0 10"));
    const std::optional<Box> box = box_of("1 2 3 4 5");
    ASSERT_TRUE(box);
    EXPECT_EQ(std::vector<double>({box->x, box->y, box->w, box->h}),
              std::vector<double>({1, 2, 3, 4}));

    XmlNode n;
    n.attrs = {{"Short", "1 0 0 1 5"}, {"Full", "2 0 0 3 5 6"}, {"Boundary", "1 2 x 4"}};
    EXPECT_FALSE(matrix_attr(n, "Short"));
    EXPECT_FALSE(matrix_attr(n, "Absent"));
    const std::optional<Matrix> m = matrix_attr(n, "Full");
    ASSERT_TRUE(m);
    EXPECT_EQ(std::vector<double>({m->a, m->b, m->c, m->d, m->e, m->f}),
              std::vector<double>({2, 0, 0, 3, 5, 6}));
    EXPECT_EQ(box_attr(n).w, 0);  // a malformed Boundary is an empty box
    EXPECT_EQ(number_or(n, "Full", 9), 2);
    EXPECT_EQ(number_or(n, "Absent", 9), 9);
}

// Numbers no page needs: an arc that cannot be computed becomes a line to its end.
TEST(OfdValues, OutlinesOfExtremeNumbersEndInFewOperations) {
    for (const char* data :
         {"M 0 0 A 1e300 1e300 0 1 1 5 5", "M 0 0 A 1e-300 1e-300 0 1 1 1e300 1e300",
          "M 1e308 1e308 A 1e308 1 90 0 0 -1e308 -1e308", "M 0 0 A 5 5 1e300 1 0 10 0"}) {
        const Path path = parse_abbreviated_data(data);
        ASSERT_FALSE(path.empty()) << data;
        EXPECT_LE(path.size(), 6u) << data;
    }
}

}  // namespace
}  // namespace plenvor::ofd
