#include "designer/core/Function_Lib.h"
#include "designer/core/Language_lib.h"

#include "tests/support/qt/QtPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ravik;
using Function_Lib::CheckError;

namespace {

// The error text without its time stamp, after checking the stamp's form.
QString withoutStamp(QString const& text)
{
    static QRegularExpression const stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "));
    EXPECT_TRUE(stamp.match(text).hasMatch()) << text.toStdString();
    return text.mid(20);
}

template <class E>
std::function<std::unique_ptr<RuntimeException>()> make()
{
    return [] {
        auto e = std::make_unique<E>(QStringLiteral("the message"), 12);
        e->SetStack({});
        return std::unique_ptr<RuntimeException>(std::move(e));
    };
}

class UnlistedException : public RuntimeException {
    using RuntimeException::RuntimeException;
};

} // namespace

TEST(CheckError, NamesEveryKindOfException)
{
    struct Case {
        std::function<std::unique_ptr<RuntimeException>()> make;
        char const* kind;
    } const cases[] = {
        {make<TypeMismatchException>(), "ERROR: TypeMismatchException in "},
        {make<EndException>(), "ERROR: EndException"},
        {make<NilObjectException>(), "ERROR: NilObjectException"},
        {make<OutOfMemoryException>(), "ERROR: OutOfMemoryException"},
        {make<OLEException>(), "ERROR: OLEException"},
        {make<OutOfBoundsException>(), "ERROR: OutOfBoundsException"},
        {make<IllegalCastException>(), "ERROR: IllegalCastException"},
        {make<RegExException>(), "ERROR: RegExException"},
        {make<RegExSearchPatternException>(), "ERROR: RegExException"},
        {make<StackOverflowException>(), "ERROR: StackOverFlowException"},
        {make<ShellNotRunningException>(), "ERROR: ShellNotRunningException"},
        {make<KeyNotFoundException>(), "ERROR: KeyNotFoundException"},
        {make<InvalidParentException>(), "ERROR: InvalidParentException"},
        {make<ThreadAlreadyRunningException>(), "ERROR: ThreadAlreadyRunningException"},
        {make<ThreadEndException>(), "ERROR: ThreadEndException"},
        {make<UnsupportedFormatException>(), "ERROR: UnsupportedFormatException"},
        {make<XMLException>(), "ERROR: XmlException"},
        {make<IOException>(), "Exception not found"},
        {make<JSONException>(), "Exception not found"},
        {make<UnlistedException>(), "Exception not found"},
        {make<RuntimeException>(), "Exception not found"},
    };
    for (Case const& c : cases) {
        std::unique_ptr<RuntimeException> const e = c.make();
        EXPECT_EQ(withoutStamp(CheckError(*e, QStringLiteral("Tag"))),
                  QString::fromUtf8(c.kind) + QStringLiteral(" Error#12 the message\rCode Tag"));
    }
}

TEST(CheckError, LaysOutNumberMessageTagAndStack)
{
    NilObjectException bare;
    bare.SetStack({});
    EXPECT_EQ(withoutStamp(CheckError(bare, QStringLiteral("BoxDevices_Show"))),
              QStringLiteral("ERROR: NilObjectException Error#0 \rCode BoxDevices_Show"));

    TypeMismatchException mismatch(QStringLiteral("m"), 3);
    mismatch.SetStack({});
    EXPECT_TRUE(withoutStamp(CheckError(mismatch, QStringLiteral("t"))).startsWith(
        QStringLiteral("ERROR: TypeMismatchException in  Error#3 m\r")));

    OutOfBoundsException oneFrame(QStringLiteral("m"));
    oneFrame.SetStack({QStringLiteral("frame 1")});
    EXPECT_TRUE(withoutStamp(CheckError(oneFrame, QStringLiteral("DrawGrid"))).endsWith(QStringLiteral("Code DrawGrid")));

    OutOfBoundsException frames(QStringLiteral("m"));
    frames.SetStack({QStringLiteral("inner"), QString(), QStringLiteral("outer")});
    EXPECT_TRUE(withoutStamp(CheckError(frames, QStringLiteral("Picture.Trim")))
                    .endsWith(QStringLiteral("Code Picture.Trim\r\rinner\router\r")));

    // A real exception carries its own stack.
    try {
        throw KeyNotFoundException(QStringLiteral("k"));
    } catch (RuntimeException const& e) {
        EXPECT_TRUE(CheckError(e, QStringLiteral("t")).contains(QStringLiteral("Code t\r\r")));
    }
}

