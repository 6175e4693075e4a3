// The HLX-200 built through its factory over the platform's types, wired:
// the windows each decoder holds, the address-map control port left unbound,
// no lookup report, the junctions in front of the inputs with several
// drivers, accesses of a test master on "dma_qfxbus_s" arriving at a
// recording slave on "customer_ext_qfxbus_m", or at the children, and the
// transcribed map against the live routing from both inputs on every
// platform type.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bus/interconnect/bus_decoder.h"
#include "bus/slave/bus_slave.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/loom_control_protocol.h"
#include "platform/component_types.h"
#include "platform/hlx200/hlx200.h"
#include "platform/hlx200/hlx200_children.h"
#include "platform/hlx200/hlx200_wiring.h"
#include "tests/platform/hlx200/hlx200_address_map.h"
#include "tests/platform/hlx200/hlx200_fixture.h"
#include "tests/platform/wiring/live_routing.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using hlx200_test::FactoryHandle;

// A 4 GiB bus slave whose device records the address of every access.
class RecordingSlave {
public:
    RecordingSlave() {
        slave_.setAccess(0, ~0ul, qfx::ACCESS_READ_WRITE, qfx::DO_DOWNSTREAM_BUS_ACCESS);
        loom::bindBehaviour<&RecordingSlave::read>(device_.connector.read, this);
        loom::bindBehaviour<&RecordingSlave::write>(device_.connector.write, this);
        slave_.devicePort().connectTo(&device_);
    }
    loom::Port* busPort() { return &slave_.busPort(); }

    std::vector<uint64_t> addresses;

private:
    qfx::Tx_Result read(qfx::ReadTransaction tx) {
        addresses.push_back(tx.getAddress());
        return qfx::Tx_Result::OK;
    }
    qfx::Tx_Result write(qfx::WriteTransaction tx) {
        addresses.push_back(tx.getAddress());
        return qfx::Tx_Result::OK;
    }

    qfx::BusSlave slave_{"test:customer", nullptr, uint64_t{1} << 32, 3};
    qfx::Device device_;
};

// The child `instance` of the HLX-200.
loom::ComponentBase* childOf(gen::Component__HLX200& hlx, const std::string& instance) {
    for (size_t i = 0; i < gen::hlx200::kChildCount; ++i) {
        if (instance == gen::hlx200::kChildren[i].instanceName) return hlx.child(i);
    }
    return nullptr;
}

class HLX200LiveWiring : public ::testing::Test {
protected:
    HLX200LiveWiring() {
        FactoryHandle factory(gen::create_HLX200_factory());
        testing::internal::CaptureStdout();
        component.reset(
            factory->instantiate("hlx200", zrk_test::FakeScheduler::context(), {{"platform_type", "2"}}));
        printed = testing::internal::GetCapturedStdout();
        hlx = dynamic_cast<gen::Component__HLX200*>(component.get());
        master = std::make_unique<wiring_test::TestMaster>(hlx->findPort("dma_qfxbus_s"));
        hlx->findPort("customer_ext_qfxbus_m")->connectTo(customer.busPort());
    }

    qfx::BusDecoder* decoder(const std::string& instance) {
        return dynamic_cast<qfx::BusDecoder*>(childOf(*hlx, instance));
    }

    // A privileged, secure access of 2^size bytes from the DMA input.
    qfx::Tx_Result access(bool read, uint64_t address, uint32_t& value, int32_t size = 2) {
        return master->access(read, address, value, size);
    }

    zrk_test::FakeScheduler scheduler;
    std::unique_ptr<loom::ComponentBase> component;
    gen::Component__HLX200* hlx = nullptr;
    std::string printed;
    RecordingSlave customer;
    std::unique_ptr<wiring_test::TestMaster> master;
};

std::string windowName(const gen::WiringWindow& w) {
    char text[64];
    std::snprintf(text, sizeof text, "qfxbus_m_range[%llx..%llx]", static_cast<unsigned long long>(w.low),
                  static_cast<unsigned long long>(w.high));
    return text;
}

// The windows of each decoder, as the subsystem's description counts them.
const std::map<std::string, size_t> kWindowCounts = {
    {"exclusive_monitor_decoder", 5},
    {"tarnss_internal_sram_decoder", 3},
    {"qfxbusdecoder", 15},
    {"tarnss_peripherals_subsystem", 9},
    {"ppu_busdecoder", 12},
    {"internal_sram_mpc_busdecoder", 3},
};

