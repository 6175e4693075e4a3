/*
 * Drives the controller's registers over the bus and through the debugger, and checks the answer,
 * the stored value and the trace lines together. A table of accesses feeds one loop that builds a
 * new controller per row, applies the set-up writes, turns tracing on and makes the single access
 * under test. The remaining tests call the security check directly, hook a register write, and use
 * the debug adapter, whose accesses are traced as secure and privileged. Tracing has to start
 * after the set-up, because the trace lines are compared as a whole.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dma/controller/uvo_dmac_qedi.h"
#include "tests/dma/controller/dmac_probes.h"

namespace {

using dma_test::DmacProbes;
using dma_test::kUntouched;
using dmac_test::DmacFixture;
using dmac_test::kNonSecurePrivileged;
using dmac_test::kSecurePrivileged;
using dmac_test::kSecureUnprivileged;
using Lines = std::vector<std::string>;

// Offsets from the start of the register block. Channel registers repeat every 0x100 bytes, so
// channel 2's DESADDR is 0x1018 + 2 * 0x100 = 0x1218. No register lives at kHole.
constexpr uint64_t kScfgChsec0 = 0x000;
constexpr uint64_t kHole = 0x004;
constexpr uint64_t kScfgCtrl = 0x040;
constexpr uint64_t kScfgIntrStatus = 0x044;
constexpr uint64_t kSecChptr = 0x114;
constexpr uint64_t kNsecChptr = 0x214;
constexpr uint64_t kCh0Desaddr = 0x1018;
constexpr uint64_t kCh2Desaddr = 0x1218;

// Bits of SCFG_CTRL. With bit 1 set, a non-secure access to a secure register ends in an error;
// with it clear, the access reads 0 or is ignored and still answers OK.
constexpr uint32_t kRspTypeSecAccVio = 1u << 1;
constexpr uint32_t kSecCfgLck = 1u << 31;

// A set-up step, sent as a secure, privileged write before tracing is on, so it leaves no line in
// the expected traces.
struct Write {
    uint64_t address;
    uint32_t data;
};

// One bus access after secure, privileged set-up writes, with every trace
// event it fires. For a read `after` is the word it answers, for a write the
// register's value afterwards.
struct AccessCase {
    const char* label;
    // Empty params leave the fixture's defaults in place.
    loom::Params params;
    std::vector<Write> setup;
    bool isRead;
    uint64_t address;
    uint32_t flags;
    uint32_t bytes;
    // Used by writes only; the read rows hold 0 here.
    uint32_t data;
    qfx::Tx_Result result;
    // For a read, kUntouched means the controller must not fill in the caller's word at all, which
    // is different from answering 0.
    uint32_t after;
    // The complete list in firing order. An empty list states that the access must fire nothing,
    // as for a disabled controller or a wrong size or alignment.
    Lines traces;
};

// OK does not mean the access took effect: dropped writes and reads that answer 0 also return it.
// The rows expect ABORT for a wrong size or alignment, and for security violations when
// RSPTYPE_SECACCVIO is set.
const qfx::Tx_Result kOk = qfx::Tx_Result::OK;
const qfx::Tx_Result kError = qfx::Tx_Result::ABORT;

// Builds the bus line expected ahead of any register line. SIZE can be fixed at 4 because accesses
// of other sizes are expected to fire no event. The longest text, with a 16-digit address, takes
// 61 bytes with its terminator and so fits the buffer.
std::string qfxbusS(bool status, bool isRead, uint64_t address) {
    char text[80];
    std::snprintf(text, sizeof text, "QFXBUS_S STATUS=%d IS_READ=%d ADDR=0x%llx SIZE=0x4", status, isRead,
                  static_cast<unsigned long long>(address));
    return text;
}

// STATUS means two things in these rows. In the QFXBUS_S line it follows the bus answer; in the
// Register line it tells whether the access was allowed. An ignored non-secure write therefore
// shows STATUS=1 and then STATUS=0. A refused read traces DATA=0x0, yet its REGSTRING still shows
// the stored CHPTR of 5. REGSTRING prints fields in decimal, so 0x12345678 appears as 305419896.
const AccessCase kAccessCases[] = {
    {"disabled read",
     {{"DISABLE_DEVICE", "1"}},
     {},
     true,
     kSecChptr,
     kSecurePrivileged,
     4,
     0,
     kOk,
     kUntouched,
     {}},
    {"disabled write",
     {{"DISABLE_DEVICE", "1"}},
     {},
     false,
     kCh0Desaddr,
     kSecurePrivileged,
     4,
     5,
     kOk,
     0,
     {}},
    {"16-bit read", {}, {}, true, kSecChptr, kSecurePrivileged, 2, 0, kError, kUntouched, {}},
    {"64-bit write", {}, {}, false, kCh0Desaddr, kSecurePrivileged, 8, 5, kError, 0, {}},
    {"misaligned write", {}, {}, false, kCh0Desaddr + 2, kSecurePrivileged, 4, 5, kError, 0, {}},
    {"hole read reads 0", {}, {}, true, kHole, kSecurePrivileged, 4, 0, kOk, 0, {qfxbusS(true, true, kHole)}},
    {"hole write", {}, {}, false, kHole, kSecurePrivileged, 4, 5, kOk, 0, {qfxbusS(true, false, kHole)}},
    {"non-secure read of a secure register, error response",
     {},
     {{kSecChptr, 5}, {kScfgCtrl, kRspTypeSecAccVio}},
     true,
     kSecChptr,
     kNonSecurePrivileged,
     4,
     0,
     kError,
     kUntouched,
     {qfxbusS(false, true, kSecChptr),
      "RegisterRead STATUS=0 OFFSET=0x114 SECURE=0 PRIVILEGED=1 DATA=0x0 REGSTRING=SEC_CHPTR:[ CHPTR:5 ]"}},
    {"non-secure read of a secure register, reads 0",
     {},
     {{kSecChptr, 5}},
     true,
     kSecChptr,
     kNonSecurePrivileged,
     4,
     0,
     kOk,
     0,
     {qfxbusS(true, true, kSecChptr),
      "RegisterRead STATUS=0 OFFSET=0x114 SECURE=0 PRIVILEGED=1 DATA=0x0 REGSTRING=SEC_CHPTR:[ CHPTR:5 ]"}},
    {"non-secure write of a secure register, error response",
     {},
     {{kSecChptr, 5}, {kScfgCtrl, kRspTypeSecAccVio}},
     false,
     kSecChptr,
     kNonSecurePrivileged,
     4,
     7,
     kError,
     5,
     {qfxbusS(false, false, kSecChptr),
      "RegisterWrite STATUS=0 OFFSET=0x114 SECURE=0 PRIVILEGED=1 DATA=0x7 "
      "UPDATED=0x5 REGSTRING=SEC_CHPTR:[ CHPTR:5 ]"}},
    {"non-secure write of a secure register, ignored",
     {},
     {{kSecChptr, 5}},
     false,
     kSecChptr,
     kNonSecurePrivileged,
     4,
     7,
     kOk,
     5,
     {qfxbusS(true, false, kSecChptr),
      "RegisterWrite STATUS=0 OFFSET=0x114 SECURE=0 PRIVILEGED=1 DATA=0x7 "
      "UPDATED=0x5 REGSTRING=SEC_CHPTR:[ CHPTR:5 ]"}},
    {"unprivileged read of a privileged register",
     {},
     {{kSecChptr, 5}},
     true,
     kSecChptr,
     kSecureUnprivileged,
     4,
     0,
     kOk,
     0,
     {qfxbusS(true, true, kSecChptr),
      "RegisterRead STATUS=0 OFFSET=0x114 SECURE=1 PRIVILEGED=0 DATA=0x0 REGSTRING=SEC_CHPTR:[ CHPTR:5 ]"}},
    {"non-secure control block open to non-secure accesses",
     {},
     {},
     false,
     kNsecChptr,
     kNonSecurePrivileged,
     4,
     3,
     kOk,
     3,
     {qfxbusS(true, false, kNsecChptr),
      "RegisterWrite STATUS=1 OFFSET=0x214 SECURE=0 PRIVILEGED=1 DATA=0x3 "
      "UPDATED=0x3 REGSTRING=NSEC_CHPTR:[ CHPTR:3 ]"}},
    {"channel beyond the configured count",
     {{"NUM_CHANNELS", "2"}},
     {},
     false,
     kCh2Desaddr,
     kSecurePrivileged,
     4,
     9,
     kOk,
     0,
     {qfxbusS(true, false, kCh2Desaddr),
      "RegisterWrite STATUS=0 OFFSET=0x1218 SECURE=1 PRIVILEGED=1 DATA=0x9 "
      "UPDATED=0x0 REGSTRING=CH_DESADDR:[ DESADDR:0 ]"}},
    {"locked secure configuration",
     {},
     {{kScfgCtrl, kSecCfgLck}},
     false,
     kScfgChsec0,
     kSecurePrivileged,
     4,
     1,
     kOk,
     0,
     {qfxbusS(true, false, kScfgChsec0),
      "RegisterWrite STATUS=0 OFFSET=0x0 SECURE=1 PRIVILEGED=1 DATA=0x1 "
      "UPDATED=0x0 REGSTRING=SCFG_CHSEC0:[ SCFGCHSEC0:0 ]"}},
    {"locked secure configuration cannot be unlocked",
     {},
     {{kScfgCtrl, kSecCfgLck}},
     false,
     kScfgCtrl,
     kSecurePrivileged,
     4,
     0,
     kOk,
     kSecCfgLck,
     {qfxbusS(true, false, kScfgCtrl),
      "RegisterWrite STATUS=0 OFFSET=0x40 SECURE=1 PRIVILEGED=1 DATA=0x0 UPDATED=0x80000000 "
      "REGSTRING=SCFG_CTRL:[ INTREN_SECACCVIO:0 RSPTYPE_SECACCVIO:0 SEC_CFG_LCK:1 ]"}},
    {"interrupt status writable while locked",
     {},
     {{kScfgCtrl, kSecCfgLck}},
     false,
     kScfgIntrStatus,
     kSecurePrivileged,
     4,
     0x10000,
     kOk,
     0x0,
     {qfxbusS(true, false, kScfgIntrStatus),
      "RegisterWrite STATUS=1 OFFSET=0x44 SECURE=1 PRIVILEGED=1 DATA=0x10000 UPDATED=0x0 "
      "REGSTRING=SCFG_INTRSTATUS:[ INTR_SECACCVIO:0 STAT_SECACCVIO:0 ]"}},
    {"secure blocks without security hardware",
     {{"SECEXT_PRESENT", "0"}},
     {},
     false,
     kScfgCtrl,
     kSecurePrivileged,
     4,
     kRspTypeSecAccVio,
     kOk,
     0,
     {qfxbusS(true, false, kScfgCtrl),
      "RegisterWrite STATUS=0 OFFSET=0x40 SECURE=1 PRIVILEGED=1 DATA=0x2 UPDATED=0x0 "
      "REGSTRING=SCFG_CTRL:[ INTREN_SECACCVIO:0 RSPTYPE_SECACCVIO:0 SEC_CFG_LCK:0 ]"}},
    {"allowed write",
     {},
     {},
     false,
     kCh0Desaddr,
     kSecurePrivileged,
     4,
     0x12345678,
     kOk,
     0x12345678,
     {qfxbusS(true, false, kCh0Desaddr),
      "RegisterWrite STATUS=1 OFFSET=0x1018 SECURE=1 PRIVILEGED=1 "
      "DATA=0x12345678 UPDATED=0x12345678 "
      "REGSTRING=CH_DESADDR:[ DESADDR:305419896 ]"}},
    {"allowed read",
     {},
     {{kCh0Desaddr, 0x12345678}},
     true,
     kCh0Desaddr,
     kSecurePrivileged,
     4,
     0,
     kOk,
     0x12345678,
     {qfxbusS(true, true, kCh0Desaddr),
      "RegisterRead STATUS=1 OFFSET=0x1018 SECURE=1 PRIVILEGED=1 "
      "DATA=0x12345678 REGSTRING=CH_DESADDR:[ DESADDR:305419896 ]"}},
};

// Each row gets its own controller, so locks and values set by one row cannot reach the next.
TEST(UvoDmacRegisterAccess, BusAccessesByTheirAttributes) {
    for (const AccessCase& c : kAccessCases) {
        // Names the failing row in the test output, since all rows share the same expectations.
        SCOPED_TRACE(c.label);
        DmacFixture fixture(c.params);
        DmacProbes probes(fixture);
        fixture.start();
        // Secure and privileged, because the set-up targets registers that refuse lesser accesses.
        // The row's own flags apply only to the access under test.
        for (const Write& w : c.setup) fixture.write(w.address, w.data, kSecurePrivileged);
        // Must come after the set-up writes; earlier, their lines would be collected too and the
        // comparison below would fail.
        probes.traceAll();
        if (c.isRead) {
            // kUntouched is handed in as the starting value of the word, so a read that leaves the
            // word alone can be told from one that answers 0.
            const dmac_test::BusAnswer answer = fixture.read(c.address, c.flags, c.bytes, kUntouched);
            EXPECT_EQ(answer.result, c.result);
            EXPECT_EQ(answer.value, c.after);
        } else {
            EXPECT_EQ(fixture.write(c.address, c.data, c.flags, c.bytes), c.result);
            // Looks at the register directly, so the row's attributes cannot hide the value. The
            // mask finds the register a misaligned write might have hit: 0x101A & ~3 is 0x1018.
            // For the hole this lookup gives 0.
            EXPECT_EQ(fixture.dmac->readRegisterByOffset(static_cast<uint32_t>(c.address & ~3ull)), c.after);
        }
        EXPECT_EQ(probes.traces.take(), c.traces);
    }
}

// The first argument says whether the access is secure. A violation needs both a non-secure access
// and a secure-only register, so an offset without a register never counts as one here.
TEST(UvoDmacRegisterAccess, OnlyNonSecureAccessesOfSecureRegistersViolate) {
    DmacFixture fixture;
    fixture.start();
    EXPECT_TRUE(fixture.dmac->isSecurityViolation(false, kSecChptr));
    EXPECT_FALSE(fixture.dmac->isSecurityViolation(true, kSecChptr));
    EXPECT_FALSE(fixture.dmac->isSecurityViolation(false, kNsecChptr));
    EXPECT_FALSE(fixture.dmac->isSecurityViolation(false, kHole));
}

// UPDATED is the value after the register's write hook ran.
TEST(UvoDmacRegisterAccess, WriteTraceShowsTheValueAfterTheHook) {
    DmacFixture fixture;
    DmacProbes probes(fixture);
    fixture.start();
    uvo_dmac& dmac = *fixture.dmac;
    // Stored straight into the register, past the bus and the hook, as the starting value.
    dmac.DMACH0_CH_DESADDR.value = 0xF0;
    // The hook takes the place of the plain store: it still finds 0xF0 and clears the written
    // bits, 0xF0 & ~0x30 = 0xC0, which is 192 in REGSTRING. Had 0x30 been stored first, the result
    // would be 0.
    dmac.DMACH0_CH_DESADDR.setWriteCallback(
        [&dmac](uint32_t written) { dmac.DMACH0_CH_DESADDR.value &= ~written; });
    probes.traceAll();
    fixture.write(kCh0Desaddr, 0x30, kSecurePrivileged);
    EXPECT_EQ(probes.traces.take(), (Lines{qfxbusS(true, false, kCh0Desaddr),
                                           "RegisterWrite STATUS=1 OFFSET=0x1018 SECURE=1 PRIVILEGED=1 "
                                           "DATA=0x30 UPDATED=0xc0 REGSTRING=CH_DESADDR:[ DESADDR:192 ]"}));
}

// The register id of the debugger's table entry named `name`.
uint32_t tableId(uvo_dmac::uvo_dmacQEDI& adapter, const std::string& name) {
    // Ids count up from 0 and an empty name marks the end of the table. A name that is not found
    // therefore returns the first id past the last entry, not an error.
    uint32_t id = 0;
    while (adapter.registerName(id) != name && !adapter.registerName(id).empty()) ++id;
    return id;
}

// The debugger reaches a secure, privileged register, but the other limits still hold. No QFXBUS_S
// line is expected, as these accesses do not pass through the bus.
TEST(UvoDmacRegisterAccess, DebuggerPassesTheAttributeChecksOnly) {
    DmacFixture fixture(loom::Params{{"NUM_CHANNELS", "1"}});
    DmacProbes probes(fixture);
    fixture.start();
    uvo_dmac::uvo_dmacQEDI& adapter = fixture.dmac->debugAdapter();
    probes.traceAll();
    // The lowest byte comes first, so these bytes write the word 5.
    uint8_t bytes[4] = {5, 0, 0, 0};
    EXPECT_EQ(adapter.RegisterWrite(tableId(adapter, "DMASECCTRL_SEC_CHPTR"), bytes, true), 0u);
    // Cleared so that the 5 checked below can only come from the register.
    std::memset(bytes, 0, sizeof bytes);
    EXPECT_EQ(adapter.RegisterRead(tableId(adapter, "DMASECCTRL_SEC_CHPTR"), bytes, true), 0u);
    EXPECT_EQ(bytes[0], 5);
    // The channel bound holds for the debugger as well.
    uint32_t word = 9;
    // Offset 0x1118 is channel 1's DESADDR, while NUM_CHANNELS is 1. The call returns OK although
    // the write is dropped, so only the register value and STATUS=0 in the trace show the refusal.
    EXPECT_EQ(adapter.debugRegisterWrite(kCh0Desaddr + 0x100, word), quorix::QEDI_RET_OK);
    EXPECT_EQ(fixture.dmac->DMACH1_CH_DESADDR.value, 0u);
    EXPECT_EQ(probes.traces.take(),
              (Lines{"RegisterWrite STATUS=1 OFFSET=0x114 SECURE=1 PRIVILEGED=1 DATA=0x5 UPDATED=0x5 "
                     "REGSTRING=SEC_CHPTR:[ CHPTR:5 ]",
                     "RegisterRead STATUS=1 OFFSET=0x114 SECURE=1 PRIVILEGED=1 DATA=0x5 "
                     "REGSTRING=SEC_CHPTR:[ CHPTR:5 ]",
                     "RegisterWrite STATUS=0 OFFSET=0x1118 SECURE=1 PRIVILEGED=1 DATA=0x9 UPDATED=0x0 "
                     "REGSTRING=CH_DESADDR:[ DESADDR:0 ]"}));
    // A hole leaves the debugger's word alone.
    word = kUntouched;
    // Unlike the bus, which answers 0 for a hole, the debug read returns OK without storing
    // anything.
    EXPECT_EQ(adapter.debugRegisterRead(kHole, word), quorix::QEDI_RET_OK);
    EXPECT_EQ(word, kUntouched);
}

// Both debug calls report OK while doing nothing, so the test has to look at the word and the
// register.
TEST(UvoDmacRegisterAccess, DisabledControllerIgnoresTheDebugger) {
    DmacFixture fixture(loom::Params{{"DISABLE_DEVICE", "true"}});
    uint32_t word = kUntouched;
    EXPECT_EQ(fixture.dmac->debugAdapter().debugRegisterRead(kSecChptr, word), quorix::QEDI_RET_OK);
    EXPECT_EQ(word, kUntouched);
    word = 5;
    EXPECT_EQ(fixture.dmac->debugAdapter().debugRegisterWrite(kSecChptr, word), quorix::QEDI_RET_OK);
    // Read from the register object, because a debug read would leave the word unchanged and prove
    // nothing.
    EXPECT_EQ(fixture.dmac->DMASECCTRL_SEC_CHPTR.value, 0u);
}

}  // namespace
