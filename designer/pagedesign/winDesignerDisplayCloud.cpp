// The cloud page of the side panel: the signed-in account's designs in the
// designer service's library (list, open, delete, upload), and the pictures
// of designs, which travel apart from them by file name.
#include "designer/pagedesign/winDesignerDisplay.h"

#include "designer/app/CAccountStore.h"
#include "designer/app/ServiceSettings.h"
#include "designer/catalogue/BackgroundYield.h"
#include "designer/cloud/winCloudLogin.h"
#include "designer/core/Globals.h"
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMsg.h"
#include "designer/json/myJasonConverter.h"
#include "designer/pagedesign/DesignFile.h"
#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/canvas/CPane.h"
#include "ravik/core/Exceptions.h"
#include "ravik/core/FolderItem.h"
#include "ravik/core/JSONItem.h"
#include "ravik/core/TextCompare.h"
#include "ravik/core/URLConnection.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Picture.h"

#include <QDateTime>

#include <map>
#include <optional>

namespace {

// Replies larger than this end the request: a design travels without its
// pictures, and one picture's Base64 stays well below it.
constexpr qint64 MaxReplyBytes = qint64(64) * 1024 * 1024;
// Service texts shown to the user are cut here.
constexpr qsizetype MaxShownText = 2000;

QString const TwoLines = Globals_lib::cr + Globals_lib::cr;

// Text of up to 2000 characters passes unchanged; one of 2500 comes back as its first 2000 and
// three dots, 2003 in all.
QString shown(QString const& text)
{
    return text.size() > MaxShownText ? text.left(MaxShownText) + QStringLiteral("...") : text;
}

QString textOf(ravik::Variant const& value)
{
    return value.StringValue();
}

// Holds whatever the service answered, including error statuses. An empty optional from ask means
// that no answer was received, which is a different case.
struct Reply {
    int status = 0;
    QString body;
};

// One request to the designer service; nothing, the reason shown, when it
// is not configured, the application runs offline, or the transfer fails.
// The token goes in the header only, never into a message.
std::optional<Reply> ask(QString const& method, QString const& path, std::shared_ptr<ravik::JSONItem> const& body,
                         QString const& what)
{
    if (!AppSettings::askServices) {
        ravik::MessageBox(QStringLiteral("The application runs offline: %1 was not sent.").arg(what));
        return std::nullopt;
    }
    ServiceSettings const settings = ServiceSettings::Current();
    if (settings.designerService.isEmpty()) {
        ravik::MessageBox(QStringLiteral("The designer service is not configured: no address is set "
                                         "(\"designerService\" in %1).")
                              .arg(ServiceSettings::FileName()));
        return std::nullopt;
    }
    // A missing account store or token does not stop the request; the header then ends after
    // "Bearer ". Whether somebody is signed in is a question for signedIn, asked by the callers
    // that need it.
    std::optional<QString> const token = Globals::accountStore ? Globals::accountStore->CloudToken() : std::nullopt;
    ravik::URLConnection request;
    request.TrustFile(settings.trustFile);
    request.MaxReplyBytes(MaxReplyBytes);
    request.RequestHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token.value_or(QString()));
    // With a null body no content or content type is set, as for the two list requests.
    if (body)
        request.SetRequestContent(body->ToString().toUtf8(), QStringLiteral("application/json"));
    Reply reply;
    try {
        // The path is appended to the configured address as it stands, so callers begin it with a
        // slash.
        reply.body = request.SendSync(method, settings.designerService + path, settings.requestTimeoutSeconds);
    } catch (ravik::RuntimeException const& error) {
        ravik::MessageBox(QStringLiteral("%1 could not reach the designer service.").arg(what) + TwoLines
                          + shown(error.Message()));
        return std::nullopt;
    }
    // The status is passed on without judging it. A 404 with a body is still a Reply, and
    // replyObject or the caller decides what to show.
    reply.status = request.HTTPStatusCode();
    return reply;
}

