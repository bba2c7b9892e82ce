/*
 * Pins down exact results of the Base64 coders and of the splitting, replacing, hexadecimal and
 * integer-reading helpers. The tests share no state and call plain functions on literal input,
 * much of it empty, unbalanced or malformed. Two Base64 decoders are covered, and they differ on
 * foreign characters: the free function can pass over a line break, while the one in StringHelpers
 * ends there and keeps what it has decoded.
 */
#include "engine/value/Base64.h"
#include "engine/value/StringHelpers.h"

#include <gtest/gtest.h>

using namespace qv2core;

TEST(Base64, EncodesGroupsWithPadding)
{
    struct Case {
        std::string bytes;
        bool url;
        char const* expected;
    };
    // The url form changes the pad as well as the alphabet: fb ff splits into the six-bit values
    // 62, 63 and 60, giving "+/8=" or "-_8.".
    Case const cases[] = {
        {"abc", false, "YWJj"},
        {"ab", false, "YWI="},
        {"a", false, "YQ=="},
        {"ab", true, "YWI."},
        {"a", true, "YQ.."},
        {"\xfb\xff", false, "+/8="},
        {"\xfb\xff", true, "-_8."},
        {"", false, ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(base64_encode(c.bytes, c.url), c.expected) << c.bytes;
}

TEST(Base64, LineBrokenForms)
{
    std::string bytes48(48, 'x');
    // 48 bytes make 16 groups of 4 characters, exactly one full line of 64, and no line break may
    // follow it.
    EXPECT_EQ(base64_encode_pem(bytes48).size(), 64u);
    std::string pem = base64_encode_pem(bytes48 + "y");
    // The 49th byte opens a second line: 64 characters, the break, then one padded group of 4,
    // again without a closing break.
    ASSERT_EQ(pem.size(), 64u + 1 + 4);
    EXPECT_EQ(pem[64], '\n');
    // 60 bytes encode to 80 characters, so the first break falls at index 76.
    std::string mime = base64_encode_mime(std::string(60, 'z'));
    EXPECT_EQ(mime.find('\n'), 76u);
    EXPECT_EQ(base64_encode_pem(std::string()), "");
}

TEST(Base64, DecoderAcceptsBothAlphabetsAndPads)
{
    std::string const bytes = "\xfb\xff\x01";
    for (char const* encoded : {"+/8B", "-_8B"})
        EXPECT_EQ(base64_decode(std::string(encoded)), bytes);
    for (char const* encoded : {"YWI=", "YWI.", "YWI"})
        EXPECT_EQ(base64_decode(std::string(encoded)), "ab");
    EXPECT_EQ(base64_decode(std::string("YW\nJj"), true), "abc");
    EXPECT_EQ(base64_decode(std::string("")), "");
}

TEST(StringHelpers, Base64PairStopsAtTheFirstForeignCharacter)
{
    EXPECT_EQ(StringHelpers::base64_encode("abcd"), base64_encode(std::string("abcd"), false));
    EXPECT_EQ(StringHelpers::base64_decode("YWJj\nZGVm"), "abc");
    // Only "YW" is read before the '-': 12 bits, which hold one whole byte, and the 4 bits left
    // over are dropped.
    EXPECT_EQ(StringHelpers::base64_decode("YW-j"), "a");
    EXPECT_EQ(StringHelpers::base64_decode("YWJjZA=="), "abcd");
}

TEST(StringHelpers, Splitting)
{
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(StringHelpers::toArray("a,,b", ","), (Pieces{"a", "", "b"}));
    // A closing separator yields a last empty piece, yet an empty text yields no piece at all.
    EXPECT_EQ(StringHelpers::toArray("a,b,", ","), (Pieces{"a", "b", ""}));
    EXPECT_EQ(StringHelpers::toArray("abc", ","), (Pieces{"abc"}));
    EXPECT_EQ(StringHelpers::toArray("", ","), Pieces{});
    // Without the fourth argument both separators simply cut; with it they act as a nesting pair,
    // and only the outermost pair cuts, so "b(c)" stays whole.
    EXPECT_EQ(StringHelpers::toArray("a=1;b=2", "=", ";"), (Pieces{"a", "1", "b", "2"}));
    EXPECT_EQ(StringHelpers::toArray("a(b(c))d", "(", ")", true), (Pieces{"a", "b(c)", "d"}));
    EXPECT_EQ(StringHelpers::toArray("(x)", "(", ")", true), (Pieces{"", "x", ""}));
    EXPECT_EQ(StringHelpers::toArray("a)b(", "(", ")", true), Pieces{});
    // Equal numbers of both signs are not enough: the second ')' comes with nothing open, and the
    // whole result is then empty.
    EXPECT_EQ(StringHelpers::toArray("(a))(", "(", ")", true), Pieces{});
    EXPECT_EQ(StringHelpers::toArray("plain", "(", ")", true), (Pieces{"plain"}));
}

TEST(StringHelpers, Replacing)
{
    EXPECT_EQ(StringHelpers::replaceAll("a.b.c", ".", "::"), "a::b::c");
    // Matches are taken from the left and do not overlap: the first two letters become "b" and the
    // third stays.
    EXPECT_EQ(StringHelpers::replaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(StringHelpers::replaceAll("a-b", static_cast<unsigned char>('-'), static_cast<unsigned char>('+')), "a+b");
    EXPECT_EQ(StringHelpers::replaceAll("", "x", "y"), "");
    EXPECT_EQ(StringHelpers::replaceAll("abc", "", "y"), "abc");
}

TEST(StringHelpers, Hexadecimal)
{
    // An odd number of digits is read as if a zero stood in front: 0A BC.
    EXPECT_EQ(StringHelpers::hexToBinaryString("ABC"), std::string("\x0a\xbc", 2));
    EXPECT_EQ(StringHelpers::hexToBinaryString("ff"), "\xff");
    EXPECT_EQ(StringHelpers::hexToBinaryString("0g12"), "");
    // Pairs before the bad one are kept: "ab" is decoded, "Cg" ends the work.
    EXPECT_EQ(StringHelpers::hexToBinaryString("abCg"), "\xab");
    EXPECT_EQ(StringHelpers::binaryToHexString(std::string("\x00\xab", 2)), "00AB");
    EXPECT_EQ(StringHelpers::binaryToHexString(""), "");
}

TEST(StringHelpers, IntegerTest)
{
    struct Case {
        char const* text;
        bool isInt;
        long long value;
    };
    // The number read so far is handed out even when the answer is false, as 4 for "4x"; too large
    // a number is held at the greatest long long.
    Case const cases[] = {
        {"12", true, 12},   {" 42", true, 42},  {"+42", true, 42},  {"-7", true, -7},
        {"007", true, 7},   {"0", true, 0},     {"42 ", false, 42}, {"4x", false, 4},
        {"0x1A", false, 0}, {"", false, 0},     {"abc", false, 0},  {"-0", false, 0},
        {"1.5", false, 1},  {"99999999999999999999", true, 9223372036854775807LL},
    };
    for (auto const& c : cases) {
        // No case expects -1, so a call that leaves the value unset is caught.
        long long value = -1;
        EXPECT_EQ(StringHelpers::isIntNumber(c.text, value), c.isInt) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}
