/*
 * Selects instances by moving them out of a working copy of the list, one word at a time. Each
 * word sees only what earlier words left behind, which keeps entries unique and makes word order
 * matter: "cores,all" gives the cores first and then everything else in list order. A word is
 * tried as a number, then as a keyword, and last as a name pattern.
 */
#include "opal/instance/opal_instance_select.h"

#include <cstdlib>

#include "opal/core/opal_text_utils.h"

namespace opal {
namespace r0main {

namespace {

const std::string kComponentPrefix = "component.";

// The whole word read by strtoull in base 0; false when any of it is left.
bool parseInstId(const std::string& word, uint64_t& instId) {
    // Without this check an empty word would pass as id 0, because strtoull would stop at once on
    // the terminator.
    if (word.empty()) return false;
    char* end = nullptr;
    // Base 0 accepts prefixes: "0x10" is 16 and "010" is 8. For "12a" the "a" is left over, so the
    // word is treated as a pattern.
    instId = std::strtoull(word.c_str(), &end, 0);
    return *end == '\0';
}

bool isComponent(const InstanceInfo& info) {
    return startsWith(info.instName, kComponentPrefix);
}

bool isCore(const InstanceInfo& info) {
    if (!isComponent(info)) return false;
    const auto found = info.properties.find("executesSoftware");
    return found != info.properties.end() && found->second.toBool();
}

// Moves the candidates the predicate selects, in their order, to the output.
template <class Selects>
void take(std::vector<InstanceInfo>& candidates, std::vector<InstanceInfo>& out, Selects selects) {
    // Compacts in place, with kept as the next free slot. Taking B from A, B, C leaves A, moves C
    // into slot 1 and erases slot 2.
    auto kept = candidates.begin();
    for (auto it = candidates.begin(); it != candidates.end(); ++it) {
        if (selects(*it)) {
            out.push_back(std::move(*it));
        } else {
            // Skips moving an entry onto itself, which could lose its contents.
            if (kept != it) *kept = std::move(*it);
            ++kept;
        }
    }
    candidates.erase(kept, candidates.end());
}

}  // namespace

std::vector<InstanceInfo> selectInstances(const std::vector<InstanceInfo>& list, const std::string& text) {
    std::vector<InstanceInfo> selected;
    std::vector<InstanceInfo> candidates = list;
    // Lives outside the loop so that "core,core" still selects a single core.
    bool coreTaken = false;
    for (const std::string& word : splitString(text, ',', 0, true, false)) {
        uint64_t instId = 0;
        if (parseInstId(word, instId)) {
            take(candidates, selected, [&](const InstanceInfo& info) { return info.instId == instId; });
        } else if (word == "all") {
            take(candidates, selected, [](const InstanceInfo&) { return true; });
        } else if (word == "components") {
            take(candidates, selected, isComponent);
        } else if (word == "core") {
            take(candidates, selected, [&](const InstanceInfo& info) {
                if (coreTaken || !isCore(info)) return false;
                coreTaken = true;
                return true;
            });
        } else if (word == "cores") {
            take(candidates, selected, isCore);
        } else {
            take(candidates, selected,
                 [&](const InstanceInfo& info) { return wildcardMatch(word, info.instName); });
        }
    }
    return selected;
}

}  // namespace r0main
}  // namespace opal
