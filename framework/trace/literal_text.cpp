#include "framework/trace/literal_text.h"

#include <cstring>
#include <string>
#include <unordered_map>

namespace loom {

namespace {

// Addresses kept per thread; past this many the list starts again, so that
// texts from passing buffers cannot make it grow without end.
constexpr std::size_t kKeptAddresses = 4096;

}  // namespace

InternedName internLiteral(const char* text) {
    thread_local std::unordered_map<const char*, InternedName> byAddress;
    const auto known = byAddress.find(text);
    if (known != byAddress.end() && std::strcmp(known->second.str().c_str(), text) == 0) return known->second;
    const InternedName interned{std::string(text)};
    if (known != byAddress.end()) {
        known->second = interned;
    } else {
        if (byAddress.size() >= kKeptAddresses) byAddress.clear();
        byAddress.emplace(text, interned);
    }
    return interned;
}

}  // namespace loom
