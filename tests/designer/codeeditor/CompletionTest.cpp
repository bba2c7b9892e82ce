/*
 * Checks how the code editor's completion dictionary is built, merged and kept in step with the
 * text. createAutoDict() turns a tree of values into nested names, mergeAutoDict() joins such a
 * dictionary to a document's own, and updateDictionary() adds the names found in the text.
 * Gathered names carry the value "*" and are cleared at the next gathering; other texts belong to
 * a builder and have to survive it. Results are mostly compared as JSON text, so the order of keys
 * counts. Two random tests hold updateDictionary() against literalUpdateDictionary(), so a change
 * of the rules has to be made in both.
 */
#include "designer/codeeditor/CEditData.h"
#include "designer/core/TextChars.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/host/QtHost.h"
#include "tests/designer/codeeditor/EditState.h"
#include "tests/support/HostEngine.h"
#include "tests/support/qt/QtTest.h"

#include <QSet>

#include <gtest/gtest.h>

#include <random>

namespace {

using editstate::dictText;
using editstate::EditState;
using editstate::parseDict;

// Wraps the parameter list in the engine's own function object and converts it through the host,
// so that a tree made by hand holds functions in the form the engine's trees have.
ravik::Variant completionFunctionData(std::string const& params)
{
    auto data = std::make_shared<qv2core::RI20::FunctionData>();
    data->Params = params;
    return ravik::QtHost::fromPlugin(rvk::Variant(std::shared_ptr<rvk::Object>(data)));
}

// The pieces are raw strings, so \n stays a backslash and an n, the JSON escape for a line break
// within a template.
QString const KeywordDict = QStringLiteral(
    R"J({"for":"(i=0:i<1:i+=1)  {\n};","foreach":"(d:drv) {\n};","while":"(x==0) {\n};",)J"
    R"J("dowhile":"(x==0) {\n};","if":"(x==0) {\n};","NIL":"","true":"","false":"","return":"(0);",)J"
    R"J("delay":"(1000);","wait":"(\"name\",100);","notify":"(\"name\",value);","func":"(params)",)J"
    R"J("switch":"(x)  {\n};","case":" (0,1)","default":"","continue":";","break":";","else":""})J");

// Templates are added at the top level when the second argument is true; without it and without a
// tree the result is empty.
TEST(CompletionTest, KeywordTemplatesAreTheNineteenEntriesAfterTheTree)
{
    EXPECT_EQ(dictText(CEditData::createAutoDict(nullptr, true)), KeywordDict);
    EXPECT_EQ(CEditData::createAutoDict(nullptr, true)->KeyCount(), 19);
    EXPECT_EQ(dictText(CEditData::createAutoDict(nullptr, false)), "{}");

    auto const tree = parseDict(R"J({"for":"x","drv":{"if":"y"}})J");
    auto const built = CEditData::createAutoDict(tree, true);
    // The tree's "for" is overwritten in its place; nested levels get no
    // keywords.
    EXPECT_EQ(built->Keys().front().StringValue(), "for");
    EXPECT_EQ(built->Value("for").StringValue(), "(i=0:i<1:i+=1)  {\n};");
    // The inner "if" comes from the tree: its text "y" is dropped like other plain values, and no
    // template takes its place.
    EXPECT_EQ(dictText(built->Value("drv").ObjectValue<ravik::Dictionary>()), R"J({"if":""})J");
    // Two entries of the tree and 19 keywords, with "for" in both: 2 + 19 - 1 = 20.
    EXPECT_EQ(built->KeyCount(), 20);
}

// The key is the name with its parameter list, without the stars: "topic,*payload" gives
// "publish(topic,payload)". A list that starts with "xtern", in either case, brings its own
// opening bracket, so just that word is cut off and "xtern (a,*b" gives "native (a,b)" with its
// space kept. Levels stay levels, and other values, numbers and null included, become empty texts.
TEST(CompletionTest, FunctionsCarryTheirParameterListInTheKey)
{
    qvtest::qtApp();
    auto tree = std::make_shared<ravik::Dictionary>();
    tree->Value("publish", completionFunctionData("topic,*payload"));
    tree->Value("reset", completionFunctionData(""));
    tree->Value("mirror", completionFunctionData("XTERN(a"));
    tree->Value("native", completionFunctionData("xtern (a,*b"));
    tree->Value("cfg", parseDict(R"J({"host":"broker","empty":{}})J"));
    tree->Value("count", 3);
    tree->Value("nothing", ravik::Variant());
    EXPECT_EQ(dictText(CEditData::createAutoDict(tree, false)),
              R"J({"publish(topic,payload)":"","reset()":"","mirror(a)":"","native (a,b)":"",)J"
              R"J("cfg":{"host":"","empty":{}},"count":"","nothing":""})J");
}

// The tree of the engine running in this process, through Val as the
// editors read it: drv.sys with its script methods and their real
// parameter lists.
class CompletionTreeTest : public qvtest::HostEngineFixture<ravik::QtHost> {
protected:
    // Makes the Qt application once, before the first test of the suite.
    static void SetUpTestSuite() { qvtest::qtApp(); }
};

TEST_F(CompletionTreeTest, TheSystemDriversTreeGivesItsMethodsAndLevels)
{
    ravik::Variant const val = ravik::QtHost::fromPlugin(
        qv2core::RI20::GlobalData()->Subscript(rvk::Variant(":drv.sys"))->Val());
    auto const tree = val.ObjectValue<ravik::Dictionary>();
    ASSERT_NE(tree, nullptr);
    auto const dict = CEditData::createAutoDict(tree, false);

    int functions = 0;
    for (ravik::Variant const& key : tree->Keys()) {
        ravik::Variant const value = tree->Value(key);
        // Converted back to the engine's form, because only there can a function be told from
        // other objects by its type.
        rvk::Variant const plugin = ravik::QtHost::toPlugin(value);
        auto const* function =
            plugin.IsObject() ? dynamic_cast<qv2core::RI20::FunctionData const*>(plugin.ObjectValue().get()) : nullptr;
        if (!function)
            continue;
        ++functions;
        QString params = QString::fromStdString(function->Params);
        // Builds the expected key the plain way, without handling an "xtern" prefix, so it holds
        // for methods whose list is just names and stars.
        params.remove('*');
        QString const entry = key.StringValue() + '(' + params + ')';
        EXPECT_TRUE(dict->HasKey(entry)) << entry.toStdString();
    }
    // Guards the loop above, which would also pass if it had found no function at all.
    EXPECT_GT(functions, 5);
    EXPECT_EQ(dict->Value("setUserData(nUser,nProject,nDevice,oldPwd,nPwd)").StringValue(), "");
    EXPECT_EQ(dict->Value("loadDriver(name,uid,permanent)").StringValue(), "");
    ASSERT_TRUE(dict->Value("cfg").IsA<ravik::Dictionary>());
    EXPECT_EQ(dict->Value("cfg").ObjectValue<ravik::Dictionary>()->Value("user").StringValue(), "");
}

// "a" is a level on both sides and is merged to b and c. "leaf" turns from a text into a level and
// "lvl" from a level into a text, each as the source has it. "d" is new and comes last.
TEST(CompletionTest, MergingLetsTheSourceWinEveryClashButMergesLevels)
{
    CEditData document;
    document.AutoDict = parseDict(R"J({"a":{"b":""},"leaf":"x","lvl":{"k":""}})J");
    document.mergeAutoDict(parseDict(R"J({"a":{"c":"*"},"d":"","leaf":{"n":""},"lvl":"(t)"})J"));
    EXPECT_EQ(dictText(document.AutoDict), R"J({"a":{"b":"","c":"*"},"leaf":{"n":""},"lvl":"(t)","d":""})J");

    document.mergeAutoDict(nullptr);
    EXPECT_EQ(dictText(document.AutoDict), R"J({"a":{"b":"","c":"*"},"leaf":{"n":""},"lvl":"(t)","d":""})J");

    // A document without a dictionary adopts the very object it is given.
    document.AutoDict = nullptr;
    auto const source = parseDict(R"J({"x":""})J");
    document.mergeAutoDict(source);
    // Compares the pointers, not the contents: the document shares the object with the caller, so
    // a later change through either is seen by both.
    EXPECT_EQ(document.AutoDict, source);
}

// One gathering: the dictionary and the edit state before it, and the dictionary expected after
// it. The state holds the lines and, where a case needs it, the cursor as line and position.
struct DictionaryCase {
    char const* what;
    QString dictBefore;
    EditState before;
    QString dictAfter;
};

// Besides the dictionary, each case checks that gathering leaves the text and the cursor alone and
// does not mark the document as changed.
void runDictionaryCases(std::initializer_list<DictionaryCase> cases)
{
    for (DictionaryCase const& c : cases) {
        SCOPED_TRACE(c.what);
        CEditData document;
        document.AutoDict = parseDict(c.dictBefore);
        editstate::load(document, c.before);
        document.updateDictionary();
        EXPECT_EQ(dictText(document.AutoDict), c.dictAfter);
        EXPECT_EQ(editstate::stateOf(document), c.before);
        EXPECT_FALSE(document.isChanged);
    }
}

// A path is split at its full stops: "drv.mqtt.publish" makes the levels drv and mqtt with publish
// as "*" inside, and "drv." leaves an empty name below drv. The first character decides for the
// whole expression, so "1abc", "2.x" and "äb" add nothing, not even their later letters. In "a =
// a.b" the first a is entered as "*" and then replaced by a level for b.
TEST(CompletionTest, UpdateDictionaryGathersTheNamesOfTheText)
{
    // With a name left of the cursor the run stops before the clearing, which is why "old":"*"
    // survives there. In the other cases old "*" entries go first, then the levels left empty,
    // even one that a builder had made empty.
    runDictionaryCases({
        {"a call with a member path", "{}", {{"x = drv.mqtt.publish(a)"}},
         R"J({"x":"*","drv":{"mqtt":{"publish":"*"}},"a":"*"})J"},
        {"a one-letter name at the line's end", "{}", {{"a = b"}}, R"J({"a":"*","b":"*"})J"},
        {"names in literals and comments are skipped", "{}", {{R"(x = "in y" + "z\" w" // c d)", "// e", "f"}},
         R"J({"x":"*","f":"*"})J"},
        {"numbers are not names", "{}", {{"v = 1abc + .5 + 2.x"}}, R"J({"v":"*"})J"},
        {"a path ending in a full stop", "{}", {{"drv."}}, R"J({"drv":{"":"*"}})J"},
        {"letter case makes no second name", "{}", {{"Counter = counter + COUNTER"}}, R"J({"Counter":"*"})J"},
        {"a gathered name becomes a level", "{}", {{"a = a.b"}}, R"J({"a":{"b":"*"}})J"},
        {"only letters a to z and the underscore start a name", "{}", {{QString::fromUtf8("_t = äb + $c")}},
         R"J({"_t":"*"})J"},
        {"with a name left of the cursor nothing changes", R"J({"old":"*"})J", {{"abc"}, {0, 3}}, R"J({"old":"*"})J"},
        {"a path left of the cursor counts too", R"J({"old":"*"})J", {{"a.b."}, {0, 4}}, R"J({"old":"*"})J"},
        {"levels left empty are cleared", R"J({"abc":{"def":"*"},"keep":""})J", {{""}}, R"J({"keep":""})J"},
        {"a builder's empty level goes", R"J({"drv":{}})J", {{""}}, "{}"},
        {"a name below a builder's level", R"J({"drv":{"mqtt":""}})J", {{"drv.x"}}, R"J({"drv":{"mqtt":"","x":"*"}})J"},
        {"and clearing takes only that name", R"J({"drv":{"mqtt":"","x":"*"}})J", {{""}}, R"J({"drv":{"mqtt":""}})J"},
        {"an existing entry of the name stays", R"J({"if":"(x==0) {\n};","drv":{"sys":{"k":""}}})J",
         {{"if (drv.sys) x"}}, R"J({"if":"(x==0) {\n};","drv":{"sys":{"k":""}},"x":"*"})J"},
    });
}

// A name whose path meets a text of a builder (a plain name, a function, a
// template) goes no further and leaves the entry as it is, also across
// later runs that clear the levels around it.
TEST(CompletionTest, ABuilderEntrySurvivesGatheredNamesOnItsPath)
{
    // In the text of the first case "cfg.host" and "for.x" stop at entries that are texts, while
    // "lvl.m.k" gets a new level m inside lvl. The second case clears k and with it the emptied m,
    // but lvl keeps n, so the builder's dictionary comes back exactly.
    QString const builder = R"J({"cfg":"","for":"(i=0:i<1:i+=1)  {\n};","publish(t)":"","lvl":{"n":""}})J";
    runDictionaryCases({
        {"names through plain entries and templates", builder, {{"cfg.host = for.x + lvl.m.k"}},
         R"J({"cfg":"","for":"(i=0:i<1:i+=1)  {\n};","publish(t)":"","lvl":{"n":"","m":{"k":"*"}}})J"},
        {"and after the names are gone",
         R"J({"cfg":"","for":"(i=0:i<1:i+=1)  {\n};","publish(t)":"","lvl":{"n":"","m":{"k":"*"}}})J", {{""}},
         builder},
    });
}

// Gathering does not create a dictionary on its own; a null one stays null.
TEST(CompletionTest, ADocumentWithoutADictionaryGathersNothing)
{
    CEditData document;
    document.AutoDict = nullptr;
    document.setText("a = b");
    document.updateDictionary();
    EXPECT_EQ(document.AutoDict, nullptr);
}

// The algorithm as written, one inString call per position.
void literalUpdateDictionary(CEditData& document)
{
    // This test comes before the clearing, so a name being typed at the cursor leaves both old and
    // new entries untouched.
    if (!document.AutoDict || !document.getExpressionLeft(-1, -1, false).isEmpty())
        return;
    // A std::function, because the lambda has to call itself for nested levels.
    std::function<void(ravik::Dictionary&)> clear = [&clear](ravik::Dictionary& dict) {
        // Keys are collected first and removed after the loop, so the dictionary does not change
        // while it is walked.
        std::vector<ravik::Variant> gone;
        for (ravik::Variant const& key : dict.Keys()) {
            ravik::Variant const value = dict.Value(key);
            if (value.IsA<ravik::Dictionary>()) {
                // The inner level is cleared before it is counted, so a level that held nothing
                // but "*" entries goes in the same run: {"abc":{"def":"*"}} loses def and then
                // abc.
                clear(*value.ObjectValue<ravik::Dictionary>());
                if (value.ObjectValue<ravik::Dictionary>()->KeyCount() == 0)
                    gone.push_back(key);
            } else if (value.Type() == ravik::Variant::TypeString && value.StringValue() == "*") {
                gone.push_back(key);
            }
        }
        for (ravik::Variant const& key : gone)
            dict.Remove(key);
    };
    clear(*document.AutoDict);
    // found keeps the order of first appearance, which becomes the order of new keys; seen drops
    // repeats that differ in letter case alone, so the first spelling stays.
    QStringList found;
    QSet<QString> seen;
    for (std::int64_t line = 0; line < document.CurrentText.size(); ++line) {
        std::int64_t const comment = document.commentPosition(line);
        // Both the line's end and the step past an expression are measured with
        // TextChars::charCount, so p and end stay in the same unit. A comment ends the line early.
        std::int64_t const end = comment >= 0 ? comment : TextChars::charCount(document.CurrentText.at(line));
        std::int64_t p = 0;
        while (p < end) {
            if (document.inString(p, line)) {
                ++p;
                continue;
            }
            QString const expression = document.getExpressionRight(p, line, false);
            if (expression.isEmpty()) {
                ++p;
                continue;
            }
            // p moves past the expression before the tests below, so inString() there looks at the
            // position right behind it.
            p += TextChars::charCount(expression);
            char16_t const first = expression.at(0).unicode();
            // Spelled out instead of using QChar::isLetter(), which would also accept letters such
            // as ä.
            bool const letter = (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z') || first == u'_';
            if (!document.inString(p, line) && letter && !seen.contains(ravik::caseKey(expression))) {
                seen.insert(ravik::caseKey(expression));
                found << expression;
            }
            // Also passes the character that ended the expression: in "a=b" the name a moves p to
            // 1, and this step moves it to 2, where b starts.
            ++p;
        }
    }
    for (QString const& name : found) {
        // A trailing full stop gives an empty last part, so "drv." becomes "drv" and "".
        QStringList const parts = name.split('.');
        auto level = document.AutoDict;
        bool reached = true;
        for (qsizetype i = 0; i + 1 < parts.size() && reached; ++i) {
            ravik::Variant const value = level->Lookup(parts[i], ravik::Variant());
            if (value.IsA<ravik::Dictionary>()) {
                level = value.ObjectValue<ravik::Dictionary>();
            } else if (!level->HasKey(parts[i]) || value.StringValue() == "*") {
                // A missing name or a gathered "*" gives way to a new level, and the walk goes on
                // inside it.
                auto made = std::make_shared<ravik::Dictionary>();
                level->Value(parts[i], made);
                level = made;
            } else {
                // A builder's text stands in the way: the rest of the path is dropped and the
                // entry stays as it is.
                reached = false;
            }
        }
        // An entry that already exists is kept, whether it is a builder's text or a whole level.
        if (reached && !level->HasKey(parts.back()))
            level->Value(parts.back(), "*");
    }
}

TEST(CompletionTest, UpdateDictionaryAgreesWithTheAlgorithmAsWritten)
{
    // The seed is fixed, so every run sees the same texts and a failing round can be repeated.
    std::mt19937 random(515);
    // Quotes, full stops and spaces are listed twice to come up more often, since strings and
    // paths are the hard cases. Non-ASCII pieces test the counting of characters.
    QStringList const pieces = {"a",  "b",  "Zed", "_x", "drv", ".",  ".",  "\"", "\"", "\\", "/",  "//", " ",
                                " ",  "(",  ")",   "1",  "2.5", "=",  "+",  ",",  "\t", "for", "cfg", "Cfg", "x.y",
                                "a.", QString::fromUtf8("ü"), editstate::Wrench};
    // Holds each kind of entry: a template, a plain name, nested levels, an empty level and "*"
    // entries left by an earlier gathering, one of them alone in its level.
    auto const builder = parseDict(R"J({"for":"(t)","cfg":"","drv":{"sys":{"x":""},"e":{}},"old":"*","a":{"q":"*"}})J");
    for (int round = 0; round < 400; ++round) {
        QStringList lines;
        int const lineCount = 1 + int(random() % 4);
        for (int l = 0; l < lineCount; ++l) {
            QString line;
            // From 0 to 15 pieces, so empty lines occur as well.
            int const length = int(random() % 16);
            for (int i = 0; i < length; ++i)
                line += pieces[qsizetype(random() % std::uint32_t(pieces.size()))];
            lines << line;
        }
        CEditData fast;
        CEditData literal;
        for (CEditData* document : {&fast, &literal}) {
            editstate::load(*document, {lines});
            // Each document needs its own deep copy, because gathering changes nested levels too;
            // a shared one would mix the two results and spoil later rounds.
            document->AutoDict = editstate::deepCopy(builder);
        }
        fast.updateDictionary();
        literalUpdateDictionary(literal);
        ASSERT_EQ(dictText(fast.AutoDict), dictText(literal.AutoDict)) << lines.join("\\n").toStdString();
    }
}

// One document gathered again and again, its text sometimes unchanged and
// its dictionary sometimes changed by its host in between: every gathering
// gives what the algorithm as written gives on the same state.
TEST(CompletionTest, RepeatedGatheringsFollowTheTextAndTheHostsChanges)
{
    std::mt19937 random(733);
    QStringList const pieces = {"a", "b.c", "Zed", "drv", ".", " ", "\"", "//", "=", "x.y", "a.", "cfg", "B"};
    auto const builder = parseDict(R"J({"cfg":"","drv":{"sys":{"x":""}}})J");
    // The two documents live through all rounds, unlike in the test above, so whatever
    // updateDictionary() keeps from one run to the next is put to the test.
    CEditData fast;
    CEditData literal;
    fast.AutoDict = editstate::deepCopy(builder);
    literal.AutoDict = editstate::deepCopy(builder);
    QStringList lines{QString()};
    // The host's changes, made to both dictionaries alike.
    std::function<void(ravik::Dictionary&)> const changes[] = {
        [](ravik::Dictionary& d) { d.Value("a", "*"); },
        [](ravik::Dictionary& d) { d.Value("Zed", "(z)"); },
        [](ravik::Dictionary& d) {
            // The dictionary may have been emptied by earlier rounds, and then there is no first
            // key to remove.
            if (d.KeyCount() > 0)
                d.Remove(d.Key(0));
        },
        [](ravik::Dictionary& d) { d.Value("drv", parseDict(R"J({"m":"*","n":{}})J")); },
        [](ravik::Dictionary& d) {
            // "b" may be missing or a plain "*", depending on the last text; the change applies
            // when "b.c" has made it a level.
            ravik::Variant const level = d.Lookup("b", ravik::Variant());
            if (level.IsA<ravik::Dictionary>())
                level.ObjectValue<ravik::Dictionary>()->Value("c", "(c)");
        },
    };
    for (int round = 0; round < 300; ++round) {
        // About one round in three keeps the previous lines, which gives gatherings on unchanged
        // text.
        if (random() % 3 != 0) {
            lines.clear();
            int const lineCount = 1 + int(random() % 4);
            for (int l = 0; l < lineCount; ++l) {
                QString line;
                int const length = int(random() % 10);
                for (int i = 0; i < length; ++i)
                    line += pieces[qsizetype(random() % std::uint32_t(pieces.size()))];
                lines << line;
            }
        }
        if (random() % 2 == 0) {
            auto const& change = changes[random() % std::size(changes)];
            // The same change goes to both, each through its own call, so the new "drv" level is
            // parsed twice and the dictionaries share no object.
            change(*fast.AutoDict);
            change(*literal.AutoDict);
        }
        for (CEditData* document : {&fast, &literal}) {
            // The text is set directly in the existing document, and the cursor goes to the start,
            // where no name can stand left of it and stop the gathering.
            document->CurrentText = editstate::storeOf(lines);
            document->EditLine = 0;
            document->EditPosition = 0;
        }
        fast.updateDictionary();
        literalUpdateDictionary(literal);
        // Stops at the first difference, because the dictionaries carry over and later rounds
        // would repeat it.
        ASSERT_EQ(dictText(fast.AutoDict), dictText(literal.AutoDict)) << round << ": " << lines.join("\\n").toStdString();
    }
}

} // namespace
