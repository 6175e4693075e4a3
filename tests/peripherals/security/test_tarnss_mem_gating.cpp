// The memory protection controller's gating hooks on their own: a probe
// stands for the controller's interrupt request input and answers
// "getValue" with the level last driven.
#include <gtest/gtest.h>

#include "bus/records/transaction_attributes.h"
#include "framework/protocol/signal_port.h"
#include "gating_fakes.h"
#include "peripherals/security/remap_attributes.h"
#include "peripherals/security/tarnss_mem_gating.h"
#include "tests/peripherals/rig/value_probe.h"

namespace {

using loom::SignalState;
using loom::periph::REMAP_IGNORE;
using loom::periph::REMAP_PASS;
using security_test::FakeDownstream;
using security_test::FakeRequest;

// Calls the gating directly, without a bus, and checks the verdict, the request's do_not_cache
// flag, the interrupt line and the four info fields that describe a violation. applyGate fills
// those fields when interrupts are enabled and the line reads Released, then asserts the line,
// which blocks further captures until it reads Released again. The tests use irq.answer() to play
// that clearing.
struct Capture {
    uint32_t master;
    uint8_t nonSecure;
    uint8_t gate;
    uint32_t address;
};

// The initialisers are positional and must follow the member order of Capture; swapping the two
// uint8_t fields would still compile.
Capture captureOf(const ZRK_TQB2_Tessel_Z44_UVO_NMS::TarnSSMemGating& g) {
    return {g.infoMaster, g.infoNonSecure, g.infoGate, g.infoAddress};
}

void expectCapture(const ZRK_TQB2_Tessel_Z44_UVO_NMS::TarnSSMemGating& g, const Capture& expected) {
    const Capture c = captureOf(g);
    EXPECT_EQ(c.master, expected.master);
    EXPECT_EQ(c.nonSecure, expected.nonSecure);
    EXPECT_EQ(c.gate, expected.gate);
    EXPECT_EQ(c.address, expected.address);
}

// Blocks of 256 bytes over 64 KiB; block 0x1F00 is non-secure.
struct TarnGating : ::testing::Test {
    TarnGating() {
        gating.lutEnabled = true;
        gating.blockSize = 256;
        // One table word spans 32 blocks, 32 * 256 = 8192 bytes, and the eight words cover 8 *
        // 8192 = 0x10000, the wrap size. These fields depend on each other, so change them
        // together.
        gating.wordSpan = 8192;
        gating.wrapSize = 0x10000;
        gating.lut.assign(8, 0);
        // 0x1F00 / 256 is block 31, hence bit 31 of word 0.
        gating.lut[0] = 0x80000000;
        gating.interruptPort.connectTo(&irq.port());
    }
    ZRK_TQB2_Tessel_Z44_UVO_NMS::TarnSSMemGating gating;
    periph_rig::ValueProbe<loom::StateSignal, SignalState> irq{SignalState::Released};
};

TEST_F(TarnGating, VerdictsFollowTheSecurityOfTheBlock) {
    FakeRequest request(0x1F00);
    EXPECT_EQ(gating.applyGate(&request, 0x1F00, true, 0), REMAP_PASS) << "non-secure to a non-secure block";
    EXPECT_EQ(gating.applyGate(&request, 0x1E00, false, 0), REMAP_PASS) << "secure to a secure block";
    // Checked before the violation, which sets the flag on this same request. The 0x1E00 call also
    // shows that the verdict follows the address argument, not the request's own address.
    EXPECT_FALSE(request.do_not_cache);
    EXPECT_EQ(gating.applyGate(&request, 0x1F00, false, 0), REMAP_IGNORE) << "secure to a non-secure block";
    EXPECT_TRUE(request.do_not_cache) << "a violation, also for a secure access";
}

TEST_F(TarnGating, OnlyTheFirstViolationWhileTheInterruptIsClearIsRecorded) {
    gating.interruptEnabled = true;
    FakeRequest first(0x00011E10, 5);
    gating.applyGate(&first, first.address, true, 0);
    EXPECT_EQ(irq.value(), SignalState::Asserted);
    // 0x11E10 wraps to 0x1E10, block 30, whose clear bit gives gate 0; the recorded address stays
    // unwrapped.
    expectCapture(gating, {5, 1, 0, 0x00011E10});

    FakeRequest second(0x1F00, 7);
    gating.applyGate(&second, second.address, false, 0);
    expectCapture(gating, {5, 1, 0, 0x00011E10});
    EXPECT_EQ(irq.changes.size(), 1u) << "an asserted interrupt is not driven again";

    irq.answer(SignalState::Released);
    gating.applyGate(&second, second.address, false, 0);
    expectCapture(gating, {7, 0, 1, 0x1F00});
}

TEST_F(TarnGating, NothingIsRecordedWhileTheInterruptIsDisabled) {
    FakeRequest request(0x40, 5);
    EXPECT_EQ(gating.applyGate(&request, 0x40, true, 0), REMAP_IGNORE);
    EXPECT_TRUE(irq.changes.empty());
    // The enable is tested before the line is read, so a disabled interrupt causes no traffic on
    // the port.
    EXPECT_EQ(irq.getValueCalls, 0u);
    expectCapture(gating, {0, 0, 0, 0});
}

TEST_F(TarnGating, AViolationThroughAnIntermediaryAssertsAndKeepsTheCapture) {
    gating.interruptEnabled = true;
    FakeRequest recorded(0x1E00, 3);
    gating.applyGate(&recorded, recorded.address, true, 0);
    // Without this the line would still read Asserted and would not be driven again. The write
    // below then asserts it, but unlike applyGate it leaves the old capture in place.
    irq.answer(SignalState::Released);

    FakeDownstream nonSecure(qfx::attr::SECURITY_BIT0);
    qfx::RequestRecord access;
    EXPECT_EQ(gating.firstIntermediary.handleWrite(0x1000, &access, &nonSecure).status, qfx::Tx_Result::OK);
    EXPECT_EQ(irq.value(), SignalState::Asserted);
    expectCapture(gating, {3, 1, 0, 0x1E00});
}

TEST_F(TarnGating, TheResponseSettingChoosesAbortForEveryRefusal) {
    gating.errorResponse = true;
    FakeRequest request(0x40);
    // A non-secure access to a secure block, then the reverse: both refusals abort, with the
    // interrupt still disabled.
    EXPECT_EQ(gating.applyGate(&request, 0x40, true, 0), loom::periph::REMAP_ABORT);
    EXPECT_EQ(gating.applyGate(&request, 0x1F00, false, 0), loom::periph::REMAP_ABORT);
}

}  // namespace
