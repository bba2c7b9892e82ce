#pragma once

#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace ravik {

class FolderItem;

// One modal interaction as the application asked for it.
struct DialogRequest {
    enum class Kind { Message, OpenFile, SaveFile };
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
};

// Every modal interaction of the application passes through here. While a
// script is active (tests), nothing is shown: each request is recorded, and
// a file dialog takes the next scripted answer (a file, or nullptr for
// Cancel); a file dialog without a scripted answer is a RuntimeException, so
// a test never waits on a dialog nobody can see.
class Dialogs {
public:
    static void BeginScript();
    static void EndScript();
    static void QueueFileAnswer(std::shared_ptr<FolderItem> chosen);
    static std::vector<DialogRequest> const& Requests();

    // Shows (or scripts) a request; the chosen file, or nullptr.
    static std::shared_ptr<FolderItem> Run(DialogRequest const& request);
};

// The framework's modal message box with an OK button.
void MessageBox(QString const& text);
// The framework's standard file dialogs for a filter of file-type names.
std::shared_ptr<FolderItem> ShowOpenFileDialog(QString const& filter);
std::shared_ptr<FolderItem> ShowSaveFileDialog(QString const& filter, QString const& suggestedName);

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
