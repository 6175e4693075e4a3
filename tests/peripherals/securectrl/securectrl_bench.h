// The secure control register block from its factory, without a
// simulation: scripted masters on its four register maps and on the
// filter's input, a sparse memory for the whole address space behind the
// filter (standing for flash, SRAM and the windows), an attribution unit on
// "idau", and a probe on every output.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bus/bridge/idau.h"
#include "bus/bridge/idau_factory.h"
#include "bus/protocol/bus_ports.h"
#include "bus/slave/bus_slave.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/signal_protocols.h"
#include "peripherals/securectrl/securectrl_registers.h"
#include "peripherals/securectrl/tqb2_securectrl.h"
#include "tests/peripherals/rig/bus_map_changes.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/input_driver.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/signal_probe.h"
#include "tests/peripherals/rig/value_probe.h"
#include "tests/support/fake_scheduler.h"

namespace securectrl_test {

namespace sc = loom::periph::secctrl;
using loom::SignalState;
using periph_rig::DEBUG;
using periph_rig::NON_SECURE;
using periph_rig::PRIVILEGED;
using qfx::Tx_Result;

// The gating registers' offsets in the TQB2 secure map.
constexpr uint32_t FLASH_CTRL = sc::FLASH_SET + sc::X_CTRL;
constexpr uint32_t FLASH_WMK_RBAR = sc::FLASH_SET + sc::X_WMK_RBAR;
constexpr uint32_t FLASH_WMK_RLAR = sc::FLASH_SET + sc::X_WMK_RLAR;
constexpr uint32_t FLASH_BLK_MAX = sc::FLASH_SET + sc::X_BLK_MAX;
constexpr uint32_t FLASH_BLK_CFG = sc::FLASH_SET + sc::X_BLK_CFG;
constexpr uint32_t FLASH_BLK_IDX = sc::FLASH_SET + sc::X_BLK_IDX;
constexpr uint32_t FLASH_BLK_LUT = sc::FLASH_SET + sc::X_BLK_LUT;
constexpr uint32_t SRAM_CTRL = sc::SRAM_SET + sc::X_CTRL;
constexpr uint32_t SRAM_BLK_MAX = sc::SRAM_SET + sc::X_BLK_MAX;
constexpr uint32_t SRAM_BLK_CFG = sc::SRAM_SET + sc::X_BLK_CFG;
constexpr uint32_t SRAM_BLK_IDX = sc::SRAM_SET + sc::X_BLK_IDX;
constexpr uint32_t SRAM_BLK_LUT = sc::SRAM_SET + sc::X_BLK_LUT;

constexpr uint8_t kFill = 0x5A;
constexpr uint32_t kFilled = 0x5A5A5A5A;

// Every address answers: unwritten bytes read kFill. Counts the accesses
// that reach it.
class SparseMemory {
public:
    SparseMemory() : slave_("top:memory", nullptr, 0, 3) {
        slave_.setAccess(0, ~0ul, qfx::ACCESS_READ_WRITE, qfx::DO_DOWNSTREAM_BUS_ACCESS);
        loom::bindBehaviour<&SparseMemory::read>(device_.connector.read, this);
        loom::bindBehaviour<&SparseMemory::write>(device_.connector.write, this);
        loom::bindBehaviour<&SparseMemory::read>(device_.connector.debugRead, this);
        loom::bindBehaviour<&SparseMemory::write>(device_.connector.debugWrite, this);
        slave_.devicePort().connectTo(&device_);
    }
    loom::Port* busPort() { return &slave_.busPort(); }

    uint32_t accesses = 0;

private:
    qfx::Tx_Result read(qfx::ReadTransaction tx) {
        ++accesses;
        for (uint32_t k = 0; k < tx.getAccessWidth(); ++k) {
            const auto found = bytes_.find(tx.getAddress() + k);
            tx.getData()[k] = found != bytes_.end() ? found->second : kFill;
        }
        return qfx::Tx_Result::OK;
    }
    qfx::Tx_Result write(qfx::WriteTransaction tx) {
        ++accesses;
        for (uint32_t k = 0; k < tx.getAccessWidth(); ++k) bytes_[tx.getAddress() + k] = tx.getData()[k];
        return qfx::Tx_Result::OK;
    }

    std::map<uint64_t, uint8_t> bytes_;
    qfx::BusSlave slave_;
    qfx::Device device_;
};

// One change per refresh of the filter.
using periph_rig::BusMapChanges;

// The regions whose records the attribution unit replaced, in order, from
// its "invalidate_region" output (the base in the upper 32 bits).
struct IdauWrites {
    explicit IdauWrites(loom::Port* output) {
        loom::bindBehaviour<&IdauWrites::invalidated>(port.connector.setValue, this);
        port.connectTo(output);
    }
    void invalidated(unsigned long value) { bases.push_back(value >> 32); }