// The reply parsed; nullptr, the reason shown, when it is no JSON.
std::shared_ptr<ravik::JSONItem> parsed(Reply const& reply, QString const& what)
{
    // Looks at the body alone, so a caller that cares about the status has to test it separately.
    try {
        return std::make_shared<ravik::JSONItem>(reply.body);
    } catch (ravik::RuntimeException const&) {
        ravik::MessageBox(QStringLiteral("The designer service sent an answer to %1 that is not understood.").arg(what)
                          + TwoLines + shown(reply.body));
        return nullptr;
    }
}

// A reply with status 200 as one object (an array stands for its first
// element); nullptr when there is none: another status is shown as the
// service sent it, and an answer without members ends quietly unless
// `emptyIsFailure`.
std::shared_ptr<ravik::JSONItem> replyObject(std::optional<Reply> const& reply, QString const& what,
                                             bool emptyIsFailure)
{
    // The reason was already shown by ask, so a second message here would repeat it.
    if (!reply)
        return nullptr;
    if (reply->status != 200) {
        ravik::MessageBox(shown(reply->body));
        return nullptr;
    }
    std::shared_ptr<ravik::JSONItem> answer = parsed(*reply, what);
    if (!answer)
        return nullptr;
    // From a reply of two objects the second is dropped, which is why the list requests call
    // parsed instead. An empty array is left as it is and caught by the count below.
    if (answer->IsArray() && answer->Count() > 0)
        answer = answer->ChildAt(0);
    if (!answer || answer->Count() == 0) {
        if (emptyIsFailure)
            ravik::MessageBox(QStringLiteral("The designer service sent an empty answer to %1.").arg(what));
        return nullptr;
    }
    return answer;
}

// Builds a request body from name and value pairs. The values stay variants, so a number is handed
// to the JSON item as a number and a text as a text.
std::shared_ptr<ravik::JSONItem> object(std::initializer_list<std::pair<char const*, ravik::Variant>> members)
{
    auto json = std::make_shared<ravik::JSONItem>();
    for (auto const& [name, value] : members)
        json->Value(QString::fromLatin1(name), value);
    return json;
}

// Element i of a list reply when it is an object holding both members;
// nullptr otherwise.
std::shared_ptr<ravik::JSONItem> listEntry(ravik::JSONItem const& list, qsizetype i, QString const& first,
                                           QString const& second)
{
    // The null test must come first, as the others use the entry. Nested arrays are refused before
    // their keys are asked for.
    std::shared_ptr<ravik::JSONItem> const entry = list.ChildAt(i);
    if (!entry || entry->IsArray() || !entry->HasKey(first) || !entry->HasKey(second))
        return nullptr;
    return entry;
}

// Tests just for a stored token that is not empty. The service is not asked, so a token it would
// refuse still counts as signed in.
bool signedIn()
{
    return Globals::accountStore && !Globals::accountStore->CloudToken().value_or(QString()).isEmpty();
}

// Sets a flag for the time of one cloud command.
class BusyScope {
public:
    // Remembers the earlier value instead of clearing the flag at the end, so scopes can nest. In
    // an upload the flag goes from false to true; each picture's own scope finds true and restores
    // true, and the outer scope restores false.
    explicit BusyScope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = was_; }
    BusyScope(BusyScope const&) = delete;
    BusyScope& operator=(BusyScope const&) = delete;

private:
    // Held by reference, so the flag must outlive the scope. The early returns of the commands
    // rely on the destructor to reset it.
    bool& flag_;
    bool was_;
};

// The AppID of a list row as a 64-bit integer, whether the list reply
// carried it as a number or as a text.
std::int64_t appIdOf(ravik::Variant const& tag)
{
    // A tag of 57 or "57" gives 57. Text that is no whole number gives 0, the value
    // Cmd_DesignUpload takes for a design without an id.
    return tag.StringValue().toLongLong();
}

} // namespace

