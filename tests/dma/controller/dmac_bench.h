// The DMA controller in simulated time: a 25 MHz clock, the controller from
// its factory, a scripted master on its register slave, a memory on each
// master port, and probes of channel 0's interrupt line, the two combined
// interrupt lines and the trace. The script runs on a simulation thread;
// one simulation per process.
#pragma once

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bus/master/bus_master_factory.h"
#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_factory.h"
#include "dma/controller/uvo_dmac_trace_sources.h"
#include "tests/dma/controller/trace_log.h"
#include "tests/peripherals/rig/clocked_tree.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/memory_slave.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/signal_probe.h"

namespace dma_test {

using Lines = std::vector<std::string>;

// Channel register offsets from the channel's base.
enum ChannelOffset : uint32_t {
    CMD = 0x00,
    STATUS = 0x04,
    INTREN = 0x08,
    CTRL = 0x0C,
    SRCADDR = 0x10,
    SRCADDRHI = 0x14,
    DESADDR = 0x18,
    DESADDRHI = 0x1C,
    XSIZE = 0x20,
    XSIZEHI = 0x24,
    XADDRINC = 0x30,
    YADDRSTRIDE = 0x34,
    FILLVAL = 0x38,
    YSIZE = 0x3C,
    TMPLTCFG = 0x40,
    SRCTMPLT = 0x44,
    DESTMPLT = 0x48,
    SRCTRIGINCFG = 0x4C,
    DESTRIGINCFG = 0x50,
    TRIGOUTCFG = 0x54,
    STREAMINTCFG = 0x68,
    LINKATTR = 0x70,
    AUTOCFG = 0x74,
    LINKADDR = 0x78,
    LINKADDRHI = 0x7C,
    ERRINFO = 0x90,
};

// CH_CMD commands and CH_STATUS bits the scenarios use.
inline constexpr uint32_t ENABLECMD = 1u << 0;
inline constexpr uint32_t CLEARCMD = 1u << 1;
inline constexpr uint32_t DISABLECMD = 1u << 2;
inline constexpr uint32_t STOPCMD = 1u << 3;
inline constexpr uint32_t PAUSECMD = 1u << 4;
inline constexpr uint32_t RESUMECMD = 1u << 5;
inline constexpr uint32_t STAT_DONE = 1u << 16;
inline constexpr uint32_t STAT_ERR = 1u << 17;
inline constexpr uint32_t STAT_DISABLED = 1u << 18;
inline constexpr uint32_t STAT_STOPPED = 1u << 19;
inline constexpr uint32_t STAT_PAUSED = 1u << 20;
inline constexpr uint32_t STAT_RESUMEWAIT = 1u << 21;
inline constexpr uint32_t STAT_SRCTRIGINWAIT = 1u << 24;

// CH_CTRL from its fields.
struct Control {
    uint32_t transize = 2;
    uint32_t xtype = 1;
    uint32_t ytype = 0;
    uint32_t priority = 0;
    uint32_t reloadType = 0;
    uint32_t doneType = 1;
    uint32_t extra = 0;  // further bits as they are
    uint32_t word() const {
        return transize | priority << 4 | xtype << 9 | ytype << 12 | reloadType << 18 | doneType << 21 |
               extra;
    }
};

// A table row's name as a test name: every character but letters and
// digits becomes '_'.
inline std::string testName(std::string name) {
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// Bytes first, first + 1, ... (count of them).
inline std::vector<uint8_t> sequence(size_t count, uint8_t first = 1) {
    std::vector<uint8_t> bytes(count);
    for (size_t k = 0; k < count; ++k) bytes[k] = static_cast<uint8_t>(first + k);
    return bytes;
}

class DmacBench {
public:
    static constexpr uint64_t kClockHz = 25'000'000;
    static constexpr uint64_t kMemoryBytes = 0x10000;

    explicit DmacBench(const loom::Params& params = {})
        : clocked_(kClockHz),
          dut_(create_uvo_dmac_factory(), "top:dmac", params, zrk_test::simulationEngine()),
          cpu_("top:cpu", dut_.port("qfxbus_s")),
          streamPeer_("top:stream_peer", nullptr),
          streamGenerator_(streamPeer_.createRandomContextTransactionGenerator()),
          memory("top:memory", kMemoryBytes),
          memory1("top:memory1", kMemoryBytes),
          irq(zrk_test::nowTicks),
          irqCombSec(zrk_test::nowTicks),
          irqCombNonsec(zrk_test::nowTicks) {
        clocked_.clockOut()->connectTo(dut_.port("clk_in"));
        dut_.port("qfxbus_m0")->connectTo(memory.busPort());
        dut_.port("qfxbus_m1")->connectTo(memory1.busPort());
        dut_.port("irq_channel[0]")->connectTo(&irq.port());
        dut_.port("irq_comb_sec")->connectTo(&irqCombSec.port());
        dut_.port("irq_comb_nonsec")->connectTo(&irqCombNonsec.port());
        resetIn.connectTo(dut_.port("reset_in"));
        bootEnable.connectTo(dut_.port("boot_en"));
        bootAddress.connectTo(dut_.port("boot_addr"));
        streamPeer_.busPort.connectTo(dut_.port("qfxbus_stream_in[0]"));
    }

    // A stream beat written to channel 0's stream input: 16 data bytes and
    // the attribute word of byte count and last flag.
    qfx::Tx_Result streamIn(uint32_t size, bool last, uint8_t first = 1) {
        std::vector<uint8_t> data = sequence(16, first);
        qfx::AccessDescriptor access;
        access.size = 4;
        access.data = data.data();
        qfx::TransactionAttributes attributes;
        attributes.flags = size | uint32_t{last} << 31;
        qfx::RequestContext context;
        return streamGenerator_->write(&attributes, &context, 0, access);
    }

    // Starts the clock and the controller; `beforeReset` runs between the
    // controller's init and its reset (boot inputs, trace listeners).
    void start() {
        clocked_.tree.start();
        dut_.start();
    }

    uvo_dmac& dmac() { return dut_.as<uvo_dmac>(); }
    // The "reset" control behaviour, as a parent's reset sends it.
    void controlReset() { dut_.drive().reset(0); }

    // Records every later event of the named sources ("ChannelCommand", ...).
    void trace(const std::vector<std::string>& names) {
        for (const auto& entry : dmac().traceSources().inRegistrationOrder())
            for (const std::string& name : names)
                if (name == entry.source->getName()) traces.listen(*entry.source);
    }

    static uint64_t channelBase(unsigned channel) { return 0x1000 + 0x100 * channel; }
    void write(unsigned channel, uint32_t offset, uint32_t value) {
        writeAt(channelBase(channel) + offset, value);
    }
    // A register by its offset in the controller's register space.
    void writeAt(uint64_t offset, uint32_t value) { cpu_.writeChecked("write", access(offset), value); }
    uint32_t read(unsigned channel, uint32_t offset) {
        std::vector<uint8_t> bytes;
        cpu_.read(access(channelBase(channel) + offset), bytes);
        uint32_t value = 0;
        for (size_t k = 0; k < bytes.size() && k < 4; ++k) value |= uint32_t{bytes[k]} << (8 * k);
        return value;
    }
    // A one-dimensional copy on `channel`: units of 2^transize bytes.
    void program(unsigned channel, const Control& control, uint64_t source, uint64_t destination,
                 uint32_t sourceCount, uint32_t destinationCount) {
        write(channel, CTRL, control.word());
        write(channel, SRCADDR, static_cast<uint32_t>(source));
        write(channel, SRCADDRHI, static_cast<uint32_t>(source >> 32));
        write(channel, DESADDR, static_cast<uint32_t>(destination));
        write(channel, DESADDRHI, static_cast<uint32_t>(destination >> 32));
        write(channel, XSIZE, (sourceCount & 0xFFFF) | destinationCount << 16);
        write(channel, XSIZEHI, (sourceCount >> 16) | (destinationCount >> 16) << 16);
        write(channel, XADDRINC, 0x00010001);
        write(channel, INTREN, 0x3);
    }

    void waitCycles(uint64_t cycles) const { clocked_.waitCycles(cycles); }

    // Bytes `first`, `first` + 1, ... from `address` on.
    void fill(uint64_t address, size_t count, uint8_t first = 1) {
        for (size_t k = 0; k < count; ++k) memory.bytes[address + k] = static_cast<uint8_t>(first + k);
    }
    std::vector<uint8_t> bytes(uint64_t address, size_t count) const {
        return {memory.bytes.begin() + static_cast<long>(address),
                memory.bytes.begin() + static_cast<long>(address + count)};
    }
    void putWord(uint64_t address, uint32_t word) {
        for (unsigned k = 0; k < 4; ++k) memory.bytes[address + k] = static_cast<uint8_t>(word >> (8 * k));
    }

private:
    static periph_rig::Access access(uint64_t address) {
        periph_rig::Access a;
        a.address = address;
        a.flags = periph_rig::PRIVILEGED;
        return a;
    }

    periph_rig::ClockedTree clocked_;
    periph_rig::ComponentUnderTest dut_;
    periph_rig::ScriptedMaster cpu_;
    qfx::BusMasterImpl streamPeer_;
    std::unique_ptr<qfx::RandomContextTransactionGenerator> streamGenerator_;

public:
    periph_rig::MemorySlave memory;
    periph_rig::MemorySlave memory1;
    periph_rig::SignalProbe irq;
    periph_rig::SignalProbe irqCombSec;
    periph_rig::SignalProbe irqCombNonsec;
    loom::Signal resetIn;
    loom::Signal bootEnable;
    loom::ValuePort64 bootAddress;
    TraceLog traces;
};

}  // namespace dma_test
