/*
 * Turns each domain into length-prefixed labels, then writes it label by label until the rest
 * matches a suffix already in the data, which a two-byte pointer replaces. Each name is built on
 * copies of the output and the suffix table, and these take the place of the originals only when
 * the whole name fits.
 */
#include "net/usernet/domain_search.h"

#include <map>

namespace UserNetProxy {

namespace {

constexpr std::size_t kMaxLabel = 63;
constexpr uint16_t kPointer = 0xC000;

// The labels of `domain` as length bytes and characters, without the final
// zero; false when a label is too long.
bool wire_form(const std::string& domain, std::string& wire) {
    std::size_t start = 0;
    while (start <= domain.size()) {
        std::size_t dot = domain.find('.', start);
        if (dot == std::string::npos) dot = domain.size();
        const std::size_t length = dot - start;
        if (length > kMaxLabel) return false;
        if (length > 0) {
            wire += static_cast<char>(length);
            wire.append(domain, start, length);
        }
        start = dot + 1;
    }
    return true;
}

}  // namespace

std::vector<uint8_t> encode_domain_search(const std::vector<std::string>& domains, std::size_t limit) {
    std::vector<uint8_t> data;
    // Suffixes in wire form and where they start within `data`.
    std::map<std::string, std::size_t> suffixes;
    for (const std::string& domain : domains) {
        std::string wire;
        if (!wire_form(domain, wire)) continue;
        std::vector<uint8_t> encoded = data;
        auto known = suffixes;
        while (!wire.empty()) {
            const auto found = known.find(wire);
            if (found != known.end()) {
                // After "a.example" the suffix "example" is known at offset 2, so "b.example"
                // becomes 01 'b' C0 02.
                const auto pointer = static_cast<uint16_t>(kPointer | found->second);
                encoded.push_back(static_cast<uint8_t>(pointer >> 8));
                encoded.push_back(static_cast<uint8_t>(pointer));
                break;
            }
            known.emplace(wire, encoded.size());
            const std::size_t label = static_cast<uint8_t>(wire[0]) + 1u;
            encoded.insert(encoded.end(), wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(label));
            wire.erase(0, label);
        }
        // After a pointer `wire` still holds the matched suffix, and the pointer itself ends the
        // name, so the zero is only for names spelled out in full.
        if (wire.empty()) encoded.push_back(0);
        if (encoded.size() > limit) break;
        data = std::move(encoded);
        suffixes = std::move(known);
    }
    return data;
}

}  // namespace UserNetProxy
