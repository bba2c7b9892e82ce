// Firmware updates over the network, offscreen against device doubles on
// loopback: the pieces and offsets the double received, its firmware
// against the file, the status line, the bar under the device's row, and
// how the upload ends when the device answers otherwise.

#include "designer/app/Commands.h"
#include "designer/core/Globals.h"
#include "designer/mainwindow/DeviceList.h"
#include "ravik/core/FolderItem.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/Dialogs.h"
#include "tests/designer/app/AppTestSupport.h"
#include "tests/designer/mainwindow/AppWithDeviceDouble.h"
#include "tests/support/OpenFiles.h"
#include "tests/support/qt/Screenshot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// An image of `size` bytes that carries the version tag near its start
// (none for an empty version), with ":" first and at every 4096th byte, so
// every piece of 4096 bytes starts as script text would.
QByteArray firmwareImage(int size, QByteArray const& version)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 7) & 0xFF);
    QByteArray const tag = version.isEmpty() ? QByteArray() : QByteArrayLiteral("Xy*_&;") + version + '\0';
    if (size > 64 + tag.size())
        bytes.replace(32, tag.size(), tag);
    for (int at = 0; at < size; at += 4096)
        bytes[at] = ':';
    return bytes;
}

// "<length> <SHA-256 hex>", as the double gives it for its firmware.
std::string digestOf(QByteArray const& bytes)
{
    return std::to_string(bytes.size()) + " "
           + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

} // namespace

class DeviceOtaUploadEndToEndTest : public AppWithDeviceDouble {
protected:
    DeviceOtaUploadEndToEndTest()
    {
        savedOS = Globals::folderOS;
        Globals::folderOS = std::make_shared<ravik::FolderItem>(os.path());
    }
    ~DeviceOtaUploadEndToEndTest() override { Globals::folderOS = savedOS; }

    // The double listed, its loading chain and every earlier answer
    // handled, its journal emptied. No late scan answer rebuilds the list
    // then, and no background driver loading writes the status line.
    bool ready(LinkedDouble& linked, qvtest::DoubleOptions options = {})
    {
        Globals::Prefs->SetBoolean(QStringLiteral("driverScan"), false);
        if (!linked.start(*main, std::move(options)))
            return false;
        std::string const key = linked.device->deviceKey();
        devices().SelectedRowIndex(linked.rowOf(*main));
        return endToEndUntil([&] {
            auto const cmds = linked.device->commands();
            return std::find(cmds.begin(), cmds.end(), "ReadAll") != cmds.end();
        }) && settled(key) && linked.device->forget();
    }
    bool ready(qvtest::DoubleOptions options = {})
    {
        if (!ready(linked, std::move(options)))
            return false;
        device = linked.device.get();
        return true;
    }
    // Every answer to what was sent before has been handled: the link and
    // the double keep the order.
    bool settled(std::string const& key)
    {
        auto sentinel = std::make_shared<NotingHandler>();
        Commands::Cmd_ReadAll(QString::fromStdString(key), sentinel);
        return endToEndUntil([&] { return !sentinel->replies.empty(); });
    }
    QString key() const { return QString::fromStdString(device->deviceKey()); }
    QString status() { return control<ravik::DesktopLabel>("lblInfo").Text(); }

