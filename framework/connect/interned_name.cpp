#include "framework/connect/interned_name.h"

#include <mutex>
#include <unordered_set>

namespace loom {
namespace {

// Intentionally never destroyed: objects with static storage may still name
// themselves while the process ends.
struct NamePool {
    std::mutex lock;
    std::unordered_set<std::string> names;
};

NamePool& namePool() {
    static NamePool* instance = new NamePool;
    return *instance;
}

const std::string* internText(const std::string& text) {
    NamePool& shared = namePool();
    const std::lock_guard<std::mutex> guard(shared.lock);
    return &*shared.names.insert(text).first;
}

}  // namespace

InternedName::InternedName() {
    static const std::string* const kEmpty = internText(std::string());
    text_ = kEmpty;
}

InternedName::InternedName(const std::string& text) : text_(internText(text)) {}

}  // namespace loom
