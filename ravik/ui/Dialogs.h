#pragma once

#include "ravik/core/Color.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMessageBox;

namespace ravik {

class DesktopWindow;
class FolderItem;

// One modal interaction as the application asked for it.
struct DialogRequest {
    enum class Kind { Message, OpenFile, SaveFile, SelectFolder, MessageDialog, PopupMenu, Color, Window };
    Kind kind = Kind::Message;
    QString text; // the message, or the dialog's title
    QString prompt;
    QString filter;
    QString suggestedName;
    QString actionCaption;
    QString cancelCaption;
    QString initialFolder;
    int left = -1; // -1: placed by the system
    int top = -1;
    bool multipleSelection = false;
    QStringList choices; // the buttons of a message dialog, the entries of a menu
    std::optional<ravik::Color> color; // the colour a colour panel starts with
};

// Every modal interaction of the application passes through here. While a
// script is active (tests), nothing is shown: each request is recorded, and
// takes the next scripted answer, which must be of its kind:
// - file and folder dialogs: a file or folder, or nullptr for Cancel;
// - message dialogs: the caption of the button pressed, pop-up menus: the
//   text of the entry chosen; the empty text for neither;
// - the colour panel: a colour, or nothing for Cancel;
// - modal windows: a function that acts the user's part on the open window
//   (press a button, type, close it) and must leave it closed.
// A request without a fitting scripted answer is a RuntimeException, so a
// test never waits on a dialog nobody can see. Plain message boxes
// (MessageBox) take no answer; a queued look at one (QueueMessageBoxLook)
// is taken by the next plain message box, which is then built as it would
// be shown and handed to the look instead of being run.
class Dialogs {
public:
    using WindowAnswer = std::function<void(DesktopWindow&)>;
    using MessageBoxLook = std::function<void(QMessageBox&)>;

    static void BeginScript();
    static void EndScript();
    static bool Scripted();
    static void QueueFileAnswer(std::shared_ptr<FolderItem> chosen);
    static void QueueChoice(QString const& caption);
    static void QueueColorAnswer(std::optional<Color> color);
    static void QueueWindowAnswer(WindowAnswer user);
    static void QueueMessageBoxLook(MessageBoxLook look);
    static std::vector<DialogRequest> const& Requests();
    // Whether every queued answer has been taken.
    static bool AllAnswered();

    // Shows (or scripts) a message box or a file or folder dialog; the chosen
    // file, or nullptr.
    static std::shared_ptr<FolderItem> Run(DialogRequest const& request);

    // Record the request and take the next scripted answer; only while
    // scripted. The classes that show these interactions call them.
    static QString TakeChoice(DialogRequest const& request);
    static std::optional<Color> TakeColor(DialogRequest const& request);
    static WindowAnswer TakeWindowAnswer(DialogRequest const& request);
};

// The framework's modal message box with an OK button.
void MessageBox(QString const& text);
// The framework's standard file dialogs for a filter of file-type names.
std::shared_ptr<FolderItem> ShowOpenFileDialog(QString const& filter);
std::shared_ptr<FolderItem> ShowSaveFileDialog(QString const& filter, QString const& suggestedName);
// The framework's folder dialog; the chosen folder, or nullptr.
std::shared_ptr<FolderItem> ShowSelectFolderDialog(QString const& title = {});
// The system colour panel; the chosen colour, or nothing when cancelled.
std::optional<Color> ShowColorPanel(Color initial, QString const& title = {});
// The same panel in the frame given (screen coordinates).
std::optional<Color> ShowColorPanel(Color initial, QString const& title, QRect const& frame);

// The settings the framework's configurable file dialogs share.
class FileDialog {
public:
    QString ActionButtonCaption;
    QString CancelButtonCaption;
    QString SuggestedFileName;
    QString Filter;
    QString Title;
    QString PromptText;
    std::shared_ptr<FolderItem> InitialFolder;

protected:
    DialogRequest request(DialogRequest::Kind kind) const;
};

// The framework's configurable open dialog.
class OpenFileDialog : public FileDialog {
public:
    bool AllowMultipleSelections = false;

    std::shared_ptr<FolderItem> ShowModal() const;
};

// The framework's configurable save dialog.
class SaveFileDialog : public FileDialog {
public:
    int Left = -1;
    int Top = -1;

    std::shared_ptr<FolderItem> ShowModal() const;
};

} // namespace ravik
