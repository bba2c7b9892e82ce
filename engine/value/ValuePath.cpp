// Containers, keys and paths of values: one lookup step (RegisterFind) and
// the operations built on it.
#include "engine/value/DeferredRelease.h"
#include "engine/value/Error.h"
#include "engine/value/NumberText.h"
#include "engine/value/PNewValue.h"
#include "engine/value/ValueText.h"

#include <iterator>
#include <limits>
#include <optional>
#include <tuple>

namespace qv2core {
namespace {

Register makeRef(Register* target)
{
    while (target->kind() == K_REF)
        target = target->data.ref;
    Register r;
    r.data.ref = target;
    r.setKind(K_REF);
    return r;
}

// A signed position from a key: numbers as they are (doubles truncated), texts
// by their leading number. Other kinds give no position. An unsigned number
// beyond the signed range stands at the largest position, which every
// container refuses as it refuses any other index past its limit.
std::optional<long long> keyPosition(Register const& key)
{
    switch (key.kind()) {
    case K_UINT:
        if (key.data.u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()))
            return std::numeric_limits<long long>::max();
        return static_cast<long long>(key.data.u);
    case K_INT:
        return key.data.i;
    case K_DOUBLE:
        return numtext::doubleToSigned(key.data.d);
    case K_TEXT:
        return numtext::toLongLong(key.data.text->c_str());
    case K_BORROWED:
        return numtext::toLongLong(key.data.borrowed);
    default:
        return std::nullopt;
    }
}

// The text under which a key is stored in a map.
std::optional<std::string> mapKeyText(Register const& key)
{
    switch (key.kind()) {
    case K_UINT:
        return std::to_string(key.data.u);
    case K_INT:
        return std::to_string(key.data.i);
    case K_DOUBLE:
        return numtext::fixed6(key.data.d);
    case K_TEXT:
        return *key.data.text;
    case K_BORROWED:
        return std::string(key.data.borrowed);
    default:
        return std::nullopt;
    }
}

template <class Sequence>
Register* sequenceAt(Sequence& seq, std::size_t index)
{
    if constexpr (std::is_same_v<Sequence, RegVector>)
        return &seq[index];
    else
        return &*std::next(seq.begin(), static_cast<long>(index));
}

// Index into an array or list: a non-negative index grows the container to
// reach it; a negative index -1, -2, ... inserts a new element after element
// 0, 1, ... (or grows the container when that element does not exist).
template <class Sequence>
Register* indexSequence(Sequence& seq, long long index)
{
    std::size_t size = seq.size();
    if (index >= 0) {
        auto i = static_cast<std::size_t>(index);
        if (i >= size) {
            if (i >= MaxIndexedSize)
                return nullptr;
            seq.resize(i + 1);
        }
        return sequenceAt(seq, i);
    }
    auto n = static_cast<std::size_t>(-(index + 1));
    if (n < size) {
        if (size >= MaxIndexedSize)
            return nullptr;
        auto at = std::next(seq.begin(), static_cast<long>(n + 1));
        return &*seq.insert(at, Register());
    }
    if (n >= MaxIndexedSize)
        return nullptr;
    seq.resize(n + 1);
    return sequenceAt(seq, n);
}

// A new container in an empty or scalar register, chosen by the key.
bool makeContainer(Register& c, Register& key, Register& result)
{
    if (key.kind() == K_TEXT || key.kind() == K_BORROWED) {
        std::string name = *mapKeyText(key);
        CleanReg(c);
        c.data.map = new StrMap;
        c.setKind(K_MAP);
        result = makeRef(&(*c.data.map)[name]);
        return true;
    }
    std::optional<long long> position = keyPosition(key);
    if (!position) {
        CleanReg(c);
        return true;
    }
    long long n = *position < 0 ? -(*position + 1) : *position;
    if (static_cast<std::uint64_t>(n) >= MaxIndexedSize)
        return false;
    CleanReg(c);
    c.data.array = new RegVector(static_cast<std::size_t>(n) + 1);
    c.setKind(K_ARRAY);
    result = makeRef(&(*c.data.array)[static_cast<std::size_t>(n)]);
    return true;
}

// One component of a path, looked up without creating anything: a name or an
// index in a map, or an index in an array or list (a name must then be a whole
// integer text). Returns the element, or null.
Register* lookupComponent(Register& c, bool isName, std::string const& name, long long index)
{
    std::string keyText = isName ? name : std::to_string(index);
    if (c.kind() == K_MAP || c.kind() == K_CMAP)
        return findInMap(c, keyText);
    if (c.kind() != K_ARRAY && c.kind() != K_LIST)
        return nullptr;
    if (isName) {
        char const* end = nullptr;
        if (name.empty())
            return nullptr;
        index = numtext::toLongLong(name.c_str(), 0, &end);
        if (*end != '\0')
            return nullptr;
    }
    std::size_t size = c.kind() == K_ARRAY ? c.data.array->size() : c.data.list->size();
    if (index < 0 || static_cast<std::size_t>(index) >= size)
        return nullptr;
    return c.kind() == K_ARRAY ? sequenceAt(*c.data.array, static_cast<std::size_t>(index))
                               : sequenceAt(*c.data.list, static_cast<std::size_t>(index));
}

// The end of a path walked without creating anything: the register that
// holds the last component, and that component. `container` is null for the
// path ":" alone, which has no component.
struct PathEnd {
    Register* container = nullptr;
    bool isName = true;
    std::string name;
    long long index = 0;
};

// Walks every component but the last; nothing when an earlier step fails.
std::optional<PathEnd> walkPath(Register& start, std::string path)
{
    PathEnd end;
    Register* current = &resolveRegister(start, true);
    bool first = true;
    while (!path.empty()) {
        if (!first) {
            Register* next = lookupComponent(*end.container, end.isName, end.name, end.index);
            if (!next)
                return std::nullopt;
            current = &resolveRegister(*next, true);
        }
        end.container = current;
        end.isName = PNewValue::nextStringPart(path, end.name, end.index);
        first = false;
    }
    if (first)
        end.container = nullptr;
    return end;
}

template <class Sequence>
bool eraseAt(Sequence& seq, long long index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= seq.size())
        return false;
    auto at = std::next(seq.begin(), static_cast<long>(index));
    if constexpr (std::is_same_v<Sequence, RegList>) {
        DeferredRelease::erase(seq, at);
    } else {
        CleanReg(*at);
        seq.erase(at);
    }
    return true;
}

