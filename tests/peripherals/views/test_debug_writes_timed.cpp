// A debugger's writes against the bus's, with time passing: for each kind,
// two instances on one 25 MHz clock, one taking every register's writes
// over the bus and the other the same values from a debugger through its
// view, in the same order and at the same simulated times. After each write,
// and again once time has passed, every register of the two views reads
// alike without side effects; at the end the two have driven the same
// outputs (lines, GPIO outputs, the serial ports' peers) at the same times.
// Kinds with hand-written views are among them: the four-timer block (its
// four dual timers' views through its window), the power policy unit, the
// secure control block, the UVO DMA controller and the Ethernet controller.
// One simulation per kind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "debug/core/qedi.h"
#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_factory.h"
#include "framework/composite/leaf_component.h"
#include "net/smsc/smsc_factory.h"
#include "net/smsc/smsc_registers.h"
#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/fpga/fpga_sysctrl.h"
#include "peripherals/power/ppu_v0_factory.h"
#include "peripherals/securectrl/securectrl_registers.h"
#include "peripherals/securectrl/tqb2_securectrl.h"
#include "peripherals/security/tarnss_mpc.h"
#include "peripherals/ssp/bs223_ssp_tqb2.h"
#include "peripherals/sysregs/tarnss_cpu_identity.h"
#include "peripherals/sysregs/tarnss_message_handling_unit.h"
#include "peripherals/sysregs/tarnss_system_control.h"
#include "peripherals/sysregs/tarnss_system_info.h"
#include "peripherals/tavi/four_timer_window.h"
#include "peripherals/tavi/tavi_dualtimer.h"
#include "peripherals/timer/qwell_dual_timer.h"
#include "peripherals/timer/timer_factories.h"
#include "tests/peripherals/rig/clocked_tree.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/memory_slave.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/signal_probe.h"
#include "tests/peripherals/rig/value_probe.h"
#include "tests/peripherals/uart/fake_terminal.h"
#include "tests/support/sc_harness.h"

