#include "runtime/interface_registry.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quorix {

namespace {

// The process's one copy of each interface name ever registered: names are
// the interfaces' fixed names, so the set stays small, and a copy outlives
// every registry that points to it. A name already kept is found without a
// copy of it being made.
//
// Most names are given as the same literal each time: a small table,
// indexed by the address of the text given, holds the copy last found for
// that address, and that copy is taken without the lock when its text
// matches. Copies are never freed, so a match is always right; a buffer
// reused for another name only misses.
const char* internName(const char* name) {
    constexpr unsigned kRecentBits = 8;
    static std::atomic<const char*> recent[1u << kRecentBits];
    const auto address = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(name));
    std::atomic<const char*>& slot = recent[(address * 0x9E3779B97F4A7C15u) >> (64 - kRecentBits)];
    if (const char* seen = slot.load(std::memory_order_acquire); seen && std::strcmp(seen, name) == 0)
        return seen;

    static std::mutex* const lock = new std::mutex;
    static auto* const kept = new std::deque<std::string>;  // its elements stay where they are
    static auto* const names = new std::unordered_set<std::string_view>;
    const std::lock_guard<std::mutex> held(*lock);
    auto found = names->find(name);
    if (found == names->end()) found = names->insert(kept->emplace_back(name)).first;
    slot.store(found->data(), std::memory_order_release);
    return found->data();
}

// The entries a registry makes room for at its first registration: a debug
// interface registers six of its own, which growing from one entry at a time
// would reach through four blocks, ending in one of this size.
constexpr std::size_t kFirstBlock = 8;

}  // namespace

CAInterfaceRegistry::CAInterfaceRegistry(const char* name) : name_(name ? name : "") {}

CAInterfaceRegistry::~CAInterfaceRegistry() = default;

std::vector<CAInterfaceRegistry::Entry>::iterator CAInterfaceRegistry::lowerBound(const char* name) {
    return std::lower_bound(entries_.begin(), entries_.end(), name, [](const Entry& entry, const char* key) {
        return std::strcmp(entry.name, key) < 0;
    });
}

CAInterface* CAInterfaceRegistry::findInterface(const char* name, uint32_t minRevision, uint32_t* revision) {
    if (!name || !*name) return nullptr;
    const auto it = lowerBound(name);
    if (it == entries_.end() || std::strcmp(it->name, name) != 0) return nullptr;
    if (it->revision >= minRevision) {
        if (revision) *revision = it->revision;
        return it->iface;
    }
    if (errorsEnabled_)
        std::fprintf(stderr,
                     "Error: Newer revision '%u' of interface '%s' requested than available (%u).\n       %s",
                     minRevision, name, it->revision, errorContext_ ? errorContext_ : "");
    return nullptr;
}

void CAInterfaceRegistry::registerInterface(const char* name, uint32_t revision, CAInterface* iface) {
    if (!iface || !name || !*name) return;
    // Owners mostly register in ascending name order: a name after the last
    // one goes at the end without a search.
    const bool last = entries_.empty() || std::strcmp(entries_.back().name, name) < 0;
    const auto it = last ? entries_.end() : lowerBound(name);
    if (it != entries_.end() && std::strcmp(it->name, name) == 0) {
        if (it->revision > revision) return;
        it->revision = revision;
        it->iface = iface;
        return;
    }
    const auto offset = it - entries_.begin();
    if (entries_.capacity() == 0) entries_.reserve(kFirstBlock);
    entries_.insert(entries_.begin() + offset, Entry{internName(name), revision, iface});
}

void CAInterfaceRegistry::unregisterInterface(const char* name) {
    if (!name) return;
    const auto it = lowerBound(name);
    if (it != entries_.end() && std::strcmp(it->name, name) == 0) entries_.erase(it);
}

void CAInterfaceRegistry::visitInterfaces(CAInterfaceVisitor& visitor) {
    for (const Entry& entry : entries_) visitor.visit(entry.name, entry.revision);
}

const char* CAInterfaceRegistry::getName() {
    return name_;
}

void CAInterfaceRegistry::enableErrorMessages(const char* context) {
    errorsEnabled_ = true;
    errorContext_ = context;
}

}  // namespace quorix
