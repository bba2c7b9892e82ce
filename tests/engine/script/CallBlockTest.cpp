// A block built from its statements and plain calls, against the tree the
// parser reads from the same block's text: print form, both units and the
// stored form are the same, so whatever is sent or shown of it is too.
#include "engine/script/CallBlock.h"
#include "engine/script/IExec.h"
#include "engine/script/KeptProgram.h"
#include "engine/script/MacroVarCall.h"
#include "engine/value/ByteCode.h"
#include "engine/value/ProgramSupport.h"
#include "engine/value/PNewValue.h"
#include "tests/support/ScriptForms.h"
#include "tests/support/SerialBytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace qv2core;
using qvtest::codeOf;
using qvtest::hex;
using qvtest::printed;

namespace {

struct Call {
    std::string path;
    std::vector<long long> arguments;
};

std::string textOf(Call const& call)
{
    std::string text = call.path + "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i)
        text += (i > 0 ? "," : "") + std::to_string(call.arguments[i]);
    return text + ")";
}

// Every form of the block built and of the block's text read.
void expectSameAsText(std::vector<std::string> const& statements, std::vector<Call> const& calls,
                      std::string const& what)
{
    CallBlock block;
    std::string text = "{";
    for (std::string const& statement : statements) {
        ASSERT_TRUE(block.statement(statement)) << what << ": " << statement;
        text += statement + ";";
    }
    for (Call const& call : calls) {
        ASSERT_TRUE(block.call(call.path, call.arguments)) << what << ": " << textOf(call);
        text += textOf(call) + ";";
    }
    text += "}";
    PNewValue const built = block.take();
    PNewValue const read(":" + text);
    ASSERT_EQ(read.Type(), V_BLOCK) << what;
    ASSERT_EQ(built.Type(), V_BLOCK) << what;
    EXPECT_EQ(printed(built), printed(read)) << what;
    EXPECT_EQ(hex(codeOf(built)), hex(codeOf(read))) << what;
    EXPECT_EQ(hex(codeOf(built, false)), hex(codeOf(read, false))) << what;
    EXPECT_EQ(hex(qvtest::streamForm(built)), hex(qvtest::streamForm(read))) << what;
    EXPECT_EQ(hex(codeOf(built.clone())), hex(codeOf(read))) << what;
}

} // namespace

TEST(CallBlock, BuildsTheTreeTheParserReadsFromTheBlocksText)
{
    long long const most = 999'999'999'999'999'999LL;
    struct Case {
        char const* what;
        std::vector<std::string> statements;
        std::vector<Call> calls;
    };
    Case const cases[] = {
        {"one call", {}, {{"drv.strip.setLeds", {255, 0, 16, 0, 1023}}}},
        {"no arguments", {}, {{"f", {}}}},
        {"signs, zeros and 18 digits", {}, {{"_a._b9", {-1, 0, most, -most}}}},
        {"a result first", {"me.result = drv.strip.setLeds(1,2,3,0,4)"}, {{"drv.strip.setLeds", {5, 6, 7, 1, 8, 9}}}},
        {"statements only", {"a = 1", "if (a) b = 2", "x.y(\"t\")"}, {}},
        {"a call after other statements", {"a = (1,2)", "while (a) break"}, {{"a.b", {3}}}},
        {"a name of a user data call", {}, {{"dev.setUserData", {1, 2, 3, 4, 5}}}},
    };
    for (Case const& c : cases)
        expectSameAsText(c.statements, c.calls, c.what);

    // Many calls of varying length, as a frame of LEDs gives them.
    std::mt19937 random(89);
    std::vector<Call> many;
    for (int i = 0; i < 400; ++i) {
        Call call{i % 3 ? "drv.strip.setLeds" : "drv.other_1.set", {}};
        int const count = int(random() % 12);
        for (int n = 0; n < count; ++n)
            call.arguments.push_back(static_cast<long long>(random() % 2000001) - 1000000);
        many.push_back(call);
    }
    expectSameAsText({"me.result = drv.strip.setLeds(0,0,0,0)"}, many, "many calls");
}

TEST(CallBlock, RefusesWhatTheParserReadsOtherwiseAndAddsNothing)
{
    long long const tooLong = 1'000'000'000'000'000'000LL;
    struct Case {
        char const* path;
        std::vector<long long> arguments;
    };
    Case const refused[] = {
        {"a.if", {1}}, {"while", {}}, {"1a", {}}, {"a..b", {}}, {"", {}}, {"a.", {}}, {"a-b", {}}, {"a b", {}},
        {"a", {tooLong}}, {"a", {1, -tooLong}}, {"a", {LLONG_MIN}},
    };
    for (Case const& c : refused) {
        CallBlock block;
        EXPECT_FALSE(block.call(c.path, c.arguments)) << c.path;
        EXPECT_EQ(printed(block.take()), printed(CallBlock().take())) << c.path;
    }
    for (char const* text : {"a = ", "f(", "x = 1 y = 2", "}"}) {
        CallBlock block;
        EXPECT_FALSE(block.statement(text)) << text;
        EXPECT_EQ(printed(block.take()), printed(CallBlock().take())) << text;
    }
}