    void writeImage(QString const& relative, QByteArray const& bytes)
    {
        QString const path = os.filePath(QStringLiteral("Devices/") + relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Chooses "OTA Upload" on the device's row, as the device reported OTA
    // and this environment.
    bool upload(LinkedDouble& on, QString const& env)
    {
        qv2core::PNewValue sys = qv2core::System::globalVals["dev"][on.device->deviceKey()]["drv"]["sys"];
        sys["ota"] = true;
        sys["env"] = env.toStdString();
        devices().SelectedRowIndex(on.rowOf(*main));
        ravik::Dialogs::QueueChoice(QStringLiteral("OTA Upload"));
        return devices().ShowContextualMenu(5, 5);
    }
    bool upload(QString const& env) { return upload(linked, env); }
    // The OTA requests the double received, each as "<offset>+<data length>
    // of <size>".
    std::vector<std::string> pieces()
    {
        std::vector<std::string> out;
        for (auto const& request : device->requests()) {
            if (request.cmd != "OTAUpload")
                continue;
            auto field = [&](char const* name) {
                auto const found = request.fields.find(name);
                return found == request.fields.end() ? std::string("?") : found->second;
            };
            std::string data = field("data");
            data = data.substr(0, data.find(' '));
            out.push_back(field("offset") + "+" + data + " of " + field("size"));
        }
        return out;
    }
    // The build number each piece was handed to the device's firmware with.
    std::vector<std::string> builds()
    {
        std::vector<std::string> out;
        for (auto const& call : device->calls()) {
            if (call.method == "otaUpload" && !call.args.empty())
                out.push_back(call.args[0]);
        }
        return out;
    }
    // Nothing else reached the double: a request sent now arrives next.
    bool nothingMoreSent(std::size_t requestsSoFar)
    {
        Commands::Cmd_ReadAll(key(), main);
        return endToEndUntil([&] {
            auto const cmds = device->commands();
            return cmds.size() == requestsSoFar + 1 && cmds.back() == "ReadAll";
        });
    }
    static std::vector<QString> boxes() { return messageBoxTexts(); }

    QTemporaryDir os;
    std::shared_ptr<ravik::FolderItem> savedOS;
};

TEST_F(DeviceOtaUploadEndToEndTest, TheImageGoesFromItsEndInAnsweredPiecesAndArrivesWhole)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(os.isValid());
    ASSERT_TRUE(ready());
    struct Case {
        char const* name;
        char const* speed; // nullptr: left as it is
        QString env;
        // The image files below "Devices" (relative path, size, version
        // tag), after the folder was emptied; no files and noDevices: no
        // "Devices" folder at all.
        std::vector<std::tuple<QString, int, QByteArray>> files;
        bool noDevices;
        QString sentImage; // the file that goes; empty: nothing goes
        std::vector<std::string> pieces;
        std::string build;
        QString status; // after "<key> "; empty: left as it was
    };
    QString const found = QStringLiteral("OTA upload successful");
    QString const missing = QStringLiteral("OTA upload problem. Could not find file");
    std::vector<Case> const cases = {
        {"under one piece, preference unset", nullptr, "ESP32", {{"std/firmware.bin", 3000, "2.0.7"}}, false,
         "std/firmware.bin", {"0+3000 of 3000"}, "7", found},
        {"exactly two pieces, 1000 gives 4096", "1000", "esp32", {{"std/firmware.bin", 8192, "2.0.7"}}, false,
         "std/firmware.bin", {"4096+4096 of 8192", "0+4096 of 8192"}, "7", found},
        {"odd length in pieces of 16384", "16384", "ESP32", {{"std/firmware.bin", 40001, "2.0.7"}}, false,
         "std/firmware.bin", {"23617+16384 of 40001", "7233+16384 of 40001", "0+7233 of 40001"}, "7", found},
        {"no number gives 4096; an s3 image's own version", "abc", "esp32s3ps",
         {{"std/firmware.bin", 5000, "2.0.7"}, {"s3/firmware.psr.bin", 5000, "3.1.42"}}, false,
         "s3/firmware.psr.bin", {"904+4096 of 5000", "0+904 of 5000"}, "42", found},
        {"an image without a tag takes the standard image's", "4096", "ESP32S3",
         {{"std/firmware.bin", 3000, "2.0.7"}, {"s3/firmware.bin", 5000, ""}}, false, "s3/firmware.bin",
         {"904+4096 of 5000", "0+904 of 5000"}, "7", found},
        // The script's empty first argument reaches the firmware as nil.
        {"a version of two fields gives no build number", "4096", "ESP32", {{"std/firmware.bin", 3000, "2.0"}},
         false, "std/firmware.bin", {"0+3000 of 3000"}, "NIL", found},
        {"an environment outside the table", "4096", "RP2040", {{"std/firmware.bin", 3000, "2.0.7"}}, false, {}, {},
         {}, missing},
        {"a missing file", "4096", "ESP32PS", {{"std/firmware.bin", 3000, "2.0.7"}}, false, {}, {}, {}, missing},
        {"a build number that is no number", "4096", "ESP32", {{"std/firmware.bin", 3000, "2.0.7);drv.sys.reset("}},
         false, {}, {}, {}, QStringLiteral("OTA upload problem. The firmware's build number is not a number")},
        {"no Devices folder", "4096", "ESP32", {}, true, {}, {}, {}, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(os.filePath(QStringLiteral("Devices"))).removeRecursively());
        QByteArray sent;
        for (auto const& [path, size, version] : c.files) {
            QByteArray const bytes = firmwareImage(size, version);
            writeImage(path, bytes);
            if (path == c.sentImage)
                sent = bytes;
        }
        if (!c.noDevices) {
            ASSERT_TRUE(QDir().mkpath(os.filePath(QStringLiteral("Devices"))));
        }
        if (c.speed) {
            Globals::Prefs->SetString(QStringLiteral("OTASpeed"), QString::fromLatin1(c.speed));
        }
        QString const before = QStringLiteral("before ") + QString::fromLatin1(c.name);
        main->lblInfo()->Text(before);
        ASSERT_TRUE(device->forget());

        ASSERT_TRUE(upload(c.env));
        if (c.sentImage.isEmpty()) {
            EXPECT_EQ(status(), c.status.isEmpty() ? before : key() + QLatin1Char(' ') + c.status);
            EXPECT_TRUE(nothingMoreSent(0)) << ::testing::PrintToString(device->commands());
            continue;
        }
        EXPECT_TRUE(endToEndUntil([&] { return status() == key() + QLatin1Char(' ') + c.status; }))
            << status().toStdString();
        EXPECT_EQ(pieces(), c.pieces);
        EXPECT_EQ(builds(), std::vector<std::string>(c.pieces.size(), c.build));
        // Every piece began with ":" and arrived as data: the double holds
        // the file and ran nothing of it.
        EXPECT_EQ(device->firmwareDigest().value_or("?"), digestOf(sent));
        auto const calls = device->callTexts();
        EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](std::string const& call) {
            return call.rfind("sys.otaUpload", 0) != 0;
        })) << ::testing::PrintToString(calls);
        EXPECT_TRUE(nothingMoreSent(c.pieces.size()));
    }
}

