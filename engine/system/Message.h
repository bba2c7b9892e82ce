#pragma once

#include "engine/value/PNewValue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv2core {

class Driver;

// The unit of messaging between engines: a map value that names its sender
// and receiver (each a map of "user", "project" and "device"), may carry the
// scripts "onSend", "onReceive" and "onResponse", and carries any other data
// unchanged. Beside the map a message has a small header: the id word, the
// hop count, and in-memory state that never leaves the engine.
//
// Messages are always held by shared pointers. Calling a message value from
// a script sends it.
struct MessageAddresses;

class Message : public PNewValue {
public:
    static constexpr unsigned int IdMask = 0x3FFFFFFF;
    static constexpr unsigned int NeedResponseBit = 0x40000000;
    static constexpr unsigned int ResponseBit = 0x80000000;
    // A receiver takes a request whose id it took in from the same sender
    // within the last SeenIdPeriods periods of SeenIdPeriod as a copy of
    // that one (come again over another gate or through a hub) and drops it.
    static constexpr std::chrono::seconds SeenIdPeriod{10};
    static constexpr std::size_t SeenIdPeriods = 2;

    Message();
    // A copy with the same id word (flags included), the same owner and a
    // deep copy of the map (shared objects inside stay shared); hop count,
    // kind and keep-in-memory flag start afresh.
    Message(Message const& other);
    // The same copy with the entries under `leftOut` present but empty: the
    // sender puts the compiled programs of the handlers there instead of
    // copies of their trees.
    Message(Message const& other, std::span<std::string_view const> leftOut);
    ~Message() override;

    // A new message to the device "newDevice" of the sender's user and
    // project, with empty "onSend", "onReceive" and "onResponse".
    static std::shared_ptr<Message> createMessage();
    // lib.newMessage: the same without the three script keys, as a value.
    static PNewValue createMessage(PNewValue& params);

    unsigned int getId() const { return idWord & IdMask; }
    bool isResponse() const { return (idWord & ResponseBit) != 0; }
    bool needResponse() const { return (idWord & NeedResponseBit) != 0; }
    // Stores the whole word, flags included.
    void setId(unsigned int word) { idWord = word; }
    void setNeedFlag() { idWord |= NeedResponseBit; }
    void clearNeedFlag() { idWord &= ~NeedResponseBit; }
    void setResponseFlag() { idWord |= ResponseBit; }
    // A new id from 1 to IdMask, unpredictable to peers, as the whole word
    // (both flags clear); false, with the word unchanged, when the random
    // generator fails. No id is drawn again while a receiver may still hold
    // it as seen, so that it cannot mistake a new message for a copy.
    bool generateId();
    // The same at `now`, the time of the send that asks: the clock is not
    // read again.
    bool generateId(std::chrono::steady_clock::time_point now);
    // The same with the random words drawn from `draw` (false: it failed).
    using WordSource = bool (*)(std::uint32_t& word);
    bool generateId(WordSource draw);
    bool generateId(WordSource draw, std::chrono::steady_clock::time_point now);

    // The sender's user, project and device joined by ".".
    std::string getSenderString();
    // The receiver's user, project and device joined by "."; an empty
    // receiver user or project is first filled in from the sender.
    std::string getReceiverString();
    // What getReceiverString gives for a message whose receiver is the
    // register `receiver`, once its sender has the user `user` and the
    // project `project`: an empty user or project is filled in from them
    // where it stands. False, with nothing changed, when `receiver` is no
    // map holding the three as texts.
    static bool completeReceiver(Register& receiver, std::string const& user, std::string const& project,
                                 std::string& address);
    // Makes the register `copy` a copy of `receiver`, which is to be a
    // message's receiver, completed as getReceiverString completes it once
    // the message's sender has the user `user` and the project `project`;
    // `address` takes what getReceiverString would give. What `copy` held
    // is released, except that a map of texts with the same keys (an
    // earlier copy of a receiver so shaped) takes the texts where they
    // stand. False when `receiver` is no map of texts that holds the three:
    // `copy` may then hold some of the texts written, and is to be replaced
    // (copy the receiver over it and ask getReceiverString then).
    static bool copyReceiver(Register const& receiver, std::string const& user, std::string const& project,
                             Register& copy, std::string& address);