bool eraseKey(Register& c, std::string const& key)
{
    if (c.kind() == K_MAP) {
        auto found = c.data.map->find(key);
        if (found == c.data.map->end())
            return false;
        DeferredRelease::erase(*c.data.map, found);
        return true;
    }
    if (c.kind() == K_CMAP) {
        auto found = c.data.cmap->find(std::string_view(key));
        if (found == c.data.cmap->end())
            return false;
        if (c.isClosed())
            closedMapReleases.fetch_add(1, std::memory_order_relaxed);
        DeferredRelease::erase(*c.data.cmap, found);
        return true;
    }
    return false;
}

PNewValue failedLookup()
{
    return errorValue("cannot add to const map");
}

} // namespace

// A text key is looked up where it stands, and a new entry for it goes
// where the search ended; a key text is made only for a new entry.
Register* findInMap(Register& c, std::string_view key)
{
    if (c.kind() == K_MAP) {
        auto found = c.data.map->find(key);
        return found == c.data.map->end() ? nullptr : &found->second;
    }
    if (c.kind() == K_CMAP) {
        auto found = c.data.cmap->find(key);
        return found == c.data.cmap->end() ? nullptr : &found->second;
    }
    return nullptr;
}

Register* mapEntry(Register& map, std::string_view key)
{
    StrMap& entries = *map.data.map;
    auto at = entries.lower_bound(key);
    if (at == entries.end() || !sameKeyText(at->first, key)) {
        if (map.isClosed())
            return nullptr;
        at = entries.emplace_hint(at, std::piecewise_construct, std::forward_as_tuple(key), std::tuple<>());
    }
    return &at->second;
}

Register* constMapEntry(Register& map, std::string_view key)
{
    ConstMap& entries = *map.data.cmap;
    auto at = entries.lower_bound(key);
    if (at == entries.end() || !sameKeyText(at->first, key)) {
        if (map.isClosed())
            return nullptr;
        at = entries.emplace_hint(at, std::piecewise_construct, std::forward_as_tuple(key), std::tuple<>());
    }
    Register* element = &at->second;
    if (element->kind() == K_ARRAYIT || element->kind() == K_LISTIT)
        element = iteratorTarget(*element);
    return element;
}

