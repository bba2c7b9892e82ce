#include "engine/script/ExecLanguage.h"

#include <gtest/gtest.h>

using namespace qv2core;

TEST(ExecLanguage, OperatorTableOrderIsTheBindingOrder)
{
    std::string const texts[] = {"=", "+=", "-=", "*=", "/=", "|", "&", "^", "==", "!=", ">",
                                 "<", ">=", "<=", "+", "-", "%", "/", "*", "!", "-"};
    for (int id = 0; id < ExecLanguage::OperatorCount; ++id)
        EXPECT_EQ(ExecLanguage::ops[id], texts[id]) << id;
}

TEST(ExecLanguage, NumericTypeFromTextLength)
{
    struct Case {
        char const* text;
        vtype type;
    };
    Case const cases[] = {
        {"99", V_UINT8},        {"255", V_UINT16},    {"9999", V_UINT16},       {"65535", V_UINT32},
        {"123456789", V_UINT32}, {"1234567890", V_UINT64}, {"-5", V_INT8},        {"-12", V_INT8},
        {"-123", V_INT16},      {"-1234", V_INT16},   {"-12345", V_INT32},       {"-123456789", V_INT32},
        {"-1234567890", V_INT64}, {"12.5", V_FLOAT},  {"1234567.", V_FLOAT},     {"123456789.", V_DOUBLE},
    };
    for (auto const& c : cases)
        EXPECT_EQ(ExecLanguage::numericvtypeString(c.text), c.type) << c.text;
}

TEST(ExecLanguage, PackedScriptForm)
{
    FormulaStyle style;
    struct Case {
        std::string text;
        std::string packed;
    };
    Case const cases[] = {
        {"a = -5", std::string("a\xFF\x00-5", 5)},
        {"a - b", "a\xFF\x0F" "b"},
        {"a * -b", "a\xFF\x12\xFF\x14" "b"},
        {"x != y", "x\xFF\x09y"},
        {"f(-x, -1)", "f(\xFF\x14x,-1)"},
        {"x=\"hi\"+\"there\"", std::string("x\xFF\x00\xFE\x00\x00\xFF\x0E\xFE\x00\x01\xFDhi\xFDthere", 20)},
        {"s = \"a\\\"b\"", std::string("s\xFF\x00\xFE\x00\x00\xFD" "a\x00" "b", 10)},
        {"x = \"odd", ""},
        {"", ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(ExecLanguage::prepareString(c.text, style), c.packed) << c.text;
}