TEST_F(DeviceOtaUploadEndToEndTest, TheBarShowsUnderTheUpdatedDevicesRowRedBelow99AndEndsFullWithTheFileClosed)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(os.isValid());
    // Keys ending in 1 and 10: the updated device's key begins the other's.
    LinkedDouble other;
    other.linkName = "tcpLink2";
    qvtest::DoubleOptions tenth;
    tenth.device = "dev10";
    ASSERT_TRUE(ready(other, tenth));
    ASSERT_TRUE(ready());
    // The other double's answers to the last scan list it again.
    ASSERT_TRUE(endToEndUntil([&] { return other.rowOf(*main) >= 0; }));
    ASSERT_TRUE(settled(other.device->deviceKey()));
    writeImage(QStringLiteral("std/firmware.bin"), firmwareImage(8192, "2.0.7"));
    QString const image = QFileInfo(os.filePath(QStringLiteral("Devices/std/firmware.bin"))).canonicalFilePath();

    auto const tagOf = [&](LinkedDouble& on) { return devices().CellTagAt(on.rowOf(*main), 0); };
    auto const colourOf = [&](LinkedDouble& on) {
        auto const bar = DeviceList::Progress(tagOf(on), devices().Width(), 18);
        return bar ? bar->colour : ravik::Color::RGB(0, 0, 1);
    };
    // Each upload's first piece is answered with the fraction given; the
    // second, held back while the bar is looked at, with OK.
    struct Case {
        LinkedDouble* on;
        char const* fraction;
        double percent;
        ravik::Color colour;
    };
    for (Case const c : {Case{&linked, nullptr, 50.0, ravik::Color::RGB(255, 0, 0)},
                         Case{&other, "0.995", 99.5, ravik::Color::RGB(255, 255, 255)}}) {
        SCOPED_TRACE(c.percent);
        device = c.on->device.get();
        if (c.fraction) {
            ASSERT_TRUE(device->setFault({"result", "otaUpload", 0, 1, c.fraction}));
        }
        ASSERT_TRUE(device->setFault({"slow", "OTAUpload", 1500, 1, {}, 1}));
        ASSERT_TRUE(upload(*c.on, QStringLiteral("ESP32")));
        ASSERT_TRUE(endToEndUntil([&] { return !tagOf(*c.on).IsNull(); }));
        EXPECT_DOUBLE_EQ(tagOf(*c.on).DoubleValue(), c.percent);
        EXPECT_EQ(colourOf(*c.on), c.colour);
        // Between two pieces the image is not held open.
        EXPECT_FALSE(qvtest::openInThisProcess(image.toStdString()));
        if (c.on == &linked) {
            // No row selected, so the selection does not hide the bar.
            devices().SelectedRowIndex(-1);
            qvtest::screenshot(main->widget(), QStringLiteral("ota-upload-progress"));
        }
        QString const done = QString::fromStdString(device->deviceKey()) + QStringLiteral(" OTA upload successful");
        ASSERT_TRUE(endToEndUntil([&] { return status() == done; })) << status().toStdString();
        EXPECT_DOUBLE_EQ(tagOf(*c.on).DoubleValue(), 100.0);
        auto const full = DeviceList::Progress(tagOf(*c.on), devices().Width(), 18);
        ASSERT_TRUE(full.has_value());
        EXPECT_EQ(full->colour, ravik::Color::RGB(255, 255, 255));
        EXPECT_DOUBLE_EQ(full->rect.width(), devices().Width() - 25.0);
        EXPECT_FALSE(qvtest::openInThisProcess(image.toStdString()));
        ASSERT_TRUE(device->clearFaults());
    }
    EXPECT_DOUBLE_EQ(tagOf(linked).DoubleValue(), 100.0);
}

