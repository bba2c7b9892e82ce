// The page designer's cloud page against the designer service on loopback:
// what each call sends, and what each kind of answer leaves in the window.

#include "designer/app/CAccountStore.h"
#include "designer/core/Globals_lib.h"
#include "designer/pagedesign/canvas/CPane.h"
#include "tests/designer/cloud/CloudTestSupport.h"
#include "tests/designer/pagedesign/PageDesignerFixture.h"
#include "tests/designer/pagedesign/ShownMessages.h"
#include "tests/support/qt/RealInput.h"
#include "tests/support/qt/Screenshot.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using ravik::Dialogs;

namespace {

// Shared by the service's start arguments and signIn(), so requests after signing in carry the
// token the service expects.
QString const Token = QStringLiteral("tok-cloud-81");

// A one-coloured 4 by 3 picture as file bytes. The same colour has to give the same bytes each
// time, since the download test compares a stored file with a fresh call.
QByteArray png(QColor colour)
{
    return pictureFileData(4, 3, colour);
}

} // namespace

class CloudLibraryTest : public PageDesignerTest {
protected:
    // The program folder is built from home, which the base fixture has already set up. The "sub"
    // folder inside the images folder is there so that the download test can offer a picture whose
    // name is already a directory.
    CloudLibraryTest() : program(home)
    {
        QDir(home.path()).mkpath(QStringLiteral("Documents/Images/sub"));
        Globals::folderImages = item(home.file(QStringLiteral("Documents/Images")));
        Globals::accountStore = std::make_shared<CAccountStore>(item(program.path()));
        designer->Init_DesignerDashboard();
    }
    ~CloudLibraryTest() override
    {
        // These globals refer to folders that belong to this fixture. The destructor body runs
        // before the members are destroyed, so they are dropped while the program folder still
        // exists.
        Globals::accountStore.reset();
        Globals::folderImages.reset();
    }

    // The service with the seeded library; `timeout` the request wait.
    void serve(QJsonObject const& seed = {}, int timeout = 5)
    {
        // The seed has to be on disk before the service starts, because the service is given only
        // its path. The replies path is handed over as well, and reply() can write that file later
        // while the service runs.
        qvtest::writeFile(home.file("seed.json"), QJsonDocument(seed).toJson());
        service = std::make_unique<cloudtest::DesignerService>(
            QJsonObject{}, QJsonObject{},
            std::vector<std::string>{"--cloud", "--token", Token.toStdString(), "--cloud-seed",
                                     home.file("seed.json").toStdString(), "--cloud-replies",
                                     home.file("replies.json").toStdString()});
        service->pointAt(program.path(), QJsonObject{{"requestTimeoutSeconds", timeout}});
    }
    void signIn() { Globals::accountStore->SignIn(QStringLiteral("dana"), QStringLiteral("pw"), Token); }
    // The answer of a path until the next call: status and body.
    void reply(QString const& path, int status, QByteArray const& body)
    {
        // The file is rewritten whole, so a prepared answer for one path drops the one for
        // another. In the upload test, preparing "disk full" for the design also ends the prepared
        // answer for pictures.
        QJsonObject replies{{path, QJsonObject{{"status", status}, {"body", QString::fromUtf8(body)}}}};
        qvtest::writeFile(home.file("replies.json"), QJsonDocument(replies).toJson());
    }
    void replyNormally() { qvtest::writeFile(home.file("replies.json"), "{}"); }

