#include "tests/support/ServiceFake.h"

#include <cjson/cJSON.h>

#include <fstream>
#include <iostream>

namespace qvtest {

ServiceFake::ServiceFake(TestCA const& ca, std::string const& kind, bool tls, std::vector<std::string> const& options)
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

std::vector<std::string> ServiceFake::entries() const
{
    std::vector<std::string> lines;
    std::ifstream in(logFile);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ServiceFake::field(std::string const& entry, std::string const& path)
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

} // namespace qvtest
