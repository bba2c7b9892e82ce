// The machine's register operations used outside the instruction loop.
#include "engine/script/RegisterOps.h"
#include "engine/system/Message.h"
#include "engine/value/PNewValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace qv2core;

TEST(RegisterOps, OrderingFollowsReferencesAndSharedObjects)
{
    PNewValue one(1), two(2.5), word("b");
    PNewValue toTwo(&two);
    auto shared = std::make_shared<Message>();
    static_cast<PNewValue&>(*shared) = PNewValue("a");
    PNewValue held(shared);
    EXPECT_TRUE(RegLess(one, toTwo));
    EXPECT_FALSE(RegLess(toTwo, one));
    EXPECT_TRUE(RegLess(held, word)) << "the shared object's text a is less than b";
    EXPECT_FALSE(RegLess(one, one));

    StrMap map;
    RegisterCopy(map["x"], two);
    RegisterCopy(map["y"], one);
    auto smallest = std::min_element(map.begin(), map.end(), MapLessString);
    EXPECT_EQ(smallest->first, "y");
    ConstMap constants;
    RegisterCopy(constants["p"], one);
    RegisterCopy(constants["q"], two);
    EXPECT_EQ(std::max_element(constants.begin(), constants.end(), MapLess)->first, "q");
    for (auto& entry : map)
        CleanReg(entry.second);
    for (auto& entry : constants)
        CleanReg(entry.second);
}

TEST(RegisterOps, AssignmentCopiesThroughReferencesAndMovesValues)
{
    PNewValue target(1);
    PNewValue source("text");
    Register reference;
    reference.data.ref = &source;
    reference.tag = K_REF;
    RegisterAssign(target, reference);
    EXPECT_EQ(static_cast<std::string>(target), "text");
    EXPECT_EQ(static_cast<std::string>(source), "text") << "a referenced source is copied";

    Register moved;
    moved.data.d = 2.5;
    moved.tag = K_DOUBLE;
    RegisterAssign(target, moved);
    EXPECT_EQ(static_cast<double>(target), 2.5);
    EXPECT_EQ(moved.kind(), K_EMPTY) << "a value source is moved";

    // A borrowed-text target receives its own text; the borrowed characters
    // stay as they were.
    char characters[] = "abc";
    Register borrowed;
    borrowed.data.borrowed = characters;
    borrowed.tag = K_BORROWED;
    Register replacement;
    replacement.data.borrowed = "Z";
    replacement.tag = K_BORROWED;
    RegisterAssign(borrowed, replacement);
    EXPECT_EQ(borrowed.kind(), K_TEXT);
    EXPECT_EQ(*borrowed.data.text, "Z");
    EXPECT_STREQ(characters, "abc");
    CleanReg(borrowed);
}