// Any character is enough, a single space included, since the text is not trimmed.
void winDesignerDisplay::BtnUpload_Enable()
{
    btnUpload_->Enabled(!fldAppName_->Text().isEmpty());
}

// Empties the list before anything else, so after a failed request or without a login no old rows
// remain to be opened or deleted.
void winDesignerDisplay::BoxDesigns_Show()
{
    BusyScope busy(cloudBusy_);
    {
        // Removing rows can change the selection. While this flag is set BoxDesigns_Detail returns
        // at once, so no download starts from the clearing.
        BusyScope filling(fillingDesigns_);
        BoxDesigns_->RemoveAllRows();
    }
    if (!signedIn()) {
        ravik::MessageBox(QStringLiteral("Please log in to the cloud first: File > Cloud Login, or \"Login\" in the "
                                         "list's context menu."));
        gbCloud_->Enabled(false);
        BtnUpload_Enable();
        return;
    }
    gbCloud_->Enabled(true);
    QString const what = QStringLiteral("the list of designs");
    std::optional<Reply> const reply = ask(QStringLiteral("GET"), QStringLiteral("/designer/getapps.php"), nullptr, what);
    if (!reply)
        return;
    // The service answers the list with its own errors under "Error".
    std::shared_ptr<ravik::JSONItem> const answer = parsed(*reply, what);
    if (!answer)
        return;
    // A list arrives as an array, and an object in its place is an error or an unexpected answer.
    // The key here is "Error" with a capital, while the other commands look for "error". The
    // status matters only for an answer that is no array.
    if (!answer->IsArray()) {
        if (answer->HasKey(QStringLiteral("Error")))
            ravik::MessageBox(QStringLiteral("Error:") + shown(textOf(answer->Value(QStringLiteral("Error")))));
        else if (reply->status != 200)
            ravik::MessageBox(shown(reply->body));
        return;
    }
    BusyScope filling(fillingDesigns_);
    for (qsizetype i = 0; i < answer->Count(); ++i) {
        std::shared_ptr<ravik::JSONItem> const entry =
            listEntry(*answer, i, QStringLiteral("appName"), QStringLiteral("AppID"));
        // The rows added before the faulty entry stay in the list and can be used.
        if (!entry) {
            ravik::MessageBox(QStringLiteral("The designer service listed a design without \"appName\" or \"AppID\"; "
                                             "the list stops before it."));
            return;
        }
        BoxDesigns_->AddRow({textOf(entry->Value(QStringLiteral("appName")))});
        int const row = BoxDesigns_->LastAddedRowIndex();
        BoxDesigns_->CellTextAt(row, 1, textOf(entry->Value(QStringLiteral("AppID"))));
        // The tag keeps the AppID in the form the service sent it, and Cmd_DesignDelete and
        // Cmd_DesignDownload send that back. Column 1 holds its text for display.
        BoxDesigns_->RowTagAt(row, entry->Value(QStringLiteral("AppID")));
        // Other work may run here after each row. cloudBusy_ and fillingDesigns_ are both still
        // set, so the list's handlers turn away commands that arrive in between.
        BackgroundYield();
    }
}

// The item texts double as commands: BoxDesigns_ContextualMenuItemSelected compares them
// literally, so a changed caption must be changed there too. Signed in but without a selected row,
// no items are added and the answer is false.
bool winDesignerDisplay::BoxDesigns_ConstructContextualMenu(ravik::DesktopMenuItem& base)
{
    if (!signedIn()) {
        base.AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Login")));
        return true;
    }
    if (BoxDesigns_->SelectedRowIndex() < 0)
        return false;
    base.AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Download")));
    base.AddMenu(std::make_shared<ravik::DesktopMenuItem>(ravik::DesktopMenuItem::TextSeparator));
    base.AddMenu(std::make_shared<ravik::DesktopMenuItem>(QStringLiteral("Delete")));
    return true;
}

