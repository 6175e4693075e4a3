#include "runtime/interface_registry.h"

#include <cstdio>

namespace quorix {

CAInterfaceRegistry::CAInterfaceRegistry(const char* name) : name_(name ? name : "") {}

CAInterfaceRegistry::~CAInterfaceRegistry() = default;

CAInterface* CAInterfaceRegistry::findInterface(const char* name, uint32_t minRevision, uint32_t* revision) {
    if (!name || !*name) return nullptr;
    auto it = entries_.find(name);
    if (it == entries_.end()) return nullptr;
    const Entry& entry = it->second;
    if (entry.revision >= minRevision) {
        if (revision) *revision = entry.revision;
        return entry.iface;
    }
    if (errorsEnabled_)
        std::fprintf(stderr,
                     "Error: Newer revision '%u' of interface '%s' requested than available (%u).\n       %s",
                     minRevision, name, entry.revision, errorContext_ ? errorContext_ : "");
    return nullptr;
}

void CAInterfaceRegistry::registerInterface(const char* name, uint32_t revision, CAInterface* iface) {
    if (!iface || !name || !*name) return;
    auto it = entries_.find(name);
    if (it != entries_.end() && it->second.revision > revision) return;
    entries_[name] = Entry{name, revision, iface};
}

void CAInterfaceRegistry::unregisterInterface(const char* name) {
    entries_.erase(name);
}

void CAInterfaceRegistry::visitInterfaces(CAInterfaceVisitor& visitor) {
    for (const auto& [key, entry] : entries_) visitor.visit(entry.name.c_str(), entry.revision);
}

const char* CAInterfaceRegistry::getName() {
    return name_.c_str();
}

void CAInterfaceRegistry::enableErrorMessages(const char* context) {
    errorsEnabled_ = true;
    errorContext_ = context;
}

}  // namespace quorix
