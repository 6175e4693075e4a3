// Socket-bridge requests as a guest makes them: each record of the input
// stores bytes somewhere in a 64 KiB memory on the bridge's bus master, then
// writes a register of the bridge's window through its bus slave port, with
// any offset, width and 32-bit value (a write of 4 bytes runs operation
// offset / 4 on the request block at the value's address), against the
// real host socket layer inside a network namespace of the target's own.
// Every request on a block in the memory must end with its result in word 0.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "debug/core/factory_handle.h"
#include "hostio/bridges/vsocket_bridge.h"
#include "hostio/bridges/vsocket_bridge_factory.h"
#include "tests/peripherals/rig/memory_slave.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/support/fuzz_input.h"
#include "tests/support/fuzz_network.h"

namespace {

constexpr uint32_t kMemoryBytes = 0x10000;
constexpr int kMaxRequests = 64;
// Offsets a little past the window, which the bridge refuses.
constexpr uint32_t kOffsets = KPX::VSocketBridge::kWindowSize + 0x10;
// Stands for the result word before a request runs.
constexpr uint32_t kUnanswered = 0xDEADBEEF;

// The bridge with its memory and a master that writes its registers.
struct SocketRig {
    SocketRig()
        : bridge(static_cast<KPX::VSocketBridge*>(loom::FactoryHandle(KPX::makeVSocketBridgeFactory())
                                                      ->instantiate("board:kpx_vsocket", nullptr, {}))),
          memory("board:memory", kMemoryBytes),
          cpu("board:cpu", bridge->findPort("qfxbus_s")) {
        bridge->findPort("qfxbus_m")->connectTo(memory.busPort());
    }

    uint32_t load32(uint32_t address) const {
        uint32_t value;
        std::memcpy(&value, &memory.bytes[address], 4);
        return value;
    }
    void store32(uint32_t address, uint32_t value) { std::memcpy(&memory.bytes[address], &value, 4); }

    std::unique_ptr<KPX::VSocketBridge> bridge;
    periph_rig::MemorySlave memory;
    periph_rig::ScriptedMaster cpu;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrk_fuzz::isolateNetwork();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrk_fuzz::FuzzInput in(data, size);
    SocketRig rig;
    for (int requests = 0; requests < kMaxRequests && !in.empty(); ++requests) {
        const uint32_t offset = in.byte() % kOffsets;
        const uint32_t width = 1u << (in.byte() % 4);
        const uint32_t block = in.u32();
        const uint32_t at = in.u16();
        const std::vector<uint8_t> stored = in.piece();
        const size_t fits = std::min<size_t>(stored.size(), kMemoryBytes - at);
        std::copy_n(stored.begin(), fits, rig.memory.bytes.begin() + at);
        rig.memory.accesses.clear();

        const bool inWindow = offset < KPX::VSocketBridge::kWindowSize;
        const bool runs = inWindow && width == 4 && offset % 4 == 0;
        const bool answerable = runs && offset != 0 && block <= kMemoryBytes - 4;
        if (answerable) rig.store32(block, kUnanswered);
        std::vector<uint8_t> value(width, 0);
        std::memcpy(value.data(), &block, std::min<size_t>(width, sizeof block));
        const qfx::Tx_Result result = rig.cpu.write({offset, width}, value);
        // Only a request whose result word the memory refuses fails the write.
        if (runs && (offset == 0 || answerable)) zrk_fuzz::require(result == qfx::Tx_Result::OK);
        if (!inWindow) zrk_fuzz::require(result != qfx::Tx_Result::OK);
        if (answerable) zrk_fuzz::require(rig.load32(block) != kUnanswered);
    }
    return 0;
}
