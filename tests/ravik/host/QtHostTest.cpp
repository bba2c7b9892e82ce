/*
 * Drives QtHost, the bridge between the script engine, the framework's values and Qt's event loop.
 * A Lamp is wrapped and published, scripts then read, write and call it, and the test checks the
 * C++ object directly. Other tests send values from the framework to the plug-in side and back,
 * looking for equal content or for the very same object. The last group covers timers, posted work
 * and watched descriptors, whose actions run only while the test serves the event loop; its loops
 * are bounded, so an action that never comes fails the test instead of hanging it.
 */
#include "ravik/core/Array.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/Introspection.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/Dialogs.h"
#include "tests/support/HostEngine.h"
#include "tests/support/RI20Members.h"
#include "tests/support/qt/QtTest.h"

#include <QColor>
#include <QCoreApplication>
#include <QThread>
#include <QObject>

#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

using namespace qv2core;
using namespace qvtest;

// A QObject class with the kinds of members introspection meets.
class Lamp : public QObject {
    Q_OBJECT
    Q_PROPERTY(int level MEMBER level)
    Q_PROPERTY(QColor tint MEMBER tint)
    Q_PROPERTY(Mode mode MEMBER mode)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool on MEMBER on)
    Q_PROPERTY(int secret MEMBER secret SCRIPTABLE false)
    Q_PROPERTY(QObject* parentLamp MEMBER parentLamp)
public:
    // Scripts see the mode as a number counted from zero: Off is 0, Dim 1 and Bright 2.
    enum Mode { Off, Dim, Bright };
    Q_ENUM(Mode)

    Q_INVOKABLE void reset() { calls << "reset()"; }
    // Shares its name with the method above, so scripts reach it as reset_1. It also changes the
    // level, which later calls build on.
    Q_INVOKABLE void reset(int to)
    {
        calls << QStringLiteral("reset(%1)").arg(to);
        level = to;
    }
    Q_INVOKABLE int brighter(int by) const { return level + by; }
    Q_INVOKABLE QString describe(QString const& prefix, bool loud) const
    {
        return prefix + label + (loud ? "!" : "");
    }

    int level = 3;
    QColor tint{255, 128, 0};
    Mode mode = Dim;
    QString label = QStringLiteral("hall");
    bool on = false;
    // Declared as not scriptable, so its name must be missing from the keys a script sees.
    int secret = 9;
    // An object, not a plain value; this property is missing from the scripts' keys too.
    QObject* parentLamp = nullptr;
    // Each entry shows which overload ran and with what argument.
    QStringList calls;
};

namespace {

class QtHostFixture : public HostEngineFixture<ravik::QtHost> {
public:
    // Runs once before the first test of the suite, so Qt is set up ahead of any fixture and its
    // host.
    static void SetUpTestSuite() { qtApp(); }

