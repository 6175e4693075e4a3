#include "framework/trace/literal_text.h"

#include <cstring>
#include <string>
#include <unordered_map>

namespace loom {

namespace {

// Addresses kept per thread; past this many the list starts again, so that
// texts from passing buffers cannot make it grow without end.
constexpr std::size_t kKeptAddresses = 4096;

using AddressTable = std::unordered_map<const char*, InternedName>;

// Set when this thread's table is destroyed. A flag without a destructor
// stays readable until the thread is gone.
thread_local bool tableGone = false;

struct OwnTable {
    AddressTable byAddress;
    ~OwnTable() { tableGone = true; }
};

// This thread's table, or null once it went: a thread's own objects go when
// it ends (for the first thread, at exit, before the objects of static
// storage), and their destructors may still intern texts.
AddressTable* addressTable() {
    if (tableGone) return nullptr;
    thread_local OwnTable table;
    return &table.byAddress;
}

}  // namespace

InternedName internLiteral(const char* text) {
    AddressTable* byAddress = addressTable();
    if (byAddress == nullptr) return InternedName{std::string(text)};
    const auto known = byAddress->find(text);
    if (known != byAddress->end() && std::strcmp(known->second.str().c_str(), text) == 0)
        return known->second;
    const InternedName interned{std::string(text)};
    if (known != byAddress->end()) {
        known->second = interned;
    } else {
        if (byAddress->size() >= kKeptAddresses) byAddress->clear();
        byAddress->emplace(text, interned);
    }
    return interned;
}

}  // namespace loom
