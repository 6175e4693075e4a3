// The RAM device from its factory under a scripted master and a debugger;
// no simulation runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bus/slave/bus_slave.h"
#include "bus/slave/slave_memory_checkpoint.h"
#include "debug/qedi/qedi_base_records.h"
#include "framework/checkpoint/checkpoint_directory.h"
#include "framework/checkpoint/checkpoint_interface.h"
#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/memory/ram_device.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/debug_view.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// 64 KiB, small enough for the tests to reach the window end and wrap.
constexpr uint64_t kSmallRam = 0x10000;
constexpr const char* kCheckpointName = "CheckpointInterface0";

// A RAM device made, configured and started with `params`, a master on its
// window.
struct RamBench {
    // The master's name derives from the device's, so a test with two benches must pass a second
    // name to keep both pairs distinct.
    explicit RamBench(const loom::Params& params, const std::string& name = "top:ram")
        : dut(nms::new_RAMDevice_ComponentFactory(), name, params, zrk_test::FakeScheduler::context()),
          cpu(name + "_cpu", dut.port("qfxbus")) {
        dut.configure();
        dut.start();
    }

    nms::Component__RAMDevice& ram() { return dut.as<nms::Component__RAMDevice>(); }
    // Relies on the bus slave being the first child of the device.
    qfx::BusSlave& slave() { return *dynamic_cast<qfx::BusSlave*>(ram().children().list().front()); }
    quorix::QEDI& debugger() { return dut.debugView().target(); }

    // The accessors' byte values over `units` bytes at `offset`.
    AccessFuncResult readContents(uint64_t offset, uint32_t units, std::vector<uint64_t>& values) {
        // A unit that was not read shows up as 0xEE, which differs from the fill bytes 0xCF and
        // 0xDF.
        values.assign(units, 0xEE);
        return ram().readRamContents(0, 0, offset, units, values.data(), true, kBytes);
    }
    AccessFuncResult writeContents(uint64_t offset, const std::vector<uint64_t>& values) {
        return ram().writeRamContents(0, 0, offset, static_cast<uint32_t>(values.size()), values.data(), true,
                                      kBytes);
    }
    cp::CheckpointInterface* checkpoint() {
        // Goes through the debugger's lookup by name, the way a client would, and not through the
        // device's own accessor.
        return dynamic_cast<cp::CheckpointInterface*>(debugger().findInterface(kCheckpointName, 0, nullptr));
    }

    static inline const loom::QEDIMemoryAccessDescriptor kBytes{1, 1, 0};

    // Must stay ahead of the master, which is constructed from this device's port.
    periph_rig::ComponentUnderTest dut;
    periph_rig::ScriptedMaster cpu;
};

// Parameters travel as text, so the number is turned into a decimal string.
loom::Params sizeOf(uint64_t size) {
    return {{"size", std::to_string(size)}};
}

class RamDevice : public ::testing::Test {
protected:
    // Made before the test body and destroyed after it, so it outlives the benches a test creates.
    zrk_test::FakeScheduler scheduler;
};

// Two 32-bit fills alternate: the first at addresses divisible by 8, the second 4 bytes further
// on. Bytes are little-endian, so byte 0 is the low 0xCF of 0xDFDFDFCF and byte 7 the high 0xCF of
// 0xCFDFDFDF. A doubleword has the second fill in its upper half.
TEST_F(RamDevice, UnwrittenMemoryReadsTheFillPattern) {
    RamBench bench({});
    bench.cpu.readChecked("word at 0", {0x0}, 0xDFDFDFCF);
    bench.cpu.readChecked("word at 4", {0x4}, 0xCFDFDFDF);
    bench.cpu.readChecked("byte at 0", {0x0, 1}, 0xCF);
    bench.cpu.readChecked("byte at 7", {0x7, 1}, 0xCF);
    bench.cpu.readChecked("doubleword near the top", {0xFFFFFFF8, 8}, 0xCFDFDFDFDFDFDFCF);

    // Fill values wider than 32 bits lose their upper part: 0x123456789 becomes 0x23456789.
    // Address 0x10 is divisible by 8 and shows the first fill, 0x14 the second.
    RamBench wide({{"fill1", "0x123456789"}, {"fill2", "0xFFFFFFFF00000001"}}, "top:wide");
    wide.cpu.readChecked("fill1 cut to 32 bits", {0x10}, 0x23456789);
    wide.cpu.readChecked("fill2 cut to 32 bits", {0x14}, 0x00000001);
}

