// A bridge on a test bench: a test RAM on its bus master port and a bus
// master that reaches its register window, both from the peripheral rig.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/component/component_base.h"
#include "memory_slave.h"
#include "scripted_master.h"

namespace bridges_test {

class BridgeRig {
public:
    static constexpr uint64_t kRamSize = 0x40000;

    explicit BridgeRig(loom::ComponentBase& bridge)
        : ram("ram", kRamSize), cpu("cpu", bridge.findPort("qfxbus_s")) {
        bridge.findPort("qfxbus_m")->connectTo(ram.busPort());
    }

    // A register access of `size` bytes at `offset` of the window.
    qfx::Tx_Result writeRegister(uint64_t offset, uint64_t value, uint32_t size = 4) {
        std::vector<uint8_t> bytes(size);
        std::memcpy(bytes.data(), &value, size);
        return cpu.write({offset, size}, bytes);
    }
    qfx::Tx_Result readRegister(uint64_t offset, uint64_t& value, uint32_t size = 4) {
        std::vector<uint8_t> bytes;
        const qfx::Tx_Result result = cpu.read({offset, size}, bytes);
        value = 0;
        if (!bytes.empty()) std::memcpy(&value, bytes.data(), std::min<size_t>(bytes.size(), sizeof value));
        return result;
    }
    uint32_t readRegister(uint64_t offset) {
        uint64_t value = 0;
        readRegister(offset, value);
        return static_cast<uint32_t>(value);
    }

    void poke32(uint64_t address, uint32_t value) { std::memcpy(&ram.bytes[address], &value, 4); }
    void poke16(uint64_t address, uint16_t value) { std::memcpy(&ram.bytes[address], &value, 2); }
    void pokeBytes(uint64_t address, const std::string& bytes) {
        std::memcpy(&ram.bytes[address], bytes.data(), bytes.size());
    }
    uint32_t peek32(uint64_t address) const {
        uint32_t value;
        std::memcpy(&value, &ram.bytes[address], 4);
        return value;
    }
    std::string peekBytes(uint64_t address, size_t length) const {
        return std::string(reinterpret_cast<const char*>(&ram.bytes[address]), length);
    }

    periph_rig::MemorySlave ram;
    periph_rig::ScriptedMaster cpu;
};

}  // namespace bridges_test
