#include "tests/support/DisplayStubs.h"

#include "tests/support/ConnectivityStubs.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/value/Error.h"
#include "engine/value/TextOfValue.h"
#include "engine/value/ValueText.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <utility>

using namespace qv2core;

namespace qvtest {

namespace {

// Longest strip the stub makes.
constexpr long long MaxStripLeds = 4096;

long long wholeOr(PNewValue const& value, long long fallback)
{
    return value.isNumeric() ? static_cast<long long>(static_cast<double>(value)) : fallback;
}

// The entry `key` of a map where it stands, found without a path walk (a
// frame makes a call per LED, each reading a few entries); anything else as
// the path look-up gives it.
PNewValue entryOf(PNewValue& map, char const* key)
{
    Register* entry = findInMap(map.Indirect(true), key);
    return entry ? PNewValue(entry) : map[key];
}

// The element `index` of an array where it stands; null when the value is no
// array or has no such element.
Register* elementOf(PNewValue& array, long long index)
{
    Register& held = array.Indirect(true);
    if (held.kind() != K_ARRAY || index < 0 || static_cast<std::size_t>(index) >= held.data.array->size())
        return nullptr;
    return &(*held.data.array)[static_cast<std::size_t>(index)];
}

// A plain number's whole part as wholeOr reads it, without a value made
// around the register; other kinds as wholeOr reads them. Inlined: a call's
// few numbers are read through it.
[[gnu::always_inline]] inline long long wholeOr(Register& held, long long fallback)
{
    switch (held.kind()) {
    case K_INT:
        return static_cast<long long>(static_cast<double>(held.data.i));
    case K_UINT:
        return static_cast<long long>(static_cast<double>(held.data.u));
    case K_DOUBLE:
        return static_cast<long long>(held.data.d);
    default:
        return wholeOr(PNewValue(&held), fallback);
    }
}

// The entries `keys` of the map `map` stands for, found in one walk of it
// (a call's parameter map and the strip's var hold a few entries each);
// false when it is no map or lacks one of them. `keys` are in the maps' own
// order (bytes, as std::string compares them), so each entry is compared
// with the next key wanted only. The entries found in the same map last
// time are taken again while no map entry has gone anywhere since
// (mapEntriesGone): a frame's calls find the same parameter map and var.
template <std::size_t N>
bool entriesOf(Register& map, std::array<std::string_view, N> const& keys, std::array<Register*, N>& found,
               KeptEntries<N>& kept)
{
    Register& held = resolveRegister(map, true);
    if (held.kind() != K_MAP)
        return false;
    std::uint64_t const gone = mapEntriesGone.load(std::memory_order_relaxed);
    if (kept.map != held.data.map || kept.gone != gone) {
        kept.map = nullptr;
        std::size_t next = 0;
        for (auto& [key, entry] : *held.data.map) {
            if (sameKeyText(key, keys[next])) {
                kept.entries[next] = &entry;
                if (++next == N)
                    break;
            } else if (KeyLess::less(keys[next], key)) {
                return false; // the key wanted is not there
            }
        }
        if (next != N)
            return false;
        kept.map = held.data.map;
        kept.gone = gone;
    }
    // Unrolled: a call resolves its nine entries here.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((found[I] = &resolveRegister(*kept.entries[I], false)), ...);
    }(std::make_index_sequence<N>());
    return true;
}

struct DrawCall {
    char const* name;
    char const* params;
};

// The display's drawing methods and their parameters; a call gives as many
// as it needs.
constexpr DrawCall DrawCalls[] = {
    {"clearScreen", "flag"},
    {"setBackground", "red,green,blue,mode"},
    {"setPen", "red,green,blue,width"},
    {"setFont", "name"},
    {"fillRect", "x,y,w,h,a,b"},
    {"fillRoundRect", "x,y,w,h,a,b"},
    {"drawRect", "x,y,w,h,a"},
    {"fillOval", "x,y,w,h,a"},
    {"drawOval", "x,y,w,h,a"},
    {"drawLine", "x1,y1,x2,y2"},
    {"drawText", "x,y,transparency,wrap,buffer,text"},
    {"drawImage", "x,y,name,a,b"},
};

std::vector<char const*> givenNames(PNewValue& params, char const* list, std::vector<std::string>& store)
{
    std::string const text(list);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t const comma = text.find(',', start);
        store.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::vector<char const*> names;
    for (std::string const& name : store) {
        if (params.contains(name) && params[name].Type() != V_NONE)
            names.push_back(name.c_str());
    }
    return names;
}

} // namespace