    // The script side gets a wrapper around the same lamp that is returned, so the test can change
    // the object and see what scripts did to it.
    std::shared_ptr<Lamp> publishLamp()
    {
        auto lamp = std::make_shared<Lamp>();
        HostEngineFixture::publish("lamp", rvk::Variant(ravik::QtHost::wrap(lamp)));
        return lamp;
    }
};

TEST_F(QtHostFixture, EveryMemberOfModuleRI20IsFoundByNameThroughQtHost)
{
    expectEveryMemberFound(host);
    EXPECT_TRUE(host.hasClass("Dictionary"));
    // Written in small letters on purpose: class names are found whatever their case.
    EXPECT_TRUE(host.hasClass("timer"));
    EXPECT_NE(std::dynamic_pointer_cast<RI20::Message>(host.createInstance("RI20.Message")), nullptr);
}

TEST_F(QtHostFixture, ScriptsReadAndWriteScriptablePrimitivePropertiesOnly)
{
    auto lamp = publishLamp();
    PNewValue wrapper = System::globalVals[":home.lamp"];
    // Eleven names would be possible from seven properties and four methods; secret and parentLamp
    // are left out, which leaves nine.
    EXPECT_EQ(keysOf(wrapper), (std::set<std::string>{"level", "tint", "mode", "label", "on", "reset", "reset_1",
                                                      "brighter", "describe"}));
    // A colour travels as an unsigned 32-bit number, an enumeration as a 64-bit one.
    expectEntryTypes(wrapper, {{"level", V_INT32}, {"tint", V_UINT32}, {"mode", V_INT64}, {"label", V_STRING},
                               {"on", V_BOOLEAN}, {"describe", V_FUNCTION}});
    // Colours read as 0xAARRGGBB with AA the transparency.
    EXPECT_EQ(static_cast<long long>(run(":out = home.lamp.tint + 0")), 0x00FF8000);
    EXPECT_EQ(static_cast<long long>(run(":out = home.lamp.mode + 0")), 1);
    // The tint is 0x7F0000FF: transparency 0x7F is 127, which is an opacity of 255 - 127 = 128,
    // with no red or green and full blue.
    run(":{home.lamp.level = 11; home.lamp.tint = 2130706687; home.lamp.mode = 2; home.lamp.label = \"porch\";"
        " home.lamp.on = true;}");
    EXPECT_EQ(lamp->level, 11);
    EXPECT_EQ(lamp->tint, QColor(0, 0, 255, 128));
    EXPECT_EQ(lamp->mode, Lamp::Bright);
    EXPECT_EQ(lamp->label, QStringLiteral("porch"));
    EXPECT_TRUE(lamp->on);
    // Changed from C++ after publishing, to show that the script reads the live object and not a
    // copy: 20 * 2 = 40.
    lamp->level = 20;
    EXPECT_EQ(static_cast<long long>(run(":out = home.lamp.level * 2")), 40);
}

TEST_F(QtHostFixture, ScriptsCallInvokableMethodsAndTheirOverloads)
{
    auto lamp = publishLamp();
    // A method without a result gives the script a value of type V_NONE.
    EXPECT_EQ(run(":out = home.lamp.reset()").Type(), V_NONE);
    run(":home.lamp.reset_1(6)");
    EXPECT_EQ(lamp->calls, (QStringList{"reset()", "reset(6)"}));
    // The call before set the level to 6, so 6 + 4 = 10. With the lamp's first level of 3 it would
    // be 7.
    EXPECT_EQ(static_cast<long long>(run(":out = home.lamp.brighter(4)")), 10);
    EXPECT_EQ(printed(run(":out = home.lamp.describe(\"the \", true)")), "the hall!");
    // A method prints as the list of its parameter types, in the script's names for them.
    EXPECT_EQ(printed(*System::globalVals[":home.lamp.describe"].heldObject()), "(String,Boolean)");
}

TEST_F(QtHostFixture, FrameworkValuesCrossBothWays)
{
    auto dictionary = std::make_shared<ravik::Dictionary>();
    dictionary->Value(ravik::Variant("name"), ravik::Variant(QStringLiteral("Grüße")));
    // The key is a number here, but a plug-in map is keyed by text, so it is looked up as "7"
    // there and also after the way back.
    dictionary->Value(ravik::Variant(std::int32_t(7)), ravik::Variant(2.5));
    auto list = std::make_shared<ravik::Array>(ravik::Variant::TypeString);
    list->Add(ravik::Variant("a"));
    list->Add(ravik::Variant("b"));
    dictionary->Value(ravik::Variant("list"), ravik::Variant(list));

    auto v = value(ravik::QtHost::toPlugin(ravik::Variant(dictionary)));
    // The checks below index into the map, so a value of another type has to stop the test here.
    ASSERT_EQ(v->Type(), V_MAP);
    EXPECT_EQ(printed(v->value()["name"]), "Grüße");
    EXPECT_EQ(static_cast<double>(v->value()["7"]), 2.5);
    EXPECT_EQ(v->value()["list"].Size(), 2u);

    ravik::Variant back = ravik::QtHost::fromPlugin(v->Val());
    auto again = back.ObjectValue<ravik::Dictionary>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Value(ravik::Variant("name")).StringValue(), QStringLiteral("Grüße"));
    // 2.5 has an exact form in single precision, so comparing for equality holds.
    EXPECT_EQ(again->Value(ravik::Variant("7")).SingleValue(), 2.5f);
    EXPECT_EQ(again->Value(ravik::Variant("list")).ArrayValue()->At(1).StringValue(), QStringLiteral("b"));

    // A plug-in object keeps its identity through a framework Variant.
    auto message = std::make_shared<RI20::Message>();
    // Compared by pointer afterwards: an equal copy would not do.
    rvk::Variant round = ravik::QtHost::toPlugin(ravik::QtHost::fromPlugin(rvk::Variant(message)));
    EXPECT_EQ(round.ObjectValue(), message);
}