namespace debug_writes_timed {
namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
namespace secctrl = loom::periph::secctrl;

constexpr uint64_t kClockHz = 25'000'000;
// The last, small, value leaves counts that run out while the test runs.
const uint32_t kWritten[] = {0xFFFFFFFFu, 0x00000000u, 0x5A5AA5A5u, 0x00000009u};
// Simulated time after each write, before the views are read again.
constexpr double kPauseUs = 40;
constexpr uint32_t kQuiet = 0;
constexpr uint32_t kWithSideEffects = 1;
constexpr uint32_t kReadOnlyMode = 1;
constexpr const char* kFeatureGroup = "ExtendedTargetFeatureRegisterGroup";
constexpr uint64_t kMemoryBytes = 0x1000;

// How an output is watched.
enum class Probe { Line, Value, ValueState, PeerValue, Serial };

struct Output {
    std::string port;
    Probe probe;
};

// One register as the two instances take it: the debugger writes it through
// the view under `view` with `id` (refused where the view lists it
// read-only, and then left alone on both); the bus writes `bytes` bytes at
// `offset` of port `bus`, after selecting `bank` where it has one.
struct Target {
    std::string view;
    std::string name;
    uint32_t id;
    bool readOnly;
    std::string bus;
    uint64_t offset;
    uint32_t bytes = 4;
    int bank = -1;
};

class Side;
using Lister = std::vector<Target> (*)(Side&);

struct Kind {
    const char* type;
    loom::ComponentFactory* (*make)();
    loom::Params params;
    const char* clock;
    std::vector<Output> outputs;
    // The bus ports the targets name, and the masters to bind to memories.
    std::vector<std::string> buses;
    std::vector<std::string> memories;
    Lister targets;
};

// A register of one view: its name and debugger's id.
struct ViewRegister {
    std::string name;
    uint32_t id;
    uint32_t bits;
    // Listed read-only: the view refuses a debugger's write.
    bool readOnly;
};

std::vector<ViewRegister> registersOf(quorix::QEDI& view, const char* onlyGroup = nullptr) {
    quorix::QEDITargetFeatures_t features;
    EXPECT_EQ(view.QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    std::vector<quorix::QEDIRegisterGroup_t> groups(features.registerGroupCount);
    uint32_t groupCount = 0;
    if (!groups.empty())
        view.QEDIGetRegisterGroups(0, features.registerGroupCount, &groupCount, groups.data());
    std::vector<ViewRegister> found;
    for (uint32_t g = 0; g < groupCount; ++g) {
        const std::string group = groups[g].name;
        if (group == kFeatureGroup || (onlyGroup && group != onlyGroup)) continue;
        std::vector<quorix::QEDIRegisterInfo_t> infos(groups[g].registerCount);
        uint32_t count = 0;
        view.QEDIGetRegisterMap(groups[g].groupId, 0, groups[g].registerCount, &count, infos.data());
        for (uint32_t i = 0; i < count; ++i)
            found.push_back({infos[i].name, infos[i].registerId, infos[i].bitsWide,
                             infos[i].accessMode == kReadOnlyMode});
    }
    return found;
}

uint64_t readRegister(quorix::QEDI& view, uint32_t id, uint32_t sideEffects) {
    quorix::QEDIRegisterValue_t record;
    record.registerId = id;
    uint32_t done = 0;
    EXPECT_EQ(view.QEDIRegisterRead(1, &record, &done, sideEffects), quorix::QEDI_RET_OK);
    uint64_t value = 0;
    std::memcpy(&value, record.bytes, sizeof value);
    return value;
}

quorix::QEDIReturn_t writeRegister(quorix::QEDI& view, uint32_t id, uint32_t value) {
    quorix::QEDIRegisterValue_t record;
    record.registerId = id;
    const uint64_t wide = value;
    std::memcpy(record.bytes, &wide, sizeof wide);
    uint32_t done = 0;
    return view.QEDIRegisterWrite(1, &record, &done, kWithSideEffects);
}

// What an output did, as text: one "time:value" per change.
template <class Changes>
std::string historyOf(const Changes& changes) {
    std::ostringstream text;
    for (const auto& [at, value] : changes) text << at << ':' << static_cast<uint64_t>(value) << ' ';
    return text.str();
}

// One instance of the kind, on the shared clock, with a master on each of
// its register ports, a memory on each of its master ports and a probe on
// each output.
class Side {
public:
    Side(const Kind& kind, const std::string& name, periph_rig::ClockedTree& clocked)
        : dut_(kind.make(), "top:" + name, kind.params, zrk_test::simulationEngine()) {
        if (kind.clock) clocked.clockOut()->connectTo(dut_.port(kind.clock));
        for (const std::string& bus : kind.buses)
            masters_[bus] =
                std::make_unique<periph_rig::ScriptedMaster>("top:" + name + "_" + bus, dut_.port(bus));
        for (const std::string& master : kind.memories) {
            memories_.push_back(
                std::make_unique<periph_rig::MemorySlave>("top:" + name + "_" + master, kMemoryBytes));
            dut_.port(master)->connectTo(memories_.back()->busPort());
        }
        for (const Output& output : kind.outputs) watch(output);
        dut_.configure();
    }

    void start() { dut_.start(); }

    periph_rig::ComponentUnderTest& dut() { return dut_; }
    std::string name() { return dut_.component().getName(); }
    quorix::QEDI& view(const std::string& key) {
        return dut_.debugView(key.empty() ? name() : name() + "." + key).target();
    }

    qfx::Tx_Result busWrite(const Target& t, uint32_t value) {
        std::vector<uint8_t> bytes(t.bytes);
        std::memcpy(bytes.data(), &value, t.bytes);
        return masters_.at(t.bus)->write({t.offset, t.bytes, 1, periph_rig::PRIVILEGED}, bytes);
    }

    // Every register of every view of the kind, read without side effects.
    std::map<std::string, uint64_t> quietReads(const std::vector<std::string>& views) {
        std::map<std::string, uint64_t> values;
        for (const std::string& key : views) {
            quorix::QEDI& target = view(key);
            auto listed = listed_.find(key);
            if (listed == listed_.end()) listed = listed_.emplace(key, registersOf(target)).first;
            for (const ViewRegister& r : listed->second)
                values[key + "." + r.name] = readRegister(target, r.id, kQuiet);
        }
        return values;
    }

    // What each output did, by port.
    std::map<std::string, std::string> outputs() const {
        std::map<std::string, std::string> found;
        for (const auto& [port, history] : histories_) found[port] = history();
        return found;
    }

private:
    void watch(const Output& output) {
        loom::Port* port = dut_.port(output.port);
        switch (output.probe) {
            case Probe::Line: {
                auto probe = std::make_shared<periph_rig::SignalProbe>(zrk_test::nowTicks);
                port->connectTo(&probe->port());
                histories_[output.port] = [probe] { return historyOf(probe->changes); };
                keep_.push_back(probe);
                break;
            }
            case Probe::Value:
                keepValue<nms::Value_45>(output.port, port);
                break;
            case Probe::ValueState:
                keepValue<nms::ValueState_45>(output.port, port);
                break;
            case Probe::PeerValue:
                keepValue<loom::ValuePort>(output.port, port);
                break;
            case Probe::Serial: {
                auto terminal = std::make_shared<uart_test::FakeTerminal>();
                port->connectTo(&terminal->serial);
                histories_[output.port] = [terminal] { return historyOf(terminal->received); };
                keep_.push_back(terminal);
                break;
            }
        }
    }

    template <class Port>
    void keepValue(const std::string& name, loom::Port* port) {
        auto probe = std::make_shared<periph_rig::ValueProbe<Port, unsigned int>>(0u, zrk_test::nowTicks);
        port->connectTo(&probe->port());
        histories_[name] = [probe] { return historyOf(probe->changes); };
        keep_.push_back(probe);
    }

    periph_rig::ComponentUnderTest dut_;
    std::map<std::string, std::unique_ptr<periph_rig::ScriptedMaster>> masters_;
    std::vector<std::unique_ptr<periph_rig::MemorySlave>> memories_;
    std::map<std::string, std::function<std::string()>> histories_;
    // Each view's registers, listed once.
    std::map<std::string, std::vector<ViewRegister>> listed_;
    std::vector<std::shared_ptr<void>> keep_;
};

// ---- The registers each kind's view gives, and where the bus reaches them ----

const ViewRegister& listedAs(const std::vector<ViewRegister>& listed, const std::string& name) {
    static const ViewRegister kNone{};
    for (const ViewRegister& r : listed)
        if (r.name == name) return r;
    ADD_FAILURE() << "no register named " << name;
    return kNone;
}

// A generated component's rows in the view under `key`, numbered by their
// offsets in `bus` from `base`.
std::vector<Target> leafTargets(Side& side, const loom::LeafDescription& d, const std::string& key,
                                const std::string& bus, uint64_t base = 0) {
    const std::vector<ViewRegister> listed = registersOf(side.view(key));
    std::vector<Target> targets;
    for (size_t i = 0; i < d.registerCount; ++i) {
        const ViewRegister& r = listedAs(listed, d.registers[i].name);
        targets.push_back({key, r.name, r.id, r.readOnly, bus, base + d.registers[i].number});
    }
    return targets;
}

template <const char* Bus>
std::vector<Target> ownRows(Side& side) {
    return leafTargets(side, side.dut().as<loom::LeafComponent>().leafDescription(), "", Bus);
}

constexpr char kQfxbus[] = "qfxbus";
constexpr char kQfxbusS[] = "qfxbus_s";
constexpr char kQfxBus[] = "qfxBus";
constexpr char kConfigBus[] = "config_qfxbus_s";

// The four dual timers through the block's window, where it reaches them.
std::vector<Target> fourTimerTargets(Side& side) {
    std::vector<Target> targets;
    for (uint32_t k = 0; k < loom::periph::FOUR_TIMER_COUNT; ++k) {
        const uint64_t base = 0x40u * k;
        for (Target& t : leafTargets(side, nms::Component__QWELL_DualTimer::kLeaf,
                                     "tavi_dualtimer" + std::to_string(k), kQfxbus, base)) {
            const auto route = loom::periph::fourTimerRoute(t.offset);
            if (route && route->timer == k && route->offset == t.offset - base) targets.push_back(t);
        }
    }
    return targets;
}

// The power policy unit: each register's id is its offset.
std::vector<Target> ppuTargets(Side& side) {
    std::vector<Target> targets;
    for (const ViewRegister& r : registersOf(side.view(""), "Default"))
        targets.push_back({"", r.name, r.id, r.readOnly, kQfxbusS, r.id});
    return targets;
}

// The secure control block's numbers are a map's base and its offset.
std::vector<Target> secureControlTargets(Side& side) {
    std::vector<Target> targets =
        leafTargets(side, side.dut().as<loom::LeafComponent>().leafDescription(), "", "");
    for (Target& t : targets) {
        if (t.offset >= secctrl::TARN_NONSECURE_BASE) {
            t.bus = "qfxbus_nonsecure_tarnss";
            t.offset -= secctrl::TARN_NONSECURE_BASE;
        } else if (t.offset >= secctrl::TARN_SECURE_BASE) {
            t.bus = "qfxbus_secure_tarnss";
            t.offset -= secctrl::TARN_SECURE_BASE;
        } else if (t.offset >= secctrl::TQB2_NONSECURE_BASE) {
            t.bus = "qfxbus_nonsecure_tqb2";
            t.offset -= secctrl::TQB2_NONSECURE_BASE;
        } else {
            t.bus = "qfxbus_secure_tqb2";
        }
    }
    return targets;
}

// The UVO DMA controller's registers by name, at their offsets.
std::vector<Target> uvoDmaTargets(Side& side) {
    std::map<std::string, uint64_t> offsets;
    for (const auto& [offset, reg] : side.dut().as<uvo_dmac>().allRegs) offsets[reg->getName()] = offset;
    std::vector<Target> targets;
    for (const ViewRegister& r : registersOf(side.view(""), "Default"))
        targets.push_back({"", r.name, r.id, r.readOnly, kQfxbusS, offsets.at(r.name)});
    return targets;
}

// The Ethernet controller's registers by their numbers in its register
// file, bank x 16 + offset; the bank select, seen in every bank, is taken
// once, in bank 0.
std::vector<Target> ethernetTargets(Side& side) {
    constexpr uint32_t kBankBytes = 16;
    std::vector<Target> targets;
    std::map<std::string, bool> seen;
    for (const ViewRegister& r : registersOf(side.view(""))) {
        if (seen[r.name]) continue;
        seen[r.name] = true;
        const uint32_t number = smscNumberOf(r.name.c_str());
        targets.push_back({"", r.name, r.id, r.readOnly, kQfxbus, number % kBankBytes, r.bits / 8,
                           static_cast<int>(number / kBankBytes)});
    }
    return targets;
}

const std::vector<Output> kNoOutputs;

std::vector<Output> lines(std::initializer_list<const char*> names) {
    std::vector<Output> outputs;
    for (const char* name : names) outputs.push_back({name, Probe::Line});
    return outputs;
}

loom::ComponentFactory* makePpu() {
    return nms::create_PPUv0_factory();
}

const Kind kKinds[] = {
    {"QWELL_Timer",
     &nms::create_QWELL_Timer_factory,
     {},
     "clock",
     lines({"irq_out"}),
     {kQfxbus},
     {},
     &ownRows<kQfxbus>},
    {"QWELL_DualTimer",
     &nms::create_QWELL_DualTimer_factory,
     {},
     "clock",
     lines({"irq_out0", "irq_out1"}),
     {kQfxbus},
     {},
     &ownRows<kQfxbus>},
    {"QWELL_Watchdog",
     &nms::new_QWELL_Watchdog_ComponentFactory,
     {},
     "clk_in",
     lines({"irq_out", "reset_out"}),
     {kQfxbusS},
     {},
     &ownRows<kQfxbusS>},
    {"QWELL_UART",
     &nms::new_QWELL_UART_ComponentFactory,
     {},
     "clock",
     [] {
         std::vector<Output> outputs = lines({"txInt", "rxInt", "txOvrInt", "rxOvrInt"});
         outputs.push_back({"serial_out", Probe::Serial});
         return outputs;
     }(),
     {kQfxbus},
     {},
     &ownRows<kQfxbus>},
    {"QWELL_GPIO",
     &nms::new_QWELL_GPIO_ComponentFactory,
     {},
     nullptr,
     {{"GPIO_Out", Probe::Value}, {"GPIO_MIS", Probe::Value}, {"GPIO_Intr", Probe::Line}},
     {kQfxbus},
     {},
     &ownRows<kQfxbus>},
    {"QWELL_SysCtrl",
     &nms::new_QWELL_SysCtrl_ComponentFactory,
     {},
     "clk_in",
     lines({"remap_out", "pmue_out", "lockupreset_out"}),
     {kQfxbus},
     {},
     &ownRows<kQfxbus>},
    {"FPGA_SysCtrl",
     &nms::create_FPGA_SysCtrl_factory,
     {},
     "clock",
     [] {
         std::vector<Output> outputs = lines({"LCD_CS", "LCD_RESET"});
         outputs.push_back({"FPGA_LED", Probe::Value});
         outputs.push_back({"FPGA_BUTTON", Probe::ValueState});
         return outputs;
     }(),
     {kQfxBus},
     {},
     &ownRows<kQfxBus>},
    {"BD417_DMAC",
     &nms::new_BD417_DMAC_ComponentFactory,
     {},
     "clk_in",
     lines({"interr", "intr", "inttc"}),
     {kQfxbusS},
     {"qfxbus0_m", "qfxbus1_m"},
     &ownRows<kQfxbusS>},
    {"BS223_SSP_TQB2",
     &nms::create_BS223_SSP_TQB2_factory,
     {},
     "clk",
     [] {
         std::vector<Output> outputs = lines({"rxintr", "txintr", "rorintr", "rtintr", "intr"});
         outputs.push_back({"txd", Probe::Value});
         return outputs;
     }(),
     {kQfxbus},
     {},
     &ownRows<kQfxbus>},
    {"TarnSS_SystemInfo",
     &nms::create_TarnSS_SystemInfo_factory,
     {},
     nullptr,
     kNoOutputs,
     {kQfxbusS},
     {},
     &ownRows<kQfxbusS>},
    {"TarnSS_MessageHandlingUnit",
     &nms::create_TarnSS_MessageHandlingUnit_factory,
     {},
     nullptr,
     lines({"intr_out[0]", "intr_out[1]"}),
     {kQfxbusS},
     {},
     &ownRows<kQfxbusS>},
    {"TarnSS_SystemControl",
     &nms::create_TarnSS_SystemControl_factory,
     {},
     nullptr,
     lines({"cpuwait_out[0]", "cpuwait_out[1]", "wicenable_out[0]", "wicenable_out[1]", "po_reset",
            "warm_reset"}),
     {kQfxbusS},
     {},
     &ownRows<kQfxbusS>},
    {"TarnSS_CPUIdentity",
     &nms::create_TarnSS_CPUIdentity_factory,
     {},
     nullptr,
     kNoOutputs,
     {kQfxbusS},
     {},
     &ownRows<kQfxbusS>},
    {"TarnSS_MemoryProtectionController",
     &nms::create_TarnSS_MemoryProtectionController_factory,
     {},
     nullptr,
     kNoOutputs,
     {kConfigBus},
     {},
     &ownRows<kConfigBus>},
    {"TAVI_DualTimer",
     &nms::create_TAVI_DualTimer_factory,
     {},
     "clock",
     lines({"irq_out0", "irq_out1", "irq_out2", "irq_out3", "irq_out4", "irq_out5", "irq_out6", "irq_out7"}),
     {kQfxbus},
     {},
     &fourTimerTargets},
    {"PPUv0",
     &makePpu,
     {},
     nullptr,
     [] {
         std::vector<Output> outputs = lines({"irq", "powerdown"});
         outputs.push_back({"ppuhwstat", Probe::PeerValue});
         return outputs;
     }(),
     {kQfxbusS},
     {},
     &ppuTargets},
    {"TQB2_SecureCtrl",
     &nms::create_TQB2_SecureCtrl_factory,
     {},
     nullptr,
     lines({"SecureErrorIRQ", "nsdefslv_out", "cpuwait_out[0]", "cpuwait_out[1]"}),
     {"qfxbus_secure_tqb2", "qfxbus_nonsecure_tqb2", "qfxbus_secure_tarnss", "qfxbus_nonsecure_tarnss"},
     {},
     &secureControlTargets},
    // The board's two channels.
    {"uvo_dmac",
     &create_uvo_dmac_factory,
     {{"NUM_CHANNELS", "2"}},
     "clk_in",
     lines({"irq_comb_sec", "irq_comb_nonsec"}),
     {kQfxbusS},
     {"qfxbus_m0", "qfxbus_m1"},
     &uvoDmaTargets},
    {"SMSC",
     &makeSMSCFactory,
     {{"enabled", "true"}},
     nullptr,
     lines({"intr"}),
     {kQfxbus},
     {},
     &ethernetTargets},
};

void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.type;
}

class DebugWritesTimed : public ::testing::TestWithParam<Kind> {};

// The views of the kind: its own, or the four dual timers' of the block.
std::vector<std::string> viewsOf(const Kind& kind) {
    if (std::string(kind.type) == "TAVI_DualTimer")
        return {"tavi_dualtimer0", "tavi_dualtimer1", "tavi_dualtimer2", "tavi_dualtimer3"};
    return {""};
}

TEST_P(DebugWritesTimed, ADebuggersWritesActAsTheBussWritesAsTimePasses) {
    const Kind& kind = GetParam();
    periph_rig::installRigAdapterMaker();
    periph_rig::ClockedTree clocked(kClockHz);
    Side byBus(kind, "by_bus", clocked);
    Side byDebugger(kind, "by_debugger", clocked);
    clocked.tree.start();
    byBus.start();
    byDebugger.start();
    const std::vector<std::string> views = viewsOf(kind);
    const std::vector<Target> targets = kind.targets(byDebugger);
    ASSERT_FALSE(targets.empty());
    const Target* bankSelect = nullptr;
    for (const Target& t : targets)
        if (t.name == "BANK") bankSelect = &t;
    bool done = false;
    zrk_test::atStart([&] {
        for (const Target& t : targets) {
            for (const uint32_t value : kWritten) {
                SCOPED_TRACE(t.name + " written " + std::to_string(value));
                if (t.readOnly) {
                    EXPECT_EQ(writeRegister(byDebugger.view(t.view), t.id, value),
                              quorix::QEDI_RET_ACCESS_DENIED);
                    continue;
                }
                if (t.bank >= 0 && bankSelect) {
                    byBus.busWrite(*bankSelect, static_cast<uint32_t>(t.bank));
                    writeRegister(byDebugger.view(bankSelect->view), bankSelect->id,
                                  static_cast<uint32_t>(t.bank));
                }
                byBus.busWrite(t, value);
                EXPECT_EQ(writeRegister(byDebugger.view(t.view), t.id, value), quorix::QEDI_RET_OK);
                EXPECT_EQ(byDebugger.quietReads(views), byBus.quietReads(views))
                    << "straight after the write";
                sc_core::wait(sc_core::sc_time(kPauseUs, sc_core::SC_US));
                EXPECT_EQ(byDebugger.quietReads(views), byBus.quietReads(views)) << "once time has passed";
            }
        }
        done = true;
    });
    zrk_test::runFor(sc_core::sc_time(targets.size() * std::size(kWritten) * kPauseUs + 1, sc_core::SC_US));
    EXPECT_TRUE(done);
    EXPECT_EQ(byDebugger.outputs(), byBus.outputs());
}

INSTANTIATE_TEST_SUITE_P(Views, DebugWritesTimed, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(info.param.type);
                         });

}  // namespace
}  // namespace debug_writes_timed
