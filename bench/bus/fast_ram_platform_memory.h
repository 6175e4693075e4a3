// A fast RAM user that hands the fast RAM platform memory as a bus master
// does: pages of the benchmark's own, allocated on the first request of each
// slab and freed with the user.
#pragma once

#include <cstdint>
#include <vector>

#include "bus/fastram/fast_ram_dmi.h"
#include "runtime/system_helpers.h"

namespace bench {

class FastRamPlatformMemory : public FastRAM::DMI::Master {
public:
    FastRamPlatformMemory() = default;
    FastRamPlatformMemory(const FastRamPlatformMemory&) = delete;
    FastRamPlatformMemory& operator=(const FastRamPlatformMemory&) = delete;
    ~FastRamPlatformMemory() override {
        for (const Pages& pages : pages_) freePages(pages.memory, pages.size);
    }

    uint8_t* getPlatformDMI(uint64_t, uint64_t size) override {
        auto* memory = static_cast<uint8_t*>(allocatePages(size, kPagesReadWrite));
        if (memory != nullptr) pages_.push_back({memory, size});
        return memory;
    }

private:
    struct Pages {
        uint8_t* memory;
        uint64_t size;
    };
    std::vector<Pages> pages_;
};

}  // namespace bench
