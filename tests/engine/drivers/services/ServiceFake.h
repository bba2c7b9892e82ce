#pragma once

// A local stand-in for an outside service (fakes/service_fake.py) on a free
// port of 127.0.0.1, and the TLS trust of the test authority for the
// engine's clients while it runs.

#include "engine/io/IOSocket.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCA.h"

#include <cjson/cJSON.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

class ServiceFake {
public:
    // `kind` "smtp" or "http"; `tls` serves with the test authority's leaf
    // (STARTTLS for smtp, HTTPS for http).
    ServiceFake(TestCA const& ca, std::string const& kind, bool tls, std::vector<std::string> const& options)
        : port(freeLoopbackPort()), logFile(dir.file("requests.jsonl"))
    {
        std::vector<std::string> arguments = {"python3", QV_SERVICE_FAKE, kind, "--port", std::to_string(port), "--log", logFile};
        if (tls) {
            arguments.insert(arguments.end(), {"--cert", ca.certFile(), "--key", ca.keyFile()});
        }
        arguments.insert(arguments.end(), options.begin(), options.end());
        process = std::make_unique<ChildProcess>(arguments);
        // Python starts slowly on a busy machine: up to a minute.
        for (int round = 0; round < 6 && !listening; ++round)
            listening = waitForListener(port);
        if (!listening)
            std::cerr << "fake did not start: " << process->output() << "\n";
    }

    // Every mail or request that arrived so far, in order.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> lines;
        std::ifstream in(logFile);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // A text of a logged entry by its "/"-separated path; array elements
    // by their index. Empty when missing.
    static std::string field(std::string const& entry, std::string const& path)
    {
        std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_Parse(entry.c_str()), cJSON_Delete);
        cJSON* node = root.get();
        std::size_t start = 0;
        while (node && start <= path.size()) {
            std::size_t end = path.find('/', start);
            std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
            node = cJSON_IsArray(node) ? cJSON_GetArrayItem(node, std::stoi(part))
                                       : cJSON_GetObjectItemCaseSensitive(node, part.c_str());
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        if (cJSON_IsString(node))
            return node->valuestring;
        if (cJSON_IsBool(node))
            return cJSON_IsTrue(node) ? "true" : "false";
        return {};
    }

    unsigned port;
    bool listening = false;

private:
    TempDir dir;
    std::string logFile;
    std::unique_ptr<ChildProcess> process;
};

// The test authority is what the engine's TLS clients trust while it lives.
class TrustedTestCA {
public:
    TrustedTestCA() : previous(qv2core::IOSocket::trustFile()) { qv2core::IOSocket::setTrustFile(ca.caFile()); }
    ~TrustedTestCA() { qv2core::IOSocket::setTrustFile(previous); }
    TestCA ca;

private:
    std::string previous;
};

} // namespace qvtest
