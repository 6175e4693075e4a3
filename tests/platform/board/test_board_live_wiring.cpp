// The board built through its factory over the platform's types, wired: no
// lookup report, each decoder's windows in row order, the address-map
// control port left unbound, the junctions in front of the lines with
// several drivers, one delivery over the repeated link, accesses of a
// test master reaching memories and registers through both maps, and the
// transcribed TQB2, Tarn and HLX-200 maps against the live routing.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "bus/interconnect/bus_decoder.h"
#include "debug/core/factory_handle.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/protocol/signal_port.h"
#include "framework/protocol/signal_protocols.h"
#include "platform/board/board.h"
#include "platform/board/board_children.h"
#include "platform/board/board_factory.h"
#include "platform/board/board_wiring.h"
#include "platform/component_types.h"
#include "platform/hlx200/hlx200.h"
#include "platform/hlx200/hlx200_children.h"
#include "tests/platform/board/board_address_maps.h"
#include "tests/platform/hlx200/hlx200_address_map.h"
#include "tests/platform/wiring/live_routing.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using wiring_test::ramWord;
using wiring_test::TestMaster;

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

// The windows of each decoder, as the board's table of decoders counts them.
const std::map<std::string, size_t> kWindowCounts = {
    {"exclusive_monitor_decoder", 8},
    {"exclusive_monitor_decoder_tqb2", 6},
    {"exclusive_monitor_decode_extra_psram_tqb2", 1},
    {"qfxbusdecoder", 3},
    {"tqb2_busdecoder", 11},
    {"tqb2_extra_psram_busdecoder", 1},
    {"tqb2_peripherals", 33},
    {"tarnss_customer_ext_decoder", 22},
    {"exclusive_monitor_decoder_tarnss", 1},
    {"exclusive_monitor_decode_extra_psram_tarnss", 1},
    {"tarnss_psram_qfxbusdecoder", 1},
    {"tarnss_busdecoder", 15},
    {"tarnss_extra_psram_busdecoder", 1},
    {"tarnss_peripherals_expansion1", 27},
    {"tarnss_customer_vsi_decoder", 8},
};

