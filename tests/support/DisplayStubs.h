#pragma once

// Stub drivers of the device double for the display and LED strip panes.
//
// The display stub (8221, 8255) takes pictures and fonts piece by piece:
// transferImage(w,h,name,first,toSD,data) and
// transferFont(name,first,toSD,size,data) append the piece to a blob per
// name (a first piece starts it afresh), record the call with "data" as its
// length, and answer OK. blobInfo(name) answers "<length>:<FNV-1a 64 in
// hex>" of the blob so far, the empty text for a name never sent. Its
// cfg.width and cfg.height are whatever a test sets. Its
// drawing calls (clearScreen, setBackground, setPen, setFont, fillRect,
// fillRoundRect, drawRect, fillOval, drawOval, drawLine, drawText,
// drawImage, update) are recorded with the arguments given, in order, and
// answer OK.
//
// The touch stub (8228) keeps the panel's buttons: clearAllButtons()
// empties them, addButton(name,left,top,width,height,flag) adds one; both
// are recorded. Its variables pressed and button are what scripts set; its
// cfg.width and cfg.height are 320 and 280.
//
// The strip stub (8199) holds var.red, var.green and var.blue, one element
// per LED, as many as cfg.count at start; resize(n) makes them n LEDs long
// (all dark), setLeds(r,g,b,flag,led...) sets every LED named after the
// flag and answers OK (an LED past the strip is an error and sets none),
// counting the calls with flag 1 in var.shown; clear(flag) darkens all;
// update() and clear() answer the driver's values.

#include "tests/support/DeviceFirmware.h"

#include "engine/binding/CallArguments.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

class DisplayStub : public RecordingDriver {
public:
    DisplayStub(std::string typeName, unsigned uid) : RecordingDriver(std::move(typeName), uid) {}
    void init(qv2core::IOCon* config) override;

    qv2core::PNewValue transferImage(qv2core::PNewValue& params);
    qv2core::PNewValue transferFont(qv2core::PNewValue& params);
    qv2core::PNewValue blobInfo(qv2core::PNewValue& params);
    qv2core::PNewValue update(qv2core::PNewValue& params) override;
    template <int Call>
    qv2core::PNewValue draw(qv2core::PNewValue& params);

private:
    qv2core::PNewValue take(char const* method, qv2core::PNewValue& params, std::vector<char const*> const& names);

    std::map<std::string, std::string> blobs;
};

class TouchStub : public RecordingDriver {
public:
    TouchStub(std::string typeName, unsigned uid) : RecordingDriver(std::move(typeName), uid) {}
    void init(qv2core::IOCon* config) override;

    qv2core::PNewValue clearAllButtons(qv2core::PNewValue& params);
    qv2core::PNewValue addButton(qv2core::PNewValue& params);
};

// Entries of a map found by a stub, kept for its next call: where they stand
// in the map `map`, and mapEntriesGone when they were found.
template <std::size_t N>
struct KeptEntries {
    void const* map = nullptr;
    std::uint64_t gone = 0;
    std::array<qv2core::Register*, N> entries{};
};

class StripStub : public RecordingDriver {
public:
    StripStub(std::string typeName, unsigned uid) : RecordingDriver(std::move(typeName), uid) {}
    void init(qv2core::IOCon* config) override;

    qv2core::PNewValue resize(qv2core::PNewValue& params);
    // Reads its arguments by position: a frame's every call sets one LED.
    qv2core::PNewValue setLeds(qv2core::CallArguments& call);
    qv2core::PNewValue clear(qv2core::PNewValue& params);

private:
    // setLeds on plain numbers read where the caller keeps them: done,
    // refused for an LED past the strip, or left (nothing journaled or
    // changed) when the call or the strip has another form.
    enum class InPlace { Done, NoSuchLed, OtherForm };
    InPlace setLedsInPlace(qv2core::CallArguments const& call);
    // setLeds of any other form, on the map of named parameters.
    qv2core::PNewValue setLedsNamed(qv2core::PNewValue& params);

    // What the last call found: the "var" entry of the driver's own map
    // (`keptMembers`) and var's colours and count.
    void const* keptMembers = nullptr;
    qv2core::Register* keptVarEntry = nullptr;
    std::uint64_t keptVarGone = 0;
    KeptEntries<4> keptVar;
    // The cells of a call that names more than one LED, read before any is
    // written (an LED number may be one of the strip's own cells).
    std::vector<std::size_t> namedCells;
    // The double's journal, found once: setLeds asks it at every call.
    FirmwareJournal& journal = firmwareJournal();
};

// The FNV-1a 64 hash of the bytes in hex, as blobInfo gives it.
inline std::string blobHash(std::string const& bytes)
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// A stub of the display, strip, Wi-Fi or GPS kind for the type id; nullptr
// for others.
std::shared_ptr<RecordingDriver> makePaneStub(std::string const& typeName, unsigned uid);

} // namespace qvtest