TEST_F(RamDevice, BusWritesAreReadBackAndTheDebuggerSeesThem) {
    RamBench bench(sizeOf(kSmallRam));
    bench.cpu.writeChecked("word", {0x100}, 0x44332211);
    std::vector<uint64_t> values;
    EXPECT_EQ(bench.readContents(0x100, 6, values), 0u);
    // The word's bytes come lowest first, one to a value. The last two units lie past the word at
    // 0x104 and 0x105 and still hold the second fill's low bytes.
    EXPECT_EQ(values, (std::vector<uint64_t>{0x11, 0x22, 0x33, 0x44, 0xDF, 0xDF}));
    // 0x1BB does not fit in a byte, so 0xBB is stored. Read back as a halfword, 0xAA at the lower
    // address becomes the low byte.
    EXPECT_EQ(bench.writeContents(0x200, {0xAA, 0x1BB}), 0u);
    bench.cpu.readChecked("the debugger's bytes, low byte of each value", {0x200, 2}, 0xBBAA);

    uint8_t bytes[4] = {};
    uint32_t done = 0;
    const quorix::QEDIAddress_t address{0, 0, 0x100};
    // The same word through the debug interface, which packs the bytes into a plain buffer and
    // reports the number of units done.
    EXPECT_EQ(bench.debugger().QEDIMemRead(&address, 4, 1, bytes, &done, 1), quorix::QEDI_RET_OK);
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[3], 0x44);
}

TEST_F(RamDevice, DebugAccessesWrapAtTheWindowEnd) {
    RamBench bench(sizeOf(kSmallRam));
    bench.cpu.writeChecked("last 8 bytes", {kSmallRam - 8, 8}, 0x0807060504030201);
    bench.cpu.writeChecked("first 8 bytes", {0, 8}, 0x1817161514131211);
    std::vector<uint64_t> values;
    // Eight units run up to the end of the window and the next eight continue at 0, so the bytes
    // of both writes appear in one read.
    EXPECT_EQ(bench.readContents(kSmallRam - 8, 16, values), 0u);
    EXPECT_EQ(values, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                             0x18}));
    // 3 * 0x10000 + 2 is reduced to offset 2, where the first doubleword holds 0x13 and then 0x14.
    EXPECT_EQ(bench.readContents(3 * kSmallRam + 2, 2, values), 0u)
        << "at or above the size: modulo the size";
    EXPECT_EQ(values, (std::vector<uint64_t>{0x13, 0x14}));
    EXPECT_EQ(bench.readContents(0, 0, values), 0u) << "no units";
}

// 0x200000000 is 8 GiB, a multiple of 4 GiB. An address cut to 32 bits would land on 0, so the
// byte there must still hold the fill.
TEST_F(RamDevice, SizeZeroCoversTheWholeSpaceWithoutWrapping) {
    RamBench bench(sizeOf(0));
    EXPECT_EQ(bench.writeContents(0x200000000, {0x5A}), 0u);
    bench.cpu.readChecked("the byte at its own address", {0x200000000, 1}, 0x5A);
    bench.cpu.readChecked("nothing at the address modulo 4 GiB", {0x0, 1}, 0xCF);
    quorix::QEDIMemorySpaceInfo_t space;
    uint32_t count = 0;
    ASSERT_EQ(bench.debugger().QEDIGetMemorySpaces(0, 1, &count, &space), quorix::QEDI_RET_OK);
    EXPECT_EQ(space.maxAddress, UINT64_MAX);
}

