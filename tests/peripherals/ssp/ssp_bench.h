// The synchronous serial port from its factory on the rig, without a
// simulation (it has no timing): a scripted master on its register window,
// a serial peer on `txd` that may answer on `rxd` inside the transfer, a
// recorder of its receive DMA requests, and one log of every level driven on
// its interrupt outputs, in order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/device_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "peripherals/ssp/bs223_ssp_tqb2.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/input_driver.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/support/fake_scheduler.h"

namespace ssp_test {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using Level = loom::SignalState;

enum Offset : uint32_t {
    SSPCR0 = 0x000,
    SSPDR = 0x008,
    SSPSR = 0x00C,
    SSPCPSR = 0x010,
    SSPIMSC = 0x014,
    SSPRIS = 0x018,
    SSPMIS = 0x01C,
    SSPICR = 0x020,
};

// The serial peer: records each word sent on `txd` and, when told to,
// answers it at once on the port's `rxd`.
class SerialPeer {
public:
    explicit SerialPeer(loom::Port* rxd) : reply_(rxd) {
        loom::bindBehaviour<&SerialPeer::setValue>(port.connector.setValue, this);
    }
    void answerWith(uint32_t word) { answer_ = word; }
    // A word the peer sends on its own.
    void send(uint32_t word) { reply_.drive(word); }

    nms::Value_45 port;
    std::vector<uint32_t> sent;

private:
    void setValue(unsigned int word) {
        sent.push_back(word);
        if (answer_) reply_.drive(*answer_);
    }

    periph_rig::InputDriver<nms::Value_45> reply_;
    std::optional<uint32_t> answer_;
};

// The levels driven on the four interrupt outputs, as "<line>=<A|R>".
class InterruptLog {
public:
    InterruptLog() {
        bind<&InterruptLog::rxintr>(ports[0]);
        bind<&InterruptLog::rorintr>(ports[1]);
        bind<&InterruptLog::rtintr>(ports[2]);
        bind<&InterruptLog::intr>(ports[3]);
    }
    static constexpr const char* kNames[] = {"rxintr", "rorintr", "rtintr", "intr"};

    nms::Signal_45 ports[4];
    std::vector<std::string> levels;

private:
    template <auto Member>
    void bind(nms::Signal_45& port) {
        loom::bindBehaviour<Member>(port.connector.setValue, this);
    }
    void record(const char* line, Level level) {
        levels.push_back(std::string(line) + (level == Level::Asserted ? "=A" : "=R"));
    }
    void rxintr(Level level) { record("rxintr", level); }
    void rorintr(Level level) { record("rorintr", level); }
    void rtintr(Level level) { record("rtintr", level); }
    void intr(Level level) { record("intr", level); }
};

class DmaRequestLog {
public:
    DmaRequestLog() { loom::bindBehaviour<&DmaRequestLog::request>(port.connector.request, this); }
    nms::BD417_DMAC_DmaPortProtocol_45 port;
    std::vector<uint32_t> requests;

private:
    void request(unsigned int word) { requests.push_back(word); }
};

class SspBench {
public:
    // With `peers` false, `txd`, `rxd` and `rx_dma_port` stay unbound.
    explicit SspBench(bool peers = true)
        : dut(nms::create_BS223_SSP_TQB2_factory(), "top:ssp", {}, zrk_test::FakeScheduler::context()),
          peer(dut.port("rxd")) {
        periph_rig::installRigAdapterMaker();
        for (int i = 0; i < 4; ++i) dut.port(InterruptLog::kNames[i])->connectTo(&interrupts.ports[i]);
        if (peers) {
            dut.port("txd")->connectTo(&peer.port);
            dut.port("rx_dma_port")->connectTo(&dma.port);
        }
        dut.configure();
        dut.start();
    }

    void write(const std::string& step, uint32_t offset, uint32_t value) {
        cpu.writeChecked(step, {offset}, value);
    }
    void expect(const std::string& step, uint32_t offset, uint32_t value) {
        cpu.readChecked(step, {offset}, value);
    }
    uint32_t read(uint32_t offset) {
        std::vector<uint8_t> bytes;
        cpu.read({offset}, bytes);
        return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
               uint32_t{bytes[3]} << 24;
    }

    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut;
    SerialPeer peer;
    InterruptLog interrupts;
    DmaRequestLog dma;
    periph_rig::ScriptedMaster cpu{"top:cpu", dut.port("qfxbus")};
};

}  // namespace ssp_test