// The rows' windows in row order on each decoder, as many as the
// description counts (what each window routes is checked against the
// transcribed map below).
TEST_F(HLX200LiveWiring, EachDecoderHoldsItsWindowsInRowOrder) {
    ASSERT_NE(hlx, nullptr);
    EXPECT_EQ(printed.find("findPort() failed"), std::string::npos) << printed;
    std::map<std::string, std::vector<std::string>> expected;
    for (const gen::WiringRow& row : gen::hlx200::kWiringRows) {
        if (row.isWindow()) expected[row.window.decoder].push_back(windowName(row.window));
    }
    EXPECT_EQ(expected.size(), kWindowCounts.size());
    for (const auto& [instance, count] : kWindowCounts) {
        SCOPED_TRACE(instance);
        qfx::BusDecoder* held = decoder(instance);
        ASSERT_NE(held, nullptr);
        std::vector<std::string> windows;
        for (size_t i = 0; i < held->mappingCount(); ++i) windows.push_back(held->mappingAt(i)->getName());
        EXPECT_EQ(windows.size(), count);
        EXPECT_EQ(windows, expected[instance]);
        EXPECT_EQ(held->defaultMapping(), nullptr);
    }
    ASSERT_FALSE(expected["exclusive_monitor_decoder"].empty());
    EXPECT_EQ(expected["exclusive_monitor_decoder"][1], "qfxbus_m_range[20000000..20007fff]");

    gen::Builtin__AddressablePortProtocol_45& control = hlx->wiring().addressMapControl();
    EXPECT_EQ(control.getName(), "tmp_addressmap_control");
    EXPECT_EQ(control.getParent(), hlx);
    EXPECT_TRUE(control.connector.mapRange.isUnbound());
    EXPECT_EQ(hlx->lookupPort("tmp_addressmap_control"), nullptr);
}

TEST_F(HLX200LiveWiring, WhatTheSubsystemDoesNotKeepLeavesUnchanged) {
    for (uint64_t address : {0x00000000ull, 0x1FFFFFFFull, 0x21000000ull, 0x4008D000ull, 0xFFFFFFFFull}) {
        SCOPED_TRACE(address);
        customer.addresses.clear();
        uint32_t value = 0;
        EXPECT_EQ(access(true, address, value, 0), qfx::Tx_Result::OK);
        EXPECT_EQ(customer.addresses, std::vector<uint64_t>{address});
    }
}

// The signal inputs with several drivers, each given a junction.
struct MultiDriven {
    const char* receiver;
    const char* port;
    std::vector<const char*> drivers;
};

const MultiDriven kMultiDriven[] = {
    {"signal_router", "dual_timer", {"qwell_dualtimer", "qwell_dualtimer"}},
    {"sys_ppu",
     "wakerequest",
     {"pdcm", "acg_sram0", "acg_sram1", "acg_sram2", "acg_sram3", "acg_cpu0", "acg_cpu1"}},
    {"cpu0core_ppu", "wakerequest", {"pdcm", "acg_cpu0"}},
    {"cpu1core_ppu", "wakerequest", {"pdcm", "acg_cpu1"}},
    {"ram0_ppu", "wakerequest", {"pdcm", "acg_sram0"}},
    {"ram1_ppu", "wakerequest", {"pdcm", "acg_sram1"}},
    {"ram2_ppu", "wakerequest", {"pdcm", "acg_sram2"}},
    {"ram3_ppu", "wakerequest", {"pdcm", "acg_sram3"}},
};

TEST_F(HLX200LiveWiring, SignalInputsWithSeveralDriversHaveAJunction) {
    for (const MultiDriven& input : kMultiDriven) {
        SCOPED_TRACE(input.receiver);
        const gen::SignalJunction* junction = hlx->wiring().junctionBefore(input.receiver, input.port);
        ASSERT_NE(junction, nullptr);
        EXPECT_EQ(junction->inputCount(), input.drivers.size());
    }
    EXPECT_NE(hlx->wiring().junctionBefore("signal_router", "dual_timer"), nullptr);
}

struct LiveCase {
    const char* title;
    uint64_t address;
    // Written first unless 0; then read back.
    uint32_t written;
    uint32_t read;
    qfx::Tx_Result result;
};

