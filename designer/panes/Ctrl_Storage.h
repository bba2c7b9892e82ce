#pragma once

#include "designer/core/MessageHandler.h"
#include "designer/panes/CtrlControl.h"
#include "designer/panes/StorageTree.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ravik {
class DesktopBevelButton;
class DesktopProgressBar;
class DesktopCanvas;
class DesktopGroupBox;
class DesktopLabel;
class DesktopListBox;
class DesktopMenuItem;
class DragItem;
class Timer;
} // namespace ravik
namespace qv2core::RI20 {
class Message;
class Value;
}

// The pane of a file-system driver: the folder tree of the driver's storage
// on one device (a remote one through request messages, the desktop's own
// engine by direct calls), with folders and files created, renamed and
// removed, files downloaded and uploaded in chunks, and mounts of desktop
// folders added to and removed from the desktop's own engine.
//
// The pane keeps its own copy of the tree (dictRoot); every listing is
// recursive, so expanding a folder reads the copy and sends nothing. Every
// row of the list carries its entry's full path as its tag.
//
// Paths and names from a device or the user reach script only as string
// literals, the driver's name only when it is a plain name. A transfer has
// one request outstanding; it ends at its last chunk, at an error reply, or
// when no reply came within the preference "StorageTimeout" (seconds). One
// download per device and one upload run at a time.
class Ctrl_Storage : public CtrlControl, public Ctrl_Interface, public MessageHandler {
public:
    // The last text the storage panes put on the main window's status line,
    // which other replies may have replaced since.
    static QString const& LastStatus() { return lastStatus_; }
    static constexpr int DesignWidth = 250;
    static constexpr int DesignHeight = 150;
    static constexpr int ChunkSize = 2048;
    // Preferences: seconds a transfer waits for each reply, the largest
    // download taken, and the folders mounts may lie under (one a line).
    static inline QString const TimeoutPref = QStringLiteral("StorageTimeout");
    static constexpr std::int64_t DefaultTimeoutSeconds = 30;
    static inline QString const DownloadCapPref = QStringLiteral("StorageDownloadCap");
    static constexpr std::int64_t DefaultDownloadCap = 256LL << 20;

    Ctrl_Storage();
    ~Ctrl_Storage() override;

    std::shared_ptr<CtrlControl> Get_NewControl() override;

    std::shared_ptr<ravik::DesktopLabel> fldName() const { return fldName_; }
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1() const { return GroupBox1_; }
    std::shared_ptr<ravik::DesktopListBox> BoxData() const { return BoxData_; }
    std::shared_ptr<ravik::DesktopCanvas> fldIcon() const { return fldIcon_; }
    std::shared_ptr<ravik::DesktopBevelButton> btnFunctions() const { return btnFunctions_; }

    // The frame.
    void Init();
    void BoxData_Init();
    void MenuFunctions_Show();
    void btnFunctions_MenuSelected(ravik::DesktopBevelButton& button, std::shared_ptr<ravik::DesktopMenuItem> item);
    void MenuFunctions_Action(ravik::DesktopMenuItem& item);

    // The list's events.
    void BoxData_RowExpanded(int row);
    bool BoxData_ConstructContextualMenu(ravik::DesktopMenuItem& base);
    bool BoxData_ContextualMenuItemSelected(ravik::DesktopMenuItem& item);
    void BoxData_DoublePressed();
    bool BoxData_DragRow(ravik::DragItem& item, int row);
    void BoxData_DropObjectOnRow(ravik::DragItem& item, int row);

    // The tree and the listing.
    StorageFolder& Dictionary_FromPath(QString const& path);
    void Dictionary_Merge(QString const& path, StorageFolder const* listing);
    static void Get_PathParent(QString& path, QString& name);
    void BoxData_Show(QString const& path);
    void BoxData_ShowExpanded(QString const& path);
    void Cmd_DirList(QString const& path, QString const& recursive);

    // Folder and file operations, transfers and mounts.
    void Cmd_DirCreate(QString const& path);
    void Cmd_Rename(QString const& path);
    void Cmd_Remove(QString const& path);
    void Cmd_Download(QString const& path, int size);
    void Cmd_Upload(QString const& path, QString const& name, QByteArray const& data);
    void Cmd_MountCreate();
    void Cmd_MountRemove(QString const& path);

    bool MessageError(std::shared_ptr<RI20::Message> reply) override;
    void MessageReceived(std::shared_ptr<RI20::Message> reply) override;

