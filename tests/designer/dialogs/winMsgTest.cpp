/*
 * Runs the message box's preset commands modally against a scripted user and checks what the box
 * showed and what it answered. Each test queues a callback with Dialogs::QueueWindowAnswer and
 * then calls a preset; the callback receives the open box, reads it and ends it with a button, a
 * key or a close. The queueing has to come first, because the preset returns only after the box is
 * done. Observations leave the callback through locals captured by reference, and the pressed
 * caption is read from Globals_lib::dState.
 */
#include "designer/core/Globals_lib.h"
#include "designer/dialogs/winMsg.h"
#include "ravik/ui/Dialogs.h"
#include "ravik/ui/Picture.h"

#include "tests/support/qt/QtTest.h"
#include "tests/support/qt/Screenshot.h"

#include <QApplication>
#include <QKeyEvent>

using namespace ravik;

namespace {

// What the box showed while it was open.
struct SeenMessage {
    QString title, message, winType;
    QSize size;
    QStringList buttons; // the captions of the visible buttons, No to OK
    QRect cancel, ok, label;
};

// Copies values instead of keeping the box, so the result can still be compared after the box has
// closed. The Cancel and OK rectangles are taken even when those buttons are hidden; only the
// caption list is limited to visible ones.
SeenMessage look(winMsg& box)
{
    SeenMessage seen{box.Title(), box.fldMessage()->Text(), box.winType, QSize(box.Width(), box.Height()), {}, {}, {}, {}};
    for (auto const& b : {box.btnNo(), box.btnCancel(), box.btnOk()}) {
        if (b->Visible())
            seen.buttons << b->Caption();
    }
    auto rect = [](DesktopUIControl const& c) { return QRect(c.Left(), c.Top(), c.Width(), c.Height()); };
    seen.cancel = rect(*box.btnCancel());
    seen.ok = rect(*box.btnOk());
    seen.label = rect(*box.fldMessage());
    return seen;
}

// Runs a preset with a scripted user that looks at the box, takes a
// screenshot and presses the button with that caption.
SeenMessage run(std::function<void(winMsg&)> const& preset, QString const& press, QString const& shot = {})
{
    // Filled by the callback while the preset below is still running, so it has to outlive that
    // call.
    SeenMessage seen;
    Dialogs::QueueWindowAnswer([&](DesktopWindow& w) {
        // The cast is unchecked: a preset passed to run must open a winMsg and no other window
        // first.
        auto& box = static_cast<winMsg&>(w);
        seen = look(box);
        if (!shot.isEmpty())
            qvtest::screenshot(box.widget(), shot);
        for (auto const& b : {box.btnNo(), box.btnCancel(), box.btnOk()}) {
            // Visibility counts as well as the caption, since a hidden button may still carry the
            // caption that is looked for.
            if (b->Visible() && b->Caption() == press) {
                b->Press();
                return;
            }
        }
        // With no matching button the box is closed, so the modal call ends instead of waiting.
        // dState is then empty and the caller's comparison with the expected caption fails.
        box.widget()->close();
    });
    preset(*DesktopWindow::Implicit<winMsg>());
    return seen;
}

// Grabs the icon pane as it is drawn while the box is open. It presses btnOk directly and not by
// caption, so it also works for presets that rename that button, such as Cmd_Delete.
QImage paintIcon(std::function<void(winMsg&)> const& preset)
{
    QImage icon;
    Dialogs::QueueWindowAnswer([&](DesktopWindow& w) {
        auto& box = static_cast<winMsg&>(w);
        icon = box.IconPane()->widget()->grab().toImage();
        box.btnOk()->Press();
    });
    preset(*DesktopWindow::Implicit<winMsg>());
    return icon;
}

} // namespace

class winMsgTest : public qvtest::QtTest {};

