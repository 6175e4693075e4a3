// The security filter of the secure control block, one table per platform:
// an access (address, security, privilege, read or write) after some
// register writes, and what follows: the answer, SecErrState, the pulses on
// SecureErrorIRQ and whether the next access to the page is decided again
// (a reported refusal is, and reports again).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "securectrl_bench.h"

namespace {

using namespace securectrl_test;

// The register map that a setup write goes through. runRows turns any value other than the first
// two into the Tarn secure map, so a new enumerator needs its own branch there.
enum class Map { Tqb2Secure, Tqb2NonSecure, TarnSecure };
// Pass means an OK result and an access that reached the memory. Ignore also returns OK, but the
// memory is untouched and a read gives zeros. Abort returns ABORT without reaching the memory. The
// result alone therefore cannot tell Pass from Ignore.
enum class Answer { Pass, Ignore, Abort };
enum class Kind { Read, Write };

struct RegisterWrite {
    Map map;
    uint32_t offset;
    uint32_t value;
};

// Short forms for the tables. A flag that is absent means the opposite, so a row with flags 0 is a
// secure, unprivileged access.
constexpr uint32_t NS = NON_SECURE;
constexpr uint32_t PRIV = PRIVILEGED;

// One case of a table. `setup` is written in order before the access. `secErrState` is the whole
// register, not a mask, so an unexpected extra bit fails the row. In the tables below 0x1 goes
// with flash, 0x2 with SRAM, 0x10 with the AHB windows and 0x20 with the APB windows.
struct FilterRow {
    const char* name;
    uint64_t address;
    uint32_t flags;
    Kind kind;
    std::vector<RegisterWrite> setup;
    Answer answer;
    uint32_t secErrState;
    size_t pulses;  // on the first access; a pulsing refusal is decided again
};

// Bits 16 and 17 of the AHB select register each govern a larger window instead of a page: 16 the
// one at 0x41000000, 17 the one at 0x40200000. Bit 16 is also used in the access control register.
constexpr uint32_t SEL16 = 1u << 16;
constexpr uint32_t SEL17 = 1u << 17;

// Runs each row on its own bench: setup writes first, then the same access twice, with the answer,
// the status and the interrupt checked after both attempts.
void runRows(const loom::Params& params, std::initializer_list<FilterRow> rows) {
    for (const FilterRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new bench for each row, because status bits and recorded pulses stay after an access
        // and would otherwise carry over into the next row.
        SecureCtrlBench bench(params);
        for (const RegisterWrite& write : row.setup) {
            periph_rig::ScriptedMaster& map = write.map == Map::Tqb2Secure      ? bench.tqb2Secure
                                              : write.map == Map::Tqb2NonSecure ? bench.tqb2NonSecure
                                                                                : bench.tarnSecure;
            bench.set(map, write.offset, write.value);
        }
        // The second attempt shows whether the filter decides again. A row with one pulse must
        // have 2 level changes after the first attempt and 4 after the second; a row with none
        // stays at 0.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The memory counts debug accesses as well as ordinary ones, so comparing the counter
            // before and after works for the debug row too.
            const uint32_t before = bench.memory.accesses;
            const periph_rig::Access access = data(row.address, row.flags);
            std::vector<uint8_t> bytes;
            const Tx_Result result = row.kind == Kind::Read ? bench.filter.read(access, bytes)
                                                            : bench.filter.write(access, {1, 2, 3, 4});
            const bool reached = bench.memory.accesses != before;
            switch (row.answer) {
                case Answer::Pass:
                    EXPECT_EQ(result, Tx_Result::OK);
                    EXPECT_TRUE(reached);
                    break;
                case Answer::Ignore:
                    EXPECT_EQ(result, Tx_Result::OK);
                    EXPECT_FALSE(reached);
                    // Unwritten memory reads 0x5A bytes, so zeros can only come from the filter's
                    // own answer. A write returns no data to compare.
                    if (row.kind == Kind::Read) {
                        EXPECT_EQ(bytes, std::vector<uint8_t>(4, 0));
                    }
                    break;
                case Answer::Abort:
                    EXPECT_EQ(result, Tx_Result::ABORT);
                    EXPECT_FALSE(reached);
                    break;
            }
            // Read through the TQB2 secure map even in the Tarn tables. The expected value is the
            // same after both attempts, because a repeated violation sets a bit that is already
            // set.
            EXPECT_EQ(bench.get(bench.tqb2Secure, sc::SEC_ERR_STATE), row.secErrState);
            EXPECT_EQ(bench.sent("SecureErrorIRQ").size(), 2 * row.pulses * (attempt + 1))
                << "attempt " << attempt;
        }
    }
}

