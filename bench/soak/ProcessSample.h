#pragma once

// What /proc shows of a running process: its resident memory, its open
// descriptors, and whether it has ended without being reaped.

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace qvsoak {

struct ProcessSample {
    long rssKb = 0;
    long fds = 0;
    // Ended (a zombie) or gone.
    bool ended = false;
};

inline ProcessSample sampleProcess(pid_t pid)
{
    ProcessSample sample;
    std::string base = "/proc/" + std::to_string(pid);
    std::ifstream status(base + "/status");
    if (!status) {
        sample.ended = true;
        return sample;
    }
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("State:", 0) == 0)
            sample.ended = line.find('Z') != std::string::npos || line.find('X') != std::string::npos;
        else if (line.rfind("VmRSS:", 0) == 0)
            sample.rssKb = std::stol(line.substr(6));
    }
    std::error_code failed;
    for (auto it = std::filesystem::directory_iterator(base + "/fd", failed);
         !failed && it != std::filesystem::directory_iterator(); it.increment(failed))
        ++sample.fds;
    return sample;
}

} // namespace qvsoak
