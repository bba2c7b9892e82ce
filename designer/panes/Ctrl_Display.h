#pragma once

#include "designer/panes/Ctrl_Master.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace ravik {
class Timer;
}

// The pane of a colour display driver: its values in the parameter list,
// and a function menu that uploads a picture or a desktop font to the
// display and runs the driver's own commands.
//
// An upload is a chain of messages of at most ChunkBytes each: the next
// piece leaves when the device has taken the previous one. One upload runs
// per pane; a second is refused while one runs, and a piece that gets no
// answer within the preference "DisplayUploadTimeout" (seconds) ends the
// upload with a message. The transfer window shows the bytes sent, and its
// Cancel ends the upload with no further piece.
class Ctrl_Display : public Ctrl_Master {
public:
    static constexpr int ChunkBytes = 2048;
    static constexpr std::int64_t DefaultTimeoutSeconds = 30;
    static inline QString const TimeoutPreference = QStringLiteral("DisplayUploadTimeout");

    Ctrl_Display();
    ~Ctrl_Display() override;

    std::shared_ptr<CtrlControl> Get_NewControl() override;

    void MenuFunctions_Show() override;
    void Cmd_UploadImage(bool keepSize, bool keepInMemory);
    void Cmd_UploadFont(QString const& fontName);

    bool MessageError(std::shared_ptr<RI20::Message> reply) override;
    void MessageReceived(std::shared_ptr<RI20::Message> reply) override;

    // The encoded picture or font still to be sent, and the device of the
    // running upload.
    QByteArray transferData;
    QString transferDevice;

    // Cuts the next piece, at most ChunkBytes, from the front of the rest.
    static QByteArray TakeChunk(QByteArray& rest);

    // Whether a piece of an upload is waiting for its answer.
    bool Uploading() const { return chunkId_ != 0; }

protected:
    bool MenuFunctions_Own(ravik::DesktopMenuItem& item) override;

private:
    bool refuseWhileUploading();
    void startUpload(QByteArray const& blob, QString const& name);
    void takeChunk(RI20::Message& msg);
    void sendChunk(std::shared_ptr<RI20::Message> const& msg);
    void uploadReply(RI20::Message& reply, bool font);
    // Ends the upload, and its transfer window.
    void endUpload();
    void uploadTimedOut();
    // The transfer window of the upload that starts; its Cancel ends it.
    void showProgress();

    // Id of the message whose answer the upload waits for; 0 when idle.
    std::uint32_t chunkId_ = 0;
    QString uploadName_;
    qsizetype uploadBytes_ = 0;
    std::shared_ptr<ravik::Timer> chunkTimer_;
    bool progressShown_ = false;
};
