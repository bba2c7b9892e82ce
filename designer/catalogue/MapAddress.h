#pragma once

#include <QString>

#include <memory>

namespace qv2core::RI20 {
class Value;
}

namespace Globals {

// The preference that holds the static map service's base address (scheme
// and host), and the address used while it holds no "https://" address:
// the key travels in the query, so it is never sent over plain HTTP.
inline QString const MapServicePreference = QStringLiteral("StaticMapService");
inline QString const MapServiceDefault = QStringLiteral("https://maps.googleapis.com");

// The address of a static map picture of width x height pixels, centred on
// the position that the tree holds for the device's GPS driver
// ("dev.<device>.drv.<driver>.var.latitude" and ".longitude", 0 where
// missing), zoom 15, with one blue marker "A" there and the user's map key
// (the preference "GoogleApiKey", kept in the credential store) appended as
// stored. Coordinates have four decimals and a "." whatever the locale.
// NilObjectException when the tree or Globals::Prefs is nil.
QString Get_MapURL(std::shared_ptr<qv2core::RI20::Value> const& tree, QString const& device, QString const& driver,
                   int width, int height);

} // namespace Globals