TEST(FunctionLib, FormatsDatesByCode)
{
    DateTime const date(2026, 3, 7, 9, 5, 1);
    struct Case {
        int code;
        char const* text;
    } const cases[] = {
        {0, "2026-03-07"}, {1, "2026-03-07 09:05:01"}, {2, "09:05:01"}, {3, "09:05"}, {4, "20260307"},
        {5, "090501"},     {6, "20260307090501"},      {7, ""},         {-1, ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Function_Lib::ToString(date, c.code), QString::fromUtf8(c.text)) << c.code;
    EXPECT_EQ(Function_Lib::ToString(DateTime(99, 3, 7), 4), QStringLiteral("990307"));
    EXPECT_EQ(Function_Lib::ToString(DateTime(2026, 12, 31, 23, 59, 58), 1), QStringLiteral("2026-12-31 23:59:58"));
    EXPECT_EQ(Function_Lib::ToString(std::nullopt, 1), QString());
}

TEST(FunctionLib, MatchLeftIgnoresLetterCase)
{
    using Function_Lib::MatchLeft;
    EXPECT_TRUE(MatchLeft(QStringLiteral("HELLO world"), {QStringLiteral("hello")}));
    EXPECT_TRUE(MatchLeft(QStringLiteral("anything"), {QString()}));
    EXPECT_TRUE(MatchLeft(QStringLiteral("cmd:run"), {QStringLiteral("x"), QStringLiteral("CMD:")}));
    EXPECT_FALSE(MatchLeft(QStringLiteral("he"), {QStringLiteral("hello")}));
    EXPECT_FALSE(MatchLeft(QStringLiteral("hello"), {}));
    EXPECT_TRUE(MatchLeft(QStringLiteral("😀x"), {QStringLiteral("😀")}));
}

TEST(FunctionLib, DeletesCharactersAndLines)
{
    using namespace Function_Lib;
    EXPECT_EQ(DeleteFirstChar(QStringLiteral("abcdef"), 2), QStringLiteral("cdef"));
    EXPECT_EQ(DeleteFirstChar(QStringLiteral("abc"), 0), QStringLiteral("abc"));
    EXPECT_EQ(DeleteFirstChar(QStringLiteral("abc"), 5), QString());
    EXPECT_EQ(DeleteLastChar(QStringLiteral("abcdef"), 2), QStringLiteral("abcd"));
    EXPECT_EQ(DeleteLastChar(QStringLiteral("abc"), 3), QString());
    EXPECT_EQ(DeleteLastChar(QStringLiteral("ab😀"), 1), QStringLiteral("ab")); // one character, two UTF-16 units
    EXPECT_EQ(DeleteFirstChar(QStringLiteral("😀ab"), 1), QStringLiteral("ab"));

    QString const three = QStringLiteral("one\rtwo\rthree");
    EXPECT_EQ(DeleteFirstLine(three, 1), QStringLiteral("two\rthree"));
    EXPECT_EQ(DeleteFirstLine(three, 3), QString());
    EXPECT_EQ(DeleteFirstLine(three, 5), three);
    EXPECT_EQ(DeleteFirstLine(three, 0), three);
    EXPECT_EQ(DeleteFirstLine(three, -2), three);
    EXPECT_EQ(DeleteFirstLine(QStringLiteral("a\r\nb\r\nc"), 1), QStringLiteral("\nb\r\nc")); // line feeds stay
    EXPECT_EQ(DeleteFirstLine(QStringLiteral("a\r\nb\r\nc"), 1, QStringLiteral("\r\n")), QStringLiteral("b\r\nc"));
}

TEST(FunctionLib, RegExFindSingleAnswersEmptyOnEveryFailure)
{
    struct Case {
        char const* text;
        char const* pattern;
        int index;
        bool dotAll;
        bool greedy;
        bool caseSensitive;
        char const* result;
    } const cases[] = {
        {"id=42;", "id=(\\d+)", 1, false, true, true, "42"},
        {"id=42;", "id=(\\d+)", 0, false, true, true, "id=42"},
        {"id=42;", "id=\\d+", 1, false, true, true, ""},   // no group 1
        {"id=42;", "id=(\\d+)", 2, false, true, true, ""}, // beyond the groups
        {"id=42;", "id=(\\d+)", -1, false, true, true, ""},
        {"id=42;", "id=((\\d+)", 0, false, true, true, ""}, // unbalanced pattern
        {"ID=42", "id=(\\d+)", 1, false, true, true, ""},
        {"ID=42", "id=(\\d+)", 1, false, true, false, "42"},
        {"<a><b>", "<.+>", 0, false, true, true, "<a><b>"},
        {"<a><b>", "<.+>", 0, false, false, true, "<a>"},
        {"a\nb", "a.b", 0, false, true, true, ""},
        {"a\nb", "a.b", 0, true, true, true, "a\nb"},
        {"xyz", "q*", 0, false, true, true, ""}, // only empty matches
        {"xyz", "y*", 0, false, true, true, "y"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Function_Lib::RegEx_FindSingle(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), c.index,
                                                 c.dotAll, c.greedy, c.caseSensitive),
                  QString::fromUtf8(c.result))
            << c.text << " / " << c.pattern;
}

TEST(FunctionLib, SplitsOffTheLastField)
{
    using namespace Function_Lib;
    EXPECT_EQ(nthFieldLast(QStringLiteral("a.b.c"), QStringLiteral(".")), QStringLiteral("c"));
    EXPECT_EQ(nthFieldDeleteLast(QStringLiteral("a.b.c"), QStringLiteral(".")), QStringLiteral("a.b"));
    EXPECT_EQ(nthFieldLast(QStringLiteral("abc"), QStringLiteral(".")), QStringLiteral("abc"));
    EXPECT_EQ(nthFieldDeleteLast(QStringLiteral("abc"), QStringLiteral(".")), QString());
    EXPECT_EQ(nthFieldLast(QString(), QStringLiteral(".")), QString());
    EXPECT_EQ(nthFieldDeleteLast(QString(), QStringLiteral("_")), QString());
    EXPECT_EQ(nthFieldLast(QStringLiteral("a.b."), QStringLiteral(".")), QString());
    EXPECT_EQ(nthFieldDeleteLast(QStringLiteral("aXbxc"), QStringLiteral("x")), QStringLiteral("aXb"));
}

TEST(LanguageLib, NoWithoutTranslationsIsNo)
{
    EXPECT_EQ(Language_lib::l_No(), QStringLiteral("No"));
    EXPECT_EQ(Language_lib::l_No(QStringLiteral("de")), QStringLiteral("No"));
}
