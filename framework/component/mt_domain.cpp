/*
 * Wraps malloc and free for component classes so that an optional manager can follow their
 * allocations and releases. Both paths ask resolvedManager, which keeps the first answer, null
 * included, so a manager that appears after the first allocation or release is not noticed.
 */
#include "framework/component/mt_domain.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace loom {
namespace {

struct ManagerState {
    std::atomic<bool> resolved{false};
    MTDomainManager* manager = nullptr;
    std::mutex lookup;
};

ManagerState& managerState() {
    static ManagerState* state = new ManagerState;  // outlives every static component
    return *state;
}

// The manager found at the first call; later calls read it without locking.
MTDomainManager* resolvedManager() {
    ManagerState& state = managerState();
    if (!state.resolved.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(state.lookup);
        state.manager = getMTDomainManager();
        state.resolved.store(true, std::memory_order_release);
    }
    return state.manager;
}

void* allocate(std::size_t size) {
    if (MTDomainManager* manager = resolvedManager()) manager->aboutToCreateComponent();
    // A size of 0 becomes 1 because malloc(0) may return null, which would be taken for exhausted
    // memory.
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

void release(void* memory) noexcept {
    // Deleting null ends here, so the manager is not told of a release that freed nothing.
    if (!memory) return;
    std::free(memory);
    if (MTDomainManager* manager = resolvedManager()) manager->componentReleased();
}

}  // namespace

MTDomainManager* getMTDomainManager() {
    // dlsym gives the address of the pointer variable, hence the second dereference.
    auto* slot = static_cast<MTDomainManager**>(dlsym(RTLD_DEFAULT, kMTDomainManagerSymbol));
    return slot ? *slot : nullptr;
}

void* MTDomainBase::operator new(std::size_t size) {
    return allocate(size);
}

void* MTDomainBase::operator new[](std::size_t size) {
    return allocate(size);
}

void MTDomainBase::operator delete(void* memory) noexcept {
    release(memory);
}

void MTDomainBase::operator delete[](void* memory) noexcept {
    release(memory);
}

std::ostream& printMTDomain(std::ostream& os, uint8_t number) {
    // Without the cast the stream would write the byte as a character, 65 as "A".
    return os << "MTDomain:" << static_cast<unsigned>(number);
}

std::ostream& operator<<(std::ostream& os, const MTDomain& domain) {
    return printMTDomain(os, domain.number);
}

}  // namespace loom