// The request class mask is compared with its default only on the device without atomics.
TEST_F(RamDevice, AtomicOperationsAreConfiguredOnlyWhenEnabled) {
    RamBench plain({});
    EXPECT_EQ(plain.slave().config().atomicOperations, 0);
    EXPECT_EQ(plain.slave().config().requestClassMask, qfx::slave_config_t::kDefaultRequestClassMask);
    RamBench atomic({{"enable_atomic_ops", "true"}}, "top:atomic");
    EXPECT_EQ(atomic.slave().config().atomicOperations, 1);
}

TEST_F(RamDevice, CheckpointInterfaceLivesFromInitToTerminate) {
    RamBench bench(sizeOf(kSmallRam));
    ASSERT_NE(bench.ram().memoryCheckpoint(), nullptr);
    // Starts at a value the lookup would not return, so the 0 checked below must have been written
    // by it.
    uint32_t revision = 99;
    // The lookup returns the base interface. The cast converts the device's pointer to that base,
    // so both sides name the same subobject.
    EXPECT_EQ(bench.debugger().findInterface(kCheckpointName, 0, &revision),
              static_cast<quorix::CAInterface*>(bench.ram().memoryCheckpoint()));
    EXPECT_EQ(revision, 0u);
    // Terminate takes away the checkpoint object and the debug interface, so pointers obtained
    // earlier must not be used after it.
    bench.dut.drive().terminate();
    EXPECT_EQ(bench.ram().memoryCheckpoint(), nullptr);
    EXPECT_EQ(bench.ram().debugInterface(), nullptr);
}

TEST_F(RamDevice, CheckpointRestoresTheContentsIntoAFreshDevice) {
    // The process id keeps test processes that run side by side out of each other's directory.
    const std::string directory =
        (std::filesystem::path(::testing::TempDir()) / ("ram_checkpoint_" + std::to_string(getpid())))
            .string();
    const cp::CheckpointDirectory checkpoint(directory);
    {
        // The scope destroys the saved device before the new one is made, so the contents can come
        // only from the streams.
        RamBench saved(sizeOf(kSmallRam));
        saved.cpu.writeChecked("word", {0x40}, 0xCAFEF00D);
        saved.cpu.writeChecked("doubleword near the end", {kSmallRam - 8, 8}, 0x0123456789ABCDEF);
        ASSERT_NE(saved.checkpoint(), nullptr);
        ASSERT_TRUE(saved.checkpoint()->save(checkpoint.streamsOf("ram").get()));
    }
    RamBench restored(sizeOf(kSmallRam), "top:restored");
    // The streams are found by the name given here, \"ram\" on both sides. The two devices have
    // different names and that does not matter.
    ASSERT_TRUE(restored.checkpoint()->restore(checkpoint.streamsOf("ram").get()));
    restored.cpu.readChecked("word", {0x40}, 0xCAFEF00D);
    restored.cpu.readChecked("doubleword", {kSmallRam - 8, 8}, 0x0123456789ABCDEF);
    std::filesystem::remove_all(directory);
}

// Resident memory of the process, from /proc.
uint64_t residentBytes() {
    // The first two fields of statm are the total and the resident size in pages, hence the
    // multiplication by the page size.
    std::ifstream statm("/proc/self/statm");
    uint64_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// The device and its access path are made before the count starts.
TEST_F(RamDevice, MemoryIsAllocatedOnlyAsItIsWritten) {
    RamBench bench({});
    // Brings the first page and whatever a first write sets up into the starting figure.
    bench.cpu.writeChecked("a first page", {0x0}, 0x12345678);
    const uint64_t before = residentBytes();
    // The first two addresses are 1 GiB apart. Storage filled in between them would break the 4
    // MiB limit by far, while three separate pages with their bookkeeping stay below it.
    for (uint64_t address : {uint64_t{0x80000000}, uint64_t{0xC0000000}, uint64_t{0xFFFFF000}})
        bench.cpu.writeChecked("one page", {address}, 0x12345678);
    bench.cpu.readChecked("written", {0x80000000}, 0x12345678);
    EXPECT_LT(residentBytes() - before, uint64_t{4} << 20);
}

}  // namespace