// In these rows SecErrState stays 0 even when a refusal pulses the interrupt, so the status
// register alone does not show a reserved access. CTRL bit 16 chooses between abort and ignore for
// the non-secure ones; it does not change whether a pulse follows.
TEST(SecurityFilterBoard, ReservedAndOpenRanges) {
    // CTRL bit 16 is set after reset, so the rows without this write see aborts.
    const RegisterWrite ctrlClear{Map::Tqb2Secure, sc::CTRL, 0};
    // Neighbouring rows differ in one point where they can. 0x00800000 and 0x10800000 are both
    // refused, but only the second pulses; beyond 32 bits a non-secure access pulses and a secure
    // one does not. A debug access passes at 0x60000000, where even a secure ordinary access
    // aborts.
    runRows(
        {},
        {
            {"non-secure alias, CTRL bit 16 set", 0x00800000, NS | PRIV, Kind::Read, {}, Answer::Abort, 0, 0},
            {"non-secure alias, CTRL bit 16 clear",
             0x00800000,
             NS | PRIV,
             Kind::Read,
             {ctrlClear},
             Answer::Ignore,
             0,
             0},
            {"secure alias pulses", 0x10800000, NS | PRIV, Kind::Read, {}, Answer::Abort, 0, 1},
            {"secure alias, ignored", 0x10800000, NS, Kind::Write, {ctrlClear}, Answer::Ignore, 0, 1},
            {"secure access", 0x60000000, PRIV, Kind::Read, {}, Answer::Abort, 0, 0},
            {"passes before the table", 0x22400000, NS, Kind::Write, {}, Answer::Pass, 0, 0},
            {"open code 12", 0x48007000, NS, Kind::Read, {}, Answer::Pass, 0, 0},
            {"open code 10", 0xF0213FFC, NS, Kind::Read, {}, Answer::Pass, 0, 0},
            {"beyond 32 bits, non-secure", 0x100000000, NS | PRIV, Kind::Read, {}, Answer::Abort, 0, 1},
            {"beyond 32 bits, secure", 0x100000000, PRIV, Kind::Read, {}, Answer::Abort, 0, 0},
            {"debug access", 0x60000000, NS | periph_rig::DEBUG, Kind::Read, {}, Answer::Pass, 0, 0},
        });
}