TEST_F(DeviceOtaUploadEndToEndTest, AResendRequestRecoversAndOtherAnswersEndTheUploadWithTheirText)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(os.isValid());
    ASSERT_TRUE(ready());
    QByteArray const image = firmwareImage(8192, "2.0.7");
    writeImage(QStringLiteral("std/firmware.bin"), image);
    winQVDesigner::AnswerTimeoutMs = 500;

    QString const problem = QStringLiteral(" OTA upload problem. ");
    struct Case {
        char const* name;
        qvtest::DoubleFault fault;
        std::vector<std::string> pieces;
        QString status; // after the key; empty: no new status text
        QString box;    // in the message box; empty: no box
        bool arrives;
        std::optional<double> bar; // the row's percentage at the end (full after success)
    };
    std::vector<Case> const cases = {
        {"one expecting data",
         {"error", "OTAUpload", 0, 1, "expecting data at 4096", 1},
         {"4096+4096 of 8192", "0+4096 of 8192", "0+4096 of 8192"},
         QStringLiteral(" OTA upload successful"), {}, true, 100.0},
        {"a number at offset 0",
         {"result", "otaUpload", 0, 1, "0.5", 1},
         {"4096+4096 of 8192", "0+4096 of 8192"},
         problem + QStringLiteral("The device did not complete the upload after the last piece"), {}, true, 50.0},
        {"another error",
         {"error", "OTAUpload", 0, 1, "Flash write failed", 1},
         {"4096+4096 of 8192", "0+4096 of 8192"}, {}, QStringLiteral("Flash write failed"), false, 50.0},
        {"expecting data over and over",
         {"error", "OTAUpload", 0, 0, "expecting data at 8192", 0},
         {"4096+4096 of 8192", "4096+4096 of 8192", "4096+4096 of 8192", "4096+4096 of 8192"}, {},
         QStringLiteral("expecting data at 8192"), false, std::nullopt},
        {"expecting data outside the file",
         {"error", "OTAUpload", 0, 1, "expecting data at 8193", 0},
         {"4096+4096 of 8192"}, {}, QStringLiteral("expecting data at 8193"), false, std::nullopt},
        {"no answer",
         {"silent", "OTAUpload", 0, 1, {}, 1},
         {"4096+4096 of 8192", "0+4096 of 8192"}, problem + QStringLiteral("The device does not answer"), {}, false,
         50.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(device->clearFaults());
        // A whole upload of another image first, so the double's firmware
        // shows whether this one arrived.
        writeImage(QStringLiteral("std/firmware.bin"), firmwareImage(3000, "2.0.7"));
        ASSERT_TRUE(upload(QStringLiteral("ESP32")));
        ASSERT_TRUE(endToEndUntil([&] { return status() == key() + QStringLiteral(" OTA upload successful"); }));
        std::string const earlier = device->firmwareDigest().value_or("?");
        writeImage(QStringLiteral("std/firmware.bin"), image);
        ASSERT_TRUE(device->forget());
        ASSERT_TRUE(device->setFault(c.fault));
        main->lblInfo()->Text(QString());
        devices().CellTagAt(deviceRow(), 0, ravik::Variant());
        std::size_t const shown = boxes().size();

        ASSERT_TRUE(upload(QStringLiteral("ESP32")));
        if (!c.status.isEmpty()) {
            EXPECT_TRUE(endToEndUntil([&] { return status() == key() + c.status; })) << status().toStdString();
        } else {
            ASSERT_TRUE(endToEndUntil([&] { return boxes().size() > shown; }));
            EXPECT_TRUE(boxes().back().contains(c.box)) << boxes().back().toStdString();
            EXPECT_TRUE(status().contains(QStringLiteral("starting OTA upload"))) << status().toStdString();
        }
        EXPECT_EQ(boxes().size(), shown + (c.box.isEmpty() ? 0 : 1));
        EXPECT_EQ(pieces(), c.pieces);
        EXPECT_EQ(device->firmwareDigest().value_or("?"), c.arrives ? digestOf(image) : earlier);
        ravik::Variant const tag = devices().CellTagAt(deviceRow(), 0);
        EXPECT_EQ(tag.IsNull(), !c.bar.has_value());
        if (c.bar && !tag.IsNull()) {
            EXPECT_DOUBLE_EQ(tag.DoubleValue(), *c.bar);
        }
        ASSERT_TRUE(device->clearFaults());
        EXPECT_TRUE(nothingMoreSent(device->commands().size()));
    }
}