std::shared_ptr<RecordingDriver> makePaneStub(std::string const& typeName, unsigned uid)
{
    if (uid == 8221 || uid == 8255)
        return std::make_shared<DisplayStub>(typeName, uid);
    if (uid == 8199)
        return std::make_shared<StripStub>(typeName, uid);
    if (uid == 8228)
        return std::make_shared<TouchStub>(typeName, uid);
    return makeConnectivityStub(typeName, uid);
}

// ------------------------------------------------------------------ display

void DisplayStub::init(IOCon* config)
{
    bool const first = !initDone;
    RecordingDriver::init(config);
    if (!first)
        return;
    auto shared = std::dynamic_pointer_cast<DisplayStub>(self());
    using F = ObjFunction2<DisplayStub>;
    F::Create(&DisplayStub::transferImage, shared, "w,h,name,first,toSD,data", "transferImage");
    F::Create(&DisplayStub::transferFont, shared, "name,first,toSD,size,data", "transferFont");
    F::Create(&DisplayStub::blobInfo, shared, "name", "blobInfo");
    [&]<int... Call>(std::integer_sequence<int, Call...>) {
        (F::Create(&DisplayStub::draw<Call>, shared, DrawCalls[Call].params, DrawCalls[Call].name), ...);
    }(std::make_integer_sequence<int, int(std::size(DrawCalls))>());
}

template <int Call>
PNewValue DisplayStub::draw(PNewValue& params)
{
    std::vector<std::string> store;
    record(DrawCalls[Call].name, params, givenNames(params, DrawCalls[Call].params, store));
    return Error::OK;
}

PNewValue DisplayStub::update(PNewValue& params)
{
    record("update", params, {});
    return RecordingDriver::update(params);
}

// ------------------------------------------------------------------ touch

void TouchStub::init(IOCon* config)
{
    bool const first = !initDone;
    RecordingDriver::init(config);
    if (!first)
        return;
    auto shared = std::dynamic_pointer_cast<TouchStub>(self());
    using F = ObjFunction2<TouchStub>;
    F::Create(&TouchStub::clearAllButtons, shared, "", "clearAllButtons");
    F::Create(&TouchStub::addButton, shared, "name,left,top,width,height,flag", "addButton");
    member("var")["pressed"] = 0LL;
    member("var")["button"] = std::string();
    member("cfg")["width"] = 320LL;
    member("cfg")["height"] = 280LL;
}

PNewValue TouchStub::clearAllButtons(PNewValue& params)
{
    record("clearAllButtons", params, {});
    return Error::OK;
}

PNewValue TouchStub::addButton(PNewValue& params)
{
    record("addButton", params, {"name", "left", "top", "width", "height", "flag"});
    return Error::OK;
}

PNewValue DisplayStub::take(char const* method, PNewValue& params, std::vector<char const*> const& names)
{
    // A piece's data is read where its value holds the bytes (a text held
    // otherwise is converted once): the journal gets its length, the blob
    // the bytes. Each parameter is found once, in place.
    Register& held = resolveRegister(params, true);
    auto given = [&held](std::string_view name) -> PNewValue {
        Register* entry = findInMap(held, name);
        return entry ? PNewValue(&resolveRegister(*entry, false)) : PNewValue();
    };
    PNewValue const dataValue = given("data");
    bool const isText = dataValue.Type() == V_STRING;
    Register const& dataHeld = dataValue.Indirect(true);
    std::string const converted =
        isText && dataHeld.kind() != K_TEXT ? static_cast<std::string>(dataValue) : std::string();
    std::string_view const data =
        isText && dataHeld.kind() == K_TEXT ? std::string_view(*dataHeld.data.text) : converted;
    std::vector<std::string> args;
    args.reserve(names.size());
    for (char const* name : names) {
        if (std::string_view(name) == "data")
            args.push_back(isText ? std::to_string(data.size()) + " bytes" : valuetext::text(dataValue));
        else
            args.push_back(valuetext::text(given(name)));
    }
    firmwareJournal().call(getName(), method, std::move(args));
    if (!isText)
        return errorValue("No data");
    std::string& blob = blobs[valuetext::text(given("name"))];
    if (static_cast<bool>(given("first"))) {
        blob.clear();
        // A picture's blob ends w x h words long: room for it at once
        // rather than a copy of the blob each time it outgrows its room.
        if (std::string_view(method) == "transferImage") {
            long long const w = wholeOr(given("w"), 0);
            long long const h = wholeOr(given("h"), 0);
            if (w > 0 && h > 0 && w <= 4096 && h <= 4096)
                blob.reserve(static_cast<std::size_t>(w * h * 2));
        }
    }
    blob += data;
    return Error::OK;
}

PNewValue DisplayStub::transferImage(PNewValue& params)
{
    return take("transferImage", params, {"w", "h", "name", "first", "toSD", "data"});
}

