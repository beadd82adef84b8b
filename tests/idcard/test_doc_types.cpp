// Document types: the type list, the size fields and the crop size they give.
#include <gtest/gtest.h>

#include "idcard/doc_types.h"

namespace {

using plenvor::idcard::DocType;
using plenvor::idcard::SizeMm;

TEST(DocTypes, TypeListAndStartingState) {
    EXPECT_EQ(plenvor::idcard::type_list(), QStringList({"身份证", "银行卡", "户口簿", "自定义"}));
    const DocType t;
    EXPECT_EQ(t.type, "身份证");
    EXPECT_EQ(t.width_text, "89.5");
    EXPECT_EQ(t.height_text, "57.9");
    EXPECT_TRUE(t.fields_read_only);
    EXPECT_EQ(t.crop_px(), (plenvor::Size{1057, 683}));
    EXPECT_EQ(t.nominal_dims(), (SizeMm{85.5, 53.9}));
}

TEST(DocTypes, ChoosingTypesFillsOrUnlocksTheFields) {
    DocType t;
    t.choose("户口簿");
    EXPECT_EQ(t.width_text, "155.0");
    EXPECT_EQ(t.height_text, "120.0");
    EXPECT_TRUE(t.fields_read_only);
    EXPECT_EQ(t.crop_dims(), (SizeMm{155.0, 120.0}));
    EXPECT_EQ(t.crop_px(), (plenvor::Size{1830, 1417}));
    EXPECT_EQ(t.nominal_dims(), (SizeMm{150.0, 115.0}));

    t.choose("自定义");  // keeps the previous type's values, now editable
    EXPECT_FALSE(t.fields_read_only);
    EXPECT_EQ(t.crop_dims(), (SizeMm{155.0, 120.0}));
    EXPECT_EQ(t.nominal_dims(), (SizeMm{85.5, 53.9}));

    t.width_text = "100";
    t.choose("银行卡");  // a preset overwrites the user's values and locks them
    EXPECT_EQ(t.width_text, "89.5");
    EXPECT_TRUE(t.fields_read_only);
}

struct CustomCase {
    const char* w;
    const char* h;
    SizeMm want;
};
class CustomSize : public testing::TestWithParam<CustomCase> {};

TEST_P(CustomSize, FieldsThatAreNotAUsableNumberGiveTheCardSize) {
    const CustomCase c = GetParam();
    DocType t;
    t.choose("自定义");
    t.width_text = QString::fromUtf8(c.w);
    t.height_text = QString::fromUtf8(c.h);
    EXPECT_EQ(t.crop_dims(), c.want);
}

const SizeMm kCard{89.5, 57.9};
INSTANTIATE_TEST_SUITE_P(
    Table, CustomSize,
    testing::Values(CustomCase{"100", "70", {100, 70}}, CustomCase{" 100.5 ", "1e2", {100.5, 100}},
                    CustomCase{"500", "0.5", {500, 0.5}}, CustomCase{"", "70", kCard},
                    CustomCase{"abc", "70", kCard}, CustomCase{"100", "0", kCard},
                    CustomCase{"-5", "70", kCard}, CustomCase{"500.1", "70", kCard},
                    CustomCase{"100", "3000", kCard}, CustomCase{"nan", "70", kCard},
                    CustomCase{"inf", "70", kCard}));

TEST(DocTypes, PresetTypesIgnoreTheFields) {
    DocType t;
    t.width_text = "abc";
    EXPECT_EQ(t.crop_dims(), kCard);
}

}  // namespace
