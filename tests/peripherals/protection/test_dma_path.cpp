// A DMA path as the board wires it: the attribution labeller, then the
// security modifier, then a peripheral protection controller in front of a
// memory, with the master's security switched on "convertToSecure". The
// labels reach both components.
#include <gtest/gtest.h>

#include <vector>

#include "peripherals/catalog/catalog_factories.h"
#include "protection_bench.h"

namespace {

using namespace protection_test;
using loom::SignalState;

// Chains a scripted master, the labeller, the modifier, the protection controller and a memory, so
// one read passes through the whole path. The labeller gets its regions from `idau`, and the label
// travels with the transaction to the components behind it. Tests set the master's security with
// `masterSecure` and the port's with `nonsec`, then call `read`. The two interrupt probes tell
// which component refused an access, and `ram.accesses` tells whether it got through. Members are
// built in declaration order, so the drivers and the master stand below the components whose ports
// they take.
struct DmaPath {
    DmaPath()
        : labeller(nms::new_LabellerIdauSecurity_ComponentFactory(), "top:dma0_idau_labeller", {},
                   zrk_test::FakeScheduler::context()),
          modifier(nms::new_SecurityModifier_ComponentFactory(), "top:dma0_securitymodifier",
                   {{"behaviour_ns_to_s", "0"}}, zrk_test::FakeScheduler::context()),
          ppc(nms::new_TarnSS_PeripheralProtectionController_ComponentFactory(), "top:ppc", {},
              zrk_test::FakeScheduler::context()) {
        labeller.port("idau")->connectTo(&idau->qfxbus_s);
        labeller.port("qfxbus_m")->connectTo(modifier.port("qfxbus_s"));
        modifier.port("qfxbus_m")->connectTo(ppc.port("qfxbus_s[0]"));
        ppc.port("qfxbus_m[0]")->connectTo(ram.busPort());
        modifier.port("irq")->connectTo(&modifierIrq.port());
        ppc.port("ppc_irq")->connectTo(&ppcIrq.port());
        ram.bytes.assign(kRamBytes, kRamFill);
        for (periph_rig::ComponentUnderTest* c : {&labeller, &modifier, &ppc}) c->start();
        // Sets the low sixteen bits of `cfg_ap` once for the whole fixture, so the tests vary just
        // the security inputs.
        ap.drive(0xFFFF);
    }

    // An unprivileged read by the DMA master: 0xBAD when it fails.
    uint32_t read(uint64_t address, Tx_Result expected) {
        std::vector<uint8_t> bytes;
        // The flags are 0 in both tests, so the master's security comes from `convertToSecure` and
        // not from the transaction.
        EXPECT_EQ(dma.read({address, 4, 1, 0}, bytes), expected) << std::hex << address;
        // Little-endian assembly. The top byte is widened first because an int shifted left by 24
        // could reach the sign bit.
        return bytes.size() == 4 ? bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24
                                 : 0xBAD;
    }
    void masterSecure(bool secure) {
        convertToSecure.drive(secure ? SignalState::Asserted : SignalState::Released);
    }

    // Stands first so that it exists before the initializers that call `FakeScheduler::context()`
    // and outlives the components.
    zrk_test::FakeScheduler scheduler;
    std::unique_ptr<qfx::IDAU<256>> idau = makeIdau();
    periph_rig::ComponentUnderTest labeller;
    periph_rig::ComponentUnderTest modifier;
    periph_rig::ComponentUnderTest ppc;
    periph_rig::MemorySlave ram{"top:ram", kRamBytes};
    periph_rig::ValueProbe<nms::StateSignal_45, SignalState> modifierIrq{SignalState::Released};
    periph_rig::ValueProbe<nms::StateSignal_45, SignalState> ppcIrq{SignalState::Released};
    periph_rig::ScriptedMaster dma{"top:dma0", labeller.port("qfxbus_s")};
    periph_rig::InputDriver<nms::Signal_45> convertToSecure{modifier.port("convertToSecure")};
    periph_rig::InputDriver<nms::ValueState_45> nonsec{ppc.port("cfg_nonsec")};
    periph_rig::InputDriver<nms::ValueState_45> ap{ppc.port("cfg_ap")};
};

TEST(DmaPath, SecureAndNonSecureMastersBehindASecurePort) {
    DmaPath path;
    path.masterSecure(true);
    EXPECT_EQ(path.read(0x0100, Tx_Result::OK), 0x5A5A5A5Au) << "secure master, secure target";
    EXPECT_EQ(path.read(0x3100, Tx_Result::OK), 0x5A5A5A5Au) << "transmitted as secure to a secure port";
    path.masterSecure(false);
    EXPECT_EQ(path.read(0x0100, Tx_Result::ABORT), 0xBADu) << "blocked by the modifier";
    EXPECT_EQ(path.modifierIrq.value(), SignalState::Asserted);
    // The modifier aborts the read itself, so the controller behind it has nothing to report.
    EXPECT_TRUE(path.ppcIrq.changes.empty());
    // The two refusals look different to the master: the modifier gives ABORT, the controller
    // gives OK with zeros in place of the 0x5A fill.
    EXPECT_EQ(path.read(0x3100, Tx_Result::OK), 0u) << "non-secure to a secure port: read as zero";
    EXPECT_EQ(path.ppcIrq.value(), SignalState::Asserted);
    EXPECT_EQ(path.ram.accesses.size(), 2u);
}

TEST(DmaPath, ANonSecurePortTakesTheNonSecureMasterOnly) {
    DmaPath path;
    // Bit 0 belongs to `qfxbus_s[0]`, the one port this path uses.
    path.nonsec.drive(0x1);
    EXPECT_EQ(path.read(0x3100, Tx_Result::OK), 0x5A5A5A5Au) << "non-secure master, non-secure target";
    ASSERT_EQ(path.ram.accesses.size(), 1u);
    // 0x10 is the label of the non-secure page 0x3000, carried through both components to the
    // memory.
    EXPECT_EQ(path.ram.accesses[0].userFlags, 0x10u);
    path.masterSecure(true);
    EXPECT_EQ(path.read(0x3100, Tx_Result::OK), 0u) << "secure access to a non-secure port";
    EXPECT_EQ(path.ppcIrq.changes.size(), 1u);
    EXPECT_EQ(path.read(0x0100, Tx_Result::OK), 0u) << "secure to secure space, still the wrong port";
    // The second refusal adds its own entry, although the line was already reported once.
    EXPECT_EQ(path.ppcIrq.changes.size(), 2u);
    EXPECT_EQ(path.ram.accesses.size(), 1u);
}

}  // namespace