TEST(CallBlock, ACallLetGoOfIsTakenOverAsANewOne)
{
    // Blocks built, compiled and let go of in turn on one thread: every call
    // of the next is taken over from those, with another path, fewer or more
    // numbers and none, and reads as the parser reads its text.
    std::mt19937 random(7);
    for (int round = 0; round < 6; ++round) {
        std::vector<Call> calls;
        for (int i = 0; i < 60; ++i) {
            Call call{(i + round) % 4 ? "drv.strip.setLeds" : "a_" + std::to_string(round) + ".b", {}};
            int const count = int(random() % (round % 2 ? 3 : 14));
            for (int n = 0; n < count; ++n)
                call.arguments.push_back(static_cast<long long>(random() % 200001) - 100000);
            calls.push_back(call);
        }
        expectSameAsText({}, calls, "round " + std::to_string(round));
    }

    // A call compiled on its own keeps its program; taken over, it is a call
    // of its own again, with its own code.
    auto keptCode = [](PNewValue const& tree) {
        PNewValue program = KeptProgram::compile(tree, true);
        return program.Type() == V_BINEXEC ? dynamic_cast<IExec&>(*program.data.exec).getCode() : "<no program>";
    };
    // What the parser reads is made first: its elements are let go of and
    // kept too, and the one let go of last is taken over first.
    std::string const firstCode = hex(codeOf(PNewValue(":a.b(1,2,3)")));
    std::string const secondCode = hex(codeOf(PNewValue(":c.d(4,5)")));
    std::string const secondPrinted = printed(PNewValue(":c.d(4,5)"));
    {
        std::vector<long long> const arguments = {1, 2, 3};
        PNewValue call(static_cast<Value2*>(MacroVarCall::plainCall("a.b", arguments)));
        EXPECT_EQ(hex(keptCode(call)), firstCode);
        EXPECT_EQ(hex(keptCode(call)), firstCode);
    }
    std::vector<long long> const arguments = {4, 5};
    PNewValue again(static_cast<Value2*>(MacroVarCall::plainCall("c.d", arguments)));
    EXPECT_EQ(printed(again), secondPrinted);
    EXPECT_EQ(hex(keptCode(again)), secondCode);
}

