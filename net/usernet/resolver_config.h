// The host's resolver configuration as user-mode networking reads it: name
// servers in file order and the search domains of the last "domain" or
// "search" line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ResolverConfig {
    static constexpr const char* kHostFile = "/etc/resolv.conf";

    // Network order; a value that is not an address gives 255.255.255.255.
    std::vector<uint32_t> nameServers;
    std::vector<std::string> searchDomains;
};

// Empty when the file cannot be opened.
ResolverConfig readResolverConfig(const std::string& path);
