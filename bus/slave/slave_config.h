// The bus slave's configuration record, copied by value into the slave by
// its control behaviour "configure".
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qfx {

struct slave_config_t {
    // Request classes served when nobody configures the slave.
    static constexpr uint32_t kDefaultRequestClassMask = 0x00C5F83F;

    uint32_t requestClassMask;     // bit n set: requests of class n are served
    uint8_t atomicsDownstream;     // far-atomic requests may go to the device port
    uint8_t atomicOperations;      // far-atomic operations are performed on memory
    uint8_t bridge;                // requests without beats are dispatched
    uint8_t exclusivesDownstream;  // exclusives to memory go to the device port
    uint64_t reserved;             // copied along, read by nothing; never set here
    uint8_t trackedMemory;         // reads of never-written bytes are reported

    slave_config_t()
        : requestClassMask(kDefaultRequestClassMask),
          atomicsDownstream(0),
          atomicOperations(0),
          bridge(0),
          exclusivesDownstream(0),
          trackedMemory(0) {}

    void setAtomicsDownstream() { atomicsDownstream = 1; }
    void enableAtomicOperations() { atomicOperations = 1; }
    void setBridgeFlag() { bridge = 1; }
    void setExclusivesDownstream() { exclusivesDownstream = 1; }
    void setTrackedMemory() { trackedMemory = 1; }
};

// Owners and the slave exchange the record by address across modules.
static_assert(std::is_standard_layout_v<slave_config_t> && std::is_trivially_copyable_v<slave_config_t>);
static_assert(sizeof(slave_config_t) == 24);
static_assert(offsetof(slave_config_t, requestClassMask) == 0);
static_assert(offsetof(slave_config_t, atomicsDownstream) == 4);
static_assert(offsetof(slave_config_t, atomicOperations) == 5);
static_assert(offsetof(slave_config_t, bridge) == 6);
static_assert(offsetof(slave_config_t, exclusivesDownstream) == 7);
static_assert(offsetof(slave_config_t, reserved) == 8);
static_assert(offsetof(slave_config_t, trackedMemory) == 16);

}  // namespace qfx
