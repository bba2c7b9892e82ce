#include "designer/monitor/winRecorder.h"

#include "designer/app/Commands.h"
#include "designer/app/MessageRead.h"
#include "designer/core/Globals.h"
#include "designer/core/PasswordMask.h"
#include "designer/menus/MenuBars.h"
#include "designer/monitor/MonitorClock.h"
#include "designer/monitor/RecordedMessage.h"
#include "designer/monitor/winLog.h"
#include "designer/ui/IconSet.h"
#include "designer/ui/SecondaryWindow.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/TextCompare.h"
#include "ravik/host/QtHost.h"
#include "ravik/ui/Picture.h"

#include <optional>
#include <string>
#include <vector>

using ravik::Color;
using ravik::DesktopListBox;

winRecorder::winRecorder()
{
    Layout();
    CreateControls();
    AddMenuHandlers();
    Opening.AddHandler([this] { Event_Opening(); });
    Closing.AddHandler([this] { Event_Closing(); });
}

void winRecorder::Layout()
{
    Title(WindowTitle);
    Type(Types::Document);
    Width(776);
    Height(441);
    MinimumWidth(300);
    MinimumHeight(150);
    MaximumWidth(32000);
    MaximumHeight(32000);
    Resizeable(true);
    HasCloseButton(true);
    HasMinimizeButton(true);
    HasMaximizeButton(true);
    HasFullScreenButton(false);
    Visible(false);
}

void winRecorder::CreateControls()
{
    _CreateControls0();
}

void winRecorder::_CreateControls0()
{
    // Made in the order of the keyboard focus.
    boxQVM_ = NewControl<DesktopListBox>(QStringLiteral("BoxQVM"), 0, 49, 432, 392);
    boxQVM_->LockLeft(true);
    boxQVM_->LockTop(true);
    boxQVM_->LockBottom(true);
    boxQVM_->SelectionType(DesktopListBox::SelectionTypes::Single);
    boxQVM_->FontSize(10);
    // A row per message: the list is shown anew at most every few frames,
    // in rows of one height (one picture, one line) that need no measuring.
    boxQVM_->UpdateInterval(ListUpdateInterval);
    boxQVM_->DefaultRowHeight(std::max(boxQVM_->RowHeight(), led_green_x10()->Height() + 2));
    boxQVM_->SelectionChanged.AddHandler([this](DesktopListBox& list) { BoxQVM_SelectionChanged(list); });

    boxMessage_ = NewControl<DesktopListBox>(QStringLiteral("BoxMessage"), 434, 49, 342, 273);
    boxMessage_->LockLeft(true);
    boxMessage_->LockTop(true);
    boxMessage_->LockRight(true);
    boxMessage_->LockBottom(true);
    boxMessage_->FontSize(10);
    boxMessage_->RowExpanded.AddHandler([this](DesktopListBox& list, int row) { BoxMessage_RowExpanded(list, row); });
    boxMessage_->SelectionChanged.AddHandler([this](DesktopListBox& list) { BoxMessage_SelectionChanged(list); });

    label1_ = NewControl<ravik::DesktopLabel>(QStringLiteral("Label1"), 7, 10, 48, 20);
    label1_->LockLeft(true);
    label1_->LockTop(true);
    label1_->Text(QStringLiteral("Device"));
    label1_->TextColor(Color::RGB(0, 0, 0));

    popDevices_ = NewControl<ravik::DesktopPopupMenu>(QStringLiteral("popDevices"), 67, 10, 172, 20);
    popDevices_->LockLeft(true);
    popDevices_->LockTop(true);

    fldText_ = NewControl<ravik::DesktopTextArea>(QStringLiteral("fldText"), 434, 325, 342, 116);
    fldText_->LockLeft(true);
    fldText_->LockRight(true);
    fldText_->LockBottom(true);
    fldText_->FontSize(10);
    fldText_->TextColor(Color::RGB(0, 0, 0));
    fldText_->BackgroundColor(Color::RGB(255, 255, 255));
    fldText_->HasVerticalScrollbar(true);
    fldText_->HasHorizontalScrollbar(false);
}

void winRecorder::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    AddMenuHandler(QStringLiteral("EditClearAll"), [this] { return _EditClearAll_Action(); });
}

void winRecorder::Event_Opening()
{
    dictDevices = std::make_shared<ravik::Dictionary>();
    learnt_[0].reset();
    learnt_[1].reset();
    BoxQVM_Init();
    BoxMessage_Init();
    if (Visible()) {
        if (auto item = ToolsRecorder())
            item->HasCheckMark(true);
    }
    if (SecondaryWindow::CanPlaceAccompanying(WindowTitle))
        PlaceWindow();
    if (Globals::Prefs)
        maxRows_ = int(std::max<std::int64_t>(1, Globals::Prefs->GetInteger(RowsKey, DefaultRows)));
}

void winRecorder::PlaceWindow()
{
    auto const log = ravik::DesktopWindow::Implicit<winLog>();
    std::vector<QRect> others;
    if (log->Visible())
        others.emplace_back(log->Left(), log->Top(), log->Width(), log->Height());
    placement_ = SecondaryWindow::OpenAccompanying(*this, WindowTitle, log->Height() + 40, others);
}

void winRecorder::Event_Closing()
{
    SecondaryWindow::KeepAccompanyingPlace(*this, WindowTitle, placement_);
    if (auto item = ToolsRecorder())
        item->HasCheckMark(false);
}

bool winRecorder::_FileClose_Action()
{
    Close();
    return false;
}

bool winRecorder::_EditClearAll_Action()
{
    boxQVM_->RemoveAllRows();
    return true;
}