TEST_F(winMsgTest, PresetsFillTheBoxAndHandBackThePressedCaption)
{
    struct Case {
        char const* name;
        std::function<void(winMsg&)> preset;
        QString title, message, winType;
        QStringList buttons;
        // Serves twice: it is the caption the scripted user presses and the value expected in
        // dState afterwards.
        QString press;
    };
    // An empty caption given to Cmd_Custom drops that button, but OK stays: "No", "", "Yes" shows
    // No and Yes, while three empty captions still show OK. winType is compared exactly, including
    // the spelling OkNo, the empty type of Cmd_OKNoCancel and the type SaveDocument that
    // Cmd_Revert shares with Cmd_SaveDocument.
    Case const cases[] = {
        {"OK", [](winMsg& m) { m.Cmd_OK("Title", "Done."); }, "Title", "Done.", "OK", {"OK"}, "OK"},
        {"OKMessage", [](winMsg& m) { m.Cmd_OKMessage("Saved."); }, "Information", "Saved.", "OK", {"OK"}, "OK"},
        {"OKCancel", [](winMsg& m) { m.Cmd_OKCancel("Install", "Install the event?"); }, "Install",
         "Install the event?", "OKCancel", {"Cancel", "OK"}, "Cancel"},
        {"OKNo", [](winMsg& m) { m.Cmd_OKNo("Repeat", "Repeat the alarm?"); }, "Repeat", "Repeat the alarm?",
         "OkNo", {"No", "OK"}, "No"},
        {"OKNoCancel", [](winMsg& m) { m.Cmd_OKNoCancel("Close", "Keep it?"); }, "Close", "Keep it?", "",
         {"No", "Cancel", "OK"}, "OK"},
        {"Delete", [](winMsg& m) { m.Cmd_Delete(); }, "Delete", "Do you want to delete the selected items?",
         "Delete", {"Cancel", "Delete"}, "Delete"},
        {"DeleteMessage", [](winMsg& m) { m.Cmd_Delete("Delete page 2?"); }, "Delete", "Delete page 2?", "Delete",
         {"Cancel", "Delete"}, "Delete"},
        {"Revert", [](winMsg& m) { m.Cmd_Revert(); }, "Revert Document...", "Revert to original document?",
         "SaveDocument", {"Cancel", "OK"}, "OK"},
        {"SaveDocument", [](winMsg& m) { m.Cmd_SaveDocument(); }, "Save", "Save changes to the document?",
         "SaveDocument", {"No", "Cancel", "Save"}, "Save"},
        {"SaveDocumentEmptyName", [](winMsg& m) { m.Cmd_SaveDocument(""); }, "Save",
         "Save changes to the document?", "SaveDocument", {"No", "Cancel", "Save"}, "No"},
        {"SaveDocumentNamed", [](winMsg& m) { m.Cmd_SaveDocument("main.qvs"); }, "Save",
         "Save changes to the document main.qvs?", "SaveDocument", {"No", "Cancel", "Save"}, "Save"},
        {"SaveRecord", [](winMsg& m) { m.Cmd_SaveRecord(); }, "Save changes", "Save changes to this record?",
         "SaveRecord", {"No", "Cancel", "Save"}, "Save"},
        {"CustomOK", [](winMsg& m) { m.Cmd_Custom("SD", "Store on the card?", "Store"); }, "SD",
         "Store on the card?", "Custom", {"Cancel", "Store"}, "Store"},
        {"CustomYesNo", [](winMsg& m) { m.Cmd_Custom("SD card", "Store the design?", "No", "", "Yes"); }, "SD card",
         "Store the design?", "Custom", {"No", "Yes"}, "Yes"},
        {"CustomEmpty", [](winMsg& m) { m.Cmd_Custom("T", "M", "", "", ""); }, "T", "M", "Custom", {"OK"}, "OK"},
        {"OKQuit", [](winMsg& m) { m.Cmd_OKQuit("Quit", "Quit now?"); }, "Quit", "Quit now?", "OKQuit",
         {"Quit", "OK"}, "Quit"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // No preset has a button with this caption, so a box that failed to write its answer can't
        // pass on a value left by the case before.
        Globals_lib::dState = "stale";
        SeenMessage const seen = run(c.preset, c.press, QStringLiteral("winMsg_") + c.name);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.message, c.message);
        EXPECT_EQ(seen.winType, c.winType);
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(Globals_lib::dState, c.press);
    }
}