// The objects the host makes for the plug-in wrap framework objects and
// cross back as them: a dictionary, which is also read as a map, and a
// plain framework class. Every other plug-in object stays itself.
TEST_F(QtHostFixture, ObjectsTheHostMakesCrossBackAsTheFrameworkObjectsTheyWrap)
{
    for (char const* name : {"Dictionary", "Timer"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<rvk::Object> made = host.createInstance(name);
        ASSERT_NE(made, nullptr);
        std::shared_ptr<ravik::Object> framework = ravik::QtHost::frameworkObject(*made);
        ASSERT_NE(framework, nullptr);
        EXPECT_EQ(framework->GetTypeInfo().FullName(), QString::fromLatin1(name));
        // Must be the same framework object that the wrapper holds, not a new one made on the way.
        EXPECT_EQ(ravik::QtHost::fromPlugin(rvk::Variant(made)).ObjectValue(), framework);
    }
    auto message = std::make_shared<RI20::Message>();
    // A message is the plug-in's own class, with no framework object behind it, so the answer is
    // null.
    EXPECT_EQ(ravik::QtHost::frameworkObject(*message), nullptr);
}

TEST_F(QtHostFixture, ScriptsMakeFrameworkTimersAndShowMessageBoxesThroughTheHost)
{
    PNewValue period = run(":{t = lib.ravik.createObject(\"Timer\", 0); t.Period = 250; t.Reset(); out = t.Period + 0;}");
    EXPECT_EQ(static_cast<long long>(period), 250);
    // A class the host does not offer comes back to the script as an error value with a readable
    // text, so the run itself goes on.
    EXPECT_NE(printed(run(":out = lib.ravik.createObject(\"DesktopWindow\", 0)")).find("Could not find class"),
              std::string::npos);

    ravik::Dialogs::BeginScript();
    EXPECT_EQ(run(":out = lib.ravik.msgBox(\"hello\")").Type(), V_OK);
    ASSERT_EQ(ravik::Dialogs::Requests().size(), 1u);
    EXPECT_EQ(ravik::Dialogs::Requests()[0].text, QStringLiteral("hello"));
    ravik::Dialogs::EndScript();
}

TEST_F(QtHostFixture, HostTimersRunOnTheEventLoop)
{
    int fired = 0;
    host.startTimer(1, [&] { ++fired; });
    // Adds 100 so that the final count tells the failures apart: 2 would mean that the first timer
    // repeated, 101 that the stopped one ran.
    auto stopped = host.startTimer(1, [&] { fired += 100; });
    host.stopTimer(stopped);
    for (int i = 0; i < 1000 && fired == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    // One more round after the first action, so that a repeat or the stopped timer would have the
    // chance to show.
    flushEvents();
    EXPECT_EQ(fired, 1);
}

// Timers are used again once stopped or ended: each start runs its own
// action only, an action may start a timer, and stopping an ended timer
// leaves the timer that took its place running.
TEST_F(QtHostFixture, HostTimersUsedAgainRunOnlyTheirOwnActions)
{
    std::vector<std::string> ran;
    auto stopped = host.startTimer(1, [&] { ran.push_back("stopped"); });
    host.stopTimer(stopped);
    // Starts the next timer from inside its own action, while the host is still busy with this
    // one.
    auto first = host.startTimer(1, [&] {
        ran.push_back("first");
        host.startTimer(1, [&] { ran.push_back("nested"); });
    });
    // Serves events until so many actions have run or 1000 rounds have passed. It checks nothing
    // itself; the comparison at the end does.
    auto waitFor = [&](std::size_t count) {
        for (int i = 0; i < 1000 && ran.size() < count; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
    };
    waitFor(2);
    host.startTimer(1, [&] { ran.push_back("after"); });
    // Both ids are out of date by now, one ended and one stopped, while "after" is waiting.
    // Neither call may take it away.
    host.stopTimer(first);
    host.stopTimer(stopped);
    waitFor(3);
    flushEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "nested", "after"}));
}

// Work posted from an engine thread runs on the main thread, in the event
// loop.
TEST_F(QtHostFixture, PostedWorkRunsOnTheMainThread)
{
    std::thread::id ranOn;
    std::thread poster([&] { EXPECT_TRUE(host.post([&] { ranOn = std::this_thread::get_id(); })); });
    poster.join();
    // The poster has finished, yet the id is still the empty one: posting only queues the work,
    // and nothing runs until events are served below.
    EXPECT_EQ(ranOn, std::thread::id());
    for (int i = 0; i < 1000 && ranOn == std::thread::id(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// A watched descriptor's action runs from the event loop while it has bytes
// to read, and no longer once unwatched.
TEST_F(QtHostFixture, WatchedDescriptorsAreReadOnTheEventLoop)
{
    // A connected pair: the host watches the first end, and the test writes into the second.
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    std::string got;
    rvk::Host::WatchId const id = host.watchReadable(ends[0], [&] {
        char bytes[16];
        // The action has to take the bytes itself. Left unread, they would keep the descriptor
        // readable and the action would be run again and again.
        ssize_t n = ::read(ends[0], bytes, sizeof bytes);
        if (n > 0)
            got.append(bytes, static_cast<std::size_t>(n));
    });
    // Zero is the id that stands for no watch.
    ASSERT_NE(id, 0u);
    ASSERT_EQ(::write(ends[1], "a", 1), 1);
    for (int i = 0; i < 1000 && got.empty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(got, "a");

    // Comes before the second write, so "b" arrives with nobody watching and must not reach the
    // action.
    host.unwatch(id);
    ASSERT_EQ(::write(ends[1], "b", 1), 1);
    flushEvents();
    EXPECT_EQ(got, "a");
    char left = 0;
    // Reads the byte directly: it is still waiting in the socket, so no action took it.
    EXPECT_EQ(::read(ends[0], &left, 1), 1);
    EXPECT_EQ(left, 'b');
    ::close(ends[0]);
    ::close(ends[1]);
}

} // namespace

#include "QtHostTest.moc"