    loom::ValuePort64 port;
    std::vector<uint64_t> bases;
};

// A register access of `size` bytes; privileged unless `flags` says otherwise.
inline periph_rig::Access reg(uint64_t offset, uint32_t size = 4, uint32_t flags = PRIVILEGED) {
    return {offset, size, 1, flags};
}

// A 4-byte data access through the filter.
inline periph_rig::Access data(uint64_t address, uint32_t flags = PRIVILEGED) {
    return {address, 4, 1, flags};
}

using ValueProbe = periph_rig::ValueProbe<ZRK_TQB2_Tessel_Z44_UVO_NMS::ValueState_45, uint32_t>;

struct SecureCtrlBench {
    // Started (init, interconnect, reset) unless `start` is false.
    explicit SecureCtrlBench(const loom::Params& params = {}, bool start = true)
        : dut(ZRK_TQB2_Tessel_Z44_UVO_NMS::create_TQB2_SecureCtrl_factory(), "top:secctrl", params,
              zrk_test::FakeScheduler::context()) {
        dut.port("mem_gating_filter_out")->connectTo(memory.busPort());
        dut.port("idau")->connectTo(&idauUnit.qfxbus_s);
        for (const char* name : kSignalOutputs) {
            signals[name] = std::make_unique<periph_rig::SignalProbe>();
            dut.port(name)->connectTo(&signals[name]->port());
        }
        for (const char* name : kValueOutputs) {
            values[name] = std::make_unique<ValueProbe>();
            dut.port(name)->connectTo(&values[name]->port());
        }
        if (start) dut.start();
    }

    periph_rig::SignalProbe& signal(const std::string& name) { return *signals.at(name); }
    ValueProbe& value(const std::string& name) { return *values.at(name); }
    // The levels a signal output was sent, in order.
    std::vector<SignalState> sent(const std::string& name) {
        std::vector<SignalState> levels;
        for (const auto& change : signal(name).changes) levels.push_back(change.second);
        return levels;
    }
    std::vector<uint32_t> sentValues(const std::string& name) {
        std::vector<uint32_t> sentWords;
        for (const auto& change : value(name).changes) sentWords.push_back(change.second);
        return sentWords;
    }
    // Forgets what every probe recorded.
    void clearProbes() {
        for (auto& probe : signals) probe.second->changes.clear();
        for (auto& probe : values) probe.second->changes.clear();
    }

    // Privileged secure 4-byte accesses to a map.
    static void set(periph_rig::ScriptedMaster& map, uint32_t offset, uint32_t value) {
        map.writeChecked("register write", reg(offset), value);
    }
    static uint32_t get(periph_rig::ScriptedMaster& map, uint32_t offset) {
        std::vector<uint8_t> bytes;
        map.read(reg(offset), bytes);
        return bytes.size() == 4 ? bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24
                                 : 0xBAD;
    }
    // The attribution unit's record for `address`.
    const qfx::IDAURegion& idauRecord(uint64_t address) { return idauUnit.findRegion(address); }

    static constexpr const char* kSignalOutputs[] = {
        "dbgen_out",      "niden_out",   "spiden_out",  "spniden_out", "nsdefslv_out", "cpuwait_out[0]",
        "cpuwait_out[1]", "dma0_secure", "dma1_secure", "dma2_secure", "dma3_secure",  "SecureErrorIRQ",
        "mpc_out",        "ppc_out",     "msc_out",     "brg_out",
    };
    static constexpr const char* kValueOutputs[] = {
        "apbnsppc0",      "apbnsppc1",      "ahbnsppcexp[0]", "ahbnsppcexp[1]", "ahbnsppcexp[2]",
        "ahbnsppcexp[3]", "apbnsppcexp[0]", "apbnsppcexp[1]", "apbnsppcexp[2]", "apbnsppcexp[3]",
        "apbpppc0",       "apbpppc1",       "ahbpppcexp[0]",  "ahbpppcexp[1]",  "ahbpppcexp[2]",
        "ahbpppcexp[3]",  "apbpppcexp[0]",  "apbpppcexp[1]",  "apbpppcexp[2]",  "apbpppcexp[3]",
        "security_resp",
    };

    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut;
    SparseMemory memory;
    qfx::IDAU<256> idauUnit{"top:idau", nullptr, qfx::buildIDAUParameterList(), {}};
    IdauWrites idauWrites{&idauUnit.invalidate_region};
    std::map<std::string, std::unique_ptr<periph_rig::SignalProbe>> signals;
    std::map<std::string, std::unique_ptr<ValueProbe>> values;
    periph_rig::ScriptedMaster tqb2Secure{"top:cpu_s_tqb2", dut.port("qfxbus_secure_tqb2")};
    periph_rig::ScriptedMaster tqb2NonSecure{"top:cpu_ns_tqb2", dut.port("qfxbus_nonsecure_tqb2")};
    periph_rig::ScriptedMaster tarnSecure{"top:cpu_s_tarn", dut.port("qfxbus_secure_tarnss")};
    periph_rig::ScriptedMaster tarnNonSecure{"top:cpu_ns_tarn", dut.port("qfxbus_nonsecure_tarnss")};
    periph_rig::ScriptedMaster filter{"top:cpu", dut.port("mem_gating_filter_in")};
};

}  // namespace securectrl_test