    // The requests the service received: path, and the body as JSON.
    QStringList paths() const { return service->paths(); }
    QJsonObject lastBody(QString const& path) const
    {
        // Goes through the entries to the end and keeps the last match. With no request for the
        // path, or a body that is not a JSON object, the result is an empty object.
        QJsonObject found;
        for (std::string const& entry : service->entries())
            if (QString::fromStdString(qvtest::ServiceFake::field(entry, "path")) == path)
                found = QJsonDocument::fromJson(QByteArray::fromStdString(qvtest::ServiceFake::field(entry, "body")))
                            .object();
        return found;
    }
    QString lastHeader(QString const& name) const
    {
        // Reads the newest request whatever its path, so it must be called before another request
        // follows the one of interest.
        std::vector<std::string> const all = service->entries();
        return all.empty() ? QString()
                           : QString::fromStdString(qvtest::ServiceFake::field(all.back(), "headers/" + name.toStdString()));
    }
    static QStringList messages(std::size_t since = 0) { return shownMessages(since); }
    QStringList listed() const
    {
        // Joins the visible name with the id kept in the row's tag, as in "Garden=3". Names may
        // repeat, so the id is what tells two rows apart.
        QStringList rows;
        for (int row = 0; row < designer->BoxDesigns()->RowCount(); ++row)
            rows << designer->BoxDesigns()->CellTextAt(row, 0) + "=" + designer->BoxDesigns()->RowTagAt(row).StringValue();
        return rows;
    }
    QStringList menu()
    {
        // The items are built into a fresh parent item, so the result holds just what this one
        // call added.
        ravik::DesktopMenuItem base(QStringLiteral("menu"));
        designer->BoxDesigns_ConstructContextualMenu(base);
        QStringList items;
        for (int i = 0; i < base.Count(); ++i)
            items << base.MenuAt(i)->Text();
        return items;
    }
    static QJsonObject design(QString const& name, std::int64_t id, QString const& type = "Dashboard")
    {
        // Makes a library entry in the service's form: the design's text travels as Base64 under
        // "appData", next to its name and id. The page names "sky.png" but carries no picture, so
        // opening it has to find one elsewhere.
        auto project = std::make_shared<CPageProject>();
        project->designerType = type;
        project->appName = name;
        project->width = 320;
        project->height = 240;
        auto page = std::make_shared<CPage>();
        page->name = QStringLiteral("first");
        page->backImageName = QStringLiteral("sky.png");
        project->pages.push_back(page);
        return QJsonObject{{"appName", name},
                           {"AppID", qint64(id)},
                           {"appData", QString::fromLatin1(DesignFile::Text(project).toUtf8().toBase64())}};
    }

    cloudtest::ProgramFolder program;
    // Declared after program and therefore destroyed before it, so the service is gone by the time
    // its program folder goes.
    std::unique_ptr<cloudtest::DesignerService> service;
};

TEST_F(CloudLibraryTest, LoggedOutThePanelRemindsAndOffersOnlyLogin)
{
    serve();
    // Index 4 is the cloud page. Merely selecting it while logged out shows the reminder, and no
    // request reaches the service.
    designer->PagePanel1()->SelectedPanelIndex(4);
    EXPECT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains("log in")) << messages()[0].toStdString();
    EXPECT_FALSE(designer->gbCloud()->Enabled());
    EXPECT_EQ(menu(), QStringList{"Login"});
    EXPECT_TRUE(paths().isEmpty());
}

TEST_F(CloudLibraryTest, TheListShowsEachDesignOrTheServicesError)
{
    // Two designs share a name on purpose: both must be listed, each with its own id.
    serve(QJsonObject{{"apps", QJsonArray{design("Garden", 3), design("Garden", 9)}}});
    signIn();
    // Nothing else asks for the list: selecting the page while signed in loads it.
    designer->PagePanel1()->SelectedPanelIndex(4);
    EXPECT_TRUE(designer->gbCloud()->Enabled());
    EXPECT_EQ(listed(), (QStringList{"Garden=3", "Garden=9"}));
    EXPECT_EQ(lastHeader("Authorization"), "Bearer " + Token);
    EXPECT_TRUE(messages().isEmpty());
    // Signed in and with no row selected, the menu has nothing to offer, not even Login.
    EXPECT_EQ(menu(), QStringList{});
    qvtest::screenshot(designer->widget(), QStringLiteral("cloud-library"));

    struct Case {
        char const* what;
        int status;
        QByteArray body;
        QString message; // empty: none
    };
    // For this call only the key "Error" with a capital counts as a service error. The lower-case
    // one is taken as an answer without designs, which empties the list silently.
    Case const cases[] = {
        {"empty", 200, "[]", ""},
        {"Error", 200, R"({"Error":"account locked"})", "Error:account locked"},
        {"lower-case error", 200, R"({"error":"account locked"})", ""},
        {"not JSON", 200, "<html>oops</html>", "not understood"},
        {"status 500", 500, "gateway down", "gateway down"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        reply("/designer/getapps.php", c.status, c.body);
        // Messages pile up over the whole test, so each case counts only those that come after
        // this point.
        std::size_t const seen = Dialogs::Requests().size();
        designer->BoxDesigns_Show();
        // Holds for failures too: the two Garden rows listed at the start must not stay behind
        // after an answer that brings no designs.
        EXPECT_TRUE(listed().isEmpty());
        QStringList const shown = messages(seen);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].contains(c.message)) << shown[0].toStdString();
        }
    }
}

