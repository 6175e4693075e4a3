// The top over the platform's types with its wiring live, read through the
// debug interfaces the tree reports: accesses arriving at `cpu_busdecoder`
// reach cpu0's slave port inside its four windows and the board outside
// them; a region write to the attribution unit reaches both processors once.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "bus/master/bus_master_factory.h"
#include "debug/adapter/generated_adapter_maker.h"
#include "debug/core/factory_handle.h"
#include "framework/generated/child_debug_interface.h"
#include "framework/protocol/loom_control_protocol.h"
#include "platform/top/top_factory.h"
#include "tests/platform/debug_registers.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// Each test gets a fresh top, built and read out through the control protocol by the constructor;
// the tests then attach their own bus masters to the top's children. Register counts therefore
// start anew in each test and can be checked as absolute numbers. The destructor body ends the
// control connection while `component` still exists, because members are destroyed after it.
class TopLiveWiring : public ::testing::Test {
protected:
    TopLiveWiring() {
        glr::installDebugAdapterMaker();
        loom::FactoryHandle factory(new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory());
        // Whatever building prints is caught and dropped, so it doesn't mix with the test output.
        testing::internal::CaptureStdout();
        component.reset(
            factory->instantiate("ZRK_TQB2_Tessel_Z44_UVO", zrk_test::FakeScheduler::context(), {}));
        testing::internal::GetCapturedStdout();
        // The cast gives null when the factory makes a component of another class, which is why
        // the first test checks `top` before it uses a child.
        top = dynamic_cast<gen::Component__ZRK_TQB2_Tessel_Z44_UVO*>(component.get());
        control.connectTo(component->findPort("$control"));
        control.connector.configure({});
        // The map must be filled before a test reads a register, because debugOf looks paths up in
        // it.
        control.connector.populateQEDIMap(interfaces, "");
    }
    ~TopLiveWiring() override { control.connector.terminate(); }

    // Prefixes the top's instance name, so "cpu0" is looked up as "ZRK_TQB2_Tessel_Z44_UVO.cpu0".
    quorix::QEDI* debugOf(const std::string& path) {
        return gen::obtainQEDIOfSubinstance("ZRK_TQB2_Tessel_Z44_UVO." + path, interfaces);
    }
    // The register `name` of the core `path`, read through its debug interface.
    uint64_t readRegister(const std::string& path, const char* name) {
        quorix::QEDI* qedi = debugOf(path);
        if (!qedi) {
            // A fatal assertion can't be used in a function that returns a value, so a missing
            // interface is recorded as a failure and the register reads as 0.
            ADD_FAILURE() << "no debug interface for " << path;
            return 0;
        }
        return platform_test::registerNamed(*qedi, name);
    }
    // A privileged, secure word access from a test master.
    qfx::Tx_Result access(qfx::RandomContextTransactionGenerator& generator, bool read, uint64_t address,
                          uint32_t& value) {
        qfx::TransactionAttributes attributes;
        attributes.flags = qfx::attr::PRIVILEGED;
        qfx::AccessDescriptor descriptor;
        // The size is a power of two: 2 means 4 bytes, which is exactly the `value` the data
        // pointer refers to.
        descriptor.size = 2;
        descriptor.data = reinterpret_cast<uint8_t*>(&value);
        qfx::RequestContext context;
        return read ? generator.read(&attributes, &context, address, descriptor)
                    : generator.write(&attributes, &context, address, descriptor);
    }

    zrk_test::FakeScheduler scheduler;
    // Declared after the scheduler and thus destroyed before it.
    std::unique_ptr<loom::ComponentBase> component;
    // A typed view of `component`, which keeps the ownership.
    gen::Component__ZRK_TQB2_Tessel_Z44_UVO* top = nullptr;
    loom::LOOMControlProtocol control;
    loom::InterfaceMap interfaces;
};

TEST_F(TopLiveWiring, TheDecodersWindowsSendCpu0sShareToItsSlavePortAndTheRestToTheBoard) {
    ASSERT_NE(top, nullptr);
    qfx::BusMasterImpl master{"test:streaming", nullptr};
    // Child 0 is the bus decoder, so the accesses take the same entry as the links of `vsi_m` and
    // `vsocket_m`.
    master.busPort.connectTo(top->child(0)->findPort("qfxbus_s"));
    std::unique_ptr<qfx::RandomContextTransactionGenerator> generator{
        master.createRandomContextTransactionGenerator()};
    struct Case {
        uint64_t address;
        bool toCpu0;
    };
    // The hits include the last word of one window (0x20FFFFFC) and the first of another
    // (0x30000000). Of the misses, 0x11000000 and 0x01000000 are the first addresses past a window
    // that ends at 10ffffff or ffffff, so a bound that is one too large would show.
    const Case cases[] = {
        {0x10800000, true},  {0x00000010, true},  {0x20FFFFFC, true},  {0x30000000, true},
        {0x11000000, false}, {0xFFFFFFFC, false}, {0x01000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The counter runs on across the cases, so the test compares the difference made by a
        // single access: 1 inside the windows, 0 outside.
        const uint64_t before = readRegister("cpu0", "AHBS_ACCESSES");
        uint32_t value = 0;
        const qfx::Tx_Result result = access(*generator, true, c.address, value);
        EXPECT_EQ(readRegister("cpu0", "AHBS_ACCESSES"), before + (c.toCpu0 ? 1 : 0));
        if (c.toCpu0) {
            // The slave port counts the access and still answers with an abort. The result alone
            // would not tell where the access ended, hence the counter and the address register.
            EXPECT_EQ(result, qfx::Tx_Result::ABORT);
            // The windows map onto themselves, so the address arrives unchanged, without the
            // window's base taken off.
            EXPECT_EQ(readRegister("cpu0", "AHBS_LAST_ADDRESS"), c.address);
        }
    }
}

TEST_F(TopLiveWiring, ARegionWriteToTheAttributionUnitReachesBothProcessorsOnce) {
    qfx::BusMasterImpl master{"test:idau", nullptr};
    // Child 4 is the attribution unit.
    master.busPort.connectTo(top->child(4)->findPort("qfxbus_s"));
    std::unique_ptr<qfx::RandomContextTransactionGenerator> generator{
        master.createRandomContextTransactionGenerator()};
    uint8_t record[32] = {};
    qfx::TransactionAttributes attributes;
    attributes.flags = qfx::attr::PRIVILEGED;
    qfx::AccessDescriptor descriptor;
    // 2^5 is 32 bytes, the length of `record`.
    descriptor.size = 5;
    descriptor.data = record;
    qfx::RequestContext context;
    generator->write(&attributes, &context, 0x20000000, descriptor);
    // A count of exactly 1 also requires that building the top raised no invalidation before the
    // write.
    EXPECT_EQ(readRegister("cpu0", "IDAU_INVALIDATIONS"), 1u);
    EXPECT_EQ(readRegister("cpu1", "IDAU_INVALIDATIONS"), 1u);
}

}  // namespace