TEST(CallBlock, ABlockLetGoOfIsRewrittenAsItsNextFramesText)
{
    // Frames one after another on one thread, each compiled as a send
    // compiles it (its program kept on the tree) and let go of before the
    // next is built, so each next block takes the one before over: its
    // program, print, units and stored form are those of its text read.
    auto leds = [](int count, long long colour, bool reversed = false) {
        std::vector<Call> calls;
        for (int i = 0; i < count; ++i) {
            long long const led = reversed ? count - 1 - i : i;
            calls.push_back({"drv.strip.setLeds", {colour, led % 256, 7, i + 1 == count ? 1 : 0, led}});
        }
        return calls;
    };
    std::string const result = "me.result = drv.strip.setLeds(1,2,3,0,0)";
    struct Frame {
        char const* what;
        std::vector<std::string> statements;
        std::vector<Call> calls;
        std::vector<std::string> after = {};
    };
    std::vector<Frame> frames = {
        {"a result and 200 calls", {result}, leds(200, 10)},
        {"the same LEDs in other colours", {result}, leds(200, 11)},
        {"fewer calls", {result}, leds(120, 12)},
        {"more calls", {result}, leds(300, 13)},
        {"the LEDs in another order", {result}, leds(300, 14, true)},
        {"calls of a text, a float and a list first", {"x.y(1,\"t\",2.5)", "x.y(\"u\",[4],5)"}, leds(300, 20)},
        {"calls without a result first", {}, leds(300, 15)},
        {"a result that differs", {"me.result = drv.strip.setLeds(9,8,7,1,6)"}, leds(300, 16)},
        {"a statement after the calls", {result}, leds(250, 17), {"a = 1"}},
        {"an empty block", {}, {}},
        {"200 calls again", {result}, leds(200, 18)},
    };
    // Paths of the same length that differ past their first 16 bytes, and
    // in the middle.
    for (char const* path : {"drv.strip.setLedz", "drv.strap.setLedz"}) {
        Frame other{path, {result}, leds(200, 21)};
        for (Call& call : other.calls)
            call.path = path;
        frames.push_back(other);
    }
    // Calls of more numbers, and another path midway.
    Frame longer{"calls of more numbers and another path", {result}, leds(200, 19)};
    for (std::size_t i = 0; i < longer.calls.size(); i += 3)
        longer.calls[i].arguments.insert(longer.calls[i].arguments.end(), {-5, 1'000'000'000'000LL});
    longer.calls[100].path = "drv.other.set";
    frames.insert(frames.begin() + 5, longer);

    auto build = [](Frame const& f) {
        CallBlock block;
        for (std::string const& statement : f.statements)
            EXPECT_TRUE(block.statement(statement)) << f.what;
        for (Call const& call : f.calls)
            EXPECT_TRUE(block.call(call.path, call.arguments)) << f.what;
        for (std::string const& statement : f.after)
            EXPECT_TRUE(block.statement(statement)) << f.what;
        return block.take();
    };
    // What is sent (the kept program) and what is recorded and shown.
    auto forms = [](PNewValue const& tree) {
        PNewValue program = KeptProgram::compile(tree, true);
        std::string const kept =
            program.Type() == V_BINEXEC ? dynamic_cast<IExec&>(*program.data.exec).getCode() : "<no program>";
        return hex(kept) + "\n" + hex(codeOf(tree, false)) + "\n" + hex(qvtest::streamForm(tree)) + "\n" +
               printed(tree);
    };
    for (std::size_t n = 0; n < frames.size(); ++n) {
        Frame const& f = frames[n];
        // The same frame built on a thread of its own, where nothing is kept.
        std::string fresh;
        std::thread([&] { fresh = forms(build(f)); }).join();
        PNewValue built = build(f);
        EXPECT_EQ(forms(built), fresh) << f.what;
        if (!f.calls.empty()) {
            std::string text = "{";
            for (std::string const& statement : f.statements)
                text += statement + ";";
            for (Call const& call : f.calls)
                text += textOf(call) + ";";
            for (std::string const& statement : f.after)
                text += statement + ";";
            EXPECT_EQ(forms(built), forms(PNewValue(":" + text + "}"))) << f.what;
        }
        if (n % 3 != 2)
            continue;
        // Now and then a build given up half way (a call refused), after
        // the frame was let go of: the next frame takes that one over.
        built = PNewValue();
        CallBlock abandoned;
        std::vector<long long> const arguments = {3, 2, 1};
        for (std::size_t i = 0; i < f.calls.size() / 2; ++i)
            ASSERT_TRUE(abandoned.call("x.y", arguments));
        // A path that is no plain call's, past the 16 bytes of the one
        // checked before.
        ASSERT_TRUE(abandoned.call("drv.strip.setLeds", arguments));
        EXPECT_FALSE(abandoned.call("drv.strip.setLed.", arguments));
        EXPECT_FALSE(abandoned.call("x.if", {}));
    }
}

