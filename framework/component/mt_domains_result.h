// What the check of a component's multi-threading domain properties found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loom {

struct MTDomainsResult {
    struct Member {
        std::string text;
        uint32_t position = 0;
    };
    struct Domain {
        std::string name;
        uint32_t position = 0;
        std::vector<Member> members;
    };

    // "mtdomains_tool_config" as given, and after parameter substitution.
    std::string toolConfig;
    std::string substitutedToolConfig;
    // The entries read from the substituted tool configuration, positions
    // in that text.
    std::vector<Domain> domains;
    uint8_t error = 0;
};

}  // namespace loom
