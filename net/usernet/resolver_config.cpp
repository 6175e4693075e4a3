/*
 * Turns a resolver configuration file into name server addresses and search domains, reading it
 * line by line and choosing by the first word of each.
 */
#include "net/usernet/resolver_config.h"

#include <arpa/inet.h>

#include <cstdio>
#include <memory>
#include <sstream>

namespace {

constexpr int kLineBytes = 4096;

struct FileCloser {
    // unique_ptr calls its deleter only for a pointer that is not null, so a failed open never
    // reaches fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

ResolverConfig readResolverConfig(const std::string& path) {
    ResolverConfig config;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "re"));
    if (!file) return config;
    char line[kLineBytes];
    while (std::fgets(line, sizeof line, file.get()) != nullptr) {
        std::istringstream words(line);
        std::string keyword;
        // A blank line yields no word; a line starting with "#" passes this test but matches no
        // keyword below.
        if (!(words >> keyword) || keyword[0] == ';') continue;
        if (keyword == "nameserver") {
            std::string address;
            words >> address;
            config.nameServers.push_back(inet_addr(address.c_str()));
        } else if (keyword == "domain" || keyword == "search") {
            config.searchDomains.clear();
            for (std::string domain; words >> domain;) config.searchDomains.push_back(domain);
        }
    }
    return config;
}
