// The variables a name designates for the script machine, searched in a
// thread's open scopes from the innermost outward: the name cache first, the
// root scope's array of the unit's names before its map, and the scope maps
// made when a name first enters them; and the element a member chain of the
// library ends at.
#include "engine/script/Machine.h"
#include "engine/script/MachineInline.h"
#include "engine/script/MachineShared.h"
#include "engine/script/NativeLibrary.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv2core {

Register* Machine::variable(IExec* x, std::string_view key, char const* pooled)
{
    Register* element = nullptr;
    // The root scope, when open, is the outermost one: its variables of the
    // unit's names are in the array, anything else in its map.
    bool const rootOpen = x->rootSlot_ >= 0;
    auto const inner = rootOpen ? x->scopes_.rend() - 1 : x->scopes_.rend();
    for (auto scope = x->scopes_.rbegin(); scope != inner && !element; ++scope) {
        Register const& slot = x->stack_[static_cast<std::size_t>(*scope)];
        if (slot.kind() != K_CMAP)
            continue; // no name entered yet
        auto found = slot.data.cmap->find(key);
        if (found != slot.data.cmap->end())
            element = &found->second;
    }
    int slot = -1;
    if (!element && rootOpen) {
        slot = pooled ? x->unit_->slotOf(pooled) : x->unit_->slotOf(nullptr, key);
        if (slot >= 0) {
            element = rootVariable(x, static_cast<std::uint32_t>(slot));
        } else if (Register const& root = x->stack_[static_cast<std::size_t>(x->rootSlot_)]; root.kind() == K_CMAP) {
            auto found = root.data.cmap->find(key);
            if (found != root.data.cmap->end())
                element = &found->second;
        }
    }
    if (!pooled) {
        if (element && (element->kind() == K_ARRAYIT || element->kind() == K_LISTIT))
            element = iteratorTarget(*element);
        return element;
    }
    // Scope keys borrow their text: only a pool name can make one.
    if (!element) {
        if (slot >= 0 && x->scopes_.back() == x->rootSlot_) {
            element = &x->rootVariable(static_cast<std::uint32_t>(slot));
        } else {
            element = &x->scopeEntry(scopeMap(x, x->scopes_.back()), key);
        }
    }
    x->cacheSlot(pooled) = {pooled, element, x->scopeEpoch_};
    return element;
}

// Kept out of line: a miss of the name cache is rare beside the hits, and the
// callers stay small.
__attribute__((noinline)) Register* Machine::namedVariable(IExec* x, char const* name)
{
    // A name of the root scope's array, while no inner scope holds a map
    // (a block holds none until a name is entered into it), is found in the
    // array at once: nothing can hide it, and its text is never read.
    std::int32_t const* const scopes = x->scopes_.data();
    std::size_t inner = x->scopes_.size();
    if (std::int32_t const root = x->rootSlot_; root >= 0 && inner > 0 && scopes[0] == root) {
        Register const* const slots = x->stack_.data();
        while (--inner > 0 && slots[scopes[inner]].kind() != K_CMAP) {
        }
        if (inner == 0) {
            if (int const slot = x->unit_->slotOf(name); slot >= 0) {
                Register* element = rootVariable(x, static_cast<std::uint32_t>(slot));
                if (!element && scopes[x->scopes_.size() - 1] == root)
                    element = &x->rootVariable(static_cast<std::uint32_t>(slot));
                if (element) {
                    x->cacheSlot(name) = {name, element, x->scopeEpoch_};
                    return element;
                }
            }
        }
    }
    return variable(x, name, name);
}

Register* Machine::rootVariable(IExec* x, std::uint32_t slot)
{
    IExec::RootVariable& variable = x->rootVars_[slot];
    if (variable.bound)
        return &variable.value;
    if (!variable.late)
        return nullptr;
    Register& element = x->rootVariable(slot);
    element.data.ref = variable.late;
    element.tag = K_REF;
    return &element;
}

ConstMap& Machine::scopeMap(IExec* x, std::int32_t slot)
{
    Register& scope = x->stack_[static_cast<std::size_t>(slot)];
    if (scope.kind() != K_CMAP) {
        scope.data.cmap = x->newScope();
        scope.tag = K_CMAP;
    }
    return *scope.data.cmap;
}

void Machine::popScope(IExec* x)
{
    if (x->scopes_.back() == x->rootSlot_) {
        if (x->rootUsedCount_ > 0)
            x->releaseRootVariables();
        x->rootSlot_ = -1;
    }
    x->scopes_.pop_back();
    x->floor_ = x->scopes_.empty() ? -1 : x->scopes_.back();
    ++x->scopeEpoch_;
}

// Beside the instruction loop, its only caller: compiled apart from the
// loop, the member-call step around it took more instructions.
Register* Machine::memberChainEnd(IExec* x, Register& first, MemberCall const& site, char const* siteKey,
                                  IExec::MemberChainEntry& kept)
{
    if (first.kind() != K_CMAP || !first.isClosed())
        return nullptr;
    kept = {};
    kept.releases = closedMapReleases.load(std::memory_order_relaxed);
    // Only the library's own maps are kept (the library tree and the
    // libraries in it, so at most one entry lies between): no script changes
    // them, and releasing one or removing an entry moves the count of
    // releases.
    Register* end = nullptr;
    Register* searched = &first;
    for (int i = 0; i < site.links; ++i) {
        if (searched->kind() != K_CMAP || !searched->isClosed() || !isLibraryMap(*searched) || i > 1) {
            end = nullptr;
            break;
        }
        if (i == 1) {
            kept.between = end;
            kept.betweenMap = searched->data.cmap;
        }
        auto found = searched->data.cmap->find(x->unit_->layout.literals[site.keys[i]]);
        if (found == searched->data.cmap->end() || isIterator(found->second.kind())) {
            end = nullptr;
            break;
        }
        end = &found->second;
        searched = &follow(*end);
    }
    kept.site = siteKey;
    kept.map = first.data.cmap;
    kept.run = x->run_;
    kept.element = end;
    return end;
}

} // namespace qv2core