// One lookup step. A walk always starts from a reference; after a step whose
// result is a plain value (the byte of a text, the key of a map entry) there
// is no container to continue in, so a further step fails.
bool RegisterFind(Register& walked, Register& keyIn)
{
    if (walked.kind() != K_REF)
        return false;
    Register& key = keyIn.kind() == K_REF ? *keyIn.data.ref : keyIn;
    Register& c = resolveRegister(walked, true);
    Register result = walked;

    switch (c.kind()) {
    case K_TEXT: {
        std::optional<long long> position = keyPosition(key);
        if (!position)
            break;
        // The terminator at the length reads as 0; beyond it nothing is read.
        if (*position < 0 || static_cast<std::size_t>(*position) > c.data.text->size())
            return false;
        result = Register();
        result.data.u = static_cast<unsigned char>((*c.data.text)[static_cast<std::size_t>(*position)]);
        result.setKind(K_UINT);
        break;
    }
    case K_MAP: {
        if (key.kind() == K_TEXT || key.kind() == K_BORROWED) {
            std::string_view text = key.kind() == K_TEXT ? std::string_view(*key.data.text) : key.data.borrowed;
            Register* entry = mapEntry(c, text);
            if (!entry)
                return false;
            result = makeRef(entry);
            break;
        }
        std::optional<std::string> name = mapKeyText(key);
        if (!name)
            return false;
        auto found = c.data.map->find(*name);
        if (found == c.data.map->end()) {
            if (c.isClosed())
                return false;
            found = c.data.map->emplace(std::move(*name), Register()).first;
        }
        result = makeRef(&found->second);
        break;
    }
    case K_CMAP: {
        if (key.kind() != K_TEXT && key.kind() != K_BORROWED)
            break;
        Register* const element =
            constMapEntry(c, key.kind() == K_TEXT ? std::string_view(*key.data.text) : key.data.borrowed);
        if (!element)
            return false;
        result = makeRef(element);
        break;
    }
    case K_ARRAY:
    case K_LIST: {
        std::optional<long long> position = keyPosition(key);
        if (!position)
            return false;
        Register* element = c.kind() == K_ARRAY ? indexSequence(*c.data.array, *position)
                                                : indexSequence(*c.data.list, *position);
        if (!element)
            return false;
        result = makeRef(element);
        break;
    }
    case K_MAPIT:
    case K_CMAPIT: {
        if (key.kind() == K_BORROWED)
            CharToStr(key);
        if (key.kind() != K_TEXT)
            break;
        Register* element = iteratorTarget(c);
        if (!element)
            return false;
        if (*key.data.text == "value") {
            result = makeRef(element);
        } else if (*key.data.text == "key") {
            // A copy: the entry may go while the key is still in use.
            result = Register();
            result.data.text = newText(c.kind() == K_MAPIT ? c.data.mapIt->pos->first
                                                                   : c.data.cmapIt->pos->first);
            result.setKind(K_TEXT);
        }
        break;
    }
    default:
        if (!makeContainer(c, key, result))
            return false;
        break;
    }

    if (holdsStorage(walked))
        CleanReg(walked);
    walked.adopt(result);
    return true;
}

namespace {

// One step of a ":" path, as nextStringPart takes it, without copying what
// is left: a name (true, in `name`, a part of `path`) or an index in brackets
// (false, in `index`); `path` is left after the step. A 0 byte follows `path`.
bool nextPathStep(std::string_view& path, std::string_view& name, long long& index)
{
    if (path.front() == '[') {
        index = numtext::toLongLong(path.data() + 1);
        std::size_t const close = path.find(']');
        path = close == std::string_view::npos ? std::string_view() : path.substr(close + 1);
        return false;
    }
    if (path.front() == '.')
        path.remove_prefix(1);
    std::size_t end = 0;
    while (end < path.size() && path[end] != '.' && path[end] != '[')
        ++end;
    name = path.substr(0, end);
    if (end == path.size())
        path = {};
    else
        path.remove_prefix(path[end] == '[' ? end : end + 1);
    return true;
}

// The step RegisterFind takes for a name that a map holds, without making a
// key: false when `walked` leads to no map holding `name`.
bool stepIntoMapEntry(Register& walked, std::string_view name)
{
    if (walked.kind() != K_REF)
        return false;
    Register& c = resolveRegister(walked, true);
    if (c.kind() != K_MAP)
        return false;
    auto found = c.data.map->find(name);
    if (found == c.data.map->end())
        return false;
    Register const entry = makeRef(&found->second);
    CleanReg(walked);
    walked.adopt(entry);
    return true;
}

// Walks `walked` (a reference) along the steps of the text after a ":"
// path's colon; false when a step fails, `walked` then released.
bool walkColonPath(Register& walked, std::string_view path)
{
    std::string name;
    std::string_view step;
    long long index = 0;
    while (!path.empty()) {
        Register keyReg;
        if (nextPathStep(path, step, index)) {
            if (stepIntoMapEntry(walked, step))
                continue;
            name.assign(step);
            keyReg.data.text = &name;
            keyReg.setKind(K_TEXT);
        } else {
            keyReg.data.i = index;
            keyReg.setKind(K_INT);
        }
        if (!RegisterFind(walked, keyReg)) {
            CleanReg(walked);
            return false;
        }
    }
    return true;
}

} // namespace

