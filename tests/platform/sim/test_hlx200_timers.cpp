// The HLX-200's timers in the platform's tree at platform types 2 and 3,
// driven as a debugger drives the board: the run held at time 0, the
// registers written through cpu0's Secure view (word elements), then steps
// of the run. Each timer counts down from its reload value at its clock,
// raises its interrupt on its line of both cores when it reaches zero and
// reloads, and a write of its interrupt clear releases the line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/generated/child_debug_interface.h"
#include "platform/top/top_factory.h"
#include "rvx/framework/rvx_session.h"
#include "tests/framework/threadcomp/sim/debugger_session.h"
#include "tests/platform/debug_registers.h"

namespace hlx200_timer_test {

constexpr const char* kTopName = "ZRK_TQB2_Tessel_Z44_UVO";
// One cycle of the 25 MHz processor clock, in picosecond ticks.
constexpr uint64_t kCycleTicks = 40000;
// Register offsets.
constexpr uint64_t kCtrl = 0x0, kValue = 0x4, kReload = 0x8, kIntClr = 0xC;
constexpr uint32_t kEnableWithInterrupt = 9;
constexpr uint32_t kReloadValue = 100;

struct TimerRow {
    const char* name;
    uint64_t base;           // in the secure alias of the HLX-200's peripheral region
    uint32_t line;           // of both cores at platform types 2 and 3
    uint64_t ticksPerCount;  // of the timer's clock
};

constexpr TimerRow kTimer0 = {"timer0", 0x50000000, 3, kCycleTicks};
constexpr TimerRow kTimer1 = {"timer1", 0x50001000, 4, kCycleTicks};
// 32 kHz.
constexpr TimerRow kSlowTimer = {"s32k_timer", 0x5002F000, 2, 31250000};

class HLX200Timers : public sim_test::DebuggerSession {
protected:
    // Simulates the tree at `platformType`, held at time 0, and runs each
    // timer's scenario in turn.
    void simulateTimers(const char* platformType, const std::vector<TimerRow>& timers) {
        rvx::rvx_session& session = rvx::rvx_get_session();
        session.params["zrk_tqb2.platform_type"] = platformType;
        session.debug_start_stopped = true;
        simulate(kTopName, new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory(), [&] {
            top_ = adapterAt(kTopName);
            cpu0_ = core("cpu0");
            cpu1_ = core("cpu1");
            ASSERT_NE(top_, nullptr);
            ASSERT_NE(cpu0_, nullptr);
            ASSERT_NE(cpu1_, nullptr);
            ASSERT_EQ(top_->QEDIXfaceAddCallback(&debugger_.callback,
                                                 qedi_test::flagsWith({quorix::kFlagModeChange}).data()),
                      quorix::QEDI_RET_OK);
            for (const TimerRow& timer : timers) {
                SCOPED_TRACE(timer.name);
                countDownInterruptAndClear(timer);
            }
        });
    }

private:
    quorix::QEDI* core(const char* name) {
        return ZRK_TQB2_Tessel_Z44_UVO_NMS::obtainQEDIOfSubinstance(std::string(kTopName) + "." + name,
                                                                    module->debug_map().interfaces());
    }
    uint32_t read32(uint64_t address) {
        quorix::QEDIAddress_t where;
        where.address = address;
        uint32_t value = 0;
        uint32_t done = 0;
        EXPECT_EQ(cpu0_->QEDIMemRead(&where, 1, 4, &value, &done, 0), quorix::QEDI_RET_OK)
            << std::hex << address;
        return value;
    }
    void write32(uint64_t address, uint32_t value) {
        quorix::QEDIAddress_t where;
        where.address = address;
        uint32_t done = 0;
        EXPECT_EQ(cpu0_->QEDIMemWrite(&where, 1, 4, &value, &done, 0), quorix::QEDI_RET_OK)
            << std::hex << address;
    }
    static bool lineHigh(quorix::QEDI& cpu, uint32_t line) {
        const std::string word = "IRQ_LEVEL" + std::to_string(line / 32);
        return ((platform_test::registerNamed(cpu, word.c_str()) >> (line % 32)) & 1u) != 0;
    }
    // Runs `ticks` more and waits until the run has stopped there.
    void step(uint64_t ticks) {
        ASSERT_EQ(ticks % kCycleTicks, 0u);
        const uint64_t until = now_ + ticks;
        ASSERT_EQ(top_->QEDIExecSingleStep(static_cast<uint32_t>(ticks / kCycleTicks), true, false),
                  quorix::QEDI_RET_OK);
        // "modeChange(0,0)" is a stop.
        for (; debugger_.await(heard_ + 1); ++heard_) {
            if (debugger_.lines()[heard_] == "modeChange(0,0)" && debugger_.ticksAt(heard_) >= until) {
                now_ = debugger_.ticksAt(heard_++);
                ASSERT_EQ(now_, until);
                return;
            }
        }
        FAIL() << "the run did not stop at " << until << " ticks";
    }

    void countDownInterruptAndClear(const TimerRow& timer) {
        write32(timer.base + kReload, kReloadValue);
        write32(timer.base + kCtrl, kEnableWithInterrupt);
        EXPECT_EQ(read32(timer.base + kCtrl), kEnableWithInterrupt);
        EXPECT_EQ(read32(timer.base + kReload), kReloadValue);
        EXPECT_EQ(read32(timer.base + kValue), kReloadValue);
        // The HLX-200's own timer took them, as its debug registers show.
        quorix::QEDI* own = adapterAt(std::string(kTopName) + ".zrk_tqb2.hlx200." + timer.name);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(platform_test::registerNamed(*own, "TimerReload"), kReloadValue);

        step(40 * timer.ticksPerCount);
        EXPECT_EQ(read32(timer.base + kValue), kReloadValue - 40);
        EXPECT_EQ(read32(timer.base + kIntClr), 0u);
        EXPECT_FALSE(lineHigh(*cpu0_, timer.line));
        EXPECT_FALSE(lineHigh(*cpu1_, timer.line));

        // Past zero: the interrupt on both cores, the count reloaded.
        step(80 * timer.ticksPerCount);
        EXPECT_EQ(read32(timer.base + kIntClr), 1u);
        EXPECT_TRUE(lineHigh(*cpu0_, timer.line));
        EXPECT_TRUE(lineHigh(*cpu1_, timer.line));
        EXPECT_EQ(read32(timer.base + kValue), 2 * kReloadValue - 120);

        // Stopped and cleared: the line is released on both cores.
        write32(timer.base + kCtrl, 0);
        write32(timer.base + kIntClr, 1);
        EXPECT_EQ(read32(timer.base + kIntClr), 0u);
        EXPECT_FALSE(lineHigh(*cpu0_, timer.line));
        EXPECT_FALSE(lineHigh(*cpu1_, timer.line));
    }

    sim_test::ModeDebugger debugger_;
    quorix::QEDI* top_ = nullptr;
    quorix::QEDI* cpu0_ = nullptr;
    quorix::QEDI* cpu1_ = nullptr;
    uint64_t now_ = 0;
    size_t heard_ = 0;
};

TEST_F(HLX200Timers, AtType2EachTimerCountsInterruptsBothCoresAndIsCleared) {
    simulateTimers("2", {kTimer0, kTimer1, kSlowTimer});
}

TEST_F(HLX200Timers, AtType3Timer0CountsInterruptsBothCoresAndIsCleared) {
    simulateTimers("3", {kTimer0});
}

}  // namespace hlx200_timer_test