TEST_F(DeviceOtaUploadEndToEndTest, AnImageReplacedDuringTheUploadEndsItBeforeAPieceOfTheOtherGoes)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(os.isValid());
    ASSERT_TRUE(ready());
    Globals::Prefs->SetString(QStringLiteral("OTASpeed"), QStringLiteral("4096"));
    QByteArray const first = firmwareImage(64 * 4096, "2.0.7");
    QByteArray const second = firmwareImage(64 * 4096 + 1, "2.0.8");
    writeImage(QStringLiteral("std/firmware.bin"), first);

    ASSERT_TRUE(upload(QStringLiteral("ESP32")));
    // Replaced as soon as the first piece has arrived: the upload has
    // many pieces to go.
    bool replaced = false;
    ASSERT_TRUE(endToEndUntil([&] {
        if (!replaced && !pieces().empty()) {
            writeImage(QStringLiteral("std/firmware.bin"), second);
            replaced = true;
        }
        return status().contains(QStringLiteral("OTA upload problem"));
    }));
    EXPECT_EQ(status(), key() + QStringLiteral(" OTA upload problem. The file changed during the upload"));
    std::vector<std::string> const sent = pieces();
    ASSERT_FALSE(sent.empty());
    EXPECT_LT(sent.size(), 64u);
    // Every piece that went was the first image's.
    for (std::string const& piece : sent)
        EXPECT_TRUE(piece.ends_with("+4096 of 262144")) << piece;
    EXPECT_NE(device->firmwareDigest().value_or("?"), digestOf(first));
    EXPECT_NE(device->firmwareDigest().value_or("?"), digestOf(second));
    EXPECT_TRUE(nothingMoreSent(sent.size()));
}