PNewValue DisplayStub::transferFont(PNewValue& params)
{
    return take("transferFont", params, {"name", "first", "toSD", "size", "data"});
}

PNewValue DisplayStub::blobInfo(PNewValue& params)
{
    auto found = blobs.find(valuetext::text(params["name"]));
    if (found == blobs.end())
        return PNewValue(std::string());
    return PNewValue(std::to_string(found->second.size()) + ":" + blobHash(found->second));
}

// ------------------------------------------------------------------ strip

void StripStub::init(IOCon* config)
{
    bool const first = !initDone;
    RecordingDriver::init(config);
    if (!first)
        return;
    auto shared = std::dynamic_pointer_cast<StripStub>(self());
    using F = ObjFunction2<StripStub>;
    F::Create(&StripStub::resize, shared, "count", "resize");
    F::Create(&StripStub::setLeds, shared, "red,green,blue,flag,led...", "setLeds");
    F::Create(&StripStub::clear, shared, "flag", "clear");
    PNewValue sized(V_MAP);
    PNewValue cfg = member("cfg");
    sized["count"] = cfg.Type() == V_MAP && cfg.contains("count") ? wholeOr(cfg["count"], 0) : 0LL;
    resize(sized);
    member("var")["shown"] = 0LL;
}

PNewValue StripStub::resize(PNewValue& params)
{
    long long const count = std::clamp(wholeOr(params["count"], 0), 0LL, MaxStripLeds);
    for (char const* component : {"red", "green", "blue"}) {
        PNewValue array(V_ARRAY);
        for (long long i = 0; i < count; ++i)
            array.push_back(PNewValue(0LL));
        member("var")[component] = array;
    }
    return Error::OK;
}

// The entries of var setLeds reads, in the map's order (bytes, as
// std::string compares them).
constexpr std::array<std::string_view, 4> StripVar{"blue", "green", "red", "shown"};

StripStub::InPlace StripStub::setLedsInPlace(CallArguments const& call)
{
    // The common form: arguments, LED numbers and the strip's colours as
    // plain numbers in arrays of one length. Anything else is left to the
    // general form, with nothing journaled or changed yet. Every argument
    // is read before a cell is written: one may refer to a cell.
    enum { Red, Green, Blue, Flag };
    std::array<Register const*, 4> given;
    if (!call.leading<4>(given))
        return InPlace::OtherForm;
    RegList const& arguments = call.given();
    auto const firstLed = std::next(arguments.begin(), 4);
    // The driver's own map, as kept entries are: "var" found again only
    // when an entry has gone from a map or the map is another.
    Register& own = *this;
    void const* const members = own.kind() == K_CMAP  ? static_cast<void const*>(own.data.cmap)
                                : own.kind() == K_MAP ? static_cast<void const*>(own.data.map)
                                                      : nullptr;
    std::uint64_t const gone = mapEntriesGone.load(std::memory_order_relaxed);
    if (!keptVarEntry || keptMembers != members || keptVarGone != gone) {
        keptVarEntry = findInMap(own, "var");
        keptMembers = members;
        keptVarGone = gone;
    }
    enum { VarBlue, VarGreen, VarRed, Shown };
    std::array<Register*, 4> var;
    if (!keptVarEntry || !entriesOf<4>(*keptVarEntry, StripVar, var, keptVar))
        return InPlace::OtherForm;
    // Blue's length is the strip's, so blue is checked first: the others
    // are compared with it.
    if (var[VarBlue]->kind() != K_ARRAY)
        return InPlace::OtherForm;
    std::size_t const size = var[VarBlue]->data.array->size();
    auto const sized = [size](Register const* channel) {
        return channel->kind() == K_ARRAY && channel->data.array->size() == size;
    };
    if (!sized(var[VarRed]) || !sized(var[VarGreen]))
        return InPlace::OtherForm;
    // One walk of the LEDs: each must be a plain number; one past the strip
    // refuses the call, once it is journaled. A call of one LED (a frame's
    // every call) keeps its cell; more are noted in order.
    bool past = false;
    bool const one = std::next(firstLed) == arguments.end();
    std::size_t cell = 0;
    if (!one)
        namedCells.clear();
    for (auto led = firstLed; led != arguments.end(); ++led) {
        Register& number = const_cast<Register&>(CallArguments::valueOf(*led));
        RegKind const kind = static_cast<RegKind>(number.kind());
        if (kind != K_INT && kind != K_UINT && kind != K_DOUBLE)
            return InPlace::OtherForm;
        long long const whole = wholeOr(number, -1);
        bool const outside = whole < 0 || static_cast<std::size_t>(whole) >= size;
        past |= outside;
        cell = outside ? 0 : static_cast<std::size_t>(whole);
        if (!one)
            namedCells.push_back(cell);
    }
    if (journal.takesMore()) {
        std::vector<std::string> args;
        args.reserve(call.size());
        for (Register const& each : arguments)
            args.push_back(valuetext::text(PNewValue(const_cast<Register*>(&CallArguments::valueOf(each)))));
        journal.call(getName(), "setLeds", std::move(args));
    }
    if (past)
        return InPlace::NoSuchLed;
    // Both in line: a call writes three cells and reads four numbers.
    auto const write = [](Register& target, long long level) __attribute__((always_inline)) {
        if (holdsStorage(target) || target.kind() == K_REF) {
            PNewValue{&target} = level;
            return;
        }
        target.data.i = level;
        target.setKind(K_INT);
    };
    auto const whole = [](Register const* value) __attribute__((always_inline)) {
        return wholeOr(const_cast<Register&>(*value), 0);
    };
    long long const levels[] = {whole(given[Red]), whole(given[Green]), whole(given[Blue])};
    bool const shown = whole(given[Flag]) == 1;
    RegVector* const cells[] = {var[VarRed]->data.array, var[VarGreen]->data.array, var[VarBlue]->data.array};
    if (one) {
        // A frame's calls name one LED each: its three cells in a row.
        write((*cells[0])[cell], levels[0]);
        write((*cells[1])[cell], levels[1]);
        write((*cells[2])[cell], levels[2]);
    } else {
        // A channel at a time: a cell that refers to another channel's is
        // written in that order.
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t const at : namedCells)
                write((*cells[c])[at], levels[c]);
    }
    if (shown) {
        PNewValue count(var[Shown]);
        count = wholeOr(*var[Shown], 0) + 1;
    }
    return InPlace::Done;
}

