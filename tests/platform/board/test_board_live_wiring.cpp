// The board built through its factory over the platform's types, wired: no
// lookup report, each decoder's windows in row order, the address-map
// control port left unbound, the junctions in front of the lines with
// several drivers, one delivery over the repeated link, accesses of a
// test master reaching memories and registers through both maps, and the
// transcribed TQB2 map against the live routing.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bus/interconnect/bus_decoder.h"
#include "bus/master/bus_master_factory.h"
#include "debug/core/factory_handle.h"
#include "debug/qedi/qedi_base_records.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/protocol/signal_port.h"
#include "framework/protocol/signal_protocols.h"
#include "peripherals/memory/ram_device.h"
#include "platform/board/board.h"
#include "platform/board/board_children.h"
#include "platform/board/board_factory.h"
#include "platform/board/board_wiring.h"
#include "platform/component_types.h"
#include "platform/hlx200/hlx200.h"
#include "platform/hlx200/hlx200_children.h"
#include "tests/platform/board/board_address_maps.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// The child `instance` of a composite's child table.
template <size_t N>
loom::ComponentBase* childOf(const gen::TypedComposite& composite, const gen::TypedChildRow (&children)[N],
                             const std::string& instance) {
    for (size_t i = 0; i < N; ++i) {
        if (instance == children[i].instanceName) return composite.child(i);
    }
    return nullptr;
}

// Records the values its signal input receives.
class SignalReceiver {
public:
    SignalReceiver() { loom::bindBehaviour<&SignalReceiver::setValue>(port.connector.setValue, this); }
    loom::Signal port;
    std::vector<loom::SignalState> values;

private:
    void setValue(loom::SignalState state) { values.push_back(state); }
};

// Records the values its 64-bit value input receives.
class ValueReceiver {
public:
    ValueReceiver() { loom::bindBehaviour<&ValueReceiver::setValue>(port.connector.setValue, this); }
    gen::Value_64_45 port;
    std::vector<unsigned long> values;

private:
    void setValue(unsigned long value) { values.push_back(value); }
};

class BoardLiveWiring : public ::testing::Test {
protected:
    void build(const std::string& platformType) {
        loom::FactoryHandle factory(gen::new_ZRK_TQB2_UVO_ComponentFactory());
        testing::internal::CaptureStdout();
        component.reset(factory->instantiate("zrk_tqb2", zrk_test::FakeScheduler::context(),
                                             {{"platform_type", platformType}}));
        printed = testing::internal::GetCapturedStdout();
        tqb2 = dynamic_cast<gen::Component__ZRK_TQB2_UVO*>(component.get());
        ASSERT_NE(tqb2, nullptr);
    }

    loom::ComponentBase* child(const std::string& instance) const {
        return childOf(*tqb2, gen::board::kChildren, instance);
    }
    // The memories map their storage at init.
    void initialise() {
        loom::LOOMControlProtocol control;
        control.connectTo(tqb2->findPort("$control"));
        control.connector.init();
    }

    zrk_test::FakeScheduler scheduler;
    std::unique_ptr<loom::ComponentBase> component;
    gen::Component__ZRK_TQB2_UVO* tqb2 = nullptr;
    std::string printed;
};

std::string windowName(const gen::WiringWindow& w) {
    char text[64];
    std::snprintf(text, sizeof text, "qfxbus_m_range[%llx..%llx]", static_cast<unsigned long long>(w.low),
                  static_cast<unsigned long long>(w.high));
    return text;
}

