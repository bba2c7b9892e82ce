#pragma once

#include <QString>

#include <memory>

class CGrid;
namespace ravik {
class Dictionary;
}

// The texts the LED designer sends to a device's LED-strip driver: change
// maps of one step of a sequence, the setLeds calls built from them and the
// scripts of the live test and install messages. Nothing here sends.
namespace LedScripts {

// The longest frame name a device takes as a macro name.
constexpr int MaxFrameNameLength = 64;

// The change map of one step: under each device colour (adjusted to its
// grid's brightness below 100) the LED numbers that must take it, joined
// by ","; colour 0 first when LEDs of the previous step went out. Without
// a previous grid every cell of the grid is in it; nullptr for no grid.
// Neither grid is changed.
std::shared_ptr<ravik::Dictionary> FramesMerge(std::shared_ptr<CGrid> const& grid,
                                               std::shared_ptr<CGrid> const& previous);

// One "drv.<driver>.setLeds(r,g,b,flag,leds);" per colour of the map, in its
// key order; the flag is 1 on the last line only. Empty for an empty map.
QString LedsToString(QString const& driver, ravik::Dictionary const& changes);

// The live test's scripts (with the leading ":" that makes them script):
// the calls in one block whose first call gives the result (":{}" for no
// change), and the driver's clear.
QString SetLedsScript(QString const& driver, ravik::Dictionary const& changes);
QString ClearScript(QString const& driver);

// An install message's scripts for one frame: the macro's own text (an
// empty statement for no change), the
// device's receive script that adds it under the frame's name, and the
// desktop's response script that mirrors it under dev.<device>.drv.<driver>.
QString FrameScript(QString const& driver, ravik::Dictionary const& changes);
QString InstallReceiveScript(QString const& driver, QString const& name);
QString InstallResponseScript(QString const& device, QString const& driver, QString const& name);

// Why the device key or driver (neither empty: the callers say so in
// their own words) cannot go into a script; empty when both are usable.
QString TargetRefusal(QString const& device, QString const& driver);
// Why a frame name cannot be a macro name; empty when it can.
QString FrameNameRefusal(QString const& name);

} // namespace LedScripts