PNewValue StripStub::setLeds(CallArguments& call)
{
    switch (setLedsInPlace(call)) {
    // A new OK made as such: a frame answers a call per LED, and a copy of
    // Error::OK goes through the general copy of a value.
    case InPlace::Done: return PNewValue(new Error(0));
    case InPlace::NoSuchLed: return errorValue("No such LED");
    case InPlace::OtherForm: break;
    }
    return setLedsNamed(call.params());
}

PNewValue StripStub::setLedsNamed(PNewValue& params)
{
    // Any other form: each parameter and each colour array looked up once
    // per call, not once per LED.
    PNewValue const given[] = {entryOf(params, "red"), entryOf(params, "green"), entryOf(params, "blue"),
                               entryOf(params, "flag")};
    PNewValue leds = entryOf(params, "led");
    long long const named = static_cast<long long>(leds.Size());
    // The texts of the arguments only while the journal still takes them.
    bool const journaled = firmwareJournal().takesMore();
    std::vector<std::string> args;
    if (journaled) {
        args.reserve(std::size(given) + static_cast<std::size_t>(named));
        for (PNewValue const& each : given)
            args.push_back(valuetext::text(each));
    }
    std::vector<long long> numbers;
    numbers.reserve(static_cast<std::size_t>(named));
    for (long long i = 0; i < named; ++i) {
        Register* const element = elementOf(leds, i);
        PNewValue const led = element ? PNewValue(element) : leds[i];
        if (journaled)
            args.push_back(valuetext::text(led));
        numbers.push_back(wholeOr(led, -1));
    }
    if (journaled)
        firmwareJournal().call(getName(), "setLeds", std::move(args));
    PNewValue var = member("var");
    PNewValue channels[] = {entryOf(var, "red"), entryOf(var, "green"), entryOf(var, "blue")};
    long long const size = static_cast<long long>(channels[2].Size());
    for (long long const led : numbers)
        if (led < 0 || led >= size)
            return errorValue("No such LED");
    for (std::size_t c = 0; c < std::size(channels); ++c) {
        long long const level = wholeOr(given[c], 0);
        for (long long const led : numbers) {
            if (Register* const cell = elementOf(channels[c], led))
                PNewValue{cell} = level;
            else
                channels[c][led] = level;
        }
    }
    if (wholeOr(given[3], 0) == 1)
        var["shown"] = wholeOr(var["shown"], 0) + 1;
    return Error::OK;
}

PNewValue StripStub::clear(PNewValue& params)
{
    firmwareJournal().call(getName(), "clear", {valuetext::text(params["flag"])});
    PNewValue var = member("var");
    long long const shown = wholeOr(var["shown"], 0);
    PNewValue count(V_MAP);
    count["count"] = static_cast<long long>(var["blue"].Size());
    resize(count);
    member("var")["shown"] = shown;
    return member("var");
}

} // namespace qvtest