PNewValue PNewValue::operator[](std::string const& key)
{
    if (key.empty())
        return PNewValue();
    Register walked = makeRef(&Indirect(true));
    if (key[0] != ':') {
        Register keyReg;
        keyReg.data.text = const_cast<std::string*>(&key); // borrowed for this call only
        keyReg.setKind(K_TEXT);
        if (!RegisterFind(walked, keyReg))
            return failedLookup();
        return PNewValue(walked);
    }
    if (key.size() == 1 || !walkColonPath(walked, std::string_view(key).substr(1)))
        return failedLookup();
    return PNewValue(walked);
}

PNewValue PNewValue::operator[](std::string_view key)
{
    if (key.empty())
        return PNewValue();
    if (key[0] == ':' || kind() != K_CMAP)
        return (*this)[std::string(key)];
    Register walked = makeRef(&Indirect(true));
    Register keyReg;
    keyReg.data.borrowed = key.data();
    keyReg.setKind(K_BORROWED);
    RegisterFind(walked, keyReg);
    return PNewValue(walked);
}

PNewValue PNewValue::operator[](char const* key)
{
    if (!key)
        return (*this)[0LL];
    if (key[0] != ':' && key[0] != '\0' && Indirect(true).kind() == K_MAP) {
        // As the text key below, read where it stands (native functions
        // read their named parameters this way), also in a map behind a
        // reference (a field of a message reached by name).
        Register walked = makeRef(&Indirect(true));
        Register keyReg;
        keyReg.data.borrowed = key;
        keyReg.setKind(K_BORROWED);
        if (!RegisterFind(walked, keyReg))
            return failedLookup();
        return PNewValue(walked);
    }
    if (key[0] == ':') {
        // The steps are read where the text stands.
        Register walked = makeRef(&Indirect(true));
        if (key[1] == '\0' || !walkColonPath(walked, std::string_view(key + 1)))
            return failedLookup();
        return PNewValue(walked);
    }
    if (kind() != K_CMAP)
        return (*this)[std::string(key)];
    return (*this)[std::string_view(key)];
}

PNewValue PNewValue::operator[](long long const& index)
{
    Register walked = makeRef(&Indirect(true));
    Register keyReg;
    keyReg.data.i = index;
    keyReg.setKind(K_INT);
    RegisterFind(walked, keyReg);
    return PNewValue(walked);
}

bool PNewValue::contains(std::string const& key) const
{
    if (key.empty())
        return false;
    Register& self = const_cast<Register&>(Indirect(true));
    if (key[0] != ':')
        return findInMap(self, key) != nullptr;
    std::optional<PathEnd> end = walkPath(self, key.substr(1));
    if (!end)
        return false;
    if (!end->container)
        return true;
    return lookupComponent(*end->container, end->isName, end->name, end->index) != nullptr;
}

bool PNewValue::contains(long long const& index) const
{
    return contains(":" + std::to_string(index));
}

bool PNewValue::erase(std::string const& key)
{
    if (key.empty())
        return false;
    Register& self = Indirect(true);
    if (key[0] != ':') {
        if (self.kind() != K_MAP && self.kind() != K_CMAP)
            return true;
        return eraseKey(self, key);
    }
    std::optional<PathEnd> end = walkPath(self, key.substr(1));
    if (!end || !end->container)
        return false;
    Register& c = *end->container;
    if (c.kind() == K_MAP || c.kind() == K_CMAP)
        return eraseKey(c, end->isName ? end->name : std::to_string(end->index));
    if (c.kind() != K_ARRAY && c.kind() != K_LIST)
        return false;
    long long index = end->index;
    if (end->isName) {
        char const* stop = nullptr;
        if (end->name.empty())
            return false;
        index = numtext::toLongLong(end->name.c_str(), 0, &stop);
        if (*stop != '\0')
            return false;
    }
    return c.kind() == K_ARRAY ? eraseAt(*c.data.array, index) : eraseAt(*c.data.list, index);
}

bool PNewValue::erase(long long const& index)
{
    return erase(":" + std::to_string(index));
}

