// Programs kept with the statement trees they were compiled from: copies and
// texts parsed again take them, nothing else does, and what one use sets on
// its program stays with it.
#include "engine/script/ExecLanguage.h"
#include "engine/script/IExec.h"
#include "engine/script/KeptProgram.h"
#include "engine/script/MacroFormula.h"
#include "engine/script/MacroList.h"
#include "engine/script/MacroStatement.h"
#include "engine/value/IOCon.h"
#include "engine/value/PNewValue.h"
#include "engine/value/WholeValue.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace qv2core;

namespace {

IExec& programHeld(PNewValue const& value)
{
    return dynamic_cast<IExec&>(*value.Indirect(false).data.exec);
}

// The tree of a script text; a fresh parse each time unless the text was
// parsed lately.
PNewValue parsedTree(std::string const& script)
{
    PNewValue value(":" + script);
    EXPECT_TRUE(value.isExecutable()) << script;
    return value;
}

PNewValue keptCompile(PNewValue const& tree) { return KeptProgram::compile(tree, false); }

// The bytes writeWholeValue gives for a value, or "<not written>".
std::string wholeBytes(Register const& value)
{
    std::string room(1 << 16, '\0');
    char* const end = writeWholeValue(value, room.data(), room.data() + room.size());
    return end ? room.substr(0, std::size_t(end - room.data())) : "<not written>";
}

// `value` inside `levels` lists of one element each.
PNewValue nested(PNewValue const& value, int levels)
{
    PNewValue outer = value;
    for (int level = 0; level < levels; ++level) {
        PNewValue list(V_LIST);
        list.push_back(outer);
        outer = list;
    }
    return outer;
}

// A message's handlers: a response script as a transfer's request holds it,
// a block inside a block, a block of plain calls.
char const* const Handlers[] = {
    "{ if(lib.val.type(me.result) != 23){ lib.log(me.result); return(NIL); };"
    " if(me.sB + me.count >= me.lB){ me.finished = true; return(NIL); };"
    " me.finished = false; me.sB += me.count; lib.log(\"Continuing upload\"); }",
    "{ fin = me.sB + me.count == me.lB; { me.result = drv.sys.writeFSImage(me.sB, me.data, fin); }; }",
    "{ drv.led.set(1, 2, 3); drv.led.set(4, 5, 6); drv.led.show(); }",
};

// The code a compile of its own gives, with nothing kept.
std::string freshCode(PNewValue const& tree)
{
    PNewValue program = tree.toExecCode(nullptr, false);
    return program.Type() == V_BINEXEC ? programHeld(program).getCode() : "<no program>";
}

TEST(KeptPrograms, CopiesOfATreeAndItsTextParsedAgainShareOneCompile)
{
    PNewValue original = parsedTree("me.result = 6 * 7");
    PNewValue first = keptCompile(original);
    ASSERT_EQ(first.Type(), V_BINEXEC);
    EXPECT_EQ(programHeld(first).getCode(), freshCode(original));
    EXPECT_TRUE(programHeld(first).isSound());

    PNewValue copy = original.clone();
    PNewValue reparsed = parsedTree("me.result = 6 * 7");
    for (PNewValue const* again : {&original, &copy, &reparsed}) {
        PNewValue program = keptCompile(*again);
        // A program of its own on the very text compiled the first time.
        EXPECT_NE(&programHeld(program), &programHeld(first));
        EXPECT_EQ(&programHeld(program).getCode(), &programHeld(first).getCode());
    }
    // The tree itself stays a tree.
    EXPECT_EQ(original.Type(), V_FORMULA);
}

TEST(KeptPrograms, ALargeProgramIsKeptFromItsSecondCompileOn)
{
    // Some hundreds of statements: code of several kilobytes, as a
    // message's script of a call per LED gives.
    std::string script = "{";
    for (int n = 0; n < 400; ++n)
        script += "me.v" + std::to_string(n) + " = " + std::to_string(n * 1000) + ";";
    PNewValue const tree = parsedTree(script + "}");
    std::string const fresh = freshCode(tree);
    ASSERT_GT(fresh.size(), 4096u);

    PNewValue const first = keptCompile(tree);
    PNewValue const second = keptCompile(tree.clone());
    PNewValue const third = keptCompile(tree);
    for (PNewValue const* program : {&first, &second, &third}) {
        ASSERT_EQ(program->Type(), V_BINEXEC);
        EXPECT_EQ(programHeld(*program).getCode(), fresh);
    }
    EXPECT_NE(&programHeld(first).getCode(), &programHeld(second).getCode());
    EXPECT_EQ(&programHeld(third).getCode(), &programHeld(second).getCode());
    EXPECT_TRUE(programHeld(third).isSound());
}

TEST(KeptPrograms, TreesThatDifferInAnythingGetTheirOwnCode)
{
    // Pairs alike but for one literal, name or operator.
    char const* const pairs[][2] = {
        {"me.result = 1", "me.result = 2"},
        {"me.result = \"a\"", "me.result = \"b\""},
        {"me.result = 1.5", "me.result = 2.5"},
        {"me.result = x", "me.result = y"},
        {"me.result = 2 + 3", "me.result = 2 * 3"},
    };
    for (auto const& pair : pairs) {
        SCOPED_TRACE(pair[0]);
        PNewValue left = keptCompile(parsedTree(pair[0]));
        PNewValue right = keptCompile(parsedTree(pair[1]));
        EXPECT_EQ(programHeld(left).getCode(), freshCode(parsedTree(pair[0])));
        EXPECT_EQ(programHeld(right).getCode(), freshCode(parsedTree(pair[1])));
        EXPECT_NE(programHeld(left).getCode(), programHeld(right).getCode());
        // Asked again in the other order, each still gets its own.
        EXPECT_EQ(programHeld(keptCompile(parsedTree(pair[1]))).getCode(), programHeld(right).getCode());
        EXPECT_EQ(programHeld(keptCompile(parsedTree(pair[0]))).getCode(), programHeld(left).getCode());
    }
    // A value and a statement compile apart.
    PNewValue both = parsedTree("me.result = 9");
    EXPECT_NE(programHeld(KeptProgram::compile(both, true)).getCode(), programHeld(keptCompile(both)).getCode());
}

TEST(KeptPrograms, ACopyChangedAfterwardsLetsTheSharedProgramGo)
{
    PNewValue original = parsedTree("me.result = 1");
    std::string const one = programHeld(keptCompile(original)).getCode();
    PNewValue copy = original.clone();

    // The copy's fields are read anew from another tree's stored form.
    std::stringstream stream;
    {
        IOCon out(stream);
        parsedTree("me.result = 2").Indirect(false).data.exec->toIOCon(out);
    }
    IOCon in(stream);
    copy.Indirect(false).data.exec->fromIOCon(in, true);

    EXPECT_EQ(programHeld(keptCompile(copy)).getCode(), freshCode(parsedTree("me.result = 2")));
    EXPECT_EQ(programHeld(keptCompile(original)).getCode(), one);
}

TEST(KeptPrograms, ACompileThatReadsWhatTheTreeDoesNotOwnIsNotKept)
{
    // me.result = <operand>, the operand a share of an outside value or a
    // reference to one: the code holds what they hold at each compile.
    auto shared = std::make_shared<PNewValue>(1LL);
    PNewValue outside(1LL);
    for (bool byReference : {false, true}) {
        SCOPED_TRACE(byReference ? "reference" : "share");
        auto* formula = new MacroFormula;
        PNewValue target = parsedTree("me.result");
        formula->operands.push_back(target.invalidate());
        Register operand;
        if (byReference) {
            operand.data.ref = &outside;
            operand.setKind(K_REF);
        } else {
            PNewValue share;
            share = shared;
            operand = share.invalidate();
        }
        formula->operands.push_back(operand);
        formula->operators = std::string(1, static_cast<char>(ExecLanguage::OpAssign));
        PNewValue assignment(static_cast<Value2*>(formula));

        *shared = 1LL;
        outside = 1LL;
        std::string const before = programHeld(keptCompile(assignment)).getCode();
        *shared = 2LL;
        outside = 2LL;
        std::string const after = programHeld(keptCompile(assignment)).getCode();
        EXPECT_NE(before, after);
        EXPECT_EQ(after, freshCode(parsedTree("me.result = 2")));
    }
}

TEST(KeptPrograms, AMarkSetOnOneUsesProgramStaysWithIt)
{
    PNewValue handler = parsedTree("me.result = 5");
    PNewValue first = keptCompile(handler);
    IExec::markAsMessageCode(first);
    EXPECT_TRUE(IExec::isMessageCode(first));
    EXPECT_FALSE(IExec::isMessageCode(keptCompile(handler)));
    EXPECT_FALSE(IExec::isMessageCode(keptCompile(handler.clone())));

    // Copies run on the one verified form, each as a program of its own.
    PNewValue product = parsedTree("return(6 * 7)");
    for (int run = 0; run < 2; ++run) {
        PNewValue args(V_LIST);
        EXPECT_EQ(static_cast<long long>(keptCompile(product).execute(true, PNewValue(), args)), 42);
    }
}

TEST(KeptPrograms, StatementsAreToldByTheirTypeBytes)
{
    // Of every element class the engine makes from a type byte, exactly the
    // statement classes count as trees.
    for (int type = 0; type <= V_NONE; ++type) {
        Value2* element = Value2::createByvtype(static_cast<vtype>(type));
        EXPECT_EQ(KeptProgram::statementOf(element), dynamic_cast<MacroStatement const*>(element)) << type;
        if (element)
            element->destroy();
    }
    EXPECT_EQ(KeptProgram::statementOf(nullptr), nullptr);
}

TEST(KeptPrograms, ATreesKeptCodeIsWhatItsProgramsRun)
{
    PNewValue tree = parsedTree("return(6 * 7)");
    KeptProgram::Compiled kept = KeptProgram::keptCode(tree, false);
    ASSERT_TRUE(kept.code);
    EXPECT_EQ(kept.program.Type(), PNewValue().Type()); // no program of its own
    EXPECT_EQ(kept.code->code.get(), &programHeld(keptCompile(tree)).getCode());
    EXPECT_EQ(KeptProgram::keptCode(tree.clone(), false).code->code, kept.code->code);
    PNewValue program(static_cast<Value2*>(IExec::onCode(*kept.code)));
    PNewValue args(V_LIST);
    EXPECT_EQ(static_cast<long long>(program.execute(true, PNewValue(), args)), 42);

    // Byte code is no tree: it comes as a program of its own on its code.
    PNewValue byteCode = tree.toExecCode(nullptr, false);
    KeptProgram::Compiled given = KeptProgram::keptCode(byteCode, false);
    EXPECT_FALSE(given.code);
    ASSERT_EQ(given.program.Type(), V_BINEXEC);
    EXPECT_EQ(programHeld(given.program).getCode(), programHeld(byteCode).getCode());
}

TEST(KeptPrograms, AHandlerWrittenAgainAndAgainWritesTheBytesOfItsFirstWrite)
{
    for (char const* handler : Handlers) {
        SCOPED_TRACE(handler);
        PNewValue tree = parsedTree(handler);
        ASSERT_EQ(tree.Type(), V_BLOCK);
        std::string const first = wholeBytes(tree.Indirect(false));
        ASSERT_NE(first, "<not written>");
        // Around the depth limit the write goes at some nestings and not at
        // others: what the tree gives at each before it was ever compiled.
        std::vector<std::string> deep;
        for (int levels = 248; levels <= 256; ++levels)
            deep.push_back(wholeBytes(nested(tree.clone(), levels)));

        // Compiled as a send compiles it, then written as every row and
        // send of its message writes it, inside a message and deeper.
        ASSERT_EQ(keptCompile(tree).Type(), V_BINEXEC);
        for (int write = 0; write < 4; ++write)
            EXPECT_EQ(wholeBytes(tree.Indirect(false)), first) << write;
        PNewValue const copy = tree.clone();
        EXPECT_EQ(wholeBytes(copy.Indirect(false)), first);
        std::string const inList = wholeBytes(nested(tree, 3));
        EXPECT_EQ(inList.substr(inList.size() - first.size()), first);
        for (int levels = 248; levels <= 256; ++levels)
            EXPECT_EQ(wholeBytes(nested(tree.clone(), levels)), deep[std::size_t(levels - 248)]) << levels;
    }
}

TEST(KeptPrograms, ABlockChangedAfterItsWritesWritesItsNewStatements)
{
    PNewValue original = parsedTree("{ me.result = 1; me.more = 2; }");
    ASSERT_EQ(keptCompile(original).Type(), V_BINEXEC);
    std::string const one = wholeBytes(original.Indirect(false));
    EXPECT_EQ(wholeBytes(original.Indirect(false)), one);
    EXPECT_EQ(wholeBytes(original.Indirect(false)), one);
    PNewValue copy = original.clone();
    EXPECT_EQ(wholeBytes(copy.Indirect(false)), one);

    // The copy's statements are read anew from another block's stored form.
    PNewValue const other = parsedTree("{ me.result = 3; me.more = 4; }");
    std::string const otherBytes = wholeBytes(other.Indirect(false));
    ASSERT_NE(otherBytes, one);
    std::stringstream stream;
    {
        IOCon out(stream);
        other.Indirect(false).data.exec->toIOCon(out);
    }
    IOCon in(stream);
    copy.Indirect(false).data.exec->fromIOCon(in, true);

    for (int write = 0; write < 3; ++write) {
        EXPECT_EQ(wholeBytes(copy.Indirect(false)), otherBytes) << write;
        EXPECT_EQ(wholeBytes(original.Indirect(false)), one) << write;
    }
}

TEST(KeptPrograms, ABlockReadingWhatItDoesNotOwnWritesWhatThatHoldsAtEachWrite)
{
    // { me.result = <a reference to an outside value> }, compiled and
    // written as a message's handler is at every send: each write gives
    // what the value holds then. (A share of a value is not written whole
    // at all.)
    PNewValue outside(1LL);
    auto* formula = new MacroFormula;
    PNewValue target = parsedTree("me.result");
    formula->operands.push_back(target.invalidate());
    Register operand;
    operand.data.ref = &outside;
    operand.setKind(K_REF);
    formula->operands.push_back(operand);
    formula->operators = std::string(1, static_cast<char>(ExecLanguage::OpAssign));
    auto* block = new MacroList;
    block->statements.push_back(PNewValue(static_cast<Value2*>(formula)).invalidate());
    PNewValue const handler(static_cast<Value2*>(block));
    PNewValue const asText = parsedTree("{ me.result = 1; }");
    PNewValue const asTextTwo = parsedTree("{ me.result = 2; }");

    std::string const one = wholeBytes(asText.Indirect(false));
    std::string const two = wholeBytes(asTextTwo.Indirect(false));
    ASSERT_NE(one, two);
    for (int send = 0; send < 3; ++send) {
        outside = 1LL;
        keptCompile(handler);
        EXPECT_EQ(wholeBytes(handler.Indirect(false)), one) << send;
        outside = 2LL;
        keptCompile(handler);
        EXPECT_EQ(wholeBytes(handler.Indirect(false)), two) << send;
    }
}

} // namespace
