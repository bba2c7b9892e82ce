#pragma once

#include "designer/core/MessageHandler.h"
#include "designer/ui/SecondaryWindow.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/DesktopPopupMenu.h"
#include "ravik/ui/DesktopTextArea.h"
#include "ravik/ui/DesktopWindow.h"

#include <memory>
#include <optional>
#include <string>

namespace qv2core::RI20 {
class Value;
}

// The message recorder: every message the application sends, and every one
// it receives while the recorder is shown, newest first, with the
// direction, the command, the sender, the receiver and the time. The device
// popup narrows which later messages get a row. Selecting a row shows its
// message as a tree of names and values (BoxMessage), and the whole value
// of the tree line selected last in fldText. One instance, reached with
// Implicit and made hidden; closing it discards everything.
//
// The recorder writes no file and keeps at most the preference number of
// rows (the oldest go first). It reads messages without adding entries to
// them (the reply dispatch looks at them after it), and shows every text
// with the passwords of user data calls masked. A row's tag keeps its
// message in the bytes it travels in (RecordedMessage), read back when the
// row is selected; a map row's tag in the tree keeps that message alive.
class winRecorder : public ravik::DesktopWindow {
public:
    winRecorder();

    static inline QString const WindowTitle = QStringLiteral("Command Recorder");
    // The rows the list keeps; read when the window opens.
    static inline QString const RowsKey = QStringLiteral("Command Recorder_MaxRows");
    static constexpr int DefaultRows = 10000;
    // Milliseconds between two showings of the message list while messages
    // come in quick succession (a transfer's chunks: ten showings a second
    // are as many as can be read).
    static constexpr int ListUpdateInterval = 100;

    void Layout();
    void CreateControls();
    void _CreateControls0();

    std::shared_ptr<ravik::DesktopLabel> const& Label1() const { return label1_; }
    std::shared_ptr<ravik::DesktopPopupMenu> const& popDevices() const { return popDevices_; }
    std::shared_ptr<ravik::DesktopListBox> const& BoxQVM() const { return boxQVM_; }
    std::shared_ptr<ravik::DesktopListBox> const& BoxMessage() const { return boxMessage_; }
    std::shared_ptr<ravik::DesktopTextArea> const& fldText() const { return fldText_; }

    // Records one message; isTx for one the application sent.
    void Add(std::shared_ptr<RI20::Message> const& message, bool isTx);
    // A transfer's pieces are being recorded: their rows are shown with the
    // list's pacing from the first one on, where the first row after a
    // quiet interval is otherwise shown at once. Drawing the list would
    // stand between a piece's answer and the next piece; a transfer's rows
    // are read as a run.
    void PiecesComing();
    void PopDevices_Show(std::shared_ptr<RI20::Message> const& message);
    void Do_FilterView(std::shared_ptr<RI20::Message> const& message, bool isTx);
    void Do_FilterFile(std::shared_ptr<RI20::Message> const& message, bool isTx);
    void BoxQVM_Init();
    // The message of a row of BoxQVM as it was recorded (a message of its
    // own on every call); null for a row without one.
    std::shared_ptr<RI20::Message> MessageAt(int row) const;
    void BoxQVM_SelectionChanged(ravik::DesktopListBox& list);

    // The message view.
    void BoxMessage_Init();
    // Appends the rows of the value's entries, in the value's key order:
    // a plain row per scalar or other value, an expandable row per map
    // ("result" and "var" expanded at once), a row per element of an array.
    void BoxMessage_Show(std::shared_ptr<RI20::Value> const& value);
    void BoxMessage_RowExpanded(ravik::DesktopListBox& list, int row);
    void BoxMessage_SelectionChanged(ravik::DesktopListBox& list);

    void AddMenuHandlers();
    void Event_Opening();
    void Event_Closing();
    bool _FileClose_Action();
    bool _EditClearAll_Action();

    // The device keys seen since the window opened.
    std::shared_ptr<ravik::Dictionary> dictDevices;

protected:
    // Where it was left, else beside the main window where the screen has
    // room, else where it covers the least of it. A window made before the
    // main window opened is placed when it is first shown.
    void PlaceWindow() override;

private:
    // The devices of a message as the recorder shows them.
    struct Parties {
        bool hasSender = false;
        QString sender;
        QString receiver;
    };
    Parties partiesOf(RI20::Message& message);
    void learnDevices(Parties const& parties);
    // A column's texts made once for the raw texts they show: the messages
    // of a transfer carry the same parties and command, the requests and
    // the answers each their own, so the last two are kept.
    struct ShownText {
        struct Made {
            bool made = false;
            std::string raw;
            QString shown;
        };
        Made kept[2];
        int older = 0;
        QString const& of(std::string const& text);
    };
    void listMessage(std::shared_ptr<RI20::Message> const& message, bool isTx, Parties const& parties);

    std::shared_ptr<ravik::DesktopLabel> label1_;
    std::shared_ptr<ravik::DesktopPopupMenu> popDevices_;
    std::shared_ptr<ravik::DesktopListBox> boxQVM_;
    std::shared_ptr<ravik::DesktopListBox> boxMessage_;
    std::shared_ptr<ravik::DesktopTextArea> fldText_;
    int maxRows_ = DefaultRows;
    // Where the window was placed: a place the screen forced is not kept
    // unless the user moves the window.
    SecondaryWindow::AccompanyingPlacement placement_;
    ShownText sender_;
    ShownText receiver_;
    ShownText command_;
    // The parties of the last two messages, learnt into the devices since
    // the window opened (a request's and its answer's).
    std::optional<Parties> learnt_[2];
    int olderLearnt_ = 0;
};
