#pragma once

#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace ravik {

// Menu handlers bound by item name (letter case ignored), as the
// application and each window keep them. A handler answers true when it
// handled the item. Handlers of items in an item array take the item's
// index; the others take nothing.
class MenuHandlers {
public:
    void Add(QString const& itemName, std::function<bool()> handler);
    void Add(QString const& itemName, std::function<bool(int)> handler);
    bool Serves(QString const& itemName) const;
    bool empty() const { return handlers_.empty(); }
    // What the handler answers; nothing when no handler is bound.
    std::optional<bool> Run(QString const& itemName, int index) const;

private:
    std::map<QString, std::function<bool(int)>> handlers_;
};

} // namespace ravik
