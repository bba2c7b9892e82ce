#pragma once

// A fault switch of the device double (DeviceDouble.h, DeviceFirmware.h) and
// its text form, which the node command "fault" and the start flag take.

#include <charconv>
#include <optional>
#include <sstream>
#include <string>

namespace qvtest {

// kind: "error" (the answer's result is an error value with `text`),
// "silent" (no answer), "slow" (the answer `ms` later), or "unsolicited"
// (before the answer, a response under an id the requester never used, its
// "cmd" set to `text` or else the request's). It catches requests whose
// "cmd" is `cmd` (letter case ignored; "*" every request), `times` times
// (0: until the switches are cleared), after letting the first `pass` of
// them through unchanged.
// kind "result" catches calls of the firmware's own script method named
// `cmd` ("*" any of them) instead: the method runs, and the script gets the
// value that `text` writes in place of its result ("OK", "NIL", "true",
// "false", a number, "ErrorCode:<n>(<text>)" for an error, else the text).
struct DoubleFault {
    // Longest delay and most catches a switch takes.
    static constexpr unsigned MaxSetting = 3600 * 1000;

    std::string kind;
    std::string cmd = "*";
    unsigned ms = 0;
    unsigned times = 0;
    std::string text;
    unsigned pass = 0;

    // "<kind> cmd=<c> ms=<n> times=<n> pass=<n>[ text=<text to the end>]"
    std::string setting() const
    {
        std::string out = kind + " cmd=" + cmd + " ms=" + std::to_string(ms) + " times=" + std::to_string(times)
                          + " pass=" + std::to_string(pass);
        return text.empty() ? out : out + " text=" + text;
    }

    // The switch that a line in the form above gives (settings left out keep
    // their defaults); nothing when the kind is unknown or a setting is
    // malformed.
    static std::optional<DoubleFault> parse(std::string const& line)
    {
        std::istringstream words(line);
        DoubleFault fault;
        words >> fault.kind;
        if (fault.kind != "error" && fault.kind != "silent" && fault.kind != "slow" && fault.kind != "unsolicited"
            && fault.kind != "result")
            return std::nullopt;
        for (std::string word; words >> word;) {
            std::size_t at = word.find('=');
            if (at == std::string::npos)
                return std::nullopt;
            std::string key = word.substr(0, at);
            std::string setting = word.substr(at + 1);
            if (key == "text") {
                std::string rest;
                std::getline(words, rest);
                fault.text = setting + rest;
                break;
            }
            if (key == "cmd") {
                if (setting.empty())
                    return std::nullopt;
                fault.cmd = setting;
                continue;
            }
            unsigned number = 0;
            auto [end, failed] = std::from_chars(setting.data(), setting.data() + setting.size(), number);
            if (failed != std::errc() || end != setting.data() + setting.size() || setting.empty() ||
                number > MaxSetting)
                return std::nullopt;
            if (key == "ms")
                fault.ms = number;
            else if (key == "times")
                fault.times = number;
            else if (key == "pass")
                fault.pass = number;
            else
                return std::nullopt;
        }
        if (fault.kind == "error" && fault.text.empty())
            fault.text = "Device fault";
        return fault;
    }
};

} // namespace qvtest
