#pragma once

#include "engine/drivers/mqtt/MQTTPacket.h"

#include <map>
#include <vector>

namespace qv2core {

// SUBSCRIBE: packet identifier, properties at level 5, and the ordered topic
// filters, each held encoded with its subscription-options byte.
class MQTTSubscribe : public MQTTPacket {
public:
    MQTTSubscribe();

    // Appends `topic` (replacing an earlier entry for it). The options
    // byte holds the QoS in bits 1-0 and, at level 5, no-local (bit 2),
    // retain-as-published (bit 3) and retain handling (bits 5-4). False for
    // a QoS above 2, a retain handling of 3 or a topic too long to encode.
    bool addTopic(std::string_view topic, std::uint8_t qos, bool noLocal = false, bool retainAsPublished = false,
                  std::uint8_t retainHandling = 0);
    // Decoded topic to options byte.
    std::map<std::string, std::uint8_t> getTopics() const;
    bool removeTopic(std::string_view topic);

    std::string toData() const override;
    bool fromData(std::string_view bytes, std::size_t offset) override;

protected:
    bool carriesIdentifier() const override { return true; }

private:
    struct Entry {
        std::string topic;
        std::uint8_t options;
    };
    std::vector<Entry> entries;
};

// UNSUBSCRIBE: packet identifier, properties at level 5, the ordered topic
// filters (held encoded).
class MQTTUnsubscribe : public MQTTPacket {
public:
    MQTTUnsubscribe();

    // Appends `topic` (replacing an earlier equal one); false when it is too
    // long to encode.
    bool addTopic(std::string_view topic);
    // The decoded topics in order.
    std::vector<std::string> getTopics() const;
    bool removeTopic(std::string_view topic);

    std::string toData() const override;
    bool fromData(std::string_view bytes, std::size_t offset) override;

protected:
    bool carriesIdentifier() const override { return true; }

private:
    std::vector<std::string> topics;
};

// SUBACK and UNSUBACK: packet identifier, properties at level 5, one reason
// code per topic (an UNSUBACK carries codes only at level 5).
class MQTTSuback : public MQTTPacket {
public:
    // SUBACK or UNSUBACK.
    explicit MQTTSuback(Type type);

    // Sets code `index`, growing the list with zero codes; false for an
    // UNSUBACK below level 5.
    bool setReasonCode(std::size_t index, std::uint8_t code);
    bool setReasonCode(std::string_view codes);
    // The code 0-255, or -1 past the end.
    int getReasoncCode(std::size_t index) const;
    std::size_t getTopicCount() const { return codes.size(); }

    std::string toData() const override;
    bool fromData(std::string_view bytes, std::size_t offset) override;

protected:
    bool carriesIdentifier() const override { return true; }

private:
    bool carriesCodes() const { return getType() == SUBACK || level >= 5; }

    std::string codes;
};

} // namespace qv2core
