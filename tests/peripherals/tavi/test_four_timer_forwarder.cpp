// The four-timer block's access path, with a memory in place of each dual
// timer: the decode over the window, the access rules, the attribute record
// passed on, and a refused forward answered as an error.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bus/master/bus_master_factory.h"
#include "bus/slave/bus_slave.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/tavi/four_timer_forwarder.h"
#include "tests/peripherals/rig/memory_slave.h"
#include "tests/peripherals/rig/scripted_master.h"

namespace {

using periph_rig::Access;
using periph_rig::MemorySlave;
constexpr qfx::Tx_Result OK = qfx::Tx_Result::OK;
constexpr qfx::Tx_Result ERROR = qfx::Tx_Result::ABORT;

// The forwarder behind a 4 KiB bus slave, each generator's bus master bound
// to a memory standing in for one dual timer. Word o of memory k holds
// k << 16 | o.
class Bench {
public:
    // Builds the whole path: cpu to slave_, through device_ to read and write, then forwarder_, a
    // bus master and a memory. With withGenerators false the memories and masters still exist, but
    // the forwarder has nothing to send through.
    explicit Bench(bool withGenerators = true) : slave_("top:tavi.busslave", nullptr, 0x1000, 3) {
        // The whole 4 KiB goes downstream, so refusals seen by the tests are not caused by a gap
        // in the mapped range.
        slave_.setAccess(0, 0xFFF, qfx::ACCESS_READ_WRITE, qfx::DO_DOWNSTREAM_BUS_ACCESS);
        // Normal and debug accesses share the same two functions, so a debugger read takes the
        // same decode and access rules as a plain one.
        loom::bindBehaviour<&Bench::read>(device_.connector.read, this);
        loom::bindBehaviour<&Bench::write>(device_.connector.write, this);
        loom::bindBehaviour<&Bench::read>(device_.connector.debugRead, this);
        loom::bindBehaviour<&Bench::write>(device_.connector.debugWrite, this);
        slave_.devicePort().connectTo(&device_);
        for (uint32_t k = 0; k < loom::periph::FOUR_TIMER_COUNT; ++k) {
            const std::string index = std::to_string(k);
            timers.push_back(std::make_unique<MemorySlave>("top:tavi.dualtimer" + index, 0x1000));
            for (uint32_t o = 0; o < 0x1000; o += 4) {
                // The value names its own origin: memory 2 at offset 0x28 holds 0x00020028. A read
                // therefore shows both which timer was reached and at which offset. The bytes are
                // stored lowest first.
                const uint32_t word = k << 16 | o;
                for (uint32_t b = 0; b < 4; ++b)
                    timers[k]->bytes[o + b] = static_cast<uint8_t>(word >> (8 * b));
            }
            masters_.push_back(std::make_unique<qfx::BusMasterImpl>("top:tavi.busmaster" + index, nullptr));
            masters_[k]->busPort.connectTo(timers[k]->busPort());
            // The generator is created by the bus master and its ownership is handed to the
            // forwarder.
            if (withGenerators)
                forwarder_.attach(
                    k, std::unique_ptr<qfx::TransactionGenerator>(masters_[k]->createTransactionGenerator()));
        }
    }

    // Sums the accesses recorded by all the memories. Zero proves that a refused access was
    // stopped before any dual timer.
    size_t accessCount() const {
        size_t count = 0;
        for (const auto& timer : timers) count += timer->accesses.size();
        return count;
    }

private:
    qfx::Tx_Result read(qfx::ReadTransaction tx) { return forwarder_.read(tx); }
    qfx::Tx_Result write(qfx::WriteTransaction tx) { return forwarder_.write(tx); }

