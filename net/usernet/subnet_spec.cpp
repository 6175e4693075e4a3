/*
 * Reads subnet text by trying the forms from the longest to the shortest and taking the first that
 * matches in full.
 */
#include "net/usernet/subnet_spec.h"

#include <cstdio>

SubnetSpec parseSubnetSpec(const std::string& text) {
    struct Form {
        const char* pattern;
        int octets;
    };
    static constexpr Form kForms[] = {
        {"%d.%d.%d.%d/%d", 4}, {"%d.%d.%d/%d", 3}, {"%d.%d/%d", 2}, {"%d/%d", 1}};
    SubnetSpec spec;
    for (const Form& form : kForms) {
        int fields[5] = {};
        const int found = std::sscanf(text.c_str(), form.pattern, &fields[0], &fields[1], &fields[2],
                                      &fields[3], &fields[4]);
        // "10.1/16" converts two fields under each of the first two patterns, then all three under
        // the third, which is taken.
        if (found != form.octets + 1) continue;
        uint32_t address = 0;
        for (int i = 0; i < 4; ++i) {
            const uint32_t octet = i < form.octets ? static_cast<uint32_t>(fields[i]) & 0xFF : 0;
            address = address << 8 | octet;
        }
        int32_t prefix = fields[form.octets];
        // No network has a prefix of 0 or more than 32 bits: no subnet given.
        if (prefix < 1 || prefix > 32) break;
        if (prefix > 29) prefix = 29;
        spec.prefix = prefix;
        spec.network = address & ~(0xFFFFFFFFu >> prefix);
        return spec;
    }
    spec.parsed = false;
    return spec;
}
