#include "designer/leddesign/winDesignerPixel.h"

#include "designer/app/Commands.h"
#include "designer/app/ROZirira.h"
#include "designer/core/Globals.h"
#include "designer/core/UIHelpers.h"
#include "designer/leddesign/CGrid.h"
#include "designer/leddesign/CNeoProject.h"
#include "designer/leddesign/CPaneNeo.h"
#include "designer/leddesign/CSequence.h"
#include "designer/leddesign/IndexTable.h"
#include "designer/leddesign/LedScripts.h"
#include "designer/leddesign/SetLedsTree.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/DesktopLabel.h"
#include "ravik/ui/DesktopListBox.h"
#include "ravik/ui/Graphics.h"
#include "ravik/ui/Picture.h"

#include <QEventLoop>
#include <QTimer>

#include <vector>

namespace {

std::shared_ptr<RI20::Value> scriptValue(QString const& script)
{
    return std::make_shared<RI20::Value>(rvk::Variant(script.toStdString()));
}

// The "SetLeds" handler: the tree of SetLedsScript's text, built from the
// change map's numbers where it can be.
std::shared_ptr<RI20::Value> setLedsHandler(QString const& driver, ravik::Dictionary const& changes)
{
    qv2core::PNewValue tree = LedScripts::SetLedsTree(driver, changes);
    if (tree.Type() == qv2core::V_NONE)
        return scriptValue(LedScripts::SetLedsScript(driver, changes));
    auto value = std::make_shared<RI20::Value>();
    value->value() = std::move(tree);
    return value;
}

std::shared_ptr<RI20::Value> textValue(QString const& text)
{
    auto value = std::make_shared<RI20::Value>();
    value->setText(text.toStdString());
    return value;
}

} // namespace

std::shared_ptr<ravik::Dictionary> winDesignerPixel::Sequence_FramesMerge(std::shared_ptr<CGrid> const& grid,
                                                                          std::shared_ptr<CGrid> const& previous) const
{
    return LedScripts::FramesMerge(grid, previous);
}

std::shared_ptr<ravik::Picture> winDesignerPixel::Sequence_FramesView(ravik::Dictionary const& changes,
                                                                      std::shared_ptr<CGrid> const& grid)
{
    std::shared_ptr<ravik::Picture> picture = pane_->Draw_StepPage();
    // Each LED number to the first cell of the view with it, as
    // CGrid::Cell(ledID) finds it, looked up once per step rather than by
    // a walk of the view per LED.
    struct LedNumberHash {
        std::uint64_t operator()(std::int64_t number) const { return std::uint64_t(number) * 0x9E3779B97F4A7C15ull; }
    };
    std::vector<CCell const*> cells;
    IndexTable<std::int64_t, LedNumberHash> cellOf;
    if (pane_->gridView) {
        pane_->gridView->ForEachCell([&](CCell const& cell) { cells.push_back(&cell); });
        cellOf.reset(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i)
            cellOf.firstOf(cells[i]->ledID, i);
    }
    std::vector<std::pair<CCell const*, ravik::Color>> changed;
    auto const take = [&](QStringView field, ravik::Color colour) {
        // Plain digits are read here; anything else as the number
        // conversion reads it.
        std::int64_t number = 0;
        bool digits = !field.isEmpty() && field.size() <= 18;
        for (qsizetype i = 0; digits && i < field.size(); ++i) {
            char16_t const c = field[i].unicode();
            digits = c >= u'0' && c <= u'9';
            number = number * 10 + (c - u'0');
        }
        std::size_t const found = cellOf.find(digits ? number : field.toLongLong());
        if (found != cellOf.None)
            changed.emplace_back(cells[found], colour);
    };
    std::vector<ravik::Variant> const keys = changes.Keys();
    std::vector<ravik::Variant> const values = changes.Values();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        ravik::Color const colour = keys[k].ColorValue();
        QString const leds = values[k].StringValue();
        QStringView rest(leds);
        for (qsizetype comma = rest.indexOf(QLatin1Char(',')); comma >= 0; comma = rest.indexOf(QLatin1Char(','))) {
            take(rest.first(comma), colour);
            rest = rest.sliced(comma + 1);
        }
        take(rest, colour);
    }
    pane_->Draw_Step(picture->Graphics(), grid, changed);
    return picture;
}

QString winDesignerPixel::Leds_ToString(QString const& driver, ravik::Dictionary const& changes) const
{
    return LedScripts::LedsToString(driver, changes);
}

std::shared_ptr<RI20::Message> winDesignerPixel::QVM_SetLeds(QString const& device, QString const& driver,
                                                             ravik::Dictionary const& changes) const
{
    std::shared_ptr<RI20::Message> msg = Commands::GetQVM(device, QString());
    msg->Subscript(rvk::Variant("onReceive"), setLedsHandler(driver, changes));
    msg->Subscript(rvk::Variant("cmd"), textValue(QStringLiteral("SetLeds")));
    return msg;
}

std::shared_ptr<RI20::Message> winDesignerPixel::QVM_Clear(QString const& device, QString const& driver) const
{
    std::shared_ptr<RI20::Message> msg = Commands::GetQVM(device, QString());
    msg->Subscript(rvk::Variant("onReceive"), scriptValue(LedScripts::ClearScript(driver)));
    msg->Subscript(rvk::Variant("cmd"), textValue(QStringLiteral("Clear")));
    return msg;
}

bool winDesignerPixel::DeviceOnline(QString const& device)
{
    return !Commands::TextOf(Commands::MirrorValue(device, {QStringLiteral("drv"), QStringLiteral("sys"),
                                                           QStringLiteral("cfg"), QStringLiteral("device")}))
                .isEmpty();
}

