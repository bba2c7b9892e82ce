#include "designer/panes/ConfigTreeEditor.h"

#include "designer/valuetools/RI20ValueEdit.h"
#include "engine/host/RI20Classes.h"
#include "ravik/core/Color.h"

namespace {

// The value tree editor on the engine's global tree, without a background
// of its own: the page shows through it.
class ConfigValueEdit : public ConfigTreeEditor {
public:
    ConfigValueEdit()
        : editor_(std::make_shared<RI20ValueEdit>())
    {
        editor_->BackgroundColor(ravik::Color::RGB(255, 255, 255));
        editor_->HasBackgroundColor(false);
    }

    std::shared_ptr<ravik::DesktopUIControl> control() const override { return editor_; }

    void Init(QString const& rootPath) override { editor_->Init(rootPath, nullptr); }

    void Reset() override { editor_->Reset(); }

    QString rootPath() const override { return editor_->rootPath; }

    std::shared_ptr<qv2core::RI20::Value> edited() override
    {
        // A cell still open writes its text into the tree when it loses the
        // focus.
        editor_->SetFocus();
        if (!editor_->root)
            return nullptr;
        return editor_->root->Subscript(rvk::Variant(editor_->rootPath.toStdString()));
    }

private:
    std::shared_ptr<RI20ValueEdit> editor_;
};

} // namespace

std::unique_ptr<ConfigTreeEditor> newConfigTreeEditor()
{
    return std::make_unique<ConfigValueEdit>();
}