    // The user, project and device texts of the address `key` ("sender",
    // "receiver") as they stand, when it is a map holding the three as
    // texts; nothing otherwise (read them by path then). Valid while the
    // message is not changed.
    struct AddressTexts {
        std::string_view user;
        std::string_view project;
        std::string_view device;
        // Whether `address` is the three joined by ".", as getSenderString
        // joins them.
        bool joinsTo(std::string_view address) const
        {
            if (address.size() != user.size() + project.size() + device.size() + 2)
                return false;
            char const* const at = address.data();
            char const* const secondDot = at + user.size() + 1 + project.size();
            return at[user.size()] == '.' && *secondDot == '.' && std::memcmp(at, user.data(), user.size()) == 0 &&
                   std::memcmp(at + user.size() + 1, project.data(), project.size()) == 0 &&
                   std::memcmp(secondDot + 1, device.data(), device.size()) == 0;
        }
        // The three joined by ".", as getSenderString joins them.
        std::string joined() const;
    };
    std::optional<AddressTexts> addressTexts(std::string_view key);
    // Both addresses as addressTexts gives them, found together.
    MessageAddresses addresses();
    // getSenderString() from the addresses found before.
    std::string getSenderString(MessageAddresses const& found);

    // What goes on a gate in place of this message: a copy made now, so that
    // later changes by scripts do not reach it, with the same id word and
    // hop count. A driver inside it travels as a copy of its map with its
    // secret settings hidden; a message inside it as such a copy in turn.
    std::shared_ptr<Message> wireCopy() const;
    // Turns this message itself into what wireCopy() would give, for a
    // message nothing else holds any more: its payload is not copied.
    void makeWireForm();
    // The same for a message whose entries `plain` (null: none) hold
    // nothing that makeWireForm would copy, as address maps of texts do:
    // they are passed over.
    void makeWireForm(Register const* plain, Register const* alsoPlain);
    // Makes `element`, which this message is to hold, what makeWireForm
    // makes of each element: for a message built in its wire form.
    void wireFormOf(Register& element) const;
    // Whether makeWireForm has anything to do for an entry of this kind:
    // containers and what designates or shares something else. Most entries
    // of a message are texts and numbers.
    static bool mayNeedWireCopy(Register const& entry)
    {
        constexpr std::uint32_t kinds = (1u << K_REF) | (1u << K_MAPIT) | (1u << K_CMAPIT) | (1u << K_ARRAYIT) |
                                        (1u << K_LISTIT) | (1u << K_MAP) | (1u << K_CMAP) | (1u << K_ARRAY) |
                                        (1u << K_LIST) | (1u << K_SHARED);
        return ((kinds >> entry.kind()) & 1u) != 0;
    }
    // Leaves the message as makeWireForm does, for a caller that found none
    // of its entries to need a copy (mayNeedWireCopy).
    void markWireForm();

    // Calling the message from a script sends it: with no argument to the
    // receiver it names, with (device), (project, device) or (user, project,
    // device) to that receiver, the missing parts being this engine's own;
    // the message's receiver is restored afterwards. The result is the id.
    bool isExecutable() const override { return true; }
    PNewValue execute(bool const& immediate, PNewValue const& me, PNewValue& args) override;

    // Buffer form (gate transfers): the value, the id word, the hop count.
    BaseSerialize* getSerializer(bool const& flag) override;
    // The same read without a serialiser while the buffer holds it all.
    BaseSerialize* readFromBuffer(bool flag, char const* buffer, unsigned long size, unsigned long& used,
                                  bool& failed) override;
    // Stream form (".bms" files, stream connections): the same, then the
    // keep-in-memory byte.
    void toIOCon(IOCon& connection) const override;
    void fromIOCon(IOCon& connection, bool flag) override;

    // The message `object` is when it is exactly one (no class made from
    // it), else null: only such a message is written in one piece.
    static Message const* exactly(IOObject const& object);
    // Writes what the message's serialiser writes after the class UID (its
    // value, the id word, the hop count) from `at`, without serialisers: the
    // end, or null when it does not all fit before `limit` or has parts only
    // the serialisers write.
    char* writeWhole(char* at, char* limit) const;

    // Live messages, for leak checks.
    static std::atomic<std::uint32_t> messageCount;

    // Bits 0-29 the id, bit 30 response wanted, bit 31 a response.
    unsigned int idWord = 0;
    // False while the driver that stores the message keeps only its name in
    // memory (the value is then that name as a text).
    bool keepMem = true;
    // Hub forwards so far; counts modulo 256.
    unsigned char hops = 0;
    // Set when the message is taken in as a response: 1 its stored response
    // script was started, 2 none was stored for its id.
    unsigned char kind = 0;
    // The driver whose folder stores the message; empty for free messages.
    // Weak: the driver holds its stored messages.
    std::weak_ptr<Driver> owner;
    // Its scripts come from code from a message (which stored or sent it):
    // its onSend and onResponse run in this engine as such code. Copies keep
    // it; it never travels.
    bool messageCode = false;
    // Sets messageCode and marks the compiled scripts the message holds.
    void markAsMessageCode();
};

// The sender's and the receiver's texts of a message, each when it is a map
// of three texts (Message::addressTexts). Valid while the message is not
// changed.
struct MessageAddresses {
    std::optional<Message::AddressTexts> sender;
    std::optional<Message::AddressTexts> receiver;
};

} // namespace qv2core