    // Declaration order matters from here on. cpu takes slave_'s port in its initialiser, so
    // slave_ must come first. forwarder_ stands last and is destroyed first, before the masters
    // that made its generators.
    qfx::BusSlave slave_;
    qfx::Device device_;

public:
    std::vector<std::unique_ptr<MemorySlave>> timers;
    periph_rig::ScriptedMaster cpu{"top:cpu", &slave_.busPort()};

private:
    std::vector<std::unique_ptr<qfx::BusMasterImpl>> masters_;
    loom::periph::FourTimerForwarder forwarder_;
};

TEST(FourTimerForwarder, WindowDecodesToTheDualTimers) {
    struct Row {
        uint64_t window;
        uint32_t timer;
        uint32_t offset;
    };
    // Below 0xF0 the timer is window / 0x40 and the offset is the remainder: 0x0A8 gives timer 2
    // at 0x28. From 0x0F0 up, timer 0 gets the window offset unchanged, so 0x0F0 reaches timer 0
    // at 0xF0 and not timer 3 at 0x30.
    const Row rows[] = {
        {0x000, 0, 0x00},  {0x03C, 0, 0x3C},  {0x040, 1, 0x00},  {0x044, 1, 0x04},
        {0x07C, 1, 0x3C},  {0x080, 2, 0x00},  {0x0A8, 2, 0x28},  {0x0BC, 2, 0x3C},
        {0x0C0, 3, 0x00},  {0x0EC, 3, 0x2C},  {0x0F0, 0, 0xF0},  {0x0FC, 0, 0xFC},
        {0x100, 0, 0x100}, {0xFD0, 0, 0xFD0}, {0xFE0, 0, 0xFE0}, {0xFFC, 0, 0xFFC},
    };
    Bench bench;
    for (const Row& row : rows)
        bench.cpu.readChecked("read " + std::to_string(row.window), {row.window},
                              row.timer << 16 | row.offset);
}

TEST(FourTimerForwarder, DualTimer3IsReachableOnlyBelowOffset0x30) {
    Bench bench;
    std::vector<uint8_t> bytes;
    // Sweeps every word of the window, so timer 3's record holds all the ways to reach it by
    // aligned word reads.
    for (uint64_t window = 0; window < 0x1000; window += 4) ASSERT_EQ(bench.cpu.read({window}, bytes), OK);
    // Timer 3 owns 0xC0 to 0xEF, which is 0x30 bytes or 12 words.
    ASSERT_EQ(bench.timers[3]->accesses.size(), 12u);
    for (const periph_rig::SlaveAccess& access : bench.timers[3]->accesses) EXPECT_LT(access.address, 0x30u);
}

TEST(FourTimerForwarder, NarrowReadsAnswerTheAddressedBytesOfA32BitRead) {
    Bench bench;
    // 0x42 is byte 2 of timer 1's word 0x00010000, hence 0x01. 0x45 is byte 1 of 0x00010004, hence
    // 0x00, and the half at 0x46 is that word's upper half, 0x0001.
    bench.cpu.readChecked("byte at 0x42", {0x42, 1}, 0x01);
    bench.cpu.readChecked("byte at 0x45", {0x45, 1}, 0x00);
    bench.cpu.readChecked("half at 0x46", {0x46, 2}, 0x0001);
    bench.cpu.readChecked("byte at 0x84", {0x84, 1}, 0x04);
    // The memory must see full words even though the master asked for one or two bytes.
    for (const periph_rig::SlaveAccess& access : bench.timers[1]->accesses) EXPECT_EQ(access.size, 4u);
}

TEST(FourTimerForwarder, WritesPassTheWordToTheDecodedTimer) {
    Bench bench;
    bench.cpu.writeChecked("write at 0xA8", {0xA8}, 0xCAFEF00D);
    // Exactly one access is expected: the write goes out as one word, with no read before it. 0xA8
    // lands on timer 2 at 0x28.
    ASSERT_EQ(bench.timers[2]->accesses.size(), 1u);
    EXPECT_TRUE(bench.timers[2]->accesses[0].write);
    EXPECT_EQ(bench.timers[2]->accesses[0].address, 0x28u);
    EXPECT_EQ(bench.timers[2]->accesses[0].size, 4u);
    bench.cpu.readChecked("read back", {0xA8}, 0xCAFEF00D);
}

TEST(FourTimerForwarder, RefusedShapesReachNoDualTimer) {
    Bench bench;
    // Writes must be aligned words, whereas reads may also be narrower. The narrow writes here are
    // aligned, so their size alone is the reason for the refusal.
    bench.cpu.writeChecked("2-byte write", {0x40, 2}, 0xFFFF, ERROR);
    bench.cpu.writeChecked("1-byte write", {0x40, 1}, 0xFF, ERROR);
    bench.cpu.writeChecked("8-byte write", {0x40, 8}, 0, ERROR);
    bench.cpu.writeChecked("misaligned write", {0x42}, 0, ERROR);
    bench.cpu.readChecked("8-byte read", {0x40, 8}, 0, ERROR);
    bench.cpu.readChecked("misaligned half read", {0x41, 2}, 0, ERROR);
    bench.cpu.readChecked("misaligned word read", {0x42}, 0, ERROR);
    EXPECT_EQ(bench.accessCount(), 0u);
}

TEST(FourTimerForwarder, TheIncomingAttributeRecordIsPassedOn) {
    Bench bench;
    using namespace periph_rig;
    // The flags and the master id, 5 here and 9 below, are chosen to differ between the two
    // accesses, so a fixed or stale record would be noticed. The data is timer 1's word at offset
    // 4.
    bench.cpu.readChecked("debugger read", {0x44, 4, 1, DEBUG | PRIVILEGED | NON_SECURE, 5}, 1u << 16 | 4);
    bench.cpu.writeChecked("plain write", {0x44, 4, 1, 0, 9}, 7);
    const auto& seen = bench.timers[1]->accesses;
    ASSERT_EQ(seen.size(), 2u);
    // The master's NON_SECURE arrives as SECURITY_BIT0. Masking keeps the check to the three flags
    // under test.
    EXPECT_EQ(seen[0].flags & (qfx::attr::DEBUG | qfx::attr::PRIVILEGED | qfx::attr::SECURITY_BIT0),
              qfx::attr::DEBUG | qfx::attr::PRIVILEGED | qfx::attr::SECURITY_BIT0);
    EXPECT_EQ(seen[0].masterId, 5u);
    EXPECT_EQ(seen[1].flags & (qfx::attr::DEBUG | qfx::attr::PRIVILEGED), 0u);
    EXPECT_EQ(seen[1].masterId, 9u);
}

TEST(FourTimerForwarder, AFailedForwardAnswersTheError) {
    Bench bench;
    // Offsets 0x00 to 0x0F of timer 2 are window 0x80 to 0x8F. 0x84 and 0x88 fall inside, while
    // 0x90 is the first word past the range and must still be served.
    bench.timers[2]->failRange(0x00, 0x0F);
    bench.cpu.readChecked("refused read", {0x84}, 0, ERROR);
    // The byte is taken from a word read at offset 4, so the failure of that word must reach the
    // narrow read too.
    bench.cpu.readChecked("refused byte read", {0x86, 1}, 0, ERROR);
    bench.cpu.writeChecked("refused write", {0x88}, 1, ERROR);
    bench.cpu.readChecked("served read", {0x90}, 2u << 16 | 0x10);
}

TEST(FourTimerForwarder, WithoutGeneratorsEveryAccessIsAnError) {
    // The memories are bound to their masters as usual, so the zero count below shows that no
    // access got out of the forwarder.
    Bench bench(false);
    bench.cpu.readChecked("read", {0x00}, 0, ERROR);
    bench.cpu.writeChecked("write", {0x00}, 0, ERROR);
    EXPECT_EQ(bench.accessCount(), 0u);
}

}  // namespace