    std::shared_ptr<StorageFolder> dictRoot;
    // The bytes received so far of the download from each device.
    QHash<QString, QByteArray> dictReadData;
    // The content of the file being uploaded.
    QByteArray transferData;

    // Whether a download from the device key, or an upload, is running.
    bool Downloading(QString const& device) const { return downloads_.count(device) > 0; }
    bool Uploading() const { return upload_.has_value(); }

protected:
    void Event_Opening() override;
    void Event_Update(std::shared_ptr<ravik::Dictionary> const& values) override;

private:
    // A transfer's requests differ only in their offset (and an upload's
    // in its chunk and script): the request built when the transfer starts
    // goes again with those set (the engine sends a copy of it each time).
    struct Download {
        QString path;
        QString folder;
        QString name;
        std::int64_t offset = 0;
        std::int64_t size = 0;
        std::int64_t cap = 0;
        std::shared_ptr<RI20::Message> request;
        std::uint32_t waitingFor = 0;
        std::shared_ptr<ravik::Timer> timer;
    };
    struct Upload {
        QString folder;
        QString fileName;
        std::int64_t offset = 0;
        std::int64_t size = 0;
        // The first request (append false) and the later ones (append true).
        std::shared_ptr<RI20::Message> first;
        std::shared_ptr<RI20::Message> later;
        std::weak_ptr<ravik::DesktopProgressBar> bar;
        std::uint32_t waitingFor = 0;
        std::shared_ptr<ravik::Timer> timer;
    };

    std::shared_ptr<MessageHandler> self();
    void CreateControls();
    bool isLocal() const;

    // The driver call "drv.<driver>.<method>(<arguments>)"; empty, after
    // telling the user, when the driver's name is no plain name.
    QString call(QString const& method, QStringList const& arguments);
    // The local driver's method run at once; nullptr, after telling the
    // user, when the driver's name is no plain name.
    std::shared_ptr<RI20::Value> runLocal(QString const& method, std::vector<std::shared_ptr<RI20::Value>> const& args);
    // A local result: true when it is no error; an error is shown.
    bool localOK(std::shared_ptr<RI20::Value> const& result);
    // A request ":cmd" = cmd, the context entries (texts), ":onReceive" =
    // ":me.result = <call>" to the pane's device, with the pane as handler.
    void sendRequest(QString const& cmd, QString const& callText,
                     std::vector<std::pair<QString, QString>> const& context);
    void applyListing(QString const& path, StorageFolder const* listing);

    // Transfers.
    void downloadLocal(QString const& path, QString const& folder, QString const& name);
    void downloadStep(std::shared_ptr<RI20::Message> const& reply);
    void uploadStep(std::shared_ptr<RI20::Message> const& reply);
    void sendDownloadRequest(Download& download);
    void sendUploadRequest(Upload& upload);
    // The main window's upload progress bar, looked up once per upload.
    std::shared_ptr<ravik::DesktopProgressBar> uploadBar(Upload& upload);
    void downloadFailed(QString const& device, QString const& why);
    void uploadFailed(QString const& why);
    // Ends the transfer with the text, its "%1" the file's path; nothing
    // further is sent.
    void downloadEnded(QString const& device, QString const& text);
    void uploadEnded(QString const& text);
    // The transfer window shows the transfer of that kind ("download" with
    // its device, "upload"), whose Cancel runs `stop`; the window goes when
    // that transfer ends.
    void showsProgressOf(QString const& kind, QString const& device, std::function<void()> const& stop);
    void progressEnded(QString const& kind, QString const& device);
    void deliver(QString const& folder, QString const& name, QByteArray const& data);
    std::shared_ptr<ravik::Timer> answerTimer(std::function<void()> const& expired);
    static std::int64_t preference(QString const& key, std::int64_t fallback);
    static void status(QString const& text);
    static inline QString lastStatus_;

    std::shared_ptr<ravik::DesktopLabel> fldName_;
    std::shared_ptr<ravik::DesktopGroupBox> GroupBox1_;
    std::shared_ptr<ravik::DesktopListBox> BoxData_;
    std::shared_ptr<ravik::DesktopCanvas> fldIcon_;
    std::shared_ptr<ravik::DesktopBevelButton> btnFunctions_;

    std::map<QString, Download> downloads_;
    std::optional<Upload> upload_;
    // The transfer the transfer window shows: its kind and device.
    std::pair<QString, QString> progressOf_;
    // Timers of ended transfers, kept until the next transfer starts: a
    // timer may be what ended its transfer.
    std::vector<std::shared_ptr<ravik::Timer>> retiredTimers_;
};