bool winDesignerPixel::liveTarget(QString& device, QString& driver, QString const& missing)
{
    device = project().device;
    driver = project().driver;
    if (device.isEmpty() || driver.isEmpty()) {
        ravik::MessageBox(missing);
        return false;
    }
    QString const refusal = LedScripts::TargetRefusal(device, driver);
    if (!refusal.isEmpty()) {
        ravik::MessageBox(refusal);
        return false;
    }
    return true;
}

bool winDesignerPixel::sendOnline(std::shared_ptr<RI20::Message> const& msg, QString const& device)
{
    if (!DeviceOnline(device)) {
        ravik::MessageBox(device + QStringLiteral(" not online. Try scanning."));
        return false;
    }
    if (!Globals::qvSys)
        return false;
    Globals::qvSys->SendMessage(msg, std::dynamic_pointer_cast<MessageHandler>(shared_from_this()));
    return true;
}

std::shared_ptr<CSequence> winDesignerPixel::selectedTestSequence(std::int64_t& frameIndex) const
{
    int const row = boxSequencer_->SelectedRowIndex();
    if (row < 0)
        return nullptr;
    if (boxSequencer_->RowDepthAt(row) == 0) {
        frameIndex = 0;
        return project().Sequence_Get(tagOf(*boxSequencer_, row));
    }
    int const parent = ListBox_ParentRow(*boxSequencer_, row);
    if (parent < 0)
        return nullptr;
    frameIndex = tagOf(*boxSequencer_, row);
    return project().Sequence_Get(tagOf(*boxSequencer_, parent));
}

std::shared_ptr<CSequence> winDesignerPixel::testSequence(QString& device, QString& driver, std::int64_t& frameIndex)
{
    if (boxSequencer_->SelectedRowIndex() < 0)
        return nullptr;
    if (!liveTarget(device, driver, QStringLiteral("No device and/or driver selected")))
        return nullptr;
    return selectedTestSequence(frameIndex);
}

void winDesignerPixel::Cmd_TestFrame()
{
    QString device;
    QString driver;
    std::int64_t index = 0;
    std::shared_ptr<CSequence> const sequence = testSequence(device, driver, index);
    if (!sequence)
        return;
    std::shared_ptr<CSequenceFrame> const frame = project().Sequence_GetFrame(sequence, index);
    if (!frame) {
        ravik::MessageBox(QStringLiteral("The sequence \"%1\" has no frame to show.").arg(sequence->name));
        return;
    }
    std::shared_ptr<ravik::Dictionary> const changes = Sequence_FramesMerge(frame->gridPixel, nullptr);
    sendOnline(QVM_SetLeds(device, driver, changes ? *changes : ravik::Dictionary()), device);
}

void winDesignerPixel::Cmd_TestReset()
{
    if (boxSequencer_->SelectedRowIndex() < 0)
        return;
    QString device;
    QString driver;
    if (!liveTarget(device, driver, QStringLiteral("No device and/or driver selected")))
        return;
    // A run under way stops before its next step, so the strip stays clear.
    runStopped_ = true;
    sendOnline(QVM_Clear(device, driver), device);
}

void winDesignerPixel::waitLive(int milliseconds)
{
    QEventLoop wait;
    QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
    liveWaits_.push_back(&wait);
    wait.exec();
    liveWaits_.erase(std::find(liveWaits_.begin(), liveWaits_.end(), &wait));
}

void winDesignerPixel::Cmd_TestRun()
{
    if (running_)
        return;
    QString device;
    QString driver;
    std::int64_t index = 0;
    std::shared_ptr<CSequence> const sequence = testSequence(device, driver, index);
    if (!sequence)
        return;
    if (!sendOnline(QVM_Clear(device, driver), device))
        return;
    running_ = true;
    runStopped_ = false;
    // The window may close during a wait: the run then ends before its next
    // step and touches none of its controls.
    std::weak_ptr<ravik::DesktopWindow> const self = weak_from_this();
    auto const gone = [&] {
        auto const window = self.lock();
        return !window || window->IsClosed();
    };
    std::shared_ptr<CGrid> previous;
    std::vector<std::shared_ptr<CSequenceFrame>> const frames = sequence->arrayFrames;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::shared_ptr<CGrid> const grid = frames[i]->gridPixel;
        std::shared_ptr<ravik::Dictionary> const changes = Sequence_FramesMerge(grid, previous);
        ravik::Dictionary const none;
        ravik::Dictionary const& step = changes ? *changes : none;
        pane_->Backdrop(Sequence_FramesView(step, grid));
        pane_->designMode = QStringLiteral("ViewSequenceTest");
        fldInfo_->Text(QStringLiteral("Test run: frame %1 of %2").arg(i + 1).arg(frames.size()));
        if (!sendOnline(QVM_SetLeds(device, driver, step), device))
            break;
        previous = grid;
        waitLive(LivePaceMs);
        if (gone())
            return;
        pane_->Refresh();
        if (runStopped_)
            break;
    }
    running_ = false;
}

void winDesignerPixel::endLiveRun()
{
    runStopped_ = true;
    for (QEventLoop* wait : liveWaits_)
        wait->quit();
}

bool winDesignerPixel::MessageError(std::shared_ptr<RI20::Message> msg)
{
    installReplied(msg, true);
    return false;
}

void winDesignerPixel::MessageReceived(std::shared_ptr<RI20::Message> msg)
{
    if (!msg || !msg->Contains(rvk::Variant("cmd")))
        return;
    QString const cmd = QString::fromStdString(msg->Subscript(rvk::Variant("cmd"))->toText());
    if (ravik::same(cmd, QStringLiteral("MacroInstall")) || ravik::same(cmd, QStringLiteral("EventInstall")))
        installReplied(msg, false);
    else if (ravik::same(cmd, QStringLiteral("Clear")))
        waitLive(100);
}