// The rows' windows in row order on each decoder, as many as the board's
// table of decoders counts (what each window routes is checked against the
// transcribed maps below).
TEST_F(BoardLiveWiring, EachDecoderHoldsItsWindowsInRowOrder) {
    build("0");
    EXPECT_EQ(printed.find("findPort() failed"), std::string::npos) << printed;
    std::map<std::string, std::vector<std::string>> expected;
    for (const gen::WiringRow& row : gen::board::kWiringRows) {
        if (row.isWindow()) expected[row.window.decoder].push_back(windowName(row.window));
    }
    EXPECT_EQ(expected.size(), kWindowCounts.size());
    for (const auto& [instance, count] : kWindowCounts) {
        SCOPED_TRACE(instance);
        auto* decoder = dynamic_cast<qfx::BusDecoder*>(child(instance));
        ASSERT_NE(decoder, nullptr);
        std::vector<std::string> windows;
        for (size_t i = 0; i < decoder->mappingCount(); ++i)
            windows.push_back(decoder->mappingAt(i)->getName());
        EXPECT_EQ(windows.size(), count);
        EXPECT_EQ(windows, expected[instance]);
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

// The slave port the link row from a child's master port binds it to; the
// board's own port for an empty instance.
loom::Port* linkedSlave(gen::Component__ZRK_TQB2_UVO& tqb2, const std::string& instance,
                        const std::string& port) {
    if (instance.empty()) return tqb2.findPort(port);
    for (const gen::WiringRow& row : gen::board::kWiringRows) {
        if (row.isWindow() || row.from.isOwn() || row.to.isOwn()) continue;
        if (row.from.instance == instance && row.from.port == port)
            return childOf(tqb2, gen::board::kChildren, row.to.instance)->findPort(row.to.port);
    }
    return nullptr;
}

TEST_F(BoardLiveWiring, AccessesReachTheMapsChildren) {
    for (const char* platformType : {"0", "1", "2"}) {
        build(platformType);
        initialise();
        for (const LiveCase& c : kLiveCases) {
            if (std::string(c.platformType) != platformType) continue;
            SCOPED_TRACE(c.title);
            TestMaster master(linkedSlave(*tqb2, c.instance, c.port));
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

// What the map says of an address: the slave port "<instance>.<port>" (an
// instance of the board, or "hlx200." and an instance of the subsystem) and
// the address there, or the abort.
struct MapEnd {
    std::string end;
    uint64_t at;
    bool aborted() const { return end.rfind("aborted", 0) == 0 || end.rfind("unbound", 0) == 0; }
};

template <class Range>
const Range& rangeAt(const std::vector<Range>& map, uint64_t address) {
    for (const Range& range : map) {
        if (range.low <= address && address <= range.high) return range;
    }
    throw std::logic_error("the map leaves " + std::to_string(address) + " out");
}

MapEnd boardEnd(const board_test::MapRange& range, uint64_t address, int platformType) {
    const char* end = platformType == 3 && range.onTypeThree != nullptr ? range.onTypeThree : range.end;
    return {end, range.atLow + (address - range.low)};
}

// What the HLX-200's map says of an address it keeps.
MapEnd subsystemEnd(const hlx200_test::MapRange& kept, uint64_t address, uint32_t platformType) {
    if (!hlx200_test::holds(kept.when, platformType)) return {std::string("aborted by ") + kept.router, 0};
    const MapEnd end{kept.end, 0};
    if (end.aborted()) return end;
    return {"hlx200." + end.end, kept.seenAtLow + (address - kept.low)};
}

// The child "<instance>" or "hlx200.<instance>" that `end` names.
loom::ComponentBase* endChild(gen::Component__ZRK_TQB2_UVO& tqb2, const std::string& end) {
    const std::string instance = end.substr(0, end.rfind('.'));
    const size_t dot = instance.find('.');
    loom::ComponentBase* child = childOf(tqb2, gen::board::kChildren, instance.substr(0, dot));
    if (dot == std::string::npos || child == nullptr) return child;
    return childOf(dynamic_cast<gen::Component__HLX200&>(*child), gen::hlx200::kChildren,
                   instance.substr(dot + 1));
}

// An access of `master` at `address` meets what `expected` says: the abort,
// a memory keeping the word, or a slave answering as it does at its port.
void expectEnd(gen::Component__ZRK_TQB2_UVO& tqb2, TestMaster& master, uint64_t address,
               const MapEnd& expected) {
    SCOPED_TRACE(std::to_string(address) + " to " + expected.end);
    if (expected.aborted()) {
        uint32_t value = 0;
        EXPECT_EQ(master.access(true, address, value), qfx::Tx_Result::ABORT);
        return;
    }
    wiring_test::expectReaches(master, address, endChild(tqb2, expected.end),
                               expected.end.substr(expected.end.rfind('.') + 1), expected.at);
}

// The TQB2 map as transcribed, against the live board on platform type 0,
// at the first, middle and last word of each range (the streaming bridges
// refuse reads without a script, at their port as through the map).
TEST_F(BoardLiveWiring, TheLiveBoardRoutesTheTqb2Map) {
    build("0");
    initialise();
    TestMaster master(tqb2->findPort("qfxbus"));
    for (const board_test::MapRange& range : board_test::tqb2Map(true)) {
        for (uint64_t address : wiring_test::probedWords(range.low, range.high))
            expectEnd(*tqb2, master, address, boardEnd(range, address, 0));
    }
}

// The Tarn map as transcribed, against the live board on platform types 1 to
// 3, from the entry that the subsystem's outgoing bus port is linked to.
TEST_F(BoardLiveWiring, TheLiveBoardRoutesTheTarnMap) {
    for (int type = 1; type <= 3; ++type) {
        SCOPED_TRACE("platform type " + std::to_string(type));
        build(std::to_string(type));
        initialise();
        TestMaster master(linkedSlave(*tqb2, "hlx200", hlx200_test::kCustomerExt));
        for (const board_test::MapRange& range : board_test::tarnssMap()) {
            for (uint64_t address : wiring_test::probedWords(range.low, range.high))
                expectEnd(*tqb2, master, address, boardEnd(range, address, type));
        }
    }
}

// The processors on platform types 1 to 3: the HLX-200's map as transcribed
// for what the subsystem keeps, and the Tarn map for what it passes out,
// probed at the first, middle and last word of the ranges of both maps.
TEST_F(BoardLiveWiring, TheProcessorsSeeTheSubsystemsMapInFrontOfTheTarnMap) {
    const std::vector<hlx200_test::MapRange>& subsystem = hlx200_test::hlx200Map();
    const std::vector<board_test::MapRange> tarn = board_test::tarnssMap();
    std::set<uint64_t> addresses;
    for (const auto& range : subsystem) {
        for (uint64_t address : wiring_test::probedWords(range.low, range.high)) addresses.insert(address);
    }
    for (const auto& range : tarn) {
        for (uint64_t address : wiring_test::probedWords(range.low, range.high)) addresses.insert(address);
    }
    for (int type = 1; type <= 3; ++type) {
        SCOPED_TRACE("platform type " + std::to_string(type));
        build(std::to_string(type));
        initialise();
        TestMaster master(tqb2->findPort("qfxbus"));
        for (uint64_t address : addresses) {
            const hlx200_test::MapRange& kept = rangeAt(subsystem, address);
            const bool passedOut = kept.end == std::string(hlx200_test::kCustomerExt);
            const MapEnd expected = passedOut ? boardEnd(rangeAt(tarn, address), address, type)
                                              : subsystemEnd(kept, address, static_cast<uint32_t>(type));
            expectEnd(*tqb2, master, address, expected);
        }
    }
}

}  // namespace