TEST_F(CloudLibraryTest, ADownloadOpensTheDesignOrLeavesTheOpenOneWithAMessage)
{
    // The local file is blue and the service offers "SKY.PNG" in red, so the colour found at the
    // end tells which one was used and whether names are compared without regard to case.
    qvtest::writeFile(home.file("Documents/Images/sky.png"), png(Qt::blue));
    // The seeded design has a type the program does not know, which is checked at the end. The
    // pictures offered cover a name already present, a folder's name, a name with a path in it and
    // one plain new name.
    serve(QJsonObject{{"apps", QJsonArray{design("Garden", 3, "Mystery")}},
                      {"images", QJsonObject{{"SKY.PNG", QString::fromLatin1(png(Qt::red).toBase64())},
                                             {"sub", QString::fromLatin1(png(Qt::red).toBase64())},
                                             {"../x.png", QString::fromLatin1(png(Qt::red).toBase64())},
                                             {"new.png", QString::fromLatin1(png(Qt::green).toBase64())}}}});
    signIn();
    designer->PagePanel1()->SelectedPanelIndex(4);
    ASSERT_EQ(listed(), QStringList{"Garden=3"});
    // Kept for comparing identity: a failed download must leave this very object open, not an
    // equal copy.
    std::shared_ptr<CPageProject> const before = designer->design();

    QJsonObject const object = design("Garden", 3);
    QByteArray const objectText = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Valid Base64 around valid JSON, so decoding and parsing succeed and the answer fails only at
    // the class name, which is no part of a design.
    QByteArray const foreign = R"({"appData":")"
                               + QByteArray(R"({"type":"QProcess","value":{}})").toBase64() + R"("})";
    struct Case {
        char const* what;
        int status;
        QByteArray body;
        QString message;
    };
    Case const failing[] = {
        {"empty array", 200, "[]", "empty answer"},
        {"error", 200, R"({"error":"gone"})", "Some problems occured downloading.\r\rgone"},
        {"status 500", 500, "server down", "server down"},
        {"bad Base64", 200, R"({"appData":"@@@not base64@@@"})", "no design data"},
        {"foreign class", 200, foreign, "cloud design"},
        {"not JSON", 200, "<html>", "not understood"},
    };
    for (Case const& c : failing) {
        SCOPED_TRACE(c.what);
        reply("/designer/getapp.php", c.status, c.body);
        std::size_t const seen = Dialogs::Requests().size();
        // Selecting the row starts the download. Deselecting it afterwards makes the next
        // selection of row 0 a change again, so the next case really sends a request.
        designer->BoxDesigns()->SelectedRowIndex(0);
        designer->BoxDesigns()->SelectedRowIndex(-1);
        QStringList const shown = messages(seen);
        // Exactly one message covers both steps, so clearing the selection must not add one of its
        // own.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(c.message)) << shown[0].toStdString();
        EXPECT_EQ(designer->design(), before);
    }

    // A reply as an array of one; the unknown type takes the current mode.
    for (QByteArray const& body : {objectText, "[" + objectText + "]"}) {
        reply("/designer/getapp.php", 200, body);
        std::size_t const seen = Dialogs::Requests().size();
        designer->BoxDesigns()->SelectedRowIndex(0);
        EXPECT_TRUE(messages(seen).isEmpty()) << messages(seen).join('|').toStdString();
        ASSERT_NE(designer->design(), before);
        EXPECT_EQ(designer->design()->appId, 3);
        EXPECT_EQ(designer->fldAppName()->Text(), QStringLiteral("Garden"));
        designer->BoxDesigns()->SelectedRowIndex(-1);
    }
    // The answers above held a "Dashboard" design. Only now does the seeded one with the type
    // "Mystery" arrive, and it must open as "Dashboard", the mode the designer is in.
    replyNormally();
    designer->BoxDesigns()->SelectedRowIndex(0);
    EXPECT_EQ(designer->design()->designerType, QStringLiteral("Dashboard"));
    // The pictures: only the missing plain name came; sky.png is the local one.
    EXPECT_EQ(QDir(home.file("Documents/Images")).entryList(QDir::Files), (QStringList{"new.png", "sky.png"}));
    // Comparing the bytes shows that the local file was not overwritten by the red picture.
    EXPECT_EQ(qvtest::readFile(home.file("Documents/Images/sky.png")), png(Qt::blue));
    // The downloaded page brought only the picture's name, so the blue pixel shows that its image
    // was loaded from the local folder.
    ASSERT_TRUE(designer->design()->pages[0]->backImage);
    EXPECT_EQ(designer->design()->pages[0]->backImage->image().pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(CloudLibraryTest, UploadSendsTheDesignWithoutPicturesAndEachPictureOnce)
{
    serve();
    signIn();
    std::shared_ptr<CPageProject> const open = designer->design();
    ASSERT_FALSE(open->pages.empty());
    QImage picture(5, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // The picture is set directly on the open design, so the upload has image data to leave out of
    // the document and to send separately under its name.
    open->pages[0]->backImage = std::make_shared<ravik::Picture>(picture);
    open->pages[0]->backImageName = QStringLiteral("Logo.PNG");
    // Noted before the first upload because each press of Upload raises the version by one.
    std::int64_t const version = open->version;
    designer->PagePanel1()->SelectedPanelIndex(4);
    ASSERT_TRUE(listed().isEmpty());
    reply("/designer/uploadimage.php", 200, R"({"error":"IMAGE ALREADY EXISTS!"})");

    designer->fldAppName()->Text(QStringLiteral("Lamp"));
    designer->fldPublic()->Value(true);
    designer->btnUpload()->Press();
    QJsonObject const first = lastBody("/designer/uploadapp.php");
    // The count guards against extra fields; the five names are listed in the key order check
    // below.
    EXPECT_EQ(first.keys().size(), 5);
    // -1 stands for a design the service has not stored yet. The service answers with an id, which
    // the open design then takes over, here 57.
    EXPECT_EQ(first.value("AppID").toInteger(), -1);
    EXPECT_EQ(first.value("Public").toInteger(), 1);
    // Public has to travel as the number 1 or 0. A JSON true would not pass this check.
    EXPECT_TRUE(first.value("Public").isDouble());
    EXPECT_EQ(first.value("appName").toString(), QStringLiteral("Lamp"));
    QByteArray const document = QByteArray::fromBase64(first.value("appData").toString().toLatin1());
    // An empty "custom" object is what remains of the picture, so the document stays free of image
    // data.
    EXPECT_TRUE(document.contains(R"("backImage":{"custom":{})")) << document.toStdString();
    EXPECT_EQ(open->appId, 57);
    EXPECT_EQ(open->version, version + 1);
    EXPECT_EQ(lastBody("/designer/uploadimage.php").value("ImageName").toString(), QStringLiteral("Logo.PNG"));
    // The service has the picture already, in its own words: nothing shown.
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    // No reload is asked for here: the upload itself refreshes the list, which was empty before.
    EXPECT_EQ(listed(), QStringList{"Lamp=57"});

    // Key order on the wire, and the update of the same entry.
    designer->fldPublic()->Value(false);
    designer->btnUpload()->Press();
    // Counts on an upload ending in three requests: the design, its one picture, then the list.
    // The design is therefore third from the end; a second picture on the page would shift it. The
    // raw text is needed because a parsed QJsonObject does not keep the order of keys.
    std::string const raw = qvtest::ServiceFake::field(service->entries()[service->entries().size() - 3], "body");
    QStringList order;
    // Records where each key begins in the body. If the keys are sent in the order written here,
    // the positions already ascend and sorting changes nothing.
    for (char const* key : {"\"DS\"", "\"AppID\"", "\"appName\"", "\"Public\"", "\"appData\""})
        order << QString::number(QString::fromStdString(raw).indexOf(key));
    QStringList sorted = order;
    // The positions are stored as text, so they are compared as numbers; as text, "10" would come
    // before "9".
    std::sort(sorted.begin(), sorted.end(), [](QString const& a, QString const& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(order, sorted) << raw;
    QJsonObject const second = lastBody("/designer/uploadapp.php");
    // Now that the design has an id, the second upload names it, and the list still shows one
    // entry instead of two.
    EXPECT_EQ(second.value("AppID").toInteger(), 57);
    EXPECT_EQ(second.value("Public").toInteger(), 0);
    // One picture request for each of the two uploads: the answer that the image already exists
    // does not stop the next upload from sending it again.
    EXPECT_EQ(paths().count("/designer/uploadimage.php"), 2);
    EXPECT_EQ(listed(), QStringList{"Lamp=57"});

    reply("/designer/uploadapp.php", 500, "disk full");
    designer->btnUpload()->Press();
    EXPECT_EQ(messages().last(), QStringLiteral("disk full"));
    // Three presses, three steps: the version goes up even though the last upload was refused.
    EXPECT_EQ(open->version, version + 3);
}

TEST_F(CloudLibraryTest, DeleteAsksFirstAndASilentServiceEndsAtTheTimeOut)
{
    // The wait is cut to one second because the last part of this test has to sit through a whole
    // time out.
    serve(QJsonObject{{"apps", QJsonArray{design("Garden", 3), design("Porch", 4)}}}, 1);
    signIn();
    designer->PagePanel1()->SelectedPanelIndex(4);
    ASSERT_EQ(listed().size(), 2);
    // A selection opens the design; then the context menu deletes it.
    designer->BoxDesigns()->SelectedRowIndex(1);
    // The answer is arranged before the call that opens the box, because that call does not return
    // until the box is answered.
    answerMessageBox(QStringLiteral("Cancel"));
    ravik::DesktopMenuItem remove(QStringLiteral("Delete"));
    designer->BoxDesigns_ContextualMenuItemSelected(remove);
    EXPECT_EQ(paths().count("/designer/deleteapp.php"), 0);
    QString asked;
    // Also receives the question's text, so the design's name in it can be checked after the box
    // has closed.
    answerMessageBox(QStringLiteral("OK"), &asked);
    designer->BoxDesigns_ContextualMenuItemSelected(remove);
    EXPECT_EQ(asked, QStringLiteral("Do you want to delete the design \"Porch\"?"));
    EXPECT_EQ(lastBody("/designer/deleteapp.php").value("AppID").toInteger(), 4);
    EXPECT_EQ(listed(), QStringList{"Garden=3"});

    // The service takes the request but sends no answer, so only the time out can end the call.
    qvtest::writeFile(home.file("replies.json"), R"({"/designer/getapps.php":{"silent":true}})");
    std::size_t const seen = Dialogs::Requests().size();
    designer->BoxDesigns_Show();
    ASSERT_EQ(messages(seen).size(), 1);
    EXPECT_TRUE(messages(seen)[0].contains("could not reach the designer service")) << messages(seen)[0].toStdString();
    // The message is meant for the user's eyes and must not reveal the sign-in token.
    EXPECT_FALSE(messages(seen)[0].contains(Token));
    // The busy state has to end after a time out as well, not just after an answer.
    EXPECT_FALSE(designer->CloudBusy());
    EXPECT_TRUE(Dialogs::AllAnswered());
}

// The cloud page as a user reaches it on a real screen: the toolbar's
// "Cloud", Upload, then the listed design opened by a click.
class CloudLibraryJourneyTest : public CloudLibraryTest {};

TEST_F(CloudLibraryJourneyTest, TheToolbarsCloudThenUploadThenAClickOnTheListedDesignOpensIt)
{
    serve();
    signIn();
    // The window must be shown and active before input is sent, since the clicks below go to real
    // widgets.
    designer->Show();
    ASSERT_TRUE(qvtest::activate(designer->widget()));
    designer->CtrlToolPane_Pressed(QStringLiteral("Cloud"));
    EXPECT_EQ(designer->PagePanel1()->SelectedPanelIndex(), 4);
    ASSERT_TRUE(designer->gbCloud()->Enabled());
    // Marks the uploaded version. The open design is renamed to "Changed" later, so finding
    // "Terrace" again at the end proves that the stored copy was opened.
    designer->design()->pages[0]->name = QStringLiteral("Terrace");
    designer->fldAppName()->Text(QStringLiteral("Terrace lights"));
    QWidget* upload = designer->btnUpload()->widget();
    qvtest::click(upload, upload->rect().center());
    ASSERT_EQ(listed(), QStringList{"Terrace lights=57"});

    // Another design open, then the listed one by a click on its row.
    designer->design()->pages[0]->name = QStringLiteral("Changed");
    auto* view = qobject_cast<QAbstractItemView*>(designer->BoxDesigns()->widget());
    ASSERT_TRUE(view);
    // The row's rectangle is in the viewport's coordinates, which is why the click is sent to the
    // viewport and not to the view itself.
    QRect const row = view->visualRect(view->model()->index(0, 0));
    answerMessageBox(QStringLiteral("Discard"));
    qvtest::click(view->viewport(), row.center());
    // Events still queued by the click are handled before the selection and the opened design are
    // checked.
    qvtest::flushEvents();
    ASSERT_EQ(designer->BoxDesigns()->SelectedRowIndex(), 0);
    EXPECT_EQ(designer->design()->pages[0]->name, QStringLiteral("Terrace"));
    EXPECT_EQ(designer->design()->appId, 57);
    qvtest::screenshot(designer->widget(), QStringLiteral("cloud-journey"));
}