TEST(CallBlock, AFramesUnitIsTheCodeOfItsStatementsWrittenOneByOne)
{
    // Within a compile, a call that repeats the path written last is written
    // in one piece; outside one (a nested compile into a given pool), every
    // statement's code is written step by step. Both give the same unit.
    auto stepByStep = [](PNewValue const& tree, bool discard) {
        std::list<std::string> pool;
        PNewValue const body = tree.toExecCode(&pool, discard);
        if (body.Type() != V_STRING)
            return std::string("<no body>");
        return std::string(1, char(bytecode::byteOf(bytecode::Op::UNIT))) + ProgramSupport::installed().poolPart(&pool) +
               static_cast<std::string>(body) + char(bytecode::byteOf(bytecode::Op::END));
    };
    auto keptCode = [](PNewValue const& tree, bool discard) {
        PNewValue program = KeptProgram::compile(tree, discard);
        return program.Type() == V_BINEXEC ? dynamic_cast<IExec&>(*program.data.exec).getCode() : "<no program>";
    };
    long long const most = 999'999'999'999'999'999LL;
    std::vector<long long> const edges = {0,          -1,          127,         128,         -128,        -129,
                                          32767,      32768,       -32768,      -32769,      2147483647,  2147483648LL,
                                          -2147483648LL, -2147483649LL, most,   -most};
    // A statement is read from its text when it is given; otherwise it is
    // the plain call.
    struct Statement {
        std::string text;
        Call call;
    };
    auto calls = [](std::string const& path, int count, auto numbers) {
        std::vector<Statement> out;
        for (int i = 0; i < count; ++i)
            out.push_back({"", {path, numbers(i)}});
        return out;
    };
    std::vector<std::pair<std::string, std::vector<Statement>>> cases;
    {
        auto frame = calls("drv.strip.setLeds", 1024, [](int i) {
            long long const c = (i * 7919LL) & 0xFFFFFF;
            return std::vector<long long>{c >> 16, (c >> 8) & 255, c & 255, i == 1023, i};
        });
        frame.front().text = "me.result = drv.strip.setLeds(1,2,3,0,0)";
        cases.push_back({"a frame of LEDs", frame});
    }
    cases.push_back({"paths changed midway and back",
                     {{"", {"a.b", {1}}}, {"", {"a.b", {2}}}, {"", {"c.d.e", {3}}}, {"", {"a.b", {4}}},
                      {"", {"a.b", {5}}}, {"", {"c.d.e", {6}}}, {"", {"c", {7}}}, {"", {"c", {}}}, {"", {"c.d", {}}}}});
    cases.push_back({"every width's edges", calls("a.b", 40, [&](int i) {
                         std::vector<long long> numbers;
                         for (int n = 0; n < i % 7; ++n)
                             numbers.push_back(edges[(i + n) % edges.size()]);
                         return numbers;
                     })});
    cases.push_back({"floats and texts among the numbers",
                     {{"", {"a.b", {1, 2}}}, {"a.b(1, 2.5)", {}}, {"", {"a.b", {3}}}, {"a.b(1, 2, \"t\")", {}},
                      {"a.b(\"t\")", {}}, {"", {"a.b", {4}}}, {"a.b(1.5)", {}}, {"a.b(1, -2, (3, 4))", {}},
                      {"", {"a.b", {5}}}}});
    cases.push_back({"more numbers than a run holds", calls("a.b", 4, [&](int i) {
                         return std::vector<long long>(std::size_t(20 + i * 4), i % 2 ? most : -most);
                     })});
    cases.push_back({"other statements between the calls",
                     {{"", {"a.b", {1}}}, {"x = 1", {}}, {"", {"a.b", {2}}}, {"a.b = 2", {}}, {"", {"a.b", {3}}},
                      {"me.result = a.b(4)", {}}, {"", {"a.b", {5}}}, {"f(1).a.b(6)", {}}, {"", {"a.b", {7}}},
                      {"a[\"k\\\"x\"](1)", {}}, {"a[\"k\\\"x\"](2)", {}}, {"", {"a.b", {8}}}}});
    cases.push_back({"calls nested in the arguments",
                     {{"", {"a.b", {1}}}, {"a.b(c.d(2))", {}}, {"", {"a.b", {3}}}, {"a.b(1, c.d(2), 3)", {}},
                      {"", {"a.b", {4}}}, {"c.d(a.b(5))", {}}, {"", {"a.b", {6}}}, {"", {"c.d", {7}}}}});
    {
        // Paths of one length that differ in one byte: at the start, in the
        // middle and at the end, about the widths compared in one piece.
        std::vector<Statement> alike;
        for (std::size_t const length : {3, 8, 9, 15, 16, 17, 24, 31, 32, 33, 48}) {
            std::string const path = "x." + std::string(length - 2, 'k');
            for (std::size_t const at : {std::size_t(2), length / 2 + 1, length - 1}) {
                std::string other = path;
                other[at] = 'q';
                alike.push_back({"", {path, {1}}});
                alike.push_back({"", {other, {2}}});
                alike.push_back({"", {path, {3}}});
            }
        }
        cases.push_back({"paths that differ in one byte", alike});
    }
    cases.push_back({"calls at every place of a run", calls("drv.strip.setLeds", 300, [&](int i) {
                         return std::vector<long long>(std::size_t(i % 9), edges[std::size_t(i) % edges.size()]);
                     })});

    for (auto const& [what, statements] : cases) {
        CallBlock block;
        std::string text = "{";
        for (Statement const& statement : statements) {
            bool const added = statement.text.empty() ? block.call(statement.call.path, statement.call.arguments)
                                                      : block.statement(statement.text);
            ASSERT_TRUE(added) << what << ": " << statement.text;
            text += (statement.text.empty() ? textOf(statement.call) : statement.text) + ";";
        }
        PNewValue const built = block.take();
        PNewValue const read(":" + text + "}");
        ASSERT_EQ(read.Type(), V_BLOCK) << what;
        for (PNewValue const* tree : {&built, &read}) {
            for (bool const discard : {true, false}) {
                std::string const expected = hex(stepByStep(*tree, discard));
                EXPECT_EQ(hex(codeOf(*tree, discard)), expected) << what << (tree == &built ? ", built" : ", read");
                EXPECT_EQ(hex(keptCode(*tree, discard)), expected) << what << (tree == &built ? ", built" : ", read");
            }
        }
    }
}

TEST(CallBlock, AThreadThatEndsLetsItsKeptCallsGo)
{
    // Blocks built and let go of on threads that then end, and on this one.
    auto build = [](std::string const& path, int calls) {
        std::vector<Call> made;
        for (long long led = 0; led < calls; ++led)
            made.push_back({path, {1, 2, 3, 0, led}});
        for (int n = 0; n < 3; ++n)
            expectSameAsText({}, made, path);
    };
    for (int i = 0; i < 2; ++i)
        std::thread(build, "drv.strip.setLeds", 300).join();
    build("x.y", 5);
}