PNewValue PNewValue::find(PNewValue const& key)
{
    Register& c = Indirect(true);
    Register it;
    switch (c.kind()) {
    case K_MAP:
        it.data.mapIt = new MapIter{c.data.map, c.data.map->find(static_cast<std::string>(key))};
        it.setKind(K_MAPIT);
        break;
    case K_ARRAY: {
        std::size_t position = std::min<std::uint64_t>(static_cast<unsigned long long>(key), c.data.array->size());
        it.data.arrayIt = new ArrayIter{c.data.array, position};
        it.setKind(K_ARRAYIT);
        break;
    }
    case K_LIST: {
        std::size_t position = std::min<std::uint64_t>(static_cast<unsigned long long>(key), c.data.list->size());
        it.data.listIt = new ListIter{c.data.list, std::next(c.data.list->begin(), static_cast<long>(position))};
        it.setKind(K_LISTIT);
        break;
    }
    default:
        break;
    }
    return PNewValue(it);
}

namespace {

Register iteratorAt(Register& c, bool atEnd)
{
    Register it;
    switch (c.kind()) {
    case K_MAP:
        it.data.mapIt = new MapIter{c.data.map, atEnd ? c.data.map->end() : c.data.map->begin()};
        it.setKind(K_MAPIT);
        break;
    case K_CMAP:
        it.data.cmapIt = new ConstMapIter{c.data.cmap, atEnd ? c.data.cmap->end() : c.data.cmap->begin()};
        it.setKind(K_CMAPIT);
        break;
    case K_ARRAY:
        it.data.arrayIt = new ArrayIter{c.data.array, atEnd ? c.data.array->size() : 0};
        it.setKind(K_ARRAYIT);
        break;
    case K_LIST:
        it.data.listIt = new ListIter{c.data.list, atEnd ? c.data.list->end() : c.data.list->begin()};
        it.setKind(K_LISTIT);
        break;
    default:
        break;
    }
    return it;
}

// Appends an adopted register to an array or list; false for any other kind.
bool appendRegister(Register& c, Register const& element)
{
    if (c.kind() == K_ARRAY) {
        c.data.array->push_back(element);
        return true;
    }
    if (c.kind() == K_LIST) {
        c.data.list->push_back(element);
        return true;
    }
    return false;
}

} // namespace

PNewValue PNewValue::begin() const
{
    return PNewValue(iteratorAt(const_cast<Register&>(Indirect(true)), false));
}

PNewValue PNewValue::end() const
{
    return PNewValue(iteratorAt(const_cast<Register&>(Indirect(true)), true));
}

PNewValue PNewValue::front()
{
    Register& c = Indirect(true);
    if (c.kind() == K_ARRAY && !c.data.array->empty())
        return PNewValue(&c.data.array->front());
    if (c.kind() == K_LIST && !c.data.list->empty())
        return PNewValue(&c.data.list->front());
    return PNewValue();
}

PNewValue PNewValue::back()
{
    Register& c = Indirect(true);
    if (c.kind() == K_ARRAY && !c.data.array->empty())
        return PNewValue(&c.data.array->back());
    if (c.kind() == K_LIST && !c.data.list->empty())
        return PNewValue(&c.data.list->back());
    return PNewValue();
}

void PNewValue::push_back(PNewValue const& value)
{
    Register& c = Indirect(true);
    if (c.kind() != K_ARRAY && c.kind() != K_LIST)
        return;
    Register copy;
    RegisterCopy(copy, const_cast<PNewValue&>(value));
    appendRegister(c, copy);
}

void PNewValue::push_back(vtype const& type)
{
    Register& c = Indirect(true);
    if (c.kind() != K_ARRAY && c.kind() != K_LIST)
        return;
    PNewValue element(type);
    appendRegister(c, element.invalidate());
}

void PNewValue::push_back(std::string const& text)
{
    Register& c = Indirect(true);
    if (c.kind() != K_ARRAY && c.kind() != K_LIST)
        return;
    PNewValue element(text);
    appendRegister(c, element.invalidate());
}

void PNewValue::push_back(bool const& value)
{
    Register& c = Indirect(true);
    if (c.kind() != K_ARRAY && c.kind() != K_LIST)
        return;
    PNewValue element(value);
    appendRegister(c, element.invalidate());
}

void PNewValue::push_back(Register const& adopted)
{
    appendRegister(Indirect(true), adopted);
}

void PNewValue::push_back(Register* target)
{
    Register& c = Indirect(true);
    if (c.kind() != K_ARRAY && c.kind() != K_LIST)
        return;
    PNewValue element(target);
    appendRegister(c, element.invalidate());
}

void PNewValue::push_back(Value2* const& element)
{
    if (!element)
        return;
    Register r;
    r.data.exec = element;
    r.setKind(K_EXEC);
    appendRegister(Indirect(true), r);
}

} // namespace qv2core
