// Video elements connect to camera streams through the canvas's camera
// wrapper: the element's network picks the source, a USB camera's number
// is read from the front of its text, a refused stream is said with the
// manager's log and leaves the register as it was, and the platform
// without cameras refuses with its own words.
#include "tests/designer/pagedesign/PageCanvasFixture.h"

#include "designer/pagedesign/canvas/Cam.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/Dialogs.h"

// A camera manager that records what it is asked for and answers as told.
class RecordingCameras : public ravik::CameraManager {
public:
    // The call is recorded before the answer is given, so a refused request still shows up in
    // calls. The same holds for the RTSP method.
    bool AddUSBCamera(QString const& name, std::int64_t cameraID) override
    {
        calls << QStringLiteral("usb %1 %2").arg(name).arg(cameraID);
        return accept;
    }
    bool AddRTSPstream(QString const& name, QString const& url) override
    {
        calls << QStringLiteral("rtsp %1 %2").arg(name, url);
        return accept;
    }
    // A fixed text, so a test can recognise it at the end of the canvas's refusal message.
    QString getLog() override { return QStringLiteral("camera busy"); }

    QStringList calls;
    bool accept = true;
};

class CanvasVideoStreamTest : public PageCanvasTest {
protected:
    // Replaces the canvas's camera wrapper with one around the fake. The raw pointer has to be
    // taken before the move, because the unique pointer is empty afterwards.
    CanvasVideoStreamTest()
    {
        page = designer(QStringLiteral("Mobile"), 320, 240);
        auto fake = std::make_unique<RecordingCameras>();
        cameras = fake.get();
        canvas->CamManager = std::make_shared<Cam>(std::move(fake));
    }

    std::shared_ptr<CPageElement> video(QString const& name, QString const& network, QString const& url)
    {
        auto element = add(*page, QStringLiteral("Video"), 10, 10, 100, 80);
        element->name = name;
        element->network = network;
        element->videoURL = url;
        return element;
    }

    bool registered(QString const& name) const { return canvas->CamManager->dictVideoElements.HasKey(ravik::Variant(name)); }

    // The request list keeps growing, so a caller notes its size first and passes it as from.
    // Requests of other kinds are left out.
    static QStringList messagesSince(size_t from)
    {
        QStringList texts;
        auto const& requests = ravik::Dialogs::Requests();
        for (size_t i = from; i < requests.size(); ++i)
            if (requests[i].kind == ravik::DialogRequest::Kind::Message)
                texts << requests[i].text;
        return texts;
    }

    std::shared_ptr<CPage> page;
    // Not owned: the fake belongs to the canvas's Cam. Replacing CamManager can destroy it, so the
    // pointer must then be fetched again, as the first test does for each case.
    RecordingCameras* cameras = nullptr;
};

TEST_F(CanvasVideoStreamTest, TheNetworkPicksTheSourceAndAUSBNumberIsReadFromTheFrontOfItsText)
{
    struct Case {
        char const* network;
        char const* url;
        char const* call; // "" for none
        bool entered;
    };
    // The network name is matched without regard to case. For USB, the text's leading number is
    // cut to a whole one ("2.9" gives 2), and text without a number, empty or "abc", gives 0.
    // "File" enters the register without asking the manager, while an empty network does neither.
    Case const cases[] = {
        {"USB", "", "usb cam 0", true},
        {"USB", "2.9", "usb cam 2", true},
        {"USB", "-1", "usb cam -1", true},
        {"USB", "abc", "usb cam 0", true},
        {"usb", "3", "usb cam 3", true},
        {"Rtsp", "rtsp://10.0.0.5:554/live", "rtsp cam rtsp://10.0.0.5:554/live", true},
        {"File", "/tmp/clip.mp4", "", true},
        {"", "1", "", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.network) + " " + c.url);
        // A new wrapper for each case starts with an empty register; otherwise the "cam" entered
        // by an earlier case would make the last check pass or fail wrongly.
        canvas->CamManager = std::make_shared<Cam>(std::make_unique<RecordingCameras>());
        // The cast holds because the manager was created as a RecordingCameras on the line above.
        cameras = static_cast<RecordingCameras*>(canvas->CamManager->manager.get());
        size_t const before = ravik::Dialogs::Requests().size();
        auto element = video(QStringLiteral("cam"), QLatin1String(c.network), QLatin1String(c.url));
        canvas->Connect_Video(element);
        // Looks at the first character of the expected text: an empty string stands for no call
        // and becomes an empty list, not a list with one empty entry.
        EXPECT_EQ(cameras->calls, *c.call ? QStringList{QLatin1String(c.call)} : QStringList{});
        EXPECT_EQ(registered(QStringLiteral("cam")), c.entered);
        EXPECT_TRUE(messagesSince(before).isEmpty());
    }

    // No name: never connected.
    auto unnamed = video(QString(), QStringLiteral("USB"), QStringLiteral("1"));
    cameras->calls.clear();
    canvas->Connect_Video(unnamed);
    EXPECT_TRUE(cameras->calls.isEmpty());
}

