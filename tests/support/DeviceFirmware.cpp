/*
 * Plays the firmware of a device inside an engine node: command-line settings, stub drivers that
 * record calls, a process-wide journal, and a system driver with the firmware's script methods. A
 * request enters at acceptObject(), which journals it and asks the fault switches what to do; it
 * is then dropped, held for the hold thread, or passed to the engine, and nextObject() later
 * carries out the faults that need an answer. Switches, held requests and marks are shared between
 * threads under faultLock. Control lines from the test arrive at command().
 */
#include "tests/support/DeviceFirmware.h"

#include "engine/binding/ObjFunction2.h"
#include "engine/script/Function2.h"
#include "engine/system/Message.h"
#include "engine/system/SecretRedaction.h"
#include "engine/system/Storage.h"
#include "engine/system/System.h"
#include "engine/value/DebugLog.h"
#include "engine/value/Error.h"
#include "engine/value/TextOfValue.h"

#include "tests/support/IODriverStubs.h"
#include "tests/support/JournalFields.h"

#include <mbedtls/sha256.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <utility>

using namespace qv2core;

namespace qvtest {

namespace {

// Longest text of one value in the journal; firmware images and uploads
// would otherwise fill it.
constexpr std::size_t JournalValueChars = 200;
// Most lines the journal and a stub's var.calls keep; later ones are
// dropped (the journal notes that it dropped some).
constexpr std::size_t MaxJournalLines = 10000;
constexpr std::size_t MaxRecordedCalls = 1000;
// Most requests "slow" holds back at one time; more pass at once.
constexpr std::size_t MaxHeldRequests = 1000;
// The driver type id of the firmware's own system driver.
constexpr unsigned FirmwareSystemUID = 8192;
// Longest deep sleep the double keeps track of (100 days).
constexpr long long LongestSleepMs = 100LL * 24 * 3600 * 1000;

// The text of a field or argument for the journal: secrets (by their key,
// at any depth) as "***", long texts cut.
std::string journalValue(std::string_view key, PNewValue const& value)
{
    // The key decides alone, before the value is looked at, so a secret is hidden whatever its
    // type.
    if (isSecretKey(key))
        return std::string(HiddenSecret);
    // A text of 201 bytes becomes its first 200 and "..."; one of exactly 200 is kept whole.
    auto cut = [](std::string_view text) {
        return text.size() > JournalValueChars ? std::string(text.substr(0, JournalValueChars)) + "..."
                                               : std::string(text);
    };
    // Texts and numbers hold no secret to hide: they are read where they
    // stand, a long text only as far as the journal keeps it.
    Register const& held = value.Indirect(true);
    switch (held.kind()) {
    case K_TEXT:
        return cut(*held.data.text);
    case K_EMPTY:
    case K_UINT:
    case K_INT:
    case K_DOUBLE:
    case K_BOOL:
        return valuetext::text(value);
    default:
        // Redaction works on the structured value, before it is turned into text and cut: nested
        // secrets are found by their keys, which can no longer be told apart in flat text.
        return cut(valuetext::text(redactSecrets(value)));
    }
}

// The firmware's lib.log: writes every line to the engine's log, debug log
// on or off, so that a forwarded log carries what scripts write.
PNewValue firmwareLog(PNewValue& params)
{
    logLine(valuetext::text(params["text"]));
    return PNewValue();
}

bool sameCommand(std::string const& a, std::string const& b)
{
    // The casts matter: std::tolower is undefined for a negative char, which bytes above 127 are
    // where char is signed.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A whole decimal number in `text`, or nothing.
std::optional<long long> wholeNumber(std::string const& text)
{
    // The empty text has to be refused here, because strtoll would read it as 0 with nothing left
    // over. Eighteen characters at most always fit in 64 bits, so no overflow check is needed
    // after the conversion.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    char* end = nullptr;
    long long number = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0')
        return std::nullopt;
    return number;
}

// A script argument that must be a whole number, or nothing (also for
// numbers beyond 64 bits and NaN).
std::optional<long long> wholeArgument(PNewValue const& value)
{
    if (!value.isNumeric())
        return std::nullopt;
    double number = static_cast<double>(value);
    // Written as a negated "less than" so that NaN, for which every such comparison is false, is
    // refused too. The bound lies below 2^63 (about 9.22e18), which keeps the cast to long long
    // defined. So 3.0 gives 3, while 2.5 and 1e19 give nothing.
    if (!(std::fabs(number) < 9.0e18) || number != std::trunc(number))
        return std::nullopt;
    return static_cast<long long>(number);
}

std::string byteCount(PNewValue const& value)
{
    // A text held directly is measured without copying it, which counts for image chunks; other
    // strings are converted first. A "data" argument that is no string at all is shown like an
    // ordinary value, so the journal tells what was sent in its place.
    if (Register const& held = value.Indirect(true); held.kind() == K_TEXT)
        return std::to_string(held.data.text->size()) + " bytes";
    return value.Type() == V_STRING ? std::to_string(static_cast<std::string>(value).size()) + " bytes"
                                    : journalValue("data", value);
}

// The bytes of a text value where they stand (a chunk or a piece is not
// copied first); `spare` holds them when the value keeps them otherwise.
std::string_view textBytes(PNewValue const& value, std::string& spare)
{
    // The view points into `value` or into `spare`, so both have to outlive it and stay unchanged
    // while it is used.
    if (Register const& held = value.Indirect(true); held.kind() == K_TEXT)
        return *held.data.text;
    spare = static_cast<std::string>(value);
    return spare;
}

// The call's arguments, by the names of its parameters, as journal texts;
// "data" as its length.
std::vector<std::string> argumentTexts(PNewValue& params, std::vector<char const*> const& names)
{
    std::vector<std::string> args;
    args.reserve(names.size());
    // An argument that was not given still takes its place as an empty text, so position i in the
    // journal belongs to names[i] whichever arguments the caller left out.
    for (char const* name : names) {
        if (!params.contains(name))
            args.emplace_back();
        else
            args.push_back(std::string_view(name) == "data" ? byteCount(params[name]) : journalValue(name, params[name]));
    }
    return args;
}

// A deterministic image that is not all one byte, so a test sees where a
// chunk came from.
std::string startImage(std::size_t bytes)
{
    std::string image(std::min(bytes, FirmwareSystem::MaxImageBytes), '\0');
    // Within a block each byte is 7 letters on from the one before, modulo 26, so the first block
    // begins A, H, O, V, C. As 7 and 26 share no factor, all 26 letters come up before the run
    // repeats. Adding the block number shifts the pattern by one letter per block, so neighbouring
    // blocks differ.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>('A' + (i * 7 + i / FirmwareSystem::BlockBytes) % 26);
    return image;
}

// "<length> <SHA-256 in lower-case hex>" of the bytes.
std::string lengthAndDigest(std::string const& bytes)
{
    unsigned char digest[32];
    // The last argument 0 selects SHA-256; 1 would select SHA-224.
    mbedtls_sha256_ret(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), digest, 0);
    static char const hex[] = "0123456789abcdef";
    std::string text = std::to_string(bytes.size()) + " ";
    for (unsigned char byte : digest) {
        // High half first: the byte 0xA3 is written as "a3".
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

// The value a "result" switch writes as text: "OK", "NIL", "true", "false",
// a decimal number, "ErrorCode:<n>(<text>)" for an error, else the text.
PNewValue valueOfText(std::string const& text)
{
    if (text == "OK")
        return Error::OK;
    if (text == "NIL")
        return PNewValue();
    if (text == "true" || text == "false")
        return PNewValue(text == "true");
    // Whole numbers are tried before the floating-point form, so "5" becomes an integer and "1e3"
    // the double 1000.
    if (std::optional<long long> whole = wholeNumber(text))
        return PNewValue(*whole);
    if (!text.empty()) {
        char* end = nullptr;
        double const number = std::strtod(text.c_str(), &end);
        // The whole text has to be consumed. strtod also accepts "inf", "nan" and leading blanks,
        // which the other two tests turn away, so that such texts stay texts.
        if (*end == '\0' && std::isfinite(number) && !std::isspace(static_cast<unsigned char>(text[0])))
            return PNewValue(number);
    }
    std::string const errorStart = "ErrorCode:";
    std::size_t const open = text.find('(');
    // For "ErrorCode:7(busy)" the bracket is at index 11: the code is the one character from index
    // 10, and the text is the 17 - 11 - 2 = 4 characters from index 12, "busy". A code outside 1
    // to 999, or one that is no number, falls through, and the input comes back as a plain text.
    if (text.rfind(errorStart, 0) == 0 && open != std::string::npos && text.back() == ')') {
        if (std::optional<long long> code = wholeNumber(text.substr(errorStart.size(), open - errorStart.size()));
            code && *code > 0 && *code < 1000)
            return errorValue(text.substr(open + 1, text.size() - open - 2), static_cast<int>(*code));
    }
    return PNewValue(text);
}

} // namespace

// ------------------------------------------------------------------ settings

bool FirmwareSettings::take(std::string const& flag, std::function<std::string()> const& value)
{
    // Parses "<name>=<id>" with an optional ":<pin>": "led=8194:2" gives led, 8194 and 2. An empty
    // name, an id outside 1 to 0xFFFFFFFF and a pin outside 0 to 255 are refused, and so is a pin
    // where the caller passes no place for it. The outputs may be partly written on failure, so
    // callers use them only after true.
    auto namedNumber = [&](std::string const& text, std::string& name, unsigned& uid, int* pin) {
        std::size_t at = text.find('=');
        if (at == std::string::npos || at == 0)
            return false;
        name = text.substr(0, at);
        std::string rest = text.substr(at + 1);
        std::size_t colon = rest.find(':');
        std::optional<long long> number = wholeNumber(rest.substr(0, colon));
        if (!number || *number <= 0 || *number > 0xFFFFFFFFLL)
            return false;
        uid = static_cast<unsigned>(*number);
        if (colon != std::string::npos) {
            std::optional<long long> pinNumber = wholeNumber(rest.substr(colon + 1));
            if (!pin || !pinNumber || *pinNumber < 0 || *pinNumber > 255)
                return false;
            *pin = static_cast<int>(*pinNumber);
        }
        return true;
    };
    // value() is called only in the branches whose flag has a value; calling it for "--double" or
    // "--no-partitions" would ask for an argument that these flags do not have.
    if (flag == "--double") {
        active = true;
    } else if (flag == "--env") {
        env = value();
    } else if (flag == "--os-version") {
        version = value();
    } else if (flag == "--starts") {
        std::optional<long long> number = wholeNumber(value());
        if (!number || *number < 0)
            return false;
        starts = *number;
    } else if (flag == "--image-bytes") {
        std::optional<long long> number = wholeNumber(value());
        if (!number || *number < 0 || static_cast<unsigned long long>(*number) > FirmwareSystem::MaxImageBytes)
            return false;
        imageBytes = static_cast<std::size_t>(*number);
    } else if (flag == "--mac") {
        macAddress = value();
    } else if (flag == "--int-memory" || flag == "--spi-memory" || flag == "--heap" || flag == "--free-space") {
        std::optional<long long> number = wholeNumber(value());
        if (!number || *number < 0)
            return false;
        (flag == "--int-memory" ? intMemory
         : flag == "--spi-memory" ? spiMemory
         : flag == "--heap"       ? heapSize
                                  : freeSpace) = *number;
    } else if (flag == "--partition") {
        std::string const text = value();
        // Split at the last '=', so a label may contain one itself. Without any '=' there is no
        // size, and with it at position 0 there is no label; both are refused.
        std::size_t at = text.rfind('=');
        std::optional<long long> size = at == std::string::npos ? std::nullopt : wholeNumber(text.substr(at + 1));
        if (at == 0 || !size || *size < 0)
            return false;
        partitions.emplace_back(text.substr(0, at), *size);
    } else if (flag == "--no-partitions") {
        noPartitions = true;
    } else if (flag == "--offer") {
        std::pair<std::string, unsigned> type;
        if (!namedNumber(value(), type.first, type.second, nullptr))
            return false;
        offered.push_back(type);
    } else if (flag == "--stub") {
        Installed driver;
        if (!namedNumber(value(), driver.name, driver.uid, &driver.pin))
            return false;
        drivers.push_back(driver);
    } else if (flag == "--storage") {
        storage = value();
        if (!Driver::isItemName(storage))
            return false;
    } else if (flag == "--fault") {
        std::string setting = value();
        // Parsed here just to refuse a bad switch at start-up. The text is what is kept, and
        // setUp() parses it again when it puts the switches in force.
        if (!DoubleFault::parse(setting))
            return false;
        faults.push_back(setting);
    } else {
        // An unknown flag and a bad value give the same false, so the caller cannot tell them
        // apart by the result.
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ journal

void FirmwareJournal::request(std::string cmd, std::string fault, std::string sender,
                              std::vector<std::pair<std::string, std::string>> fields)
{
    add({{"request", std::move(cmd), std::move(fault), std::move(sender)}, std::move(fields)});
}

void FirmwareJournal::call(std::string const& driver, std::string const& method, std::vector<std::string> args)
{
    std::vector<std::string> fields;
    fields.reserve(args.size() + 3);
    // The kind, driver and method come first, in the order in which DeviceDouble::calls() reads
    // them back; whatever follows is arguments.
    fields.insert(fields.end(), {"call", driver, method});
    std::move(args.begin(), args.end(), std::back_inserter(fields));
    add({std::move(fields), {}});
}

void FirmwareJournal::add(Entry entry)
{
    // Checked before the lock is taken, so a journal that is switched off costs callers almost
    // nothing. Relaxed order is enough, as no other data is published through the flag; a line
    // that races with the switch may fall on either side of it.
    if (off.load(std::memory_order_relaxed))
        return;
    std::lock_guard guard(lock);
    if (lines.size() < MaxJournalLines)
        lines.push_back(std::move(entry));
    else if (lines.size() == MaxJournalLines) {
        lines.push_back({{"full"}, {}});
        full.store(true, std::memory_order_relaxed);
    }
}

void FirmwareJournal::taking(bool on)
{
    off.store(!on, std::memory_order_relaxed);
}

std::string FirmwareJournal::text()
{
    std::lock_guard guard(lock);
    std::string out;
    for (Entry const& entry : lines) {
        if (!out.empty())
            out += '\n';
        for (std::size_t i = 0; i < entry.fields.size(); ++i)
            out.append(i == 0 ? "" : "\t").append(journalField(entry.fields[i]));
        // Named fields follow the fixed ones as "key=value", which DeviceDouble::requests() splits
        // again at the first '='. Journal lines are separated by line feeds and fields by tabs, so
        // every part goes through journalField() on its way out.
        for (auto const& [key, value] : entry.named)
            out.append("\t").append(journalField(key)).append("=").append(journalField(value));
    }
    return out;
}

void FirmwareJournal::clear()
{
    std::lock_guard guard(lock);
    lines.clear();
    // Clearing makes room again after a full journal. It leaves the on/off switch alone: a journal
    // that was switched off stays off.
    full.store(false, std::memory_order_relaxed);
}

FirmwareJournal& firmwareJournal()
{
    // One journal for the whole process, made at the first call. The language guarantees that
    // threads arriving together still construct it once.
    static FirmwareJournal journal;
    return journal;
}

// ------------------------------------------------------------------ stub drivers

RecordingDriver::RecordingDriver(std::string typeName, unsigned uid) : typeName(std::move(typeName)), uid(uid)
{
}

void RecordingDriver::init(IOCon* config)
{
    // Taken before the base init, so the methods are bound and the recorded calls emptied on the
    // first init alone, not when a driver is initialised again.
    bool const first = !initDone;
    Driver::init(config);
    if (!first)
        return;
    member("var")["calls"] = PNewValue(V_LIST);
    member("var")["reads"] = 0LL;
    auto shared = std::dynamic_pointer_cast<RecordingDriver>(self());
    // The script name "enabled" leads to recordedEnabled(), which puts the call on record and then
    // hands it to setMode().
    ObjFunction2<RecordingDriver>::Create(&RecordingDriver::recordedEnabled, shared, "boolVal", "enabled");
    ObjFunction2<RecordingDriver>::Create(&RecordingDriver::answer, shared, "kind,value", "answer");
    ObjFunction2<RecordingDriver>::Create(&RecordingDriver::secretIs, shared, "key,value", "secretIs");
}

PNewValue RecordingDriver::secretIs(PNewValue& params)
{
    std::string const key = params.contains("key") ? valuetext::text(params["key"]) : std::string();
    std::string const value = params.contains("value") ? valuetext::text(params["value"]) : std::string();
    // Lets a test check a stored secret without the secret coming back in an answer or in the
    // journal: only yes or no is returned, and this call is not recorded. An empty key answers
    // false, whatever the value.
    return PNewValue(!key.empty() && secretSetting(key) == value);
}

PNewValue RecordingDriver::update(PNewValue& params)
{
    PNewValue var = member("var");
    // Switching the driver off empties var, and a script may overwrite the counter with something
    // else; in both cases counting begins again, and this read makes it 1.
    long long const reads = var.contains("reads") && var["reads"].isNumeric() ? static_cast<long long>(var["reads"]) : 0;
    var["reads"] = reads + 1;
    return Driver::update(params);
}

PNewValue RecordingDriver::answer(PNewValue& params)
{
    record("answer", params, {"kind", "value"});
    std::string const kind = params.contains("kind") ? valuetext::text(params["kind"]) : std::string();
    // Cloned, so the answer does not share a map or list with the arguments of the call.
    PNewValue value = params.contains("value") ? params["value"].clone() : PNewValue();
    if (kind == "map") {
        PNewValue map(V_MAP);
        // The inner entry gets a copy of its own; otherwise a nested value could appear in both
        // places as one shared object, and a change to one would show in the other.
        map["inner"]["value"] = value.clone();
        map["value"] = value;
        return map;
    }
    if (kind == "array") {
        PNewValue array(V_ARRAY);
        array.push_back(value);
        array.push_back(PNewValue("a"));
        array.push_back(PNewValue(true));
        return array;
    }
    if (kind == "number")
        return value;
    // Numbers count as true when not zero, so 2.5 gives true and 0 gives false; other types use
    // their own conversion to bool.
    if (kind == "boolean")
        return PNewValue(value.isNumeric() ? static_cast<double>(value) != 0 : static_cast<bool>(value));
    if (kind == "error")
        return errorValue(valuetext::text(value), 7);
    // Any other kind is answered with its own name as text, so a mistyped kind shows up in the
    // test's result instead of as an error.
    return PNewValue(kind);
}

void RecordingDriver::record(std::string const& method, PNewValue& params, std::vector<char const*> const& names)
{
    std::vector<std::string> args = argumentTexts(params, names);
    // Each call is kept twice: in the process-wide journal, and as text such as "answer(number,5)"
    // in this driver's var.calls, where scripts can read it. Each has its own limit, so one may go
    // on recording when the other has stopped.
    firmwareJournal().call(getName(), method, args);
    std::string call = method + "(";
    for (std::size_t i = 0; i < args.size(); ++i)
        call += (i == 0 ? "" : ",") + args[i];
    PNewValue var = member("var");
    // The list may be gone, as var can be emptied or replaced while the driver lives; it is then
    // begun anew instead of losing the call.
    if (!var.contains("calls"))
        var["calls"] = PNewValue(V_LIST);
    PNewValue calls = var["calls"];
    if (calls.Size() < MaxRecordedCalls)
        calls.push_back(call + ")");
}

// The list is cloned before the base call, so it does not depend on the map which that call
// empties. The read counter is not carried over.
PNewValue RecordingDriver::disable()
{
    // Switching off empties var; the calls recorded so far stay.
    PNewValue kept = member("var").contains("calls") ? member("var")["calls"].clone() : PNewValue(V_LIST);
    PNewValue result = Driver::disable();
    member("var")["calls"] = kept;
    return result;
}

PNewValue RecordingDriver::recordedEnabled(PNewValue& params)
{
    record("enabled", params, {"boolVal"});
    return setMode(params);
}

PNewValue RecordingDriver::setConfig(PNewValue& params)
{
    // Here and in the overrides below, the call is recorded before the engine's method runs. A
    // call that the engine refuses is therefore on record too, and its line stands before any that
    // the engine's work causes.
    record("setConfig", params, {"cfgMap"});
    return Driver::setConfig(params);
}

PNewValue RecordingDriver::saveConfig(PNewValue& params)
{
    record("saveConfig", params, {});
    return Driver::saveConfig(params);
}

PNewValue RecordingDriver::addEvent(PNewValue& params)
{
    record("addEvent", params, {"name"});
    return Driver::addEvent(params);
}

PNewValue RecordingDriver::removeEvent(PNewValue& params)
{
    record("removeEvent", params, {"name"});
    return Driver::removeEvent(params);
}

PNewValue RecordingDriver::renameEvent(PNewValue& params)
{
    record("renameEvent", params, {"oldName", "newName"});
    return Driver::renameEvent(params);
}

PNewValue RecordingDriver::eventEnabled(PNewValue& params)
{
    record("eventEnabled", params, {"name", "value"});
    return Driver::eventEnabled(params);
}

PNewValue RecordingDriver::loadEvent(PNewValue& params)
{
    record("loadEvent", params, {"name"});
    return Driver::loadEvent(params);
}

PNewValue RecordingDriver::testEvent(PNewValue& params)
{
    record("testEvent", params, {"name"});
    return Driver::testEvent(params);
}

PNewValue RecordingDriver::addMacro2(PNewValue& params)
{
    // Recorded as "addMacro", which differs from the name of the C++ method; tests have to look
    // for the recorded one.
    record("addMacro", params, {"name"});
    return Driver::addMacro2(params);
}

PNewValue RecordingDriver::removeMacro(PNewValue& params)
{
    record("removeMacro", params, {"name"});
    return Driver::removeMacro(params);
}

PNewValue RecordingDriver::renameMacro(PNewValue& params)
{
    record("renameMacro", params, {"oldName", "newName"});
    return Driver::renameMacro(params);
}

PNewValue RecordingDriver::loadMacro(PNewValue& params)
{
    record("loadMacro", params, {"name", "asBinary"});
    return Driver::loadMacro(params);
}

PNewValue RecordingDriver::addMessage(PNewValue& params)
{
    record("addMessage", params, {"name"});
    return Driver::addMessage(params);
}

PNewValue RecordingDriver::removeMessage(PNewValue& params)
{
    record("removeMessage", params, {"name"});
    return Driver::removeMessage(params);
}

PNewValue RecordingDriver::renameMessage(PNewValue& params)
{
    record("renameMessage", params, {"oldName", "newName"});
    return Driver::renameMessage(params);
}

PNewValue RecordingDriver::loadMessage(PNewValue& params)
{
    record("loadMessage", params, {"name", "asBinary"});
    return Driver::loadMessage(params);
}

PNewValue RecordingDriver::reportTo(PNewValue& params)
{
    record("reportTo", params, {"user", "proj", "device"});
    return Driver::reportTo(params);
}

// ------------------------------------------------------------------ the system

FirmwareSystem::FirmwareSystem(FirmwareSettings settings)
    : settings(std::move(settings)), image(startImage(this->settings.imageBytes))
{
    // Started in the body, when the members the loop uses are already constructed. From here on
    // everything under faultLock is shared with this thread.
    holder = std::thread(&FirmwareSystem::holdLoop, this);
}

FirmwareSystem::~FirmwareSystem()
{
    {
        // The flag is set under the lock that holdLoop() holds between testing it and going to
        // sleep, so the wake-up cannot slip in between and be lost. Requests still held are
        // discarded, not delivered.
        std::lock_guard guard(faultLock);
        stopping = true;
        held.clear();
    }
    holdWake.notify_all();
    // Joined after the lock has been given up: the thread needs faultLock to wake from its wait
    // and see that it has to stop.
    if (holder.joinable())
        holder.join();
}

std::streambuf* FirmwareTcpServer::registerStream(std::string const& target, std::ostream& stream, unsigned int size)
{
    // Widens the address of one device to a pattern for its project: for "test.test.dev1/x" the
    // dots are at 4 and 9, so the stream is registered as "test.test.*". A target with fewer than
    // two dots before the slash is refused with a null pointer.
    std::string const address = target.substr(0, target.find('/'));
    std::size_t const first = address.find('.');
    std::size_t const second = first == std::string::npos ? first : address.find('.', first + 1);
    if (second == std::string::npos)
        return nullptr;
    return TCPServer::registerStream(address.substr(0, second) + ".*", stream, size);
}

std::shared_ptr<RavikSystem> makeFirmwareSystem(FirmwareSettings const& settings)
{
    return std::make_shared<FirmwareSystem>(settings);
}

// Each row holds the script name, the parameter names and the method. A new firmware method needs
// just a row here, as init() binds the table by its size; going through the table is also what
// makes a method reachable for the "result" switch.
FirmwareSystem::FirmwareMethod const FirmwareSystem::firmwareMethods[] = {
    {"pinMap", "", &FirmwareSystem::pinMap},
    {"reset", "", &FirmwareSystem::reset},
    {"deepSleep", "ms", &FirmwareSystem::deepSleep},
    {"setSpeed", "mhz", &FirmwareSystem::setSpeed},
    {"writeFSImage", "sB,data,fin", &FirmwareSystem::writeFSImage},
    {"getFSImage", "sB,count", &FirmwareSystem::getFSImage},
    {"deviceInfo", "", &FirmwareSystem::deviceInfo},
    {"otaUpload", "version,size,offset,data", &FirmwareSystem::otaUpload},
    {"resetRestartCount", "", &FirmwareSystem::resetRestartCount},
};

void FirmwareSystem::init(IOCon* config)
{
    bool const first = !initDone;
    RavikSystem::init(config);
    if (!first)
        return;
    bindFirmwareMethods(std::make_index_sequence<std::size(firmwareMethods)>());
}

template <std::size_t... I>
void FirmwareSystem::bindFirmwareMethods(std::index_sequence<I...>)
{
    // The fold expression makes one binding per row. Each row gets its own instantiation of
    // switchedCall, because a bound method receives only the parameters and could not tell at run
    // time which row it was called for.
    auto shared = std::dynamic_pointer_cast<FirmwareSystem>(self());
    (ObjFunction2<FirmwareSystem>::Create(&FirmwareSystem::switchedCall<I>, shared, firmwareMethods[I].params,
                                          firmwareMethods[I].name),
     ...);
}

template <std::size_t I>
PNewValue FirmwareSystem::switchedCall(PNewValue& params)
{
    FirmwareMethod const& called = firmwareMethods[I];
    // The method runs in full before a switch is looked for, so its effects and its journal line
    // stay even when the answer is replaced. With a "result" switch of "NIL" on setSpeed, the
    // speed changes and the caller still gets NIL. The lock is not held during the call.
    PNewValue result = (this->*called.method)(params);
    DoubleFault taken;
    {
        std::lock_guard guard(faultLock);
        if (!takeSwitch("result", called.name, taken))
            return result;
    }
    return valueOfText(taken.text);
}

// The pointer leads into settings.offered, so it holds only as long as that list is not changed.
// Null means that the type is not on offer.
std::string const* FirmwareSystem::offeredType(unsigned uid) const
{
    for (auto const& [name, offeredUid] : settings.offered)
        if (offeredUid == uid)
            return &name;
    return nullptr;
}

std::shared_ptr<RecordingDriver> FirmwareSystem::makeStub(std::string const& name, unsigned uid)
{
    std::string const* type = offeredType(uid);
    // A type that is installed but not on offer has no name of its own and gets one from its id,
    // such as "driver9000".
    std::shared_ptr<RecordingDriver> stub = makeStubDriver(type ? *type : "driver" + std::to_string(uid), uid);
    enterDriver(name, stub);
    return stub;
}

namespace {

// The stub types the class registry makes, one slot per type id: a creator
// is a plain function, so each slot is a class of its own that reads its
// type from this table.
constexpr std::size_t StubSlots = 16;
// A static inside the function, so the table exists as soon as anyone asks for it, whatever the
// order of initialisation. It has to be filled before the slots are registered.
std::vector<std::pair<std::string, unsigned>>& stubSlotTypes()
{
    static std::vector<std::pair<std::string, unsigned>> types;
    return types;
}

template <std::size_t Slot>
class RestoredStub : public RecordingDriver {
public:
    // The table is read each time a stub is made, not at registration, so its entries must not be
    // moved or removed afterwards. at() throws for a slot without an entry; registerStubSlots()
    // leaves such slots unregistered.
    RestoredStub() : RecordingDriver(stubSlotTypes().at(Slot).first, stubSlotTypes().at(Slot).second) {}
};

template <std::size_t... Slots>
void registerStubSlots(std::index_sequence<Slots...>)
{
    // All 16 slot classes are compiled, but only those with an entry are registered: with three
    // types in the table, slots 0 to 2.
    std::size_t const used = stubSlotTypes().size();
    ((Slots < used ? (void)IOObject::registerClass<RestoredStub<Slots>>(stubSlotTypes()[Slots].second) : (void)0), ...);
}

} // namespace

void registerFirmwareDrivers(FirmwareSettings const& settings)
{
    std::vector<std::pair<std::string, unsigned>>& types = stubSlotTypes();
    // A type id may have one slot only, so repeated ids are left out and the first name found for
    // an id wins. Types on offer are gathered first, which gives them precedence over the made-up
    // names of installed drivers. With the default options, ids 8194 and 8198 of the two installed
    // drivers are already on offer, and three slots are used.
    auto known = [&types](unsigned uid) {
        return std::any_of(types.begin(), types.end(), [uid](auto const& type) { return type.second == uid; });
    };
    for (auto const& [name, uid] : settings.offered)
        if (!known(uid))
            types.emplace_back(name, uid);
    for (FirmwareSettings::Installed const& installed : settings.drivers)
        if (!known(installed.uid))
            types.emplace_back("driver" + std::to_string(installed.uid), installed.uid);
    if (types.size() > StubSlots) {
        std::cerr << "The double restores the stubs of " << StubSlots << " driver types only\n";
        types.resize(StubSlots);
    }
    registerStubSlots(std::make_index_sequence<StubSlots>());
}

void FirmwareSystem::setUp()
{
    // These values come from the settings at each start and overwrite whatever the save folder
    // brought back. So the start count is the one given on the command line, and the speed is 240
    // again.
    member("env") = settings.env;
    member("version") = settings.version;
    member("driverID") = FirmwareSystemUID;
    member("var")["starts"] = settings.starts;
    member("var")["heapSize"] = settings.heapSize;
    member("cfg")["speed"] = 240;
    PNewValue lib = System::globalVals["lib"];
    // The entry is replaced only when lib is held as this kind of map, because CMap() is used on
    // it next; otherwise the log function stays as it is.
    if (lib.Indirect(true).kind() == K_CMAP) {
        // Assigned through the entry, so that the engine's own log function
        // it held is released.
        PNewValue log(&lib.CMap()["log"]);
        log = PNewValue(Function2::Create(&firmwareLog, "text"));
    }
    for (FirmwareSettings::Installed const& installed : settings.drivers) {
        // Started again on its save folder, the double has its drivers back.
        if (driverByName(installed.name))
            continue;
        if (!Driver::isItemName(installed.name)) {
            std::cerr << "The double's driver " << installed.name << " was not installed\n";
            continue;
        }
        std::shared_ptr<RecordingDriver> stub = makeStub(installed.name, installed.uid);
        // The settings go in before the driver is enabled and saved. startEnabled is thus part of
        // the saved file, and the stub has it when it is restored from there.
        stub->member("cfg")["startEnabled"] = true;
        // Without a pin no cfg.pin is written, and pinMap() then leaves the driver out.
        if (installed.pin >= 0)
            stub->member("cfg")["pin"] = installed.pin;
        stub->enable();
        if (System::getCanSave() && !stub->toFile(installed.name + ".drv"))
            std::cerr << "The double's driver " << installed.name << " could not be saved\n";
    }
    if (!settings.storage.empty() && !driverByName(settings.storage))
        setUpStorage();
    // The switches come into force last, once the drivers are in place. The lock is needed even
    // here, as the list is shared with the threads that take in requests. A setting that does not
    // parse is passed over without a message.
    std::lock_guard guard(faultLock);
    for (std::string const& setting : settings.faults)
        if (std::optional<DoubleFault> fault = DoubleFault::parse(setting))
            switches.push_back(*fault);
}

void FirmwareSystem::setUpStorage()
{
    // The storage driver of the firmware: its one mount "m" is the folder
    // "files" of the save folder.
    std::string const folder = System::savePath + "/files";
    std::error_code failed;
    // The overload with an error code reports failure without throwing, and a folder that exists
    // already, as after a restart, is no failure.
    std::filesystem::create_directories(folder, failed);
    if (failed) {
        std::cerr << "The double's storage folder " << folder << " could not be made\n";
        return;
    }
    auto storage = std::make_shared<Storage>();
    storage->init(nullptr);
    enterDriver(settings.storage, storage);
    // An empty map is put in first, so that "m" is the only mount whatever the configuration held
    // before. Mounts and startEnabled are set before enable(), so the driver starts with them.
    storage->member("cfg")["mounts"] = PNewValue(V_MAP);
    storage->member("cfg")["mounts"]["m"] = folder;
    storage->member("cfg")["startEnabled"] = true;
    storage->enable();
    if (System::getCanSave() && !storage->toFile(settings.storage + ".drv"))
        std::cerr << "The double's storage driver could not be saved\n";
}

// Answers one control line from the test. "OK" stands for success, and DeviceDouble compares with
// exactly that word, so any other text, such as "bad fault", counts as a refusal there.
std::string FirmwareSystem::command(std::string const& line)
{
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "record")
        return firmwareJournal().text();
    if (verb == "forget") {
        firmwareJournal().clear();
        return "OK";
    }
    if (verb == "journal") {
        std::string mode;
        words >> mode;
        if (mode != "on" && mode != "off")
            return "bad command";
        firmwareJournal().taking(mode == "on");
        return "OK";
    }
    if (verb == "image") {
        std::string size;
        // The verb has two uses: with a size it puts a fresh image in place, without one it
        // reports length and digest of the present image.
        if (words >> size) {
            char* end = nullptr;
            unsigned long long const bytes = std::strtoull(size.c_str(), &end, 10);
            // Trailing characters as in "12x" are refused. The size is checked against the limit
            // before startImage(), which would cut it silently.
            if (size.empty() || *end != '\0' || bytes > MaxImageBytes)
                return "bad size";
            image = startImage(static_cast<std::size_t>(bytes));
            return "OK";
        }
        return lengthAndDigest(image);
    }
    if (verb == "firmware")
        return lengthAndDigest(firmware);
    if (verb == "fault") {
        std::string setting;
        // The rest of the line is taken as a whole, since a switch may carry a text with blanks in
        // it; std::ws removes just the gap after the verb.
        std::getline(words >> std::ws, setting);
        std::lock_guard guard(faultLock);
        if (setting == "off") {
            switches.clear();
            return "OK";
        }
        std::optional<DoubleFault> fault = DoubleFault::parse(setting);
        if (!fault)
            return "bad fault";
        switches.push_back(*fault);
        return "OK";
    }
    return "bad command";
}

// ------------------------------------------------------------------ faults

bool FirmwareSystem::takeSwitch(std::string const& kind, std::string const& name, DoubleFault& taken)
{
    // The caller must hold faultLock. Switches are tried in the order in which they were set, and
    // at most one is taken. A matching switch with pass left counts down and lets the search go
    // on, so a later one may still apply. With pass 2 and times 1, two requests go by, the third
    // is hit, and the switch is gone; times 0 never runs out.
    for (auto it = switches.begin(); it != switches.end(); ++it) {
        if (it->kind != kind || (it->cmd != "*" && !sameCommand(it->cmd, name)))
            continue;
        if (it->pass > 0) {
            --it->pass;
            continue;
        }
        // Copied before the count is lowered, as the switch may be erased in the next step.
        taken = *it;
        if (it->times > 0 && --it->times == 0)
            switches.erase(it);
        return true;
    }
    return false;
}

FirmwareSystem::Decision FirmwareSystem::decide(std::string const& cmd)
{
    Decision decision;
    std::lock_guard guard(faultLock);
    if (switches.empty())
        return decision;
    // Each kind that applies is added to the fault text, so a delayed request that also gets an
    // error is journalled as "slow+error".
    auto take = [&](std::string const& kind, DoubleFault& taken) {
        if (!takeSwitch(kind, cmd, taken))
            return false;
        decision.fault += (decision.fault.empty() ? "" : "+") + kind;
        return true;
    };
    DoubleFault taken;
    if (take("silent", taken)) {
        // A silent request gets no answer at all, so the other kinds are not asked and their pass
        // and times counts are not used up.
        decision.drop = true;
        return decision;
    }
    if (take("slow", taken))
        decision.delayMs = taken.ms;
    if (take("error", taken))
        decision.errorText = taken.text;
    if (take("unsolicited", taken))
        decision.unsolicitedCmd = taken.text;
    return decision;
}

void FirmwareSystem::acceptObject(std::shared_ptr<IOObject>& object)
{
    auto message = std::dynamic_pointer_cast<Message>(object);
    // Responses to the double's own requests, and objects that are no messages, go straight on:
    // they are not journalled, and neither faults nor sleep touch them.
    if (!message || message->isResponse()) {
        RavikSystem::acceptObject(object);
        return;
    }
    bool releasedNow = false;
    {
        std::lock_guard guard(faultLock);
        // A request that holdLoop() lets go comes through here a second time. Finding it in this
        // list, by identity, keeps it from being journalled twice and from meeting the switches
        // again, which could delay it for ever. The entry is removed, so it counts for one pass.
        auto again = std::find_if(released.begin(), released.end(),
                                  [&object](std::weak_ptr<IOObject> const& seen) { return seen.lock() == object; });
        if (again != released.end()) {
            released.erase(again);
            releasedNow = true;
        }
    }
    if (releasedNow) {
        RavikSystem::acceptObject(object);
        return;
    }

    std::string cmd;
    std::vector<std::pair<std::string, std::string>> fields;
    // Asked once and kept, so that the collecting below and the journalling further down agree
    // even if the journal fills up or is switched off in between.
    bool const journaled = firmwareJournal().takesMore();
    if (!journaled && message->Indirect(false).kind() == K_MAP && message->contains("cmd")) {
        // The fault switches still go by the command.
        cmd = valuetext::text((*message)["cmd"]);
    } else if (journaled && message->Indirect(false).kind() == K_MAP) {
        using namespace std::string_view_literals;
        fields.reserve(message->SMap().size() + 1);
        for (auto& [key, entry] : message->SMap()) {
            std::string_view const name = key;
            if (name == "onSend"sv || name == "onReceive"sv || name == "onResponse"sv || name == "sender"sv
                || name == "receiver"sv)
                continue;
            PNewValue value(&entry);
            fields.emplace_back(key, key == "data" ? byteCount(value) : journalValue(key, value));
            if (key == "cmd")
                cmd = valuetext::text(value);
            // A field that carries a message itself adds one more entry with that message's
            // command: for a field "msg" the name is "msg.cmd".
            if (auto carried = static_cast<std::shared_ptr<Message>>(value);
                carried && carried->Indirect(false).kind() == K_MAP && carried->contains("cmd"))
                fields.emplace_back(key + ".cmd", journalValue("cmd", (*carried)["cmd"]));
        }
    }
    Decision decision;
    // While asleep, a request is journalled as "asleep" and dropped. The switches are not
    // consulted, so their counts are left for requests that arrive after waking.
    if (Clock::now().time_since_epoch().count() < asleepUntil.load()) {
        decision.fault = "asleep";
        decision.drop = true;
    } else {
        decision = decide(cmd);
    }
    if (journaled)
        firmwareJournal().request(cmd, decision.fault, message->getSenderString(), std::move(fields));
    // Dropped only now, after the journal line, so a test can see that the request arrived
    // although nobody answers it.
    if (decision.drop)
        return;

    {
        std::lock_guard guard(faultLock);
        // Marked before the request is passed on or held: once the engine has it, another thread
        // may fetch it through nextObject(), and a mark set later would be missed.
        if (decision.errorText || decision.unsolicitedCmd)
            marked.emplace_back(object, decision);
        // With 1000 requests held, further ones go on without delay, which bounds the memory used.
        // Nothing is held once the destructor has begun, as no thread would release it.
        if (decision.delayMs > 0 && !stopping && held.size() < MaxHeldRequests) {
            held.emplace(Clock::now() + std::chrono::milliseconds(decision.delayMs), object);
            holdWake.notify_all();
            return;
        }
    }
    RavikSystem::acceptObject(object);
}

// Body of the hold thread. It sleeps until the first entry of `held` is due and passes that one
// on; after every wake-up it begins again from the top, because a request with an earlier time may
// have come in, the wake-up may be spurious, or the destructor may have asked it to stop.
void FirmwareSystem::holdLoop()
{
    std::unique_lock lock(faultLock);
    while (!stopping) {
        if (held.empty()) {
            holdWake.wait(lock);
            continue;
        }
        Clock::time_point due = held.begin()->first;
        if (Clock::now() < due) {
            holdWake.wait_until(lock, due);
            continue;
        }
        std::shared_ptr<IOObject> object = held.begin()->second;
        held.erase(held.begin());
        // Put on the list before the lock is released, so that acceptObject() recognises the
        // request as one that has served its delay.
        released.push_back(object);
        // acceptObject() takes faultLock itself, and this thread would block on its own lock if it
        // kept it. The local shared pointer keeps the request alive meanwhile.
        lock.unlock();
        acceptObject(object);
        lock.lock();
    }
}

std::shared_ptr<IOObject> FirmwareSystem::nextObject(std::uint32_t n)
{
    std::shared_ptr<IOObject> object = RavikSystem::nextObject(n);
    if (!object)
        return object;
    std::optional<Decision> decision;
    {
        std::lock_guard guard(faultLock);
        // The marks are weak and do not keep a request alive, so this pass also clears out those
        // whose request has gone. A match is by identity, and its mark is used up.
        for (auto it = marked.begin(); it != marked.end();) {
            std::shared_ptr<IOObject> target = it->first.lock();
            if (target == object)
                decision = it->second;
            if (!target || target == object)
                it = marked.erase(it);
            else
                ++it;
        }
    }
    auto message = std::dynamic_pointer_cast<Message>(object);
    if (!decision || !message)
        return object;

    if (decision->unsolicitedCmd) {
        // A response under an id the requester never registered, sent
        // before the true answer.
        auto stray = std::make_shared<Message>(*message);
        // The copy gets an id of its own, which makes it a response nobody waits for; if no id can
        // be had, it is not sent. The scripts are removed from the copy, so it does not carry them
        // back, and the request itself stays untouched for the true answer.
        if (stray->generateId()) {
            stray->setNeedFlag();
            for (char const* script : {"onSend", "onReceive", "onResponse"})
                stray->erase(script);
            // An empty text in the switch leaves the copy with the command of the request.
            if (!decision->unsolicitedCmd->empty())
                (*stray)["cmd"] = *decision->unsolicitedCmd;
            (*stray)["result"] = "unsolicited";
            PNewValue params;
            params["msg"] = stray;
            sendResponse(params);
        }
    }
    if (decision->errorText) {
        // The request itself becomes the answer, with the error as its result. Returning null
        // afterwards keeps the engine from carrying it out, so an "error" fault has none of the
        // command's effects. Its onReceive script is removed before it is sent.
        message->erase("onReceive");
        (*message)["result"] = errorValue(*decision->errorText);
        PNewValue params;
        params["msg"] = message;
        sendResponse(params);
        return nullptr;
    }
    return object;
}

// ------------------------------------------------------------------ drivers

void FirmwareSystem::recordSysCall(std::string const& method, PNewValue& params, std::vector<char const*> const& names)
{
    // The journal name falls back to "sys" while the driver has no name yet.
    firmwareJournal().call(getName().empty() ? "sys" : getName(), method, argumentTexts(params, names));
}

PNewValue FirmwareSystem::sendMessage(PNewValue& params)
{
    std::string receiver;
    if (params.contains("msg")) {
        if (auto message = static_cast<std::shared_ptr<Message>>(params["msg"]))
            receiver = message->getReceiverString();
    }
    // Only the receiver is journalled, not the content; it is empty when there is no message among
    // the arguments.
    firmwareJournal().call(getName().empty() ? "sys" : getName(), "sendMessage", {receiver});
    return RavikSystem::sendMessage(params);
}

PNewValue FirmwareSystem::loadDriver(PNewValue& params)
{
    recordSysCall("loadDriver", params, {"name", "uid", "permanent"});
    std::optional<long long> uid = wholeArgument(params["uid"]);
    // The range is checked before the id is narrowed to 32 bits: 4294975490, which is 2^32 + 8194,
    // would otherwise pass for type 8194. Ids that are not on offer are left to the engine's own
    // loadDriver(), so real driver types stay loadable.
    std::string const* type = uid && *uid > 0 && *uid <= 0xFFFFFFFFLL ? offeredType(static_cast<unsigned>(*uid)) : nullptr;
    if (!type)
        return RavikSystem::loadDriver(params);
    // Without a name the driver is called after its type, such as "dio". The fallback comes before
    // the two checks, so a second nameless load of the same type is refused as a duplicate.
    std::string name = valuetext::text(params["name"]);
    if (name.empty())
        name = *type;
    if (!Driver::isItemName(name))
        return errorValue("Invalid name");
    if (driverByName(name))
        return errorValue("Driver Name allready exists");
    std::shared_ptr<RecordingDriver> stub = makeStub(name, static_cast<unsigned>(*uid));
    // A failed save is reported on the error stream only: the driver is loaded by then and is
    // returned as usual.
    if (static_cast<bool>(params["permanent"]) && System::getCanSave() && !stub->toFile(name + ".drv"))
        std::cerr << "The driver " << name << " could not be saved\n";
    return PNewValue(std::static_pointer_cast<Driver>(stub));
}

PNewValue FirmwareSystem::removeDriver(PNewValue& params)
{
    recordSysCall("removeDriver", params, {"name"});
    return RavikSystem::removeDriver(params);
}

PNewValue FirmwareSystem::renameDriver(PNewValue& params)
{
    recordSysCall("renameDriver", params, {"oldName", "newName"});
    return RavikSystem::renameDriver(params);
}

PNewValue FirmwareSystem::factoryReset(PNewValue& params)
{
    recordSysCall("factoryReset", params, {"withData"});
    return RavikSystem::factoryReset(params);
}

PNewValue FirmwareSystem::setUserData(PNewValue& params)
{
    recordSysCall("setUserData", params, {"nUser", "nProject", "nDevice", "oldPwd", "nPwd"});
    return RavikSystem::setUserData(params);
}

PNewValue FirmwareSystem::driverList(PNewValue&)
{
    PNewValue list(V_MAP);
    for (auto const& [name, uid] : settings.offered)
        list[name] = static_cast<unsigned long long>(uid);
    return list;
}

// ------------------------------------------------------------------ firmware methods

PNewValue FirmwareSystem::pinMap(PNewValue& params)
{
    recordSysCall("pinMap", params, {});
    PNewValue pins(V_MAP);
    PNewValue drivers = System::globalVals["drv"];
    if (drivers.Type() != V_MAP)
        return pins;
    for (auto& [name, entry] : drivers.SMap()) {
        std::shared_ptr<Driver> driver = driverByName(name);
        // Drivers that are switched off hold no pin, so disabling one frees its pin in the map.
        if (!driver || !driver->getEnabled())
            continue;
        PNewValue cfg = driver->member("cfg");
        if (cfg.Type() != V_MAP || !cfg.contains("pin"))
            continue;
        // Pins are keyed by their number as text; the default options give "2" for led and "34"
        // for adc1. If two enabled drivers name the same pin, the one visited later replaces the
        // other.
        if (std::optional<long long> pin = wholeArgument(cfg["pin"]))
            pins[std::to_string(*pin)] = name;
    }
    return pins;
}

PNewValue FirmwareSystem::reset(PNewValue& params)
{
    recordSysCall("reset", params, {});
    // The engine stays up; what a restart leaves behind is one start more.
    PNewValue starts = member("var")["starts"];
    // A count that is missing or no whole number is taken as 0, so the first reset gives 1.
    member("var")["starts"] = wholeArgument(starts).value_or(0) + 1;
    return Error::OK;
}

PNewValue FirmwareSystem::deepSleep(PNewValue& params)
{
    recordSysCall("deepSleep", params, {"ms"});
    std::optional<long long> ms = wholeArgument(params["ms"]);
    if (!ms || *ms < 0)
        return errorValue("Invalid sleep time");
    // The cap comes before the addition, so that a huge argument cannot overflow the time point.
    // Only requests that arrive from now on are affected; this one has been accepted already and
    // gets its answer.
    auto until = Clock::now() + std::chrono::milliseconds(std::min(*ms, LongestSleepMs));
    asleepUntil.store(until.time_since_epoch().count());
    return Error::OK;
}

PNewValue FirmwareSystem::setSpeed(PNewValue& params)
{
    recordSysCall("setSpeed", params, {"mhz"});
    std::optional<long long> mhz = wholeArgument(params["mhz"]);
    // Other speeds are refused before cfg is touched, so the last accepted one stays in force.
    if (!mhz || (*mhz != 80 && *mhz != 160 && *mhz != 240))
        return errorValue("Invalid speed");
    member("cfg")["speed"] = *mhz;
    return Error::OK;
}

PNewValue FirmwareSystem::writeFSImage(PNewValue& params)
{
    // Checked first, so that no argument texts are built for chunks that the journal would not
    // keep.
    if (firmwareJournal().takesMore())
        firmwareJournal().call("sys", "writeFSImage", argumentTexts(params, {"sB", "data", "fin"}));
    std::optional<long long> block = wholeArgument(params["sB"]);
    // Bounding the block number first keeps the multiplication below from overflowing.
    if (!block || *block < 0 || *block > static_cast<long long>(MaxImageBytes / BlockBytes))
        return errorValue("Invalid block");
    PNewValue const given = params["data"];
    if (given.Type() != V_STRING)
        return errorValue("No data");
    std::string spare;
    std::string_view const data = textBytes(given, spare);
    std::size_t offset = static_cast<std::size_t>(*block) * BlockBytes;
    if (*block == 0) {
        // Room for the largest image at once: growing by copies would move
        // the image taken so far again and again.
        restoring.clear();
        restoring.reserve(MaxImageBytes);
    }
    // A chunk may come again; one that leaves a gap may not.
    if (offset > restoring.size())
        return errorValue("Block out of order");
    // Measured on the end of the chunk, before anything is stored: a chunk that is too long leaves
    // the bytes taken so far as they were.
    if (offset + data.size() > MaxImageBytes)
        return errorValue("Image too large");
    // Everything from this offset on is cut off before the chunk is added. Sending block 2 again
    // after block 3 therefore drops both, and block 3 has to follow once more.
    restoring.resize(offset);
    restoring.append(data);
    if (static_cast<bool>(params["fin"])) {
        // The image is replaced only when the last chunk is in, so a restore that breaks off
        // leaves the old one readable. The moved-from buffer is cleared to bring it into a known
        // state for the next restore.
        image = std::move(restoring);
        restoring.clear();
    }
    return Error::OK;
}

PNewValue FirmwareSystem::getFSImage(PNewValue& params)
{
    recordSysCall("getFSImage", params, {"sB", "count"});
    std::optional<long long> block = wholeArgument(params["sB"]);
    std::optional<long long> count = wholeArgument(params["count"]);
    if (!block || *block < 0 || !count || *count < 1)
        return errorValue("Invalid block");
    if (*count > MaxBlocksPerRead)
        return errorValue("Too many blocks");
    // Rounded up, so a partly filled last block counts: one byte more than two full blocks makes
    // three. maxBlock reports this count, which is one more than the highest block number with
    // data.
    std::size_t blocks = (image.size() + BlockBytes - 1) / BlockBytes;
    // The block number is limited before it is multiplied, so a huge one cannot overflow. A read
    // behind the end then gets empty data and still learns maxBlock; a read across the end gets
    // what is left.
    std::size_t offset = static_cast<std::size_t>(std::min<long long>(*block, blocks)) * BlockBytes;
    PNewValue result(V_MAP);
    result["data"] = offset < image.size() ? image.substr(offset, static_cast<std::size_t>(*count) * BlockBytes)
                                           : std::string();
    result["maxBlock"] = static_cast<unsigned long long>(blocks);
    return result;
}

PNewValue FirmwareSystem::deviceInfo(PNewValue& params)
{
    recordSysCall("deviceInfo", params, {});
    PNewValue cfg = member("cfg");
    PNewValue info(V_MAP);
    info["user"] = valuetext::text(cfg["user"]);
    info["project"] = valuetext::text(cfg["project"]);
    info["device"] = valuetext::text(cfg["device"]);
    info["version"] = settings.version;
    info["env"] = settings.env;
    PNewValue none;
    info["ip"] = valuetext::text(getIPAddress(none));
    info["speed"] = cfg["speed"];
    info["starts"] = member("var")["starts"];
    info["imageBytes"] = static_cast<unsigned long long>(image.size());
    PNewValue drivers(V_MAP);
    for (auto& [name, entry] : System::globalVals["drv"].SMap())
        if (std::shared_ptr<Driver> driver = driverByName(name))
            drivers[name] = driver->member("driverID");
    info["drivers"] = drivers;
    PNewValue noArguments;
    // pinMap() journals itself, so one deviceInfo call leaves two lines in the journal.
    info["pinMap"] = pinMap(noArguments);
    info["macAddress"] = settings.macAddress;
    info["intMemory"] = settings.intMemory;
    info["spiMemory"] = settings.spiMemory;
    info["freeSpace"] = settings.freeSpace;
    // With noPartitions the key is missing altogether, which a reader can tell from an empty map.
    if (!settings.noPartitions) {
        PNewValue partitions(V_MAP);
        for (auto const& [label, size] : settings.partitions)
            partitions[label] = size;
        info["partitions"] = partitions;
    }
    return info;
}

PNewValue FirmwareSystem::otaUpload(PNewValue& params)
{
    if (firmwareJournal().takesMore())
        firmwareJournal().call("sys", "otaUpload", argumentTexts(params, {"version", "size", "offset", "data"}));
    std::optional<long long> size = wholeArgument(params["size"]);
    std::optional<long long> offset = wholeArgument(params["offset"]);
    if (!size || *size <= 0 || *size > static_cast<long long>(MaxUploadBytes))
        return errorValue("Invalid size");
    PNewValue const given = params["data"];
    if (given.Type() != V_STRING)
        return errorValue("No data");
    std::string spare;
    std::string_view const data = textBytes(given, spare);
    // An empty piece is refused because it would bring the upload no further; a piece reaching
    // beyond the stated size would not fit the buffer.
    if (!offset || *offset < 0 || data.empty() || *offset + static_cast<long long>(data.size()) > *size)
        return errorValue("Invalid piece");
    // Pieces come from the end of the file towards its start; the last
    // piece of a file starts a new upload.
    if (!upload || upload->size != *size || *offset + static_cast<long long>(data.size()) == *size)
        upload = Upload{*size, *size, std::string(static_cast<std::size_t>(*size), '\0')};
    // Pieces have to join up without a gap. With size 10, a piece of 4 bytes at offset 6 starts
    // the upload and moves the expected end from 10 to 6; 2 bytes at offset 2 then end at 4 and
    // are refused with "expecting data at 6". The upload is kept, so the sender can go on from the
    // place named.
    if (*offset + static_cast<long long>(data.size()) != upload->expectedEnd)
        return errorValue("expecting data at " + std::to_string(upload->expectedEnd));
    // The buffer has its full size from the start and as many bytes are replaced as come in, so
    // its length does not change and each piece lands at its final place.
    upload->data.replace(static_cast<std::size_t>(*offset), data.size(), data);
    upload->expectedEnd = *offset;
    // Offset 0 means that the front has been reached and the file is whole. Only then does it
    // become the firmware, so an upload that breaks off leaves the former one in place.
    if (*offset == 0) {
        firmware = std::move(upload->data);
        upload.reset();
        return Error::OK;
    }
    // Until then the answer is the share received so far: with size 10 and the expected end at 6
    // it is 0.4.
    return PNewValue(static_cast<double>(*size - upload->expectedEnd) / static_cast<double>(*size));
}

PNewValue FirmwareSystem::resetRestartCount(PNewValue& params)
{
    recordSysCall("resetRestartCount", params, {});
    member("var")["starts"] = 0;
    return Error::OK;
}

} // namespace qvtest
