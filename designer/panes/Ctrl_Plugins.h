#pragma once

#include "designer/panes/RowsPage.h"

#include <QString>

#include <memory>
#include <vector>

class Ctrl_PlugIn;

namespace ravik {
class Dictionary;
}

// The driver palette of the Library page: a tile per driver type the
// selected device can load, in the order of the type list, in rows that
// wrap at the tile area's width and scroll by tile heights; tiles of other
// groups are hidden while a group filter is set. The logo shows while the
// palette holds no tile. The frame's caption says how a driver is
// installed: by dragging its tile onto the driver list, or by a double
// click on the tile, which raises InstallAsked.
class Ctrl_Plugins : public RowsPage {
public:
    static constexpr int DesignWidth = 386;
    static constexpr int DesignHeight = 252;

    Ctrl_Plugins();

    std::vector<std::shared_ptr<Ctrl_PlugIn>> arrayPlugins;
    // The tile pressed last; it may be one Reset has closed.
    std::shared_ptr<Ctrl_PlugIn> selection;
    // The group filter; empty and "All" (letter case ignored) show every
    // tile. It takes effect at the next Cmd_PluginsShow and survives Reset.
    QString selectedLibraryGroup;

    // Refills the palette from type name to type id.
    void Init(std::shared_ptr<ravik::Dictionary> const& drivers);
    void Cmd_PluginsShow();
    void Reset();
    // Marks the tile as the selected one, in place of the previous one.
    void Event_Pressed(Ctrl_PlugIn& tile);

    static inline QString const HowToInstall =
        QStringLiteral("Double-click a driver, or drag it onto the driver list, to install it on the selected device");

    // A tile was double-clicked: the user asks for its type on the device.
    ravik::Event<void(Ctrl_PlugIn&)> InstallAsked;

protected:
    void Layout() override;
};
