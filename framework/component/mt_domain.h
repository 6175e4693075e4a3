// The allocation domain of components: every component class allocates and
// releases through these functions, which tell an optional process-wide
// multi-threading domain manager before each component is created and after
// each one is released. The manager lives outside this program and is found
// through the data symbol "pointer_to_MTDomainManager", which holds a
// pointer to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace loom {

// What this program calls of the domain manager.
class MTDomainManager {
public:
    virtual ~MTDomainManager() = default;
    virtual void aboutToCreateComponent() = 0;
    virtual void componentReleased() = 0;
};

// The name of the data symbol that holds the manager pointer.
inline constexpr const char* kMTDomainManagerSymbol = "pointer_to_MTDomainManager";

// The manager pointer as the symbol holds it now, looked up anew; null when
// no loaded module provides the symbol.
MTDomainManager* getMTDomainManager();

class MTDomainBase {
public:
    // The manager is resolved once per process, at the first allocation or
    // release, and told before each allocation.
    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    // Releases, then tells the manager.
    static void operator delete(void* memory) noexcept;
    static void operator delete[](void* memory) noexcept;
};

struct MTDomain {
    uint8_t number = 0;
};

// "MTDomain:" and the number in decimal.
std::ostream& operator<<(std::ostream& os, const MTDomain& domain);
std::ostream& printMTDomain(std::ostream& os, uint8_t number);

}  // namespace loom