const LiveCase kLiveCases[] = {
    {"the configuration page of the first SRAM's protection controller answers BLK_MAX", 0x50083010, 0, 3,
     qfx::Tx_Result::OK},
    {"the first SRAM bank keeps a word", 0x20000100, 0x12345678, 0x12345678, qfx::Tx_Result::OK},
    {"the same bank through its second alias", 0x30000104, 0xCAFEF00D, 0xCAFEF00D, qfx::Tx_Result::OK},
    {"the second SRAM bank on this platform type", 0x20008000, 0x0BADF00D, 0x0BADF00D, qfx::Tx_Result::OK},
    {"the peripheral controller's unbound master port 5 aborts", 0x40088000, 0, 0, qfx::Tx_Result::ABORT},
};

TEST_F(HLX200LiveWiring, AccessesReachTheChildren) {
    // The memories map their storage at init.
    loom::LOOMControlProtocol control;
    control.connectTo(hlx->findPort("$control"));
    control.connector.init();
    for (const LiveCase& c : kLiveCases) {
        SCOPED_TRACE(c.title);
        uint32_t value = c.written;
        if (c.written != 0) {
            EXPECT_EQ(access(false, c.address, value), c.result);
        }
        value = 0;
        EXPECT_EQ(access(true, c.address, value), c.result);
        EXPECT_EQ(value, c.read);
        EXPECT_TRUE(customer.addresses.empty());
    }
}

// The map as transcribed, against a live HLX-200 of each platform type, from
// both inputs, at the first, middle and last word of each range: a range
// whose router holds it back, an unclaimed offset and the peripheral
// controller's unbound output abort; the own output receives the address
// unchanged; memories keep a word at the address seen there; other slaves
// answer as they do to the same read made straight at their port.
TEST(HLX200LiveMap, TheLiveSubsystemRoutesItsMap) {
    zrk_test::FakeScheduler scheduler;
    for (uint32_t type = 0; type <= 4; ++type) {
        FactoryHandle factory(gen::create_HLX200_factory());
        testing::internal::CaptureStdout();
        std::unique_ptr<loom::ComponentBase> component(factory->instantiate(
            "hlx200", zrk_test::FakeScheduler::context(), {{"platform_type", std::to_string(type)}}));
        testing::internal::GetCapturedStdout();
        auto& hlx = dynamic_cast<gen::Component__HLX200&>(*component);
        RecordingSlave customer;
        hlx.findPort(hlx200_test::kCustomerExt)->connectTo(customer.busPort());
        loom::LOOMControlProtocol control;
        control.connectTo(hlx.findPort("$control"));
        control.connector.init();
        for (const char* input : {"qfxbus_s", "dma_qfxbus_s"}) {
            wiring_test::TestMaster master(hlx.findPort(input));
            uint64_t next = 0;
            for (const hlx200_test::MapRange& range : hlx200_test::hlx200Map()) {
                EXPECT_EQ(range.low, next) << "the map leaves a gap";
                next = range.high + 1;
                const std::string end = range.end;
                const bool routed = hlx200_test::holds(range.when, type);
                for (uint64_t address : wiring_test::probedWords(range.low, range.high)) {
                    SCOPED_TRACE(std::string(input) + " type " + std::to_string(type) + " address " +
                                 std::to_string(address) + " to " + end);
                    const uint64_t seen = range.seenAtLow + (address - range.low);
                    uint32_t value = 0;
                    if (!routed || end.rfind("aborted", 0) == 0 || end.rfind("unbound", 0) == 0) {
                        EXPECT_EQ(master.access(true, address, value), qfx::Tx_Result::ABORT);
                    } else if (end == hlx200_test::kCustomerExt) {
                        customer.addresses.clear();
                        EXPECT_EQ(master.access(true, address, value), qfx::Tx_Result::OK);
                        EXPECT_EQ(customer.addresses, std::vector<uint64_t>{seen});
                    } else {
                        const size_t dot = end.find('.');
                        wiring_test::expectReaches(master, address, childOf(hlx, end.substr(0, dot)),
                                                   end.substr(dot + 1), seen);
                    }
                }
            }
            EXPECT_EQ(next, uint64_t{1} << 32);
        }
    }
}

}  // namespace