TEST_F(BoardLiveWiring, EachDecoderHoldsItsWindowsInRowOrder) {
    build("0");
    EXPECT_EQ(printed.find("findPort() failed"), std::string::npos) << printed;
    std::map<std::string, std::vector<std::string>> expected;
    for (const gen::WiringRow& row : gen::board::kWiringRows) {
        if (row.isWindow()) expected[row.window.decoder].push_back(windowName(row.window));
    }
    EXPECT_EQ(expected.size(), 15u);
    for (const auto& [instance, names] : expected) {
        SCOPED_TRACE(instance);
        auto* decoder = dynamic_cast<qfx::BusDecoder*>(child(instance));
        ASSERT_NE(decoder, nullptr);
        std::vector<std::string> windows;
        for (size_t i = 0; i < decoder->mappingCount(); ++i)
            windows.push_back(decoder->mappingAt(i)->getName());
        EXPECT_EQ(windows, names);
        EXPECT_EQ(decoder->defaultMapping(), nullptr);
    }
    EXPECT_EQ(expected["exclusive_monitor_decoder"][0], "qfxbus_m_range[0..ffffffff]");

    gen::Builtin__AddressablePortProtocol_45& control = tqb2->wiring().addressMapControl();
    EXPECT_EQ(control.getName(), "tmp_addressmap_control");
    EXPECT_EQ(control.getParent(), tqb2);
    EXPECT_TRUE(control.connector.mapRange.isUnbound());
    EXPECT_EQ(tqb2->lookupPort("tmp_addressmap_control"), nullptr);
}

TEST_F(BoardLiveWiring, TheLinesWithSeveralDriversHaveAJunction) {
    build("0");
    const gen::CompositeWiring& wiring = tqb2->wiring();
    for (int32_t i = 0; i < 128; ++i) {
        for (const char* line : {"IRQ0", "IRQ1"}) {
            const gen::SignalJunction* junction = wiring.junctionBefore(nullptr, line, i);
            ASSERT_NE(junction, nullptr) << line << "[" << i << "]";
            EXPECT_EQ(junction->inputCount(), 2u);
        }
    }
    for (const auto& [instance, port] : {std::pair<const char*, const char*>{nullptr, "NMI"},
                                         {"signal_router", "dual_timer"},
                                         {"hlx200", "warm_reset"}}) {
        const gen::SignalJunction* junction = wiring.junctionBefore(instance, port);
        ASSERT_NE(junction, nullptr) << port;
        EXPECT_EQ(junction->inputCount(), 2u);
    }
    // Single drivers and lines of other protocols keep their plain links.
    EXPECT_EQ(wiring.junctionBefore("hlx200", "po_reset"), nullptr);
    EXPECT_EQ(wiring.junctionBefore("hlx200", "idau_invalidate_region"), nullptr);
    EXPECT_EQ(wiring.junctionCount(), 259u);
}

TEST_F(BoardLiveWiring, TwoTimersOnOneInterruptLineKeepItAssertedUntilBothRelease) {
    build("0");
    auto* hlx = dynamic_cast<gen::Component__HLX200*>(child("hlx200"));
    ASSERT_NE(hlx, nullptr);
    loom::ComponentBase* boardRouter = child("signal_router");
    loom::ComponentBase* hlxRouter = childOf(*hlx, gen::hlx200::kChildren, "signal_router");
    loom::Signal boardTimer;
    loom::Signal hlxTimer;
    SignalReceiver line8;
    boardTimer.connectTo(boardRouter->findPort("timer_0"));
    hlxTimer.connectTo(hlxRouter->findPort("timer_0"));
    tqb2->findPort("IRQ0[8]")->connectTo(&line8.port);

    using S = loom::SignalState;
    boardTimer.connector.setValue(S::Asserted);
    hlxTimer.connector.setValue(S::Released);
    EXPECT_EQ(line8.values, (std::vector<S>{S::Asserted, S::Asserted}));
    hlxTimer.connector.setValue(S::Asserted);
    boardTimer.connector.setValue(S::Released);
    hlxTimer.connector.setValue(S::Released);
    EXPECT_EQ(line8.values,
              (std::vector<S>{S::Asserted, S::Asserted, S::Asserted, S::Asserted, S::Released}));
}

TEST_F(BoardLiveWiring, TheRepeatedInvalidationLinkDeliversOnce) {
    build("1");
    gen::Value_64_45 announcer;
    ValueReceiver subsystem;
    announcer.connectTo(tqb2->findPort("idau_invalidate_region"));
    child("hlx200")->findPort("idau_invalidate_region")->connectTo(&subsystem.port);
    announcer.connector.setValue(0x1000000020000000ul);
    EXPECT_EQ(subsystem.values, std::vector<unsigned long>{0x1000000020000000ul});
}

