// A named table from interface name to a revision and an interface object:
// the plain implementation of the lookup by name and minimum revision.
#pragma once

#include "runtime/ca_interface.h"

#include <cstdint>
#include <vector>

namespace quorix {

// Receives each entry of a registry, in ascending name order.
class CAInterfaceVisitor {
public:
    virtual ~CAInterfaceVisitor() = default;
    virtual void visit(const char* name, uint32_t revision) = 0;
};

class CAInterfaceRegistryIF : public CAInterface {
public:
    virtual void registerInterface(const char* name, uint32_t revision, CAInterface* iface) = 0;
    virtual void unregisterInterface(const char* name) = 0;
    virtual void visitInterfaces(CAInterfaceVisitor& visitor) = 0;
    virtual const char* getName() = 0;
    virtual void enableErrorMessages(const char* context) = 0;
};

// Every debug interface holds a few of these, so an entry is three words:
// its name is interned (one copy per distinct name in the process) and the
// entries are kept sorted by name in one block.
class CAInterfaceRegistry : public CAInterfaceRegistryIF {
public:
    // `name` is not copied: it must outlive the registry (a literal, or a
    // text its owner holds). Null reads as empty.
    explicit CAInterfaceRegistry(const char* name);
    ~CAInterfaceRegistry() override;

    // Null for a null or empty name, an unknown name, or a revision below
    // `minRevision`; the last prints an error when errors are enabled.
    CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) override;
    // Ignored for a null interface or name, or when a newer revision is present.
    void registerInterface(const char* name, uint32_t revision, CAInterface* iface) override;
    void unregisterInterface(const char* name) override;
    void visitInterfaces(CAInterfaceVisitor& visitor) override;
    const char* getName() override;
    void enableErrorMessages(const char* context) override;

private:
    struct Entry {
        const char* name;  // interned
        uint32_t revision;
        CAInterface* iface;
    };

    // The first entry whose name is not below `name`.
    std::vector<Entry>::iterator lowerBound(const char* name);

    std::vector<Entry> entries_;
    const char* name_;
    bool errorsEnabled_ = false;
    const char* errorContext_ = nullptr;
};

}  // namespace quorix