TEST_F(winMsgTest, SizeBoxCountsLinesAndCharactersAndTheAnchorsFollow)
{
    struct Case {
        QString message;
        QSize size;
    };
    // The widths fit 80 plus 10 for each character of the longest line: 12 give 200, 20 give 280,
    // 50 give 580. A single line of 51 drops to 430, yet an 80-character line among five gets 580.
    // The heights fit 80 plus 14 for each line: one gives 94, three give 122, five give 150.
    // "\r\n" counts as one break, and a lone "\r" counts as a break too.
    Case const cases[] = {
        {QString(50, 'a'), {580, 94}},
        {QString(51, 'a'), {430, 94}},
        {QString(12, 'a'), {200, 94}},
        {"one\n" + QString(20, 'b') + "\r\nthree", {280, 122}},
        {"1\n2\r3\n" + QString(80, 'c') + "\n5", {580, 150}},
        {"", {173, 94}}, // as narrow as its two buttons allow
    };
    for (Case const& c : cases) {
        SeenMessage const seen = run([&](winMsg& m) { m.Cmd_OKCancel("Size", c.message); }, "OK");
        EXPECT_EQ(seen.size, c.size) << c.message.toStdString();
    }

    // In this box of 430 by 94, OK ends at 348 + 69 = 417, 13 short of the right edge, and Cancel
    // ends at 336, 12 before OK. The label ends at 80 + 337 = 417 as well, flush with OK, so a
    // change of one margin shows up in several of these numbers.
    SeenMessage const narrow = run([](winMsg& m) { m.Cmd_OKCancel("Size", QString(51, 'x')); }, "OK");
    EXPECT_EQ(narrow.cancel, QRect(267, 63, 69, 20));
    EXPECT_EQ(narrow.ok, QRect(348, 63, 69, 20));
    EXPECT_EQ(narrow.label, QRect(80, 10, 337, 39));
}

TEST_F(winMsgTest, ShortMessagesGetABoxWideEnoughForTheirButtonsAndText)
{
    struct Case {
        char const* name;
        std::function<void(winMsg&)> preset;
    } const cases[] = {
        {"OK", [](winMsg& m) { m.Cmd_OK("t", "x"); }},
        {"OKNo", [](winMsg& m) { m.Cmd_OKNo("t", "x"); }},
        {"OKCancel", [](winMsg& m) { m.Cmd_OKCancel("t", ""); }},
        {"OKNoCancel", [](winMsg& m) { m.Cmd_OKNoCancel("t", "x"); }},
        {"Custom", [](winMsg& m) { m.Cmd_Custom("t", "Go?", "No", "Cancel", "OK"); }},
    };
    for (Case const& c : cases) {
        // Declared inside the loop, so that each case starts with an empty list and no button of
        // an earlier box is measured again.
        QList<QRect> buttons;
        QRect label;
        QString text;
        int textWidth = 0;
        Dialogs::QueueWindowAnswer([&](DesktopWindow& w) {
            auto& box = static_cast<winMsg&>(w);
            for (auto const& b : {box.btnNo(), box.btnCancel(), box.btnOk()}) {
                // Takes the geometry of the real widget, not the control's own Left and Width, so
                // the checks cover what is laid out on screen.
                if (b->Visible())
                    buttons << b->widget()->geometry();
            }
            label = box.fldMessage()->widget()->geometry();
            text = box.fldMessage()->Text();
            // Measured with the label's own font, which keeps the check valid whatever font the
            // platform supplies. The texts used here have one line, so a single advance is their
            // full width.
            textWidth = box.fldMessage()->widget()->fontMetrics().horizontalAdvance(text);
            qvtest::screenshot(box.widget(), QStringLiteral("winMsg_Short_%1").arg(c.name));
            box.btnOk()->Press();
        });
        c.preset(*DesktopWindow::Implicit<winMsg>());
        // QRect::right() is left + width - 1, so the strict comparison means that two neighbours
        // share no pixel column. Writing i + 1 < size also copes with an empty list.
        for (qsizetype i = 0; i + 1 < buttons.size(); ++i)
            EXPECT_LT(buttons[i].right(), buttons[i + 1].left()) << c.name;
        // Has to stop the test here, because first() below needs a list that isn't empty.
        ASSERT_FALSE(buttons.isEmpty()) << c.name;
        EXPECT_GE(buttons.first().left(), 10) << c.name;
        EXPECT_GE(label.width(), textWidth) << c.name;
    }
}