bool winDesignerDisplay::BoxDesigns_ContextualMenuItemSelected(ravik::DesktopMenuItem& item)
{
    // A command still running keeps its row and its design; a second one chosen meanwhile is
    // swallowed, not queued.
    if (cloudBusy_)
        return true;
    QString const chosen = item.Text();
    if (chosen == QLatin1String("Login")) {
        // The list is reloaded however the login window closed. If there is still no token,
        // BoxDesigns_Show says so.
        ravik::DesktopWindow::Implicit<winCloudLogin>()->ShowModal();
        BoxDesigns_Show();
    } else if (chosen == QLatin1String("Delete")) {
        int const row = BoxDesigns_->SelectedRowIndex();
        if (row < 0)
            return true;
        // The answer comes back through Globals_lib::dState, the same shared text that the text
        // window uses, so it is tested directly after the call. Anything other than "OK" keeps the
        // design.
        ravik::DesktopWindow::Implicit<winMsg>()->Cmd_OKCancel(
            QStringLiteral("Delete"), QStringLiteral("Do you want to delete the design ") + Globals_lib::quote
                                          + BoxDesigns_->CellTextAt(row, 0) + Globals_lib::quote + QStringLiteral("?"));
        if (Globals_lib::dState == QLatin1String("OK"))
            Cmd_DesignDelete();
    } else if (chosen == QLatin1String("Download")) {
        Cmd_DesignDownload();
    }
    return true;
}

void winDesignerDisplay::BoxDesigns_Detail(int)
{
    // Keeps a selection made by filling the list, or during another cloud command, from starting a
    // download.
    if (fillingDesigns_ || cloudBusy_)
        return;
    if (BoxDesigns_->SelectedRowIndex() >= 0)
        Cmd_DesignDownload();
}

// Deletes the selected design without asking; the question belongs to the context menu's handler.
// After a failure the list stays as it is, and after success it is fetched anew rather than having
// its row removed.
void winDesignerDisplay::Cmd_DesignDelete()
{
    int const row = BoxDesigns_->SelectedRowIndex();
    if (row < 0)
        return;
    std::shared_ptr<ravik::JSONItem> answer;
    {
        BusyScope busy(cloudBusy_);
        QString const what = QStringLiteral("the delete");
        // An empty answer counts as a failure here, so the delete is not taken as done unless the
        // service says something.
        answer = replyObject(ask(QStringLiteral("POST"), QStringLiteral("/designer/deleteapp.php"),
                                 object({{"AppID", BoxDesigns_->RowTagAt(row)}}), what),
                             what, true);
        if (!answer)
            return;
        if (answer->HasKey(QStringLiteral("error"))) {
            ravik::MessageBox(QStringLiteral("Error:") + shown(textOf(answer->Value(QStringLiteral("error")))));
            return;
        }
    }
    BoxDesigns_Show();
}

