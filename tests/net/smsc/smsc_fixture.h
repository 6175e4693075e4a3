// An Ethernet controller under test without a simulation: built with the
// given parameters, started as a parent starts it (init, interconnect,
// reset; a recording back-end can replace the one opened), and reached through a bus master and a guest
// driver; the diagnostics it passes to its hook are collected.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/protocol/signal_port.h"
#include "net/pktif/hsif.h"
#include "net/smsc/mmu.h"
#include "net/smsc/smsc.h"
#include "net/smsc/smsc_core.h"
#include "net/smsc/smsc_diagnostic.h"
#include "tests/net/guest_driver.h"
#include "tests/support/fake_scheduler.h"

namespace net_test {

// A back-end that records what the holder tells it and serves frames the
// test queues.
class RecordingBackend : public PktInterface {
public:
    void SetMACAddress(const uint8_t* address) override { mac.assign(address, address + 6); }
    void SetAddressFilter(bool on) override { calls.push_back(std::string("filter ") + (on ? "1" : "0")); }
    void SetRxEnable(bool on) override { calls.push_back(std::string("rx ") + (on ? "1" : "0")); }
    void SetAllMulticast(bool on) override { calls.push_back(std::string("allmulti ") + (on ? "1" : "0")); }
    void SetMulticastTable(const uint8_t* table) override { multicast.assign(table, table + 8); }
    bool Init(const char*, bool) override { return true; }
    void Reset() override { calls.push_back("reset"); }
    bool Start() override { return true; }
    void Stop() override { calls.push_back("stop"); }
    bool Send(const uint8_t* data, uint32_t length) override {
        sent.emplace_back(data, data + length);
        return accept;
    }
    bool RxPending() override { return !queued.empty(); }
    uint32_t RxSize() override { return queued.empty() ? 0 : static_cast<uint32_t>(queued.front().size()); }
    RxPacket* RxGet() override;
    void RxFree(RxPacket* packet) override;

    std::vector<std::string> calls;
    std::vector<uint8_t> mac;
    std::vector<uint8_t> multicast;
    std::vector<Frame> sent;
    std::vector<Frame> queued;
    bool accept = true;

private:
    RxPacket current_;
    Frame taken_;
};

// Queues frames on a host thread, as the packet pipe does, and tells the
// controller from that thread.
class HostThreadBackend : public RecordingBackend {
public:
    explicit HostThreadBackend(PktInterface::Listener& listener) : listener_(listener) {}
    void deliverFromThread(const Frame& frame);

private:
    PktInterface::Listener& listener_;
};

class SmscUnderTest {
public:
    explicit SmscUnderTest(const loom::Params& params = {{"enabled", "true"}});

    // Puts a recording back-end in place (frames it serves are drained at
    // once when `virtualEthernet`) and resets the controller again.
    RecordingBackend& record(bool virtualEthernet = false);

    SMSCcore& core() { return smsc->core(); }
    MMU& mmu() { return smsc->core().mmu(); }
    // Every level driven on "intr" so far, 0 active and 1 inactive.
    const std::vector<int>& levels() const { return levels_; }

    // Serves the controller's asynchronous signal when the test asks.
    zrk_test::FakeScheduler scheduler;
    // Collected from before the controller is built.
    std::vector<std::string> diagnostics;

private:
    struct Watch {
        explicit Watch(std::vector<std::string>& into);
        ~Watch();
    };
    Watch watch_{diagnostics};

public:
    std::unique_ptr<SMSC> smsc;
    BusWindow bus;
    GuestDriver driver{bus};

private:
    void onInterrupt(loom::SignalState state) { levels_.push_back(static_cast<int>(state)); }

    loom::LOOMControlProtocol control_;
    loom::Signal interrupt_;
    std::vector<int> levels_;
};

}  // namespace net_test
