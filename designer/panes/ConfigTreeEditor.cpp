#include "designer/panes/ConfigTreeEditor.h"

#include "designer/valuetools/RI20ValueEdit.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Color.h"

ConfigTreeEditor::ConfigTreeEditor()
    : editor_(std::make_shared<RI20ValueEdit>())
{
    // White, but not painted: the page shows through.
    editor_->BackgroundColor(ravik::Color::RGB(255, 255, 255));
    editor_->HasBackgroundColor(false);
}

ConfigTreeEditor::~ConfigTreeEditor() = default;

void ConfigTreeEditor::Init(QString const& rootPath)
{
    editor_->Init(rootPath, nullptr);
}

void ConfigTreeEditor::Reset()
{
    editor_->Reset();
}

QString ConfigTreeEditor::rootPath() const
{
    return editor_->rootPath;
}

std::shared_ptr<qv2core::RI20::Value> ConfigTreeEditor::edited()
{
    // A cell still open writes its text into the tree when it loses the
    // focus, which taking the focus here makes it do.
    editor_->SetFocus();
    if (!editor_->root || !editor_->StoreTypedCode())
        return nullptr;
    return editor_->root->Subscript(rvk::Variant(editor_->rootPath.toStdString()));
}

bool ConfigTreeEditor::storeTypedCode()
{
    return editor_->StoreTypedCode();
}

QString ConfigTreeEditor::unstoredCodePath() const
{
    return editor_->UnstoredCodePath();
}
