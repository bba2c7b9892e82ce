#include "ravik/ui/Dialogs.h"

#include "ravik/core/Exceptions.h"
#include "ravik/core/FileType.h"
#include "ravik/core/FolderItem.h"

#include <QFileDialog>
#include <QMessageBox>

namespace ravik {

namespace {

struct Script {
    bool active = false;
    std::deque<std::shared_ptr<FolderItem>> answers;
    std::vector<DialogRequest> requests;
};

Script& script()
{
    static Script instance;
    return instance;
}

// Qt's name filters for a filter of file-type names; every file when the
// filter is empty or names no registered type.
QStringList nameFilters(QString const& filter)
{
    QStringList filters;
    for (FileType::Registered const& type : FileType::TypesInFilter(filter)) {
        QStringList patterns;
        for (QString const& extension : type.extensions)
            patterns.append(extension == QStringLiteral("*") ? QStringLiteral("*") : QStringLiteral("*.") + extension);
        filters.append(QStringLiteral("%1 (%2)").arg(type.name, patterns.join(QLatin1Char(' '))));
    }
    if (filters.isEmpty())
        filters.append(QStringLiteral("* (*)"));
    return filters;
}

std::shared_ptr<FolderItem> showFileDialog(DialogRequest const& request)
{
    bool const saving = request.kind == DialogRequest::Kind::SaveFile;
    QFileDialog dialog(nullptr, request.text, request.initialFolder);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters(request.filter));
    if (!request.suggestedName.isEmpty())
        dialog.selectFile(request.suggestedName);
    if (!request.actionCaption.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.actionCaption);
    if (!request.cancelCaption.isEmpty())
        dialog.setLabelText(QFileDialog::Reject, request.cancelCaption);
    if (request.left >= 0 && request.top >= 0)
        dialog.move(request.left, request.top);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return nullptr;
    return std::make_shared<FolderItem>(dialog.selectedFiles().constFirst());
}

} // namespace

void Dialogs::BeginScript()
{
    script() = Script{true, {}, {}};
}

void Dialogs::EndScript()
{
    script() = Script{};
}

void Dialogs::QueueFileAnswer(std::shared_ptr<FolderItem> chosen)
{
    script().answers.push_back(std::move(chosen));
}

std::vector<DialogRequest> const& Dialogs::Requests()
{
    return script().requests;
}

std::shared_ptr<FolderItem> Dialogs::Run(DialogRequest const& request)
{
    Script& s = script();
    if (s.active) {
        s.requests.push_back(request);
        if (request.kind == DialogRequest::Kind::Message)
            return nullptr;
        if (s.answers.empty())
            throw RuntimeException(QStringLiteral("no scripted answer for the file dialog \"%1\"").arg(request.text));
        std::shared_ptr<FolderItem> answer = std::move(s.answers.front());
        s.answers.pop_front();
        return answer;
    }
    if (request.kind == DialogRequest::Kind::Message) {
        QMessageBox box;
        box.setText(request.text);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return nullptr;
    }
    return showFileDialog(request);
}

void MessageBox(QString const& text)
{
    DialogRequest request;
    request.kind = DialogRequest::Kind::Message;
    request.text = text;
    Dialogs::Run(request);
}

std::shared_ptr<FolderItem> ShowOpenFileDialog(QString const& filter)
{
    OpenFileDialog dialog;
    dialog.Filter = filter;
    return dialog.ShowModal();
}

std::shared_ptr<FolderItem> ShowSaveFileDialog(QString const& filter, QString const& suggestedName)
{
    SaveFileDialog dialog;
    dialog.Filter = filter;
    dialog.SuggestedFileName = suggestedName;
    return dialog.ShowModal();
}

DialogRequest FileDialog::request(DialogRequest::Kind kind) const
{
    DialogRequest request;
    request.kind = kind;
    request.text = Title;
    request.prompt = PromptText;
    request.filter = Filter;
    request.suggestedName = SuggestedFileName;
    request.actionCaption = ActionButtonCaption;
    request.cancelCaption = CancelButtonCaption;
    request.initialFolder = InitialFolder ? InitialFolder->NativePath() : QString();
    return request;
}

std::shared_ptr<FolderItem> OpenFileDialog::ShowModal() const
{
    DialogRequest open = request(DialogRequest::Kind::OpenFile);
    open.multipleSelection = AllowMultipleSelections;
    return Dialogs::Run(open);
}

std::shared_ptr<FolderItem> SaveFileDialog::ShowModal() const
{
    DialogRequest save = request(DialogRequest::Kind::SaveFile);
    save.left = Left;
    save.top = Top;
    return Dialogs::Run(save);
}

} // namespace ravik
