// A debugger's write of a register of a device's view is served by the
// device's register write, with the same effect as a bus write of the same
// value at the register's number (its offset in the window), also where the
// device ignores the write (a count, a raw or masked status, an
// identification word): for each kind and each register of its "Default"
// group, one instance takes the bus write and a second the debugger's;
// the debugger's is accepted wherever the bus's is (but where the device
// keeps a register from debuggers), and afterwards every register of the two
// views reads alike.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debug/core/qedi.h"
#include "framework/composite/leaf_component.h"
#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/fpga/fpga_sysctrl.h"
#include "peripherals/security/tarnss_mpc.h"
#include "peripherals/ssp/bs223_ssp_tqb2.h"
#include "peripherals/sysregs/tarnss_cpu_identity.h"
#include "peripherals/sysregs/tarnss_message_handling_unit.h"
#include "peripherals/sysregs/tarnss_system_control.h"
#include "peripherals/sysregs/tarnss_system_info.h"
#include "peripherals/timer/timer_factories.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

struct Kind {
    const char* type;
    loom::ComponentFactory* (*make)();
    // The port of the register window.
    const char* bus;
    // The view's registers from this number on are read-only to debuggers
    // (the serial port's identification registers): a debugger's write is
    // refused, where the bus's is taken and changes nothing.
    uint32_t readOnlyFrom = UINT32_MAX;
};

const Kind kKinds[] = {
    {"QWELL_Timer", &nms::create_QWELL_Timer_factory, "qfxbus"},
    {"QWELL_DualTimer", &nms::create_QWELL_DualTimer_factory, "qfxbus"},
    {"QWELL_Watchdog", &nms::new_QWELL_Watchdog_ComponentFactory, "qfxbus_s"},
    {"QWELL_UART", &nms::new_QWELL_UART_ComponentFactory, "qfxbus"},
    {"QWELL_GPIO", &nms::new_QWELL_GPIO_ComponentFactory, "qfxbus"},
    {"QWELL_SysCtrl", &nms::new_QWELL_SysCtrl_ComponentFactory, "qfxbus"},
    {"FPGA_SysCtrl", &nms::create_FPGA_SysCtrl_factory, "qfxBus"},
    {"BD417_DMAC", &nms::new_BD417_DMAC_ComponentFactory, "qfxbus_s"},
    {"BS223_SSP_TQB2", &nms::create_BS223_SSP_TQB2_factory, "qfxbus", 0xFE0},
    {"TarnSS_SystemInfo", &nms::create_TarnSS_SystemInfo_factory, "qfxbus_s"},
    {"TarnSS_MessageHandlingUnit", &nms::create_TarnSS_MessageHandlingUnit_factory, "qfxbus_s"},
    {"TarnSS_SystemControl", &nms::create_TarnSS_SystemControl_factory, "qfxbus_s"},
    {"TarnSS_CPUIdentity", &nms::create_TarnSS_CPUIdentity_factory, "qfxbus_s"},
    {"TarnSS_MemoryProtectionController", &nms::create_TarnSS_MemoryProtectionController_factory,
     "config_qfxbus_s"},
};

const uint32_t kWritten[] = {0xFFFFFFFFu, 0x00000000u, 0x5A5AA5A5u};
constexpr uint32_t kWithSideEffects = 1;

// A register of the view: its name and debugger's id, and its number (the
// offset in the window), which the device's register routines take.
struct Register {
    std::string name;
    uint32_t id;
    uint32_t number;
};

// One started instance of the kind, its debug view and a master on its
// register window.
class Instance {
public:
    Instance(const Kind& kind, const std::string& name)
        : dut_(kind.make(), "top:" + name, {}, zrk_test::FakeScheduler::context()) {
        dut_.configure();
        dut_.start();
        master_ = std::make_unique<periph_rig::ScriptedMaster>("top:" + name + "_cpu", dut_.port(kind.bus));
    }

