/*
 * Checks what an exception carries from throw to catch, and how Guard turns whatever its callable
 * throws into one call of the installed handler. Guard returns true when the callable finishes and
 * false when it threw, whatever the thrown type. The handler is state shared by the tests, so
 * those that install one set it back to nullptr before they end.
 */
#include "ravik/core/UnhandledException.h"

#include "tests/support/qt/QtPrinters.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace ravik;

namespace {

// noinline keeps this function as a frame of its own, which the check for more than one stack
// entry leans on.
[[noreturn]] __attribute__((noinline)) void raiseKeyNotFound()
{
    throw KeyNotFoundException(QStringLiteral("no such key"), 7);
}

} // namespace

TEST(Exceptions, CarryNumberMessageAndStack)
{
    try {
        raiseKeyNotFound();
    } catch (RuntimeException const& e) {
        EXPECT_EQ(e.ErrorNumber(), 7);
        EXPECT_EQ(e.Message(), QStringLiteral("no such key"));
        EXPECT_STREQ(e.what(), "no such key");
        EXPECT_GT(e.Stack().size(), 1);
        // The caught reference is const, so the stack is replaced on a copy.
        RuntimeException copy = e;
        copy.SetStack({QStringLiteral("only frame")});
        EXPECT_EQ(copy.Stack(), QStringList{"only frame"});
        return;
    }
    FAIL() << "not caught as a RuntimeException";
}

TEST(Exceptions, GuardRoutesEveryExceptionToTheApplication)
{
    std::vector<QString> seen;
    // The lambda holds a reference to the local seen, so it must be uninstalled before this test
    // returns.
    SetUnhandledExceptionHandler([&seen](RuntimeException const& e) {
        QString kind = dynamic_cast<OutOfMemoryException const*>(&e) ? QStringLiteral("memory")
            : dynamic_cast<OutOfBoundsException const*>(&e)          ? QStringLiteral("bounds")
            : dynamic_cast<NilObjectException const*>(&e)            ? QStringLiteral("nil")
                                                                     : QStringLiteral("runtime");
        seen.push_back(kind + QLatin1Char(':') + e.Message());
        return true;
    });
    EXPECT_TRUE(Guard([] {}));
    EXPECT_FALSE(Guard([] { throw NilObjectException(QStringLiteral("nothing")); }));
    EXPECT_FALSE(Guard([] { throw std::bad_alloc(); }));
    // A standard exception keeps its what() text, giving "bounds:index", while bad_alloc is
    // reported with the fixed text "out of memory".
    EXPECT_FALSE(Guard([] { throw std::out_of_range("index"); }));
    EXPECT_FALSE(Guard([] { throw std::runtime_error("plain"); }));
    // An int has no text to pass on, hence "unknown exception".
    EXPECT_FALSE(Guard([] { throw 42; }));
    SetUnhandledExceptionHandler(nullptr);
    EXPECT_EQ(seen, (std::vector<QString>{"nil:nothing", "memory:out of memory", "bounds:index", "runtime:plain",
                                          "runtime:unknown exception"}));
}

TEST(Exceptions, GuardSurvivesAHandlerThatFails)
{
    SetUnhandledExceptionHandler([](RuntimeException const&) -> bool { throw std::runtime_error("handler broke"); });
    // Guard has to swallow the handler's own exception too and still return false; otherwise it
    // would escape into the test.
    EXPECT_FALSE(Guard([] { throw RuntimeException(QStringLiteral("first")); }));
    SetUnhandledExceptionHandler(nullptr);
}