// A select bit turns a page non-secure, and each page is then reached through the alias that
// matches: 0x4... when selected, 0x5... when not. The wrong alias is a violation even for a secure
// access. Unprivileged accesses are refused as well, unless the access control register for their
// security state admits the page.
TEST(SecurityFilterBoard, Windows) {
    // APB pages are 0x1000 bytes from 0x40020000 and use the bit of the same number: 0x4 is bit 2,
    // hence 0x40022000. Page 3 stays unselected and serves as the secure counterpart.
    const RegisterWrite apbPage2{Map::Tqb2Secure, sc::APBSELCTRL0, 0x4};
    // Three rows are easy to misread. Page 3 refuses unprivileged accesses even after its bit 0x8
    // is written, as that bit admits nothing. With CTRL bit 16 clear the refusal is answered with
    // zeros, yet status and pulse are the same. The select 17 window passes an unprivileged access
    // with no access control write, while the select 16 window refuses one.
    runRows(
        {},
        {
            {"APB page 2, non-secure privileged",
             0x40022000,
             NS | PRIV,
             Kind::Read,
             {apbPage2},
             Answer::Pass,
             0,
             0},
            {"APB page 2, non-secure unprivileged",
             0x40022000,
             NS,
             Kind::Read,
             {apbPage2},
             Answer::Abort,
             0x20,
             1},
            {"APB page 2, access control admits",
             0x40022000,
             NS,
             Kind::Read,
             {apbPage2, {Map::Tqb2NonSecure, sc::APBNSAPCTRL0, 0x4}},
             Answer::Pass,
             0,
             0},
            {"APB page 2, secure privileged", 0x40022000, PRIV, Kind::Read, {apbPage2}, Answer::Pass, 0, 0},
            {"APB page 3, secure through the non-secure alias",
             0x40023000,
             PRIV,
             Kind::Read,
             {apbPage2},
             Answer::Abort,
             0x20,
             1},
            {"APB page 3, secure alias", 0x50023000, PRIV, Kind::Read, {apbPage2}, Answer::Pass, 0, 0},
            {"APB page 3, secure unprivileged", 0x50023000, 0, Kind::Read, {}, Answer::Abort, 0x20, 1},
            {"APB page 2, secure unprivileged admitted",
             0x50022000,
             0,
             Kind::Read,
             {{Map::Tqb2Secure, sc::APBSAPCTRL0, 0x4}},
             Answer::Pass,
             0,
             0},
            {"APB page 3 cannot be admitted",
             0x50023000,
             0,
             Kind::Read,
             {{Map::Tqb2Secure, sc::APBSAPCTRL0, 0x8}},
             Answer::Abort,
             0x20,
             1},
            {"APB refusal ignored with CTRL bit 16 clear",
             0x50023000,
             NS | PRIV,
             Kind::Read,
             {{Map::Tqb2Secure, sc::CTRL, 0}},
             Answer::Ignore,
             0x20,
             1},
            {"AHB page 0, non-secure", 0x40010000, NS | PRIV, Kind::Read, {}, Answer::Abort, 0x10, 1},
            {"AHB page 0, selected",
             0x40010000,
             NS | PRIV,
             Kind::Write,
             {{Map::Tqb2Secure, sc::AHBSELCTRL0, 0x1}},
             Answer::Pass,
             0,
             0},
            {"select 17 clear, secure alias", 0x50200000, PRIV, Kind::Read, {}, Answer::Pass, 0, 0},
            {"select 17 clear, non-secure alias", 0x40200000, PRIV, Kind::Read, {}, Answer::Abort, 0x10, 1},
            {"select 17 set, non-secure",
             0x402FFFFC,
             NS,
             Kind::Read,
             {{Map::Tqb2Secure, sc::AHBSELCTRL0, SEL17}},
             Answer::Pass,
             0,
             0},
            {"select 16 clear, non-secure", 0x41000000, NS | PRIV, Kind::Read, {}, Answer::Abort, 0x10, 1},
            {"select 16 set, non-secure privileged",
             0x41100000,
             NS | PRIV,
             Kind::Read,
             {{Map::Tqb2Secure, sc::AHBSELCTRL0, SEL16}},
             Answer::Pass,
             0,
             0},
            {"select 16 set, non-secure unprivileged",
             0x41100000,
             NS,
             Kind::Read,
             {{Map::Tqb2Secure, sc::AHBSELCTRL0, SEL16}},
             Answer::Abort,
             0x10,
             1},
            {"select 16, secure unprivileged admitted",
             0x51000000,
             0,
             Kind::Read,
             {{Map::Tqb2Secure, sc::AHBSAPCTRL0, SEL16}},
             Answer::Pass,
             0,
             0},
        });
}

// Two separate checks meet here. The write lock refuses writes without a status bit or a pulse,
// while reads go on to the block gating, which reports its violations.
TEST(SecurityFilterBoard, FlashAndSram) {
    // Bit 0x20 locks flash against writes. The row with 0x30 adds bit 0x10, which turns the
    // ignored non-secure write into an abort; the locked secure write aborts without it.
    const RegisterWrite writeLock{Map::Tqb2Secure, FLASH_CTRL, 0x20};
    // 0x307FFFFC is the last word of the 8 MiB from 0x30000000. In the last row the access is
    // secure, but the block is secure too and must be reached through the other alias, so it is
    // refused and reported.
    runRows({},
            {
                {"locked secure write", 0x10000100, PRIV, Kind::Write, {writeLock}, Answer::Abort, 0, 0},
                {"locked non-secure write", 0x00000100, NS, Kind::Write, {writeLock}, Answer::Ignore, 0, 0},
                {"locked non-secure write, abort response",
                 0x00000100,
                 NS,
                 Kind::Write,
                 {{Map::Tqb2Secure, FLASH_CTRL, 0x30}},
                 Answer::Abort,
                 0,
                 0},
                {"locked, secure read gated", 0x10000100, PRIV, Kind::Read, {writeLock}, Answer::Pass, 0, 0},
                {"locked, non-secure read gated",
                 0x00000100,
                 NS,
                 Kind::Read,
                 {writeLock},
                 Answer::Ignore,
                 0x1,
                 1},
                {"SRAM secure alias, secure", 0x307FFFFC, 0, Kind::Write, {}, Answer::Pass, 0, 0},
                {"SRAM non-secure alias, secure block", 0x20000000, 0, Kind::Read, {}, Answer::Abort, 0x2, 1},
            });
}