// Decodes and parses the design completely before touching the open one, then asks the user,
// switches the designer, installs the project and finally fetches its pictures. A bad download or
// a refusal therefore leaves the open design in place.
void winDesignerDisplay::Cmd_DesignDownload()
{
    int const row = BoxDesigns_->SelectedRowIndex();
    if (row < 0)
        return;
    BusyScope busy(cloudBusy_);
    // Id and name are read before the request, so the later steps do not depend on which row is
    // selected by then.
    ravik::Variant const appId = BoxDesigns_->RowTagAt(row);
    QString const name = BoxDesigns_->CellTextAt(row, 0);
    QString const what = QStringLiteral("the download of \"%1\"").arg(name);
    std::shared_ptr<ravik::JSONItem> const answer = replyObject(
        ask(QStringLiteral("POST"), QStringLiteral("/designer/getapp.php"), object({{"AppID", appId}}), what), what,
        true);
    if (!answer)
        return;
    if (answer->HasKey(QStringLiteral("error"))) {
        ravik::MessageBox(QStringLiteral("Some problems occured downloading.") + TwoLines
                          + shown(textOf(answer->Value(QStringLiteral("error")))));
        return;
    }
    if (answer->HasKey(QStringLiteral("appData"))) {
        // With this option one invalid character makes the whole result empty, so damaged data
        // reaches the same test as missing data instead of being parsed in part.
        QByteArray const data = QByteArray::fromBase64(textOf(answer->Value(QStringLiteral("appData"))).toLatin1(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
        std::shared_ptr<CPageProject> loaded;
        try {
            // Thrown inside the try so that missing data and unreadable data end in the same
            // message and return.
            if (data.isEmpty())
                throw DesignFile::Failure{QStringLiteral("The cloud design \"%1\" holds no design data.").arg(name)};
            loaded = DesignFile::FromText(QString::fromUtf8(data), QStringLiteral("the cloud design \"%1\"").arg(name));
        } catch (DesignFile::Failure const& failure) {
            ravik::MessageBox(failure.message);
            return;
        }
        // The open design goes only when the user lets it.
        if (!MaySetDesignAside())
            return;
        markClean();
        // The designer is switched to the kind of the loaded design before the project is put into
        // the pane. A type other than these three does not switch it; the project takes on the
        // current mode instead.
        if (loaded->designerType == QLatin1String("Dashboard"))
            Init_DesignerDashboard();
        else if (loaded->designerType == QLatin1String("Display"))
            Init_DesignerDisplay(QString(), QString());
        else if (loaded->designerType == QLatin1String("Mobile"))
            Init_DesignerMobile();
        else
            loaded->designerType = mode();
        Pane_->pageProject = loaded;
        Pane_->Reset();
        // The id of the list row replaces whatever the document carried, so a later upload goes to
        // the design that was downloaded.
        loaded->appId = appIdOf(appId);
        fldPublic_->Value(loaded->allowPublic);
        fldAppName_->Text(loaded->appName);
        Pane_->isEdit = true;
        BoxPages_Show();
    }
    // Must come before the ImageOpen calls below: the design holds just the names of its pictures,
    // and this puts missing files into the images folder.
    Cmd_DesignSyncImages();
    if (std::shared_ptr<CPageProject> const open = Pane_->pageProject) {
        for (std::shared_ptr<CPage> const& page : open->pages) {
            page->backImage = ImageOpen(page->backImageName);
            for (std::shared_ptr<CPageElement> const& element : page->arrayElements) {
                // An element without a picture name keeps the backImage it has, whereas a page is
                // given the result of ImageOpen in every case.
                if (!element->backImageName.isEmpty())
                    element->backImage = ImageOpen(element->backImageName);
            }
        }
    }
    if (BoxPages_->RowCount() > 0)
        BoxPages_->SelectedRowIndex(0);
    // Runs a second time because the fields, the pictures and the page selection were set after
    // the first call, and none of that is an edit by the user.
    markClean();
    Pane_->Refresh();
}

// Sends the design first and its pictures afterwards, one request each, so no picture is sent for
// a design the service refused.
void winDesignerDisplay::Cmd_DesignUpload()
{
    std::shared_ptr<CPageProject> const open = Pane_->pageProject;
    if (!open)
        return;
    {
        BusyScope busy(cloudBusy_);
        QString const now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Date, version, name and public flag go into the project before it is converted below, so
        // the document carries the same values as the request's own members.
        open->dateString = now;
        open->version += 1;
        // A design without an id goes out with AppID -1. If the reply then brings "id" 57, appId
        // becomes 57 and the next upload sends 57.
        if (open->appId == 0)
            open->appId = -1;
        open->appName = fldAppName_->Text();
        open->allowPublic = fldPublic_->Value();

        myJasonConverter converter;
        converter.allowImages = false;
        // The document travels as Base64 of its UTF-8 text, which Cmd_DesignDownload reverses in
        // the opposite order. It grows by a third: 3000 bytes become 4000 characters.
        QByteArray const document = converter.toJSONItem(open, QString())->ToString().toUtf8();
        auto body = object({{"DS", now},
                            {"AppID", open->appId},
                            {"appName", fldAppName_->Text()},
                            {"Public", std::int64_t(fldPublic_->Value() ? 1 : 0)},
                            {"appData", QString::fromLatin1(document.toBase64())}});
        QString const what = QStringLiteral("the upload of \"%1\"").arg(open->appName);
        std::shared_ptr<ravik::JSONItem> const answer = replyObject(
            ask(QStringLiteral("POST"), QStringLiteral("/designer/uploadapp.php"), body, what), what, true);
        if (!answer)
            return;
        if (answer->HasKey(QStringLiteral("error"))) {
            ravik::MessageBox(QStringLiteral("Some problems occured uploading.") + TwoLines
                              + shown(textOf(answer->Value(QStringLiteral("error")))));
            return;
        }
        if (answer->HasKey(QStringLiteral("id")))
            open->appId = answer->Value(QStringLiteral("id")).StringValue().toLongLong();
        // A picture that fails shows its own message and the loop goes on with the next. Pages are
        // passed on without a test because Cmd_DesignUploadImages ignores a null picture.
        for (std::shared_ptr<CPage> const& page : open->pages) {
            Cmd_DesignUploadImages(page->backImageName, page->backImage);
            for (std::shared_ptr<CPageElement> const& element : page->arrayElements) {
                if (element->backImage && !element->backImageName.isEmpty())
                    Cmd_DesignUploadImages(element->backImageName, element->backImage);
            }
        }
    }
    // Fetched again so that a new or renamed design appears in the list, after the upload's own
    // busy scope has ended.
    BoxDesigns_Show();
}

void winDesignerDisplay::Cmd_DesignUploadImages(QString const& name, std::shared_ptr<ravik::Picture> const& picture)
{
    if (!picture)
        return;
    BusyScope busy(cloudBusy_);
    QString const what = QStringLiteral("the upload of the picture \"%1\"").arg(name);
    // The picture is encoded as PNG whatever the ending of its name, and takes its public flag
    // from the window's field, like the design.
    auto body = object({{"ImageName", name},
                        {"ImageData", QString::fromLatin1(picture->GetData(QStringLiteral("PNG")).toBase64())},
                        {"Public", std::int64_t(fldPublic_->Value() ? 1 : 0)}});
    std::shared_ptr<ravik::JSONItem> const answer = replyObject(
        ask(QStringLiteral("POST"), QStringLiteral("/designer/uploadimage.php"), body, what), what, false);
    // No answer is either an empty one, which is accepted quietly for pictures, or a failure
    // already shown.
    if (!answer || !answer->HasKey(QStringLiteral("error")))
        return;
    QString const error = textOf(answer->Value(QStringLiteral("error")));
    // Uploading a design again sends its pictures again, so a name the service already holds is
    // the normal case and no error. The test depends on the service's exact wording, apart from
    // letter case.
    if (ravik::same(error, QStringLiteral("Image already exists!")))
        return;
    ravik::MessageBox(QStringLiteral("Some problems occured uploading images.") + TwoLines + shown(error));
}

// Fetches the pictures the service lists and the images folder lacks. It works from the whole
// list, not from the names used in one design.
void winDesignerDisplay::Cmd_DesignSyncImages()
{
    BusyScope busy(cloudBusy_);
    QString const what = QStringLiteral("the list of pictures");
    std::optional<Reply> const reply = ask(QStringLiteral("POST"), QStringLiteral("/designer/getimages.php"), nullptr, what);
    if (!reply)
        return;
    // The status is tested here because replyObject would reduce the list to its first entry.
    if (reply->status != 200) {
        ravik::MessageBox(shown(reply->body));
        return;
    }
    std::shared_ptr<ravik::JSONItem> const answer = parsed(*reply, what);
    if (!answer || answer->Count() == 0)
        return;
    // Wanted names, compared without letter case; a later entry of the same
    // name replaces an earlier one.
    std::map<QString, QString> wanted;
    if (answer->IsArray()) {
        for (qsizetype i = 0; i < answer->Count(); ++i) {
            std::shared_ptr<ravik::JSONItem> const entry =
                listEntry(*answer, i, QStringLiteral("ImageName"), QStringLiteral("ImageID"));
            if (!entry) {
                ravik::MessageBox(QStringLiteral("The designer service listed a picture without \"ImageName\" or "
                                                 "\"ImageID\"; the pictures after it were not fetched."));
                return;
            }
            QString const name = textOf(entry->Value(QStringLiteral("ImageName")));
            // The folded key finds duplicates and local files, while the value keeps the spelling
            // in which the picture is requested and saved. "Logo.png" followed by "logo.PNG"
            // leaves one entry, "logo.PNG".
            wanted[ravik::caseKey(name)] = name;
            BackgroundYield();
        }
    } else if (answer->HasKey(QStringLiteral("error"))) {
        ravik::MessageBox(QStringLiteral("Some problems occured during syncing.") + TwoLines
                          + shown(textOf(answer->Value(QStringLiteral("error")))));
        return;
    }
    // Without an images folder there is nowhere to save to, so the sync ends quietly before any
    // picture is requested.
    if (!Globals::folderImages || !Globals::folderImages->IsFolder())
        return;
    std::vector<std::shared_ptr<ravik::FolderItem>> present;
    try {
        present = Globals::folderImages->Children();
    } catch (ravik::IOException const& error) {
        ravik::MessageBox(QStringLiteral("The folder Images cannot be listed: ") + error.Message());
        return;
    }
    // Files are matched by name and not by content, so a picture already in the folder is not
    // fetched again even if the service holds a different one under that name.
    for (std::shared_ptr<ravik::FolderItem> const& item : present)
        wanted.erase(ravik::caseKey(item->Name()));
    for (auto const& [key, name] : wanted) {
        // Only a plain file name is fetched: it becomes a file of the folder.
        if (Globals::folderImages->Child(name)) {
            // A picture that could not be fetched is skipped and the next one tried. A failure to
            // save ends the sync, since the following files go to the same folder.
            if (std::shared_ptr<ravik::Picture> const picture = Cmd_DesignDownloadImage(name)) {
                try {
                    ImageSave(name, picture);
                } catch (ravik::IOException const& error) {
                    ravik::MessageBox(error.Message());
                    return;
                }
            }
        }
        BackgroundYield();
    }
}

// Returns nullptr for every failure up to the decoding. An empty answer or one without "ImageData"
// gives no message, and other failures have shown theirs by then.
std::shared_ptr<ravik::Picture> winDesignerDisplay::Cmd_DesignDownloadImage(QString const& name)
{
    BusyScope busy(cloudBusy_);
    QString const what = QStringLiteral("the download of the picture \"%1\"").arg(name);
    std::shared_ptr<ravik::JSONItem> const answer = replyObject(
        ask(QStringLiteral("POST"), QStringLiteral("/designer/getimage.php"), object({{"ImageName", name}}), what),
        what, false);
    if (!answer)
        return nullptr;
    if (answer->HasKey(QStringLiteral("error"))) {
        ravik::MessageBox(QStringLiteral("Some problems occured downloading.") + TwoLines
                          + shown(textOf(answer->Value(QStringLiteral("error")))));
        return nullptr;
    }
    if (!answer->HasKey(QStringLiteral("ImageData")))
        return nullptr;
    // Decoded without the abort option used for designs, so characters outside the Base64
    // alphabet, such as line breaks, are skipped. Whether the bytes form a picture is left to
    // FromData.
    QByteArray const bytes = QByteArray::fromBase64(textOf(answer->Value(QStringLiteral("ImageData"))).toLatin1());
    return ravik::Picture::FromData(bytes);
}
