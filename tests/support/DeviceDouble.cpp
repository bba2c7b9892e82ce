/*
 * Runs the device double as a child process and talks to it over text lines. The options become
 * command-line arguments of one engine node; once it is up, ask() sends a tagged line and waits
 * for the answer with the same tag, and the queries and switches are built on that. requests() and
 * calls() each fetch the whole journal and keep the entries of their own kind. start() has to come
 * first, as it picks the port that restart() then uses again.
 */
#include "tests/support/DeviceDouble.h"

#include "tests/support/JournalFields.h"
#include "tests/support/NodeLines.h"
#include "tests/support/TestCA.h"

#include <iostream>
#include <sstream>
#include <thread>

namespace qvtest {

namespace {

constexpr char DoubleNodeName[] = "double";

} // namespace

std::string RecordedCall::text() const
{
    std::string out = driver + "." + method + "(";
    for (std::size_t i = 0; i < args.size(); ++i)
        out += (i == 0 ? "" : ",") + args[i];
    return out + ")";
}

DeviceDouble::DeviceDouble(DoubleOptions options) : options_(std::move(options)) {}

DeviceDouble::~DeviceDouble()
{
    stop();
}

bool DeviceDouble::start(std::chrono::milliseconds timeout)
{
    // A serving double gets its port once, here, and not in launch(), so that restart() comes back
    // on the same one. For a client port_ stays 0, which launch() takes to mean that there is no
    // listener to wait for.
    if (options_.connectTo.empty()) {
        port_ = freeLoopbackPort();
        if (port_ == 0)
            return false;
    }
    return launch(timeout);
}

bool DeviceDouble::restart(std::chrono::milliseconds timeout)
{
    stop();
    // Counted before launch(), which adds it to options_.starts: with starts at 0, the second
    // restart passes "--starts 2".
    ++restarts_;
    return launch(timeout);
}

std::string DeviceDouble::saveFolder() const
{
    return nodes_.folder(DoubleNodeName);
}

bool DeviceDouble::launch(std::chrono::milliseconds timeout)
{
    NodeOptions node;
    node.user = options_.user;
    node.project = options_.project;
    node.device = options_.device;
    node.stranger = options_.allowStranger;
    node.debug = options_.debug;
    node.usbPort = options_.serialPort;
    // Restored from its folder, the double keeps the identity it was
    // saved with.
    node.startUp = true;
    if (options_.connectTo.empty()) {
        node.tcpServerPort = port_;
        // A scanning engine skips its own address, 127.0.0.1.
        node.tcpBind = DoubleBindAddress;
    } else {
        node.tcpServer = options_.connectTo;
    }
    std::vector<std::string>& args = node.extraArgs;
    // These flags and the text form of their values have to match what FirmwareSettings::take()
    // parses, and each value has to follow its flag directly.
    args = {"--double", "--env", options_.env, "--os-version", options_.version, "--starts",
            std::to_string(options_.starts + restarts_), "--image-bytes", std::to_string(options_.imageBytes)};
    args.insert(args.end(), {"--mac", options_.macAddress, "--int-memory", std::to_string(options_.intMemory),
                             "--spi-memory", std::to_string(options_.spiMemory), "--heap",
                             std::to_string(options_.heapSize), "--free-space", std::to_string(options_.freeSpace)});
    for (auto const& [label, size] : options_.partitions) {
        args.push_back("--partition");
        args.push_back(label + "=" + std::to_string(size));
    }
    if (options_.noPartitions)
        args.push_back("--no-partitions");
    for (auto const& [name, uid] : options_.offered) {
        args.push_back("--offer");
        args.push_back(name + "=" + std::to_string(uid));
    }
    for (DoubleOptions::Driver const& driver : options_.drivers) {
        args.push_back("--stub");
        // A driver "led" with id 8194 on pin 2 becomes "led=8194:2"; with pin -1 the colon part is
        // left out.
        args.push_back(driver.name + "=" + std::to_string(driver.uid) +
                       (driver.pin >= 0 ? ":" + std::to_string(driver.pin) : ""));
    }
    if (!options_.storage.empty()) {
        args.push_back("--storage");
        args.push_back(options_.storage);
    }
    for (std::string const& fault : options_.faults) {
        args.push_back("--fault");
        args.push_back(fault);
    }
    nodes_.add(DoubleNodeName, node);
    if (!nodes_.start(timeout))
        return false;
    if (port_ == 0)
        return true;
    // A node that has started may not accept connections yet, so a serving double counts as up
    // only once its port answers.
    if (waitForListener(port_, DoubleBindAddress))
        return true;
    std::cerr << "The device double does not listen on port " << port_ << "\n";
    return false;
}

void DeviceDouble::stop()
{
    nodes_.stop();
}

std::optional<int> DeviceDouble::exitCode()
{
    // Asked before node() is used, so a double that was never started gives nothing.
    if (!nodes_.started(DoubleNodeName))
        return std::nullopt;
    return node().exitCode();
}

std::string DeviceDouble::linkAddress() const
{
    return std::string(DoubleBindAddress) + ":" + std::to_string(port_);
}

std::string DeviceDouble::deviceKey() const
{
    return options_.project + "_" + options_.device;
}

std::string DeviceDouble::address() const
{
    return options_.user + "." + options_.project + "." + options_.device;
}

EngineNode& DeviceDouble::node()
{
    return nodes_[DoubleNodeName];
}

std::optional<std::string> DeviceDouble::ask(std::string const& line)
{
    if (!nodes_.started(DoubleNodeName))
        return std::nullopt;
    // The counter gives every question its own tag, so a late answer to a question that timed out
    // is not taken for the answer to the next one.
    std::string tag = "d" + std::to_string(++asked_);
    node().command("double " + tag + " " + escapeLine(line));
    // The closing space belongs to the match: without it the prefix for "d1" would also fit an
    // answer tagged "d12".
    std::string prefix = "double " + tag + " ";
    std::optional<std::string> answer = node().waitFor(prefix, 10s);
    if (!answer)
        return std::nullopt;
    return unescapeLine(answer->substr(prefix.size()));
}

std::vector<std::vector<std::string>> DeviceDouble::journal()
{
    std::vector<std::vector<std::string>> entries;
    std::optional<std::string> text = ask("record");
    // A double that does not answer looks the same as one with an empty journal; callers that must
    // tell them apart need another question, such as forget().
    if (!text)
        return entries;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            entries.push_back(journalFields(line));
    return entries;
}

std::vector<RecordedRequest> DeviceDouble::requests()
{
    std::vector<RecordedRequest> out;
    for (std::vector<std::string> const& entry : journal()) {
        // A request entry is the word "request", then cmd, fault and sender, then any number of
        // named fields. Shorter entries and other kinds, such as calls, are passed over.
        if (entry.size() < 4 || entry[0] != "request")
            continue;
        RecordedRequest request{entry[1], entry[2], entry[3], {}};
        for (std::size_t i = 4; i < entry.size(); ++i) {
            // Split at the first '=', so the value may hold more of them: "a=b=c" gives the field
            // "a" with "b=c". An entry without one becomes a field with an empty value.
            std::size_t at = entry[i].find('=');
            request.fields[entry[i].substr(0, at)] = at == std::string::npos ? "" : entry[i].substr(at + 1);
        }
        out.push_back(std::move(request));
    }
    return out;
}

std::vector<std::string> DeviceDouble::commands()
{
    std::vector<std::string> out;
    for (RecordedRequest const& request : requests())
        out.push_back(request.cmd);
    return out;
}

std::vector<RecordedCall> DeviceDouble::calls()
{
    std::vector<RecordedCall> out;
    for (std::vector<std::string> const& entry : journal()) {
        // A call without arguments has exactly three parts, and begin() + 3 is then the end, which
        // leaves args empty.
        if (entry.size() < 3 || entry[0] != "call")
            continue;
        out.push_back({entry[1], entry[2], std::vector<std::string>(entry.begin() + 3, entry.end())});
    }
    return out;
}

std::vector<std::string> DeviceDouble::callTexts()
{
    std::vector<std::string> out;
    for (RecordedCall const& call : calls())
        out.push_back(call.text());
    return out;
}

bool DeviceDouble::forget()
{
    // Here and in the switches below, a missing answer compares unequal to "OK", so a timeout and
    // a refusal both give false.
    return ask("forget") == "OK";
}

bool DeviceDouble::journalTaking(bool on)
{
    return ask(on ? "journal on" : "journal off") == "OK";
}

std::optional<std::string> DeviceDouble::imageDigest()
{
    return ask("image");
}

std::optional<std::string> DeviceDouble::firmwareDigest()
{
    return ask("firmware");
}

bool DeviceDouble::setImage(std::size_t bytes)
{
    return ask("image " + std::to_string(bytes)) == "OK";
}

bool DeviceDouble::setFault(DoubleFault const& fault)
{
    return ask("fault " + fault.setting()) == "OK";
}

bool DeviceDouble::clearFaults()
{
    return ask("fault off") == "OK";
}

} // namespace qvtest