// Each row uses an address that is refused to such an access while gating is on: a reserved range,
// a secure flash block and an unselected APB page. Passing with status 0 and no pulse shows that
// the decision is skipped, not merely left unreported.
TEST(SecurityFilterBoard, DisabledGatingPassesEverything) {
    runRows({{"DISABLE_GATING", "true"}},
            {
                {"reserved", 0x10800000, NS, Kind::Read, {}, Answer::Pass, 0, 0},
                {"secure flash, non-secure", 0x10000000, NS, Kind::Write, {}, Answer::Pass, 0, 0},
                {"window", 0x40020000, NS, Kind::Read, {}, Answer::Pass, 0, 0},
            });
}

// The three platforms share one table. Flash and windows are not checked here, so 0x10000000
// passes a non-secure read that the board refuses. SecErrState stays 0 throughout, and only the
// pulse tells of a refusal.
TEST(SecurityFilterTarn, OnlyReservedRangesRefuse) {
    // Without this write a refused non-secure access is ignored, the reverse of the board, where
    // aborting is the reset behaviour. A secure access to a reserved range aborts either way.
    const RegisterWrite abortResponse{Map::TarnSecure, sc::SECRESPCFG, 1};
    for (const char* platform : {"1", "2", "3"}) {
        SCOPED_TRACE(platform);
        // The pulse depends on the range: 0x40005000 gives one for a non-secure access, 0x00800000
        // gives none. The abort setting changes only the answer.
        runRows({{"platform_type", platform}},
                {
                    {"reserved, secure alias", 0x40005000, NS | PRIV, Kind::Read, {}, Answer::Ignore, 0, 1},
                    {"reserved, secure alias, abort",
                     0x4001EFFC,
                     NS,
                     Kind::Read,
                     {abortResponse},
                     Answer::Abort,
                     0,
                     1},
                    {"reserved, non-secure alias", 0x00800000, NS, Kind::Write, {}, Answer::Ignore, 0, 0},
                    {"reserved, secure access", 0x40005000, PRIV, Kind::Read, {}, Answer::Abort, 0, 0},
                    {"passes before the table", 0x90000000, NS, Kind::Read, {}, Answer::Pass, 0, 0},
                    {"open between reserved ranges", 0x40020000, NS, Kind::Read, {}, Answer::Pass, 0, 0},
                    {"flash unchecked", 0x10000000, NS, Kind::Read, {}, Answer::Pass, 0, 0},
                    {"window unchecked", 0x50020000, NS, Kind::Read, {}, Answer::Pass, 0, 0},
                    {"beyond 32 bits", 0x100000000, NS, Kind::Read, {abortResponse}, Answer::Abort, 0, 1},
                });
    }
}

// Platform 4 differs from the three above only in its ranges. The first two rows pin a lower
// bound: 0x01200000 is refused and 0x011FFFFC, one word below, passes. No row sets the abort
// response, so the refusals read as ignored.
TEST(SecurityFilterTarn, TheHlx300LayoutHasItsOwnReservedRanges) {
    runRows({{"platform_type", "4"}},
            {
                {"reserved, non-secure alias", 0x01200000, NS, Kind::Read, {}, Answer::Ignore, 0, 0},
                {"below it, open", 0x011FFFFC, NS, Kind::Read, {}, Answer::Pass, 0, 0},
                {"reserved, secure alias", 0x5802A000, NS, Kind::Read, {}, Answer::Ignore, 0, 1},
                {"open on the other Tarn platforms' reserved range",
                 0x70000000,
                 NS,
                 Kind::Read,
                 {},
                 Answer::Pass,
                 0,
                 0},
                {"reserved, non-secure alias, high", 0xE0000000, NS, Kind::Read, {}, Answer::Ignore, 0, 0},
            });
}

}  // namespace