TEST_F(CanvasVideoStreamTest, ARefusedStreamIsSaidWithTheManagersLogAndLeavesTheRegister)
{
    auto first = video(QStringLiteral("door"), QStringLiteral("USB"), QStringLiteral("1"));
    canvas->Connect_Video(first);
    ASSERT_TRUE(registered(QStringLiteral("door")));

    // Switched after the first video is connected, so the register already holds "door" when the
    // second is refused.
    cameras->accept = false;
    auto second = video(QStringLiteral("door"), QStringLiteral("RTSP"), QStringLiteral("rtsp://cam"));
    size_t before = ravik::Dialogs::Requests().size();
    canvas->Connect_Video(second);
    EXPECT_EQ(messagesSince(before), QStringList{"Error Connecting, camera busy"});
    // Compares element identity. Both videos have the same name, so checking the name alone would
    // not show whether the refused one had replaced the first.
    EXPECT_EQ(canvas->CamManager->dictVideoElements.Value(ravik::Variant(QStringLiteral("door"))).ObjectValue<CPageElement>(),
              first);

    // A number beyond the 64-bit range asks for no camera.
    cameras->calls.clear();
    // 1e30 is far above the largest 64-bit integer, about 9.2e18. Unlike the refusal above, this
    // one comes before the manager is asked, so calls stays empty.
    auto huge = video(QStringLiteral("far"), QStringLiteral("USB"), QStringLiteral("1e30"));
    before = ravik::Dialogs::Requests().size();
    canvas->Connect_Video(huge);
    EXPECT_TRUE(cameras->calls.isEmpty());
    QStringList const messages = messagesSince(before);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Error Connecting, ")) << messages[0].toStdString();
    EXPECT_FALSE(registered(QStringLiteral("far")));
}

TEST_F(CanvasVideoStreamTest, ThePageWideConnectTakesEveryVideoInOrderAndFramesAndErrorsPassOn)
{
    video(QStringLiteral("one"), QStringLiteral("USB"), QStringLiteral("1"));
    // An image between the two videos that also has a network set, to show that the page-wide
    // connect goes by the element's kind.
    add(*page, QStringLiteral("Image"), 0, 0, 10, 10)->network = QStringLiteral("USB");
    video(QStringLiteral("two"), QStringLiteral("RTSP"), QStringLiteral("rtsp://two"));
    canvas->Connect_Video();
    EXPECT_EQ(cameras->calls, (QStringList{"usb one 1", "rtsp two rtsp://two"}));

    QStringList seen;
    Cam& wrapper = *canvas->CamManager;
    // The handlers capture seen by reference and are attached to the wrapper, whereas the events
    // below are raised on the manager. Entries in seen therefore prove that the wrapper passes
    // them on.
    wrapper.StreamData.AddHandler([&](Cam&, QString const& name, std::shared_ptr<ravik::Picture> const&,
                                      ravik::CameraManager::Records const& records) {
        seen << QStringLiteral("frame %1 %2").arg(name).arg(records.size());
    });
    wrapper.Error.AddHandler([&](Cam&, QString const& text) { seen << QStringLiteral("error ") + text; });
    // Two records are sent so that the expected "frame one 2" also shows that the records arrive
    // along with the name.
    cameras->StreamData.Raise(*cameras, QStringLiteral("one"), std::make_shared<ravik::Picture>(4, 4),
                              ravik::CameraManager::Records(2));
    cameras->Error.Raise(*cameras, QStringLiteral("lost"));
    EXPECT_EQ(seen, (QStringList{"frame one 2", "error lost"}));
}

TEST_F(CanvasVideoStreamTest, ThePlatformWithoutCamerasRefusesInItsOwnWords)
{
    // Init gives the canvas the platform's manager.
    page = designer(QStringLiteral("Mobile"), 320, 240);
    ASSERT_TRUE(canvas->CamManager);
    auto element = video(QStringLiteral("cam"), QStringLiteral("USB"), QString());
    size_t const before = ravik::Dialogs::Requests().size();
    canvas->Connect_Video(element);
    EXPECT_EQ(messagesSince(before), QStringList{"Error Connecting, CameraManager not supported"});
    EXPECT_FALSE(registered(QStringLiteral("cam")));
    // A wrapper built without a manager gives the same words as the platform's own, so both cases
    // look alike to the user.
    EXPECT_EQ(Cam(nullptr).getLog(), "CameraManager not supported");
}
