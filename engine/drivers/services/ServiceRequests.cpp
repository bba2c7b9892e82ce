#include "engine/drivers/services/ServiceRequests.h"

#include "engine/value/Error.h"

#include <charconv>

namespace qv2core {

std::string serviceSetting(PNewValue cfg, char const* key)
{
    if (cfg.Type() != V_MAP || !cfg.contains(key) || cfg[key].Type() == V_NONE)
        return {};
    return static_cast<std::string>(cfg[key]);
}

std::uint16_t servicePort(PNewValue cfg, char const* key)
{
    std::string text = serviceSetting(cfg, key);
    unsigned port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port == 0 || port > 65535)
        return 0;
    return static_cast<std::uint16_t>(port);
}

std::string formEncode(std::string const& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        bool unreserved = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
                          u == '.' || u == '_' || u == '~';
        if (unreserved) {
            out += c;
        } else if (u == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0x0F];
        }
    }
    return out;
}

PNewValue serviceRequest(HTTPClientT& client, std::uint8_t method, std::string const& url, PNewValue const& header,
                         std::string const& content, std::string const& type, std::uint16_t port,
                         std::string& body, std::int32_t& status)
{
    status = 0;
    PNewValue result = client.transferHTTP(body, method, url, header, content, type, false, port, false);
    if (result != Error::OK)
        return result;
    status = client.lastStatus();
    if (status >= 200 && status < 300)
        return Error::OK;
    return errorValue("Service answered " + std::to_string(status));
}

} // namespace qv2core
