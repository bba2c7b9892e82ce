#include "designer/panes/ConfigTreeEditor.h"

#include "designer/core/Globals.h"
#include "designer/core/UIHelpers.h"
#include "designer/catalogue/TreeWalk.h"
#include "engine/host/RI20Classes.h"
#include "ravik/ui/DesktopListBox.h"

namespace {

// Until the value tree editor comes: the first level of the element, read
// only, one row per entry.
class ConfigTreeList : public ConfigTreeEditor {
public:
    ConfigTreeList()
        : list_(std::make_shared<ravik::DesktopListBox>())
    {
        list_->ColumnCount(2);
        list_->HasHeader(true);
        list_->HeaderAt(0, QStringLiteral("Key"));
        list_->HeaderAt(1, QStringLiteral("Value"));
        list_->ColumnWidths(QStringLiteral("50%"));
    }

    std::shared_ptr<ravik::DesktopUIControl> control() const override { return list_; }

    void Init(QString const& rootPath) override
    {
        rootPath_ = rootPath.startsWith(QLatin1Char(':')) ? rootPath : QLatin1Char(':') + rootPath;
        std::shared_ptr<qv2core::RI20::Value> const element = edited();
        Globals::Box_Show(list_.get(), element && element->Type() == qv2core::V_MAP ? TreeWalk::mapOf(element)
                                                                                       : nullptr);
    }

    void Reset() override
    {
        rootPath_.clear();
        list_->RemoveAllRows();
    }

    QString rootPath() const override { return rootPath_; }

    std::shared_ptr<qv2core::RI20::Value> edited() override
    {
        if (rootPath_.isEmpty() || !Globals::qvGlobals)
            return nullptr;
        return Globals::qvGlobals->Subscript(rvk::Variant(rootPath_.toStdString()));
    }

private:
    std::shared_ptr<ravik::DesktopListBox> list_;
    QString rootPath_;
};

} // namespace

std::unique_ptr<ConfigTreeEditor> newConfigTreeEditor()
{
    return std::make_unique<ConfigTreeList>();
}
