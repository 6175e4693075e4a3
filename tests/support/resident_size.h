// The resident size of this process.
#pragma once

#include <fstream>
#include <string>

// KiB resident (VmRSS of /proc/self/status); -1 when it cannot be read.
inline long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0) return std::stol(line.substr(6));
    return -1;
}