    quorix::QEDI& view() { return dut_.debugView().target(); }

    // The registers of group "Default", in order.
    std::vector<Register> registers() {
        const loom::LeafDescription& leaf = dut_.as<loom::LeafComponent>().leafDescription();
        quorix::QEDIRegisterGroup_t groups[4];
        uint32_t groupCount = 0;
        EXPECT_EQ(view().QEDIGetRegisterGroups(0, 4, &groupCount, groups), quorix::QEDI_RET_OK);
        std::vector<Register> found;
        for (uint32_t g = 0; g < groupCount; ++g) {
            if (std::string(groups[g].name) != "Default") continue;
            std::vector<quorix::QEDIRegisterInfo_t> infos(groups[g].registerCount);
            uint32_t count = 0;
            EXPECT_EQ(view().QEDIGetRegisterMap(groups[g].groupId, 0, groups[g].registerCount, &count,
                                                infos.data()),
                      quorix::QEDI_RET_OK);
            EXPECT_EQ(count, leaf.registerCount);
            for (uint32_t i = 0; i < count && i < leaf.registerCount; ++i) {
                EXPECT_STREQ(infos[i].name, leaf.registers[i].name);
                found.push_back({infos[i].name, infos[i].registerId, leaf.registers[i].number});
            }
        }
        return found;
    }

    qfx::Tx_Result busWrite(uint32_t offset, uint32_t value) {
        std::vector<uint8_t> bytes(4);
        std::memcpy(bytes.data(), &value, 4);
        return master_->write({offset, 4, 1, periph_rig::PRIVILEGED}, bytes);
    }

    quorix::QEDIReturn_t debugWrite(uint32_t id, uint32_t value) {
        quorix::QEDIRegisterValue_t record;
        record.registerId = id;
        const uint64_t wide = value;
        std::memcpy(record.bytes, &wide, sizeof wide);
        uint32_t done = 0;
        return view().QEDIRegisterWrite(1, &record, &done, kWithSideEffects);
    }

    // Every register of the list as the debugger reads it.
    std::vector<uint64_t> readAll(const std::vector<Register>& registers) {
        std::vector<uint64_t> values;
        for (const Register& r : registers) {
            quorix::QEDIRegisterValue_t record;
            record.registerId = r.id;
            uint32_t done = 0;
            EXPECT_EQ(view().QEDIRegisterRead(1, &record, &done, kWithSideEffects), quorix::QEDI_RET_OK)
                << r.name;
            uint64_t value = 0;
            std::memcpy(&value, record.bytes, sizeof value);
            values.push_back(value);
        }
        return values;
    }

private:
    periph_rig::ComponentUnderTest dut_;
    std::unique_ptr<periph_rig::ScriptedMaster> master_;
};

TEST(DebugWrites, EveryRegisterTakesADebuggersWriteAsTheBusWriteOfTheSameValue) {
    zrk_test::FakeScheduler scheduler;
    periph_rig::installRigAdapterMaker();
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.type);
        const std::vector<Register> registers = Instance(kind, "listed").registers();
        EXPECT_FALSE(registers.empty());
        for (const Register& r : registers) {
            for (const uint32_t value : kWritten) {
                SCOPED_TRACE(r.name + " written " + std::to_string(value));
                Instance byBus(kind, "by_bus");
                Instance byDebugger(kind, "by_debugger");
                const bool busTook = byBus.busWrite(r.number, value) == qfx::Tx_Result::OK;
                const quorix::QEDIReturn_t status = byDebugger.debugWrite(r.id, value);
                if (r.number >= kind.readOnlyFrom)
                    EXPECT_EQ(status, quorix::QEDI_RET_ACCESS_DENIED);
                else
                    EXPECT_EQ(status == quorix::QEDI_RET_OK, busTook) << "debugger's status " << status;
                EXPECT_EQ(byDebugger.readAll(registers), byBus.readAll(registers));
            }
        }
    }
}

}  // namespace
