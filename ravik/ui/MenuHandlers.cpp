/*
 * Binds callbacks to names in one map. Both Add overloads store the index-taking form, so Run
 * needs a single lookup, and adding under a name already bound replaces the earlier handler.
 */
#include "ravik/ui/MenuHandlers.h"

#include "ravik/core/TextCompare.h"

namespace ravik {

void MenuHandlers::Add(QString const& itemName, std::function<bool()> handler)
{
    // An empty function is ignored rather than stored, so an earlier binding of the name stays in
    // force.
    if (!handler)
        return;
    handlers_[caseKey(itemName)] = [handler = std::move(handler)](int) { return handler(); };
}

void MenuHandlers::Add(QString const& itemName, std::function<bool(int)> handler)
{
    if (!handler)
        return;
    handlers_[caseKey(itemName)] = std::move(handler);
}

bool MenuHandlers::Serves(QString const& itemName) const
{
    return !itemName.isEmpty() && handlers_.count(caseKey(itemName)) > 0;
}

std::optional<bool> MenuHandlers::Run(QString const& itemName, int index) const
{
    if (itemName.isEmpty())
        return std::nullopt;
    auto const it = handlers_.find(caseKey(itemName));
    if (it == handlers_.end())
        return std::nullopt;
    // A copy, so that a handler may rebind its own name while it runs.
    std::function<bool(int)> const handler = it->second;
    return handler(index);
}

} // namespace ravik
