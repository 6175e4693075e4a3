/*
 * Fills, merges and splits property maps whose keys form a hierarchy through dots. Merging under a
 * prefix puts "prefix." in front of each key, and the two extract functions take such a lead off
 * again, so a component's share can be handed on with keys relative to it. The extract functions
 * build new maps and leave their input unchanged.
 */
#include "framework/property/property_map.h"

#include "runtime/text/string_helpers.h"

namespace loom {

bool parseAssignment(Params& map, const std::string& text) {
    // The first '=' splits the text, so the value may contain more of them: "a=b=c" stores "b=c"
    // under "a".
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    std::string key = text.substr(0, equals);
    std::string value = text.substr(equals + 1);
    glr::trimWhitespace(key);
    glr::trimWhitespace(value);
    // Tested after trimming, so a key or value made of blanks alone is rejected as well.
    if (key.empty() || value.empty()) return false;
    map[key] = value;
    return true;
}

void mergeProperties(Params& target, const Params& source) {
    for (const auto& [key, value] : source) target[key] = value;
}

void mergePropertiesWithPrefix(Params& target, const std::string& prefix, const Params& source) {
    // The dot is added even for an empty prefix, which turns "key" into ".key".
    for (const auto& [key, value] : source) target[prefix + "." + key] = value;
}

Params extractChildProperties(const Params& map, const std::string& child) {
    Params share;
    for (const auto& [key, value] : map) {
        const size_t dot = key.find('.');
        if (dot == std::string::npos || dot == 0) continue;
        // The whole text before the first dot must match, so child "cpu" takes "cpu.cache.size" as
        // "cache.size" but leaves "cpu0.size". A child name that itself contains a dot matches
        // nothing; extractPropertiesByPrefix handles that case.
        if (key.compare(0, dot, child) == 0) share[key.substr(dot + 1)] = value;
    }
    return share;
}

Params extractPropertiesByPrefix(const Params& map, const std::string& prefix) {
    Params share;
    // The dot belongs to the comparison, so prefix "cpu" does not take "cpu0.size". The prefix may
    // contain dots itself: "cpu.cache" takes "cpu.cache.size" as "size".
    const std::string lead = prefix + ".";
    for (const auto& [key, value] : map) {
        if (key.compare(0, lead.size(), lead) == 0) share[key.substr(lead.size())] = value;
    }
    return share;
}

}  // namespace loom
