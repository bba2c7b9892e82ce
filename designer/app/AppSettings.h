#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class ROZirira;

// How this run of the application starts its engine. Automated starts
// (tests, CI, screenshots) switch the network gates off, so a first start
// sends no broadcast and reaches no outside broker.
namespace AppSettings {

// Whether the standard system of a fresh engine folder starts its network
// gates (the UDP gate's broadcasts, the default MQTT broker).
inline bool networkAtStart = true;

// Makes the engine root; tests replace it to watch the sends.
std::shared_ptr<ROZirira> newEngineRoot();
inline std::function<std::shared_ptr<ROZirira>()> engineRootFactory;

} // namespace AppSettings

// The first driver type UID tried for the application-side driver.
inline constexpr std::int64_t KeynoteFirstUID = 4352;
