#pragma once
// Keys (stream ids, buffer ids, names) kept under the instance that owns
// each, so that what goes with an instance is found in proportion to what
// that instance holds, not to what every instance holds.

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace opal {
namespace r0main {

template <typename Key>
class OpalKeysByOwner {
public:
    // Files the key under owner; a key already filed moves to it.
    void add(uint64_t owner, const Key& key) {
        remove(key);
        ownerOf_.emplace(key, owner);
        keysOf_[owner].insert(key);
    }

    // Forgets the key: false for one not filed.
    bool remove(const Key& key) {
        const auto owner = ownerOf_.find(key);
        if (owner == ownerOf_.end()) return false;
        const auto keys = keysOf_.find(owner->second);
        keys->second.erase(key);
        if (keys->second.empty()) keysOf_.erase(keys);
        ownerOf_.erase(owner);
        return true;
    }

    // The owner's keys in order, forgotten here.
    std::vector<Key> take(uint64_t owner) {
        const auto keys = keysOf_.find(owner);
        if (keys == keysOf_.end()) return {};
        std::vector<Key> taken(keys->second.begin(), keys->second.end());
        for (const Key& key : taken) ownerOf_.erase(key);
        keysOf_.erase(keys);
        std::sort(taken.begin(), taken.end());
        return taken;
    }

private:
    std::unordered_map<Key, uint64_t> ownerOf_;
    std::unordered_map<uint64_t, std::unordered_set<Key>> keysOf_;
};

}  // namespace r0main
}  // namespace opal