void winRecorder::BoxQVM_Init()
{
    boxQVM_->ColumnCount(5);
    boxQVM_->ColumnWidths(QStringLiteral("22,80, 100,100"));
    boxQVM_->HasHeader(true);
    int column = 0;
    for (char const* heading : {"tx", "cmd", "sender", "receiver", "TimeStamp"})
        boxQVM_->HeaderAt(column++, QString::fromLatin1(heading));
}

QString const& winRecorder::ShownText::of(std::string const& text)
{
    for (Made const& each : kept) {
        if (each.made && each.raw == text)
            return each.shown;
    }
    Made& replaced = kept[older];
    older = 1 - older;
    replaced.raw = text;
    replaced.shown = MaskUserDataPasswords(QString::fromStdString(text));
    replaced.made = true;
    return replaced.shown;
}

winRecorder::Parties winRecorder::partiesOf(RI20::Message& message)
{
    Parties parties;
    if (std::optional<std::string> const sender = MessageRead::PlainParty(message, "sender")) {
        parties.hasSender = true;
        parties.sender = sender_.of(*sender);
    } else {
        // The application's own requests have no sender: that is told by
        // one look-up, before the entry is read in full.
        parties.hasSender = Commands::Holds(message.value(), "sender")
                            && MessageRead::HasEntry(message, QStringLiteral("sender"));
        if (parties.hasSender)
            parties.sender = MaskUserDataPasswords(QString::fromStdString(message.CombinedSender()));
    }
    if (std::optional<std::string> const receiver = MessageRead::PlainParty(message, "receiver"))
        parties.receiver = receiver_.of(*receiver);
    else
        parties.receiver = MaskUserDataPasswords(MessageRead::ReceiverKey(message));
    return parties;
}

void winRecorder::Add(std::shared_ptr<RI20::Message> const& message, bool isTx)
{
    if (!message)
        return;
    // Both steps read the message's devices: they are read once.
    Parties const parties = partiesOf(*message);
    learnDevices(parties);
    listMessage(message, isTx, parties);
    Do_FilterFile(message, isTx);
}

void winRecorder::PiecesComing()
{
    boxQVM_->HoldComingChanges();
}

void winRecorder::PopDevices_Show(std::shared_ptr<RI20::Message> const& message)
{
    if (message)
        learnDevices(partiesOf(*message));
}

void winRecorder::learnDevices(Parties const& parties)
{
    // The messages of a transfer come from and go to the same devices.
    for (std::optional<Parties> const& learnt : learnt_) {
        if (learnt && learnt->hasSender == parties.hasSender && learnt->sender == parties.sender
            && learnt->receiver == parties.receiver)
            return;
    }
    learnt_[olderLearnt_] = parties;
    olderLearnt_ = 1 - olderLearnt_;
    bool changed = false;
    auto learn = [&](QString const& key) {
        if (dictDevices->HasKey(key))
            return;
        dictDevices->Value(key, QString());
        changed = true;
    };
    if (parties.hasSender)
        learn(parties.sender);
    learn(parties.receiver);
    if (!changed)
        return;
    popDevices_->RemoveAllRows();
    for (ravik::Variant const& key : dictDevices->Keys())
        popDevices_->AddRow(key.StringValue());
}

void winRecorder::Do_FilterView(std::shared_ptr<RI20::Message> const& message, bool isTx)
{
    if (message)
        listMessage(message, isTx, partiesOf(*message));
}

void winRecorder::listMessage(std::shared_ptr<RI20::Message> const& message, bool isTx, Parties const& parties)
{
    int const chosen = popDevices_->SelectedRowIndex();
    if (chosen >= 0) {
        QString const device = popDevices_->RowTextAt(chosen);
        bool const passes = device == QLatin1String("*_*")
                         || ravik::same(device, QString::fromStdString(message->CombinedSender()))
                         || ravik::same(device, QString::fromStdString(message->CombinedReceiver()));
        if (!passes)
            return;
    }
    qv2core::PNewValue const command = Commands::EntryAt(message->value(), {"cmd"});
    QString const commandText = command.Type() == qv2core::V_STRING
                                    ? command_.of(static_cast<std::string>(command))
                                    : MaskUserDataPasswords(MessageRead::EntryText(*message, QStringLiteral("cmd")));
    boxQVM_->AddRowAt(0, {QString(), commandText, parties.hasSender ? parties.sender : QStringLiteral("self"),
                          parties.receiver, MonitorClock::NowText(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    boxQVM_->RowImageAt(0, isTx ? led_green_x10() : led_red_x10());
    auto const recorded = std::make_shared<RecordedMessage>(message);
    boxQVM_->RowTagAt(0, ravik::QtHost::fromPlugin(rvk::Variant(std::static_pointer_cast<rvk::Object>(recorded))));
    while (boxQVM_->RowCount() > maxRows_)
        boxQVM_->RemoveRowAt(boxQVM_->LastRowIndex());
}

void winRecorder::Do_FilterFile(std::shared_ptr<RI20::Message> const&, bool)
{
    // The recorder keeps its rows in memory only.
}

void winRecorder::BoxQVM_SelectionChanged(DesktopListBox& list)
{
    int const row = list.SelectedRowIndex();
    if (row < 0)
        return;
    boxMessage_->RemoveAllRows();
    if (std::shared_ptr<RI20::Message> const message = MessageAt(row))
        BoxMessage_Show(message);
    fldText_->Text(QString());
}

std::shared_ptr<RI20::Message> winRecorder::MessageAt(int row) const
{
    if (row < 0 || row >= boxQVM_->RowCount())
        return nullptr;
    auto const recorded =
        std::dynamic_pointer_cast<RecordedMessage>(ravik::QtHost::toPlugin(boxQVM_->RowTagAt(row)).ObjectValue());
    return recorded ? recorded->message() : nullptr;
}