// An access of a test master at an entry, read back at the memory the
// maps name through its debug memory, or answered there.
struct LiveCase {
    const char* title;
    const char* platformType;
    // The entry: empty for the board's bus port, else a child's master
    // port, in whose place the test master binds to the port it is linked to.
    const char* instance;
    const char* port;
    uint64_t address;
    qfx::Tx_Result result;
    // The memory that keeps the word written, and where; empty for none.
    const char* memory;
    uint64_t at;
};

// clang-format off
const LiveCase kLiveCases[] = {
    {"ssram1 through its upper alias", "0", "", "qfxbus", 0x00400010, qfx::Tx_Result::OK, "ssram1", 0x10},
    {"ssram2 through its secure upper alias", "0", "", "qfxbus", 0x30400020, qfx::Tx_Result::OK, "ssram2", 0x20000020},
    {"the PSRAM", "0", "", "qfxbus", 0x21000100, qfx::Tx_Result::OK, "PSRAM", 0x21000100},
    {"the extra PSRAM of the TQB2 map", "0", "", "qfxbus", 0x22000200, qfx::Tx_Result::OK, "PSRAM", 0x22000200},
    {"the second PSRAM", "0", "", "qfxbus", 0x60000040, qfx::Tx_Result::OK, "PSRAM_Z16", 0x40},
    {"a gap of the TQB2 peripherals", "0", "", "qfxbus", 0x40003000, qfx::Tx_Result::ABORT, "", 0},
    {"the TAVI timer off its platform type", "0", "", "qfxbus", 0x40114000, qfx::Tx_Result::ABORT, "", 0},
    {"beyond the streaming bridges", "0", "", "qfxbus", 0x4FF80000, qfx::Tx_Result::ABORT, "", 0},
    {"the first UART's registers", "0", "", "qfxbus", 0x40004000, qfx::Tx_Result::OK, "", 0},
    {"ssram1 from the Tarn map", "1", "", "qfxbus", 0x10000010, qfx::Tx_Result::OK, "ssram1", 0x10},
    {"ssram2's Tarn cells", "2", "", "qfxbus", 0x38200010, qfx::Tx_Result::OK, "ssram2", 0x28200010},
    {"the extra PSRAM of the Tarn map", "1", "", "qfxbus", 0x81000010, qfx::Tx_Result::OK, "PSRAM", 0x81000010},
    {"beyond the extra PSRAM", "1", "", "qfxbus", 0x83000000, qfx::Tx_Result::ABORT, "", 0},
    {"the expansion window of the TAVI timer off its type", "1", "", "qfxbus", 0x40113000, qfx::Tx_Result::ABORT, "", 0},
    {"a protection controller's configuration page", "1", "", "qfxbus", 0x58008000, qfx::Tx_Result::OK, "", 0},
    {"the UVO controller's entry on type 1", "1", "tqb2_uvo_dmac", "qfxbus_m0", 0x21000010, qfx::Tx_Result::OK, "PSRAM", 0x21000010},
    {"dma0's chain on type 0", "0", "dma0", "qfxbus0_m", 0x00000020, qfx::Tx_Result::OK, "ssram1", 0x20},
};
// clang-format on

// A privileged, secure word access of a test master.
class TestMaster {
public:
    explicit TestMaster(loom::Port* entry) { master_.busPort.connectTo(entry); }
    qfx::Tx_Result access(bool read, uint64_t address, uint32_t& value) {
        qfx::TransactionAttributes attributes;
        attributes.flags = qfx::attr::PRIVILEGED;
        qfx::AccessDescriptor descriptor;
        descriptor.size = 2;
        descriptor.data = reinterpret_cast<uint8_t*>(&value);
        qfx::RequestContext context;
        return read ? generator_->read(&attributes, &context, address, descriptor)
                    : generator_->write(&attributes, &context, address, descriptor);
    }

private:
    qfx::BusMasterImpl master_{"test:master", nullptr};
    std::unique_ptr<qfx::RandomContextTransactionGenerator> generator_{
        master_.createRandomContextTransactionGenerator()};
};

