// The subnet text of user-mode networking ("a.b.c.d/p", "a.b.c/p", "a.b/p"
// or "a/p", read the scanf way).
#pragma once

#include <cstdint>
#include <string>

struct SubnetSpec {
    static constexpr const char* kDefaultText = "172.20.51.0/24";

    uint32_t network = 0xAC143300;  // host order
    int32_t prefix = 24;
    // False when the text matched no form and the default stands.
    bool parsed = true;
};

// Octets cut to 8 bits, missing ones 0; a prefix above 29 becomes 29; the
// address masked with the prefix. A prefix below 1 or above 32 is no subnet:
// `parsed` is false and the default stands.
SubnetSpec parseSubnetSpec(const std::string& text);
