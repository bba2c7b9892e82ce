// The buffer form of a program element: the code text's length and bytes,
// written and read in place when they lie whole in one buffer, through the
// text field's serialiser when split. Both ways give and take the same bytes.
#include "engine/script/IExec.h"
#include "engine/script/KeptProgram.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/PNewValue.h"
#include "tests/support/SerialBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv2core;
using qvtest::fromBufferForm;
using qvtest::writeChunks;

namespace {

IExec& programHeld(PNewValue const& value) { return dynamic_cast<IExec&>(*value.Indirect(false).data.exec); }

struct Shape {
    char const* name;
    char const* script; // null: a program without code
};

// Handlers as messages bring them, from the smallest on; the last one's
// code is longer than the smallest buffers below.
std::vector<Shape> const shapes = {
    {"no code", nullptr},
    {"one assignment", "me.result = 1"},
    {"condition", "if (me.n > 2) { me.result = me.n * 2 } else { me.result = 0 }"},
    {"loop", "s = 0; for (i = 0; i < 40; i += 1) { s += i * 3 + 1 }; me.result = s"},
};

PNewValue programOf(Shape const& shape)
{
    if (!shape.script)
        return PNewValue(IExec::make());
    return KeptProgram::compile(PNewValue(std::string(":") + shape.script), false);
}

// The bytes of the code text as the text field's serialiser writes them.
std::string fieldForm(std::string const& code)
{
    std::string text = code;
    return writeChunks(new ClassStruct2<IExec, std::string>(true, text));
}

TEST(CodeElementForm, WrittenInPlaceOrSplitItIsTheTextFieldsForm)
{
    for (Shape const& shape : shapes) {
        PNewValue program = programOf(shape);
        ASSERT_EQ(program.Type(), V_BINEXEC) << shape.name;
        std::string const code = shape.script ? programHeld(program).getCode() : std::string();
        std::string const expected = fieldForm(code);
        ASSERT_EQ(expected.size(), 4 + code.size()) << shape.name;
        for (std::size_t chunk : {std::size_t(1) << 20, std::size_t(3), std::size_t(7), std::size_t(64)})
            EXPECT_EQ(qvtest::hex(writeChunks(programHeld(program).getSerializer(true), chunk)),
                      qvtest::hex(expected))
                << shape.name << ", buffers of " << chunk;
    }
}

TEST(CodeElementForm, ReadWholeOrSplitItRunsAsTheProgramWritten)
{
    for (Shape const& shape : shapes) {
        if (!shape.script)
            continue;
        PNewValue program = programOf(shape);
        std::string const form = qvtest::bufferForm(program);
        std::string const code = programHeld(program).getCode();
        for (std::vector<std::size_t> const& cuts :
             {std::vector<std::size_t>{}, std::vector<std::size_t>{1, 3}, std::vector<std::size_t>{2, 6, 30}}) {
            PNewValue read = fromBufferForm(form, cuts);
            ASSERT_EQ(read.Type(), V_BINEXEC) << shape.name;
            EXPECT_EQ(programHeld(read).getCode(), code) << shape.name;
            EXPECT_TRUE(programHeld(read).isSound()) << shape.name;
            EXPECT_EQ(qvtest::bufferForm(read), form) << shape.name;
        }
    }
}

// A reader takes the unit of a text it read lately without a look in the
// shared table: handlers read in turn, texts of one length among them, each
// keep their own text and verified form, and run as written.
TEST(CodeElementForm, HandlersReadInTurnEachKeepTheirOwnTextAndUnit)
{
    struct Handler {
        char const* script;
        long long result;
    };
    std::vector<Handler> const handlers = {{"return(1)", 1}, {"return(2)", 2}, {"return(1)", 1}, {"return(1)", 1},
                                           {"return(3 * 4 - 5)", 7},
                                           {"return(2)", 2}};
    for (int round = 0; round < 2; ++round) {
        for (Handler const& handler : handlers) {
            PNewValue program = KeptProgram::compile(PNewValue(std::string(":") + handler.script), false);
            ASSERT_TRUE(programHeld(program).isSound()) << handler.script;
            std::string const code = programHeld(program).getCode();
            for (std::vector<std::size_t> const& cuts : {std::vector<std::size_t>{}, std::vector<std::size_t>{2, 6}}) {
                PNewValue read = fromBufferForm(qvtest::bufferForm(program), cuts);
                ASSERT_EQ(read.Type(), V_BINEXEC) << handler.script;
                EXPECT_EQ(programHeld(read).getCode(), code) << handler.script << ", round " << round;
                PNewValue args;
                EXPECT_EQ(static_cast<long long>(read.execute(true, PNewValue(), args)), handler.result)
                    << handler.script << ", round " << round;
            }
        }
    }
}

TEST(CodeElementForm, ATextBeyondTheBytesGivenWaitsAndOneBeyondTheLimitFails)
{
    PNewValue program = programOf(shapes[1]);
    std::string const form = writeChunks(programHeld(program).getSerializer(true));
    auto readInto = [](std::string const& input) {
        PNewValue target(IExec::make());
        return qvtest::readCut(programHeld(target).getSerializer(true), input);
    };
    // Whole, then without its last byte: the reader waits for it.
    qvtest::ReadOutcome whole = readInto(form);
    EXPECT_EQ(whole.consumed, static_cast<long long>(form.size()));
    EXPECT_FALSE(whole.failed);
    EXPECT_EQ(readInto(form.substr(0, form.size() - 1)).consumed, -1);
    // A length past the limit on texts.
    EXPECT_TRUE(readInto(qvtest::bytes("00 00 00 F0") + std::string(8, 'x')).failed);
}

} // namespace