// The slave port the link row from a child's master port binds it to.
loom::Port* linkedSlave(gen::Component__ZRK_TQB2_UVO& tqb2, const LiveCase& c) {
    if (*c.instance == '\0') return tqb2.findPort(c.port);
    for (const gen::WiringRow& row : gen::board::kWiringRows) {
        if (row.isWindow() || row.from.isOwn() || row.to.isOwn()) continue;
        if (std::string(row.from.instance) == c.instance && std::string(row.from.port) == c.port)
            return childOf(tqb2, gen::board::kChildren, row.to.instance)->findPort(row.to.port);
    }
    return nullptr;
}

// The word at `at` of the RAM device `memory`, read through its debug memory.
uint32_t ramWord(loom::ComponentBase* memory, uint64_t at) {
    auto* ram = dynamic_cast<gen::Component__RAMDevice*>(memory);
    if (ram == nullptr) {
        ADD_FAILURE() << "not a RAM device";
        return 0;
    }
    uint64_t bytes[4] = {};
    const loom::QEDIMemoryAccessDescriptor byteUnits{1, 1, 0};
    ram->readRamContents(0, 0, at, 4, bytes, false, byteUnits);
    return static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24);
}

TEST_F(BoardLiveWiring, AccessesReachTheMapsChildren) {
    for (const char* platformType : {"0", "1", "2"}) {
        build(platformType);
        initialise();
        for (const LiveCase& c : kLiveCases) {
            if (std::string(c.platformType) != platformType) continue;
            SCOPED_TRACE(c.title);
            TestMaster master(linkedSlave(*tqb2, c));
            uint32_t value = 0x5EED0000u + static_cast<uint32_t>(c.address & 0xFFFF);
            const uint32_t written = value;
            EXPECT_EQ(master.access(false, c.address, value), c.result);
            value = 0;
            EXPECT_EQ(master.access(true, c.address, value), c.result);
            if (*c.memory == '\0') continue;
            EXPECT_EQ(value, written);
            EXPECT_EQ(ramWord(child(c.memory), c.at), written);
        }
    }
}

// The TQB2 map as transcribed, against the live board on platform type 0,
// at the first, middle and last word of each range: an aborted range
// answers the abort, a memory keeps a word written at the address the map
// gives, and any other slave answers as it does to the same read made
// straight at its port (the streaming bridges refuse reads without a
// script).
TEST_F(BoardLiveWiring, TheLiveBoardRoutesTheTqb2Map) {
    build("0");
    initialise();
    TestMaster master(tqb2->findPort("qfxbus"));
    for (const board_test::MapRange& range : board_test::tqb2Map(true)) {
        const std::string end = range.end;
        const size_t dot = end.find('.');
        loom::ComponentBase* slave = child(end.substr(0, dot));
        const bool memory = dynamic_cast<gen::Component__RAMDevice*>(slave) != nullptr;
        std::unique_ptr<TestMaster> direct;
        if (slave != nullptr && !memory)
            direct = std::make_unique<TestMaster>(slave->findPort(end.substr(dot + 1)));
        for (uint64_t address : {range.low, (range.low + (range.high - range.low) / 2) & ~uint64_t{3},
                                 range.high & ~uint64_t{3}}) {
            SCOPED_TRACE(std::to_string(address) + " to " + end);
            const uint64_t at = range.atLow + (address - range.low);
            uint32_t value = 0x5EED0000u ^ static_cast<uint32_t>(address);
            const uint32_t written = value;
            if (board_test::aborted(range.end)) {
                EXPECT_EQ(master.access(true, address, value), qfx::Tx_Result::ABORT);
            } else if (direct) {
                uint32_t there = 0;
                EXPECT_EQ(master.access(true, address, value), direct->access(true, at, there));
            } else {
                ASSERT_TRUE(memory);
                EXPECT_EQ(master.access(false, address, value), qfx::Tx_Result::OK);
                EXPECT_EQ(ramWord(slave, at), written);
            }
        }
    }
}

}  // namespace