TEST_F(winMsgTest, KeysPressOkAndNoAndAClosedBoxAnswersNothing)
{
    // Builds a callback that presses one key. The key is captured by value because the callback
    // runs after this function has returned; sendEvent delivers at once, so the event may live on
    // the stack.
    auto key = [](Qt::Key k) {
        return [k](DesktopWindow& w) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QApplication::sendEvent(w.widget(), &press);
        };
    };
    Dialogs::QueueWindowAnswer(key(Qt::Key_Return));
    DesktopWindow::Implicit<winMsg>()->Cmd_OKNo("K", "Return");
    EXPECT_EQ(Globals_lib::dState, "OK");
    Dialogs::QueueWindowAnswer(key(Qt::Key_Escape));
    DesktopWindow::Implicit<winMsg>()->Cmd_OKNo("K", "Escape");
    EXPECT_EQ(Globals_lib::dState, "No");

    // Starts from a valid answer, so the empty result below proves that closing the box clears
    // dState and doesn't merely leave it alone.
    Globals_lib::dState = "OK";
    Dialogs::QueueWindowAnswer([](DesktopWindow& w) { w.widget()->close(); });
    DesktopWindow::Implicit<winMsg>()->Cmd_OKCancel("Closed", "By the title bar");
    EXPECT_EQ(Globals_lib::dState, "");
}

TEST_F(winMsgTest, IconFollowsTheBoxTypeAndACustomPictureIsCutToThePane)
{
    auto colourAt = [](QImage const& image, int x, int y) { return image.pixelColor(x, y); };
    // Larger than the 64 by 64 pane on both sides. The grab must stay 64 by 64, and red at (63,
    // 63), its last pixel, shows that the picture reaches the corner.
    QImage big(100, 100, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::red);
    auto picture = std::make_shared<Picture>(big);
    QImage const custom = paintIcon([&](winMsg& m) { m.Cmd_Custom("T", "M", "", "", "", picture); });
    EXPECT_EQ(custom.size(), QSize(64, 64));
    EXPECT_EQ(colourAt(custom, 63, 63), QColor(Qt::red));

    // With a null picture Cmd_Custom falls back to a built-in icon, the same one that
    // Cmd_OKNoCancel shows.
    QImage const caution = paintIcon([](winMsg& m) { m.Cmd_Custom("T", "M", "", "", "", nullptr); });
    QImage const stop = paintIcon([](winMsg& m) { m.Cmd_Delete(); });
    QImage const note = paintIcon([](winMsg& m) { m.Cmd_OKCancel("T", "M"); });
    QImage const revert = paintIcon([](winMsg& m) { m.Cmd_Revert(); });
    QImage const plain = paintIcon([](winMsg& m) { m.Cmd_OKNoCancel("T", "M"); });
    EXPECT_NE(caution, stop);
    EXPECT_NE(caution, note);
    EXPECT_NE(stop, note);
    // Cmd_Revert reports the type SaveDocument but shows the icon of Cmd_OKCancel.
    EXPECT_EQ(revert, note);
    EXPECT_EQ(plain, caution);
    // The 32-pixel icons leave the rest of the pane alike.
    EXPECT_EQ(colourAt(note, 50, 50), colourAt(stop, 50, 50));
}
