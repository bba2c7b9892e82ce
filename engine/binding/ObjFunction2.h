#pragma once

#include "engine/binding/BoundParameters.h"
#include "engine/binding/CallArguments.h"
#include "engine/binding/ObjFunctionHeader.h"
#include "engine/binding/ParameterList.h"
#include "engine/value/ClassStruct2.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "engine/value/IOCon.h"
#include "engine/value/PNewValue.h"
#include "engine/value/Value2.h"

#include <cjson/cJSON.h>

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qv2core {

// A script method: one member `PNewValue T::member(PNewValue& params)` of one
// live object, published under a name with a parameter-list text (see
// ParameterList). Scripts call it with a list of arguments; it matches them
// to the parameters by position, fills missing ones with empty values and
// calls the member with the map of named parameters. A member of the form
// `PNewValue T::member(CallArguments& call)` gets the same arguments, in
// the same count, to read by position where they stand: no map is made for
// the call unless the member asks for it.
//
// The object is held weakly: a method kept beyond its object's life stays a
// value, and calling it reports "Could not lock caller".
//
// Every class keeps one table of its methods, `driverFuncs`, from script name
// to header; all bound values of a class share its entries, and the first
// binding of a name fixes member and parameter text for the whole class.
// Only the parameter text travels in the binary forms: read back, the value
// is a native function element without code.
template <class T>
class ObjFunction2 : public virtual Value2 {
public:
    using Header = ObjFunctionHeader<T>;
    using Member = typename Header::Member;
    using PositionalMember = typename Header::PositionalMember;

    ObjFunction2() = default;
    ObjFunction2(ObjFunction2 const&) = delete;
    ObjFunction2& operator=(ObjFunction2 const&) = delete;
    ~ObjFunction2() override
    {
        if (ownsHeader)
            delete header;
    }

    // Binds `member` of `self`. With a name the method is entered in the
    // class table (first binding wins), stored in the object's own map under
    // that name, and the map is left closed to new keys; the returned value
    // belongs to that map. Without a name the caller owns the returned value
    // and nothing else changes. Null when `self` is not a value.
    static ObjFunction2* Create(Member const& member, std::shared_ptr<T> const& self, std::string_view params,
                                std::string_view name)
    {
        return bind(Header(member), self, params, name);
    }
    // A method without member (its calls report "Function is null").
    static ObjFunction2* Create(std::nullptr_t, std::shared_ptr<T> const& self, std::string_view params,
                                std::string_view name)
    {
        return Create(Member(), self, params, name);
    }
    // The same for a member that reads its arguments by position.
    static ObjFunction2* Create(PositionalMember const& member, std::shared_ptr<T> const& self,
                                std::string_view params, std::string_view name)
    {
        return bind(Header(member), self, params, name);
    }

    PNewValue execute(PNewValue& args) override
    {
        std::shared_ptr<T> self = target.lock();
        if (!self) {
            debugLine("Could not lock caller");
            return errorValue("Could not lock caller");
        }
        if (!header) {
            debugLine("Function is null");
            return errorValue("Function is null");
        }
        if (!header->callable())
            return errorValue("Function is null");
        // The arguments: a list value, where it stands (read as Indirect
        // reads it, in line).
        Register& list = resolveRegister(args, false);
        if (list.kind() != K_LIST) {
            debugLine("Parameter error");
            return errorValue("Parameter error");
        }
        RegList& arguments = *list.data.list;
        std::string_view text = header->text();
        if (header->items > arguments.size()) {
            countLines("Wrong number of params, filling up with nil", header->items, arguments.size(), text);
            arguments.resize(header->items);
        } else if (!header->variadic && header->items < arguments.size()) {
            countLines("Wrong number of params", header->items, arguments.size(), text);
            return errorValue("Wrong number of params");
        }
        if (PositionalMember const positional = header->positional) {
            CallArguments call(text, arguments);
            return call.call([&](CallArguments& given) { return ((*self).*positional)(given); });
        }
        BoundParameters bound(text, arguments);
        return bound.call([&](PNewValue& params) { return ((*self).*(header->member))(params); });
    }
    void ostrOpHelper(std::ostream& stream, unsigned short const&) const override
    {
        if (!header)
            return;
        if (header->callable())
            stream << '(' << header->params << ')';
        else
            stream << "extern (" << header->ownedParams << ')';
    }

    vtype getvtype() const override { return V_FUNCTION; }
    // Whether there is code to call; the object may be gone all the same.
    bool isExecutable() const override { return header && header->callable(); }
    bool getAs(void*, vtype const&) const override { return false; }

    Value2* clone() const override
    {
        auto* copy = new ObjFunction2;
        copy->target = target;
        if (!ownsHeader) {
            copy->header = header;
        } else if (header) {
            copy->ownsHeader = true;
            copy->header = ownedHeader(*header, header->text());
        }
        return copy;
    }

    cJSON* jsonify() const override
    {
        std::string form = printed() + ":(" + std::string(header ? header->text() : std::string_view()) + ")";
        return cJSON_CreateString(form.c_str());
    }

    // Only gives a value without header an empty one: the text of a bound
    // method never comes from outside.
    void valFromJSON(cJSON* node) override
    {
        char const* form = cJSON_GetStringValue(node);
        if (!form || std::string_view(form).size() <= 3 || header)
            return;
        ownsHeader = true;
        header = new Header;
    }

    // The parameter text alone.
    void toIOCon(IOCon& connection) const override
    {
        if (header)
            connection.write(header->text());
    }

    // Readers never make bound methods; a value that has a header keeps it,
    // and the text read is dropped so the stream stays in step.
    void fromIOCon(IOCon& connection, bool) override
    {
        if (header) {
            std::string ignored;
            connection.read(ignored);
            return;
        }
        ownsHeader = true;
        header = new Header;
        connection.read(header->ownedParams);
    }

    BaseSerialize* getSerializer(bool const& flag) override
    {
        if (!header) {
            ownsHeader = true;
            header = new Header;
        }
        if (header->callable())
            return new ClassStruct2<ObjFunction2, std::string_view>(flag, header->params);
        return new ClassStruct2<ObjFunction2, std::string>(flag, header->ownedParams);
    }

    Header const* getHeader() const { return header; }

    // The class's methods, from script name to header. Entries are added by
    // the first named Create of each name and never change or move.
    static inline std::map<std::string_view, Header, std::less<>> driverFuncs;

private:
    static ObjFunction2* bind(Header const& callee, std::shared_ptr<T> const& self, std::string_view params,
                              std::string_view name)
    {
        std::shared_ptr<PNewValue> value = std::dynamic_pointer_cast<PNewValue>(self);
        if (!value)
            return nullptr;
        auto* bound = new ObjFunction2;
        bound->target = self;
        if (name.empty()) {
            bound->ownsHeader = true;
            bound->header = ownedHeader(callee, params);
            return bound;
        }
        auto& entry = tableEntry(callee, params, name);
        bound->header = &entry.second;
        store(*value, bound, entry.first);
        return bound;
    }

    // A header of its own that calls what `callee` calls.
    static Header* ownedHeader(Header const& callee, std::string_view params)
    {
        auto* made = new Header;
        made->member = callee.member;
        made->positional = callee.positional;
        if (made->callable())
            made->setParams(params);
        else
            made->ownedParams.assign(params);
        return made;
    }

    static auto& tableEntry(Header const& callee, std::string_view params, std::string_view name)
    {
        std::lock_guard guard(tableLock);
        auto [entry, added] = driverFuncs.try_emplace(name);
        if (added) {
            entry->second.member = callee.member;
            entry->second.positional = callee.positional;
            if (entry->second.callable())
                entry->second.setParams(params);
            else
                entry->second.ownedParams.assign(params);
        }
        return *entry;
    }

    // Puts the bound value into the object's own map, which it then owns,
    // and closes the map to new keys.
    static void store(PNewValue& object, ObjFunction2* bound, std::string_view key)
    {
        Register& own = object;
        own.setClosed(false);
        Register* slot;
        if (own.kind() == K_MAP)
            slot = &(*own.data.map)[std::string(key)];
        else
            slot = &object.CMap()[std::string(key)];
        CleanReg(*slot);
        slot->data.exec = bound;
        slot->setKind(K_EXEC);
        own.setClosed(true);
    }

    static void countLines(char const* what, std::size_t items, std::size_t arguments, std::string_view text)
    {
        if (!debugLog.load(std::memory_order_relaxed))
            return;
        debugLine(std::string(what) + std::to_string(items) + "/" + std::to_string(arguments));
        debugLine("Desc: " + std::string(text));
    }

    static inline std::mutex tableLock;

    bool ownsHeader = false;
    Header* header = nullptr;
    std::weak_ptr<T> target;
};

} // namespace qv2core
