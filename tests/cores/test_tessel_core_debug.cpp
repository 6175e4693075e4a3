// What debuggers see of the processor core, without a simulation: its
// registers, interrupt words, memory views, counts and image loading.
#include "bus/slave/bus_slave.h"
#include "cores/elf_load_turns.h"
#include "cores/tessel_core.h"
#include "cores/tessel_core_adapter.h"
#include "opal/instance/opal_instance.h"
#include "tests/cores/core_fixture.h"
#include "tests/cores/elf_fixture.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using core_test::elfImage;
using core_test::RecordingMemory;
using core_test::Segment;
using core_test::writeFile;
using loom::SignalState;
using velk::ElfLoadError;
using velk::TesselCore;

namespace reg {
constexpr uint32_t kXpsr = 16, kPcMemspace = 17, kNmi = 18, kIrqLevel = 0x100, kIrqPending = 0x200,
                   kState = 0x300, kDebugEnables = 0x302, kIdauInvalidations = 0x305, kIdauLastValue = 0x306;
}

// The addresses a write's failed list names, in order.
std::vector<uint64_t> listed(const velk::TesselFailedElements& failed) {
    std::vector<uint64_t> addresses;
    failed.forEach([&](uint64_t at) { addresses.push_back(at); });
    return addresses;
}

struct CoreOnMemory {
    explicit CoreOnMemory(loom::Params params = {}) : core("top:cpu0", nullptr, params) {
        core.findPort("qfxbus_m")->connectTo(&memory.port);
    }
    void drive(const char* port, SignalState state, int32_t index = -1) {
        ZRK_TQB2_Tessel_Z44_UVO_NMS::Signal_45 line;
        line.connectTo(index < 0 ? core.findPort(port) : core.findPortIndexed(port, index));
        line.connector.setValue(state);
    }

    RecordingMemory memory;
    TesselCore core;
};

TEST(CoreRegisters, CoreGroupIsPlainStorageAndAResetClearsItsShare) {
    CoreOnMemory rig;
    TesselCore& core = rig.core;
    for (uint32_t i = 0; i < 16; ++i) EXPECT_TRUE(core.writeDebugRegister(i, 0x100 + i));
    EXPECT_TRUE(core.writeDebugRegister(reg::kXpsr, 0x01000000));
    EXPECT_EQ(core.readDebugRegister(reg::kPcMemspace), 0x10Fu);
    EXPECT_TRUE(core.writeDebugRegister(reg::kPcMemspace, 0x2000));
    EXPECT_EQ(core.readDebugRegister(15), 0x2000u);
    EXPECT_EQ(core.readDebugRegister(reg::kXpsr), 0x01000000u);
    // Status registers refuse writes.
    EXPECT_FALSE(core.writeDebugRegister(reg::kState, 1));

    loom::LOOMControlProtocol control;
    control.connectTo(core.findPort("$control"));
    control.connector.reset(1);
    for (uint32_t i = 0; i < 13; ++i) EXPECT_EQ(core.readDebugRegister(i), 0u) << "R" << i;
    EXPECT_EQ(core.readDebugRegister(13), 0x10Du);
    EXPECT_EQ(core.readDebugRegister(14), 0xFFFFFFFFu);
    EXPECT_EQ(core.readDebugRegister(15), 0x2000u);
    EXPECT_EQ(core.readDebugRegister(reg::kXpsr), 0u);
    EXPECT_EQ(core.readDebugRegister(reg::kState), 0u);
}

// Without a debug server the instance is not registered, and the core
// describes nothing on it.
TEST(CoreRegisters, ConfiguredWithoutADebugServerTheCoreWorksAsBefore) {
    CoreOnMemory rig;
    loom::LOOMControlProtocol control;
    control.connectTo(rig.core.findPort("$control"));
    control.connector.configure({});
    ASSERT_NE(rig.core.debugInstance(), nullptr);
    EXPECT_FALSE(rig.core.debugInstance()->isRegistered());
    EXPECT_FALSE(rig.core.debugInstance()->functionDecoder.hasFunction("memory_read"));
    EXPECT_TRUE(rig.core.writeDebugRegister(0, 5));
    EXPECT_EQ(rig.core.readDebugRegister(0), 5u);
}

TEST(CoreRegisters, InterruptWordsFollowNumirq) {
    CoreOnMemory rig(loom::Params{{"NUMIRQ", "64"}});
    TesselCore& core = rig.core;
    rig.drive("irq", SignalState::Asserted, 3);
    rig.drive("irq", SignalState::Asserted, 40);
    rig.drive("irq", SignalState::Released, 40);
    rig.drive("irq", SignalState::Asserted, 100);  // at or above NUMIRQ: ignored
    rig.drive("nmi", SignalState::Asserted);
    EXPECT_EQ(core.readDebugRegister(reg::kIrqLevel + 0), 1u << 3);
    EXPECT_EQ(core.readDebugRegister(reg::kIrqLevel + 1), 0u);
    EXPECT_EQ(core.readDebugRegister(reg::kIrqPending + 0), 1u << 3);
    EXPECT_EQ(core.readDebugRegister(reg::kIrqPending + 1), 1u << 8);
    EXPECT_EQ(core.readDebugRegister(reg::kIrqPending + 3), 0u);
    EXPECT_EQ(core.readDebugRegister(reg::kNmi), 3u);

    // A debugger clears pending bits; a reset sets each to its line's level.
    EXPECT_TRUE(core.writeDebugRegister(reg::kIrqPending + 0, 0));
    EXPECT_TRUE(core.writeDebugRegister(reg::kIrqPending + 1, 0xFFFFFFFF));
    EXPECT_EQ(core.readDebugRegister(reg::kIrqPending + 0), 0u);
    EXPECT_EQ(core.readDebugRegister(reg::kIrqPending + 1), 0xFFFFFFFFu);
    rig.drive("poreset", SignalState::Asserted);
    EXPECT_EQ(core.readDebugRegister(reg::kIrqPending + 0), 1u << 3);
    EXPECT_EQ(core.readDebugRegister(reg::kIrqPending + 1), 0u);

    // Two words of each kind for 64 lines, in the "Interrupts" group.
    std::vector<std::string> names;
    for (const auto& entry : core.debugRegisterTable().entries)
        if (std::strcmp(entry.groups, "Interrupts") == 0) names.push_back(entry.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"NMI", "IRQ_LEVEL0", "IRQ_PENDING0", "IRQ_LEVEL1", "IRQ_PENDING1"}));
}

TEST(CoreRegisters, StatusKeepsTheDebugEnablesAndTheAttributionUnitsValues) {
    CoreOnMemory rig;
    rig.drive("dbgen", SignalState::Asserted);
    rig.drive("spiden", SignalState::Asserted);
    EXPECT_EQ(rig.core.readDebugRegister(reg::kDebugEnables), 0b0101u);
    ZRK_TQB2_Tessel_Z44_UVO_NMS::Value_64_45 region;
    region.connectTo(rig.core.findPort("idau_invalidate_region"));
    region.connector.setValue(0x123456789ull);
    region.connector.setValue(0x1000ull);
    EXPECT_EQ(rig.core.readDebugRegister(reg::kIdauInvalidations), 2u);
    EXPECT_EQ(rig.core.readDebugRegister(reg::kIdauLastValue), 0x1000u);
}

struct AdapterOnCore : CoreOnMemory {
    AdapterOnCore() : CoreOnMemory(loom::Params{{"master_id", "5"}}), adapter(&core, nullptr) {}

    quorix::QEDIReturn_t read(uint32_t space, uint64_t address, uint32_t units, uint32_t unitSize,
                              void* data) {
        const quorix::QEDIAddress_t where{0, space, address};
        uint32_t done = 0;
        return adapter.QEDIMemRead(&where, units, unitSize, data, &done, 1);
    }
    quorix::QEDIReturn_t write(uint32_t space, uint64_t address, uint32_t units, uint32_t unitSize,
                               const void* data) {
        const quorix::QEDIAddress_t where{0, space, address};
        uint32_t done = 0;
        return adapter.QEDIMemWrite(&where, units, unitSize, data, &done, 1);
    }

    velk::TesselCoreAdapter adapter;
};

// Each unit of a debug interface access is one element: 8 units of 1 byte
// go as 8 single-byte beats, 2 units of 4 bytes as 2 word beats, each in the
// view's security.
TEST(CoreMemoryViews, DebugAccessesCarryTheViewsSecurityAndSplitAtPages) {
    AdapterOnCore rig;
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(rig.write(0, 0x10000FFC, 8, 1, bytes), quorix::QEDI_RET_OK);
    uint8_t back[8] = {};
    EXPECT_EQ(rig.read(1, 0x10000FFC, 2, 4, back), quorix::QEDI_RET_OK);
    EXPECT_EQ(std::memcmp(back, bytes, 8), 0);
    ASSERT_EQ(rig.memory.accesses.size(), 10u);
    for (size_t i = 0; i < rig.memory.accesses.size(); ++i) {
        const auto& access = rig.memory.accesses[i];
        SCOPED_TRACE(i);
        const bool read = i >= 8;
        EXPECT_EQ(access.read, read);
        EXPECT_EQ(access.address, read ? 0x10000FFC + 4 * (i - 8) : 0x10000FFC + i);
        EXPECT_EQ(access.beats, 1u);
        EXPECT_EQ(access.beatBytes, read ? 4u : 1u);
        const uint32_t security = read ? qfx::attr::SECURITY_BIT0 : 0;
        EXPECT_EQ(access.attributes.flags, qfx::attr::PRIVILEGED | qfx::attr::DEBUG | security);
        EXPECT_EQ(access.attributes.masterId, 5u);
    }
    // An element that fails ends the access.
    rig.memory.failing.insert(0x10001001);
    EXPECT_EQ(rig.read(0, 0x10000FFC, 8, 1, back), quorix::QEDI_RET_GENERAL_ERROR);
    EXPECT_EQ(rig.write(1, 0x10001000, 1, 4, bytes), quorix::QEDI_RET_GENERAL_ERROR);
}

// Units of 2, 4 and 8 bytes each go as one beat of their size when aligned,
// as single bytes otherwise.
TEST(CoreMemoryViews, DebugInterfaceUnitsGoInTheirWidth) {
    AdapterOnCore rig;
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(rig.write(0, 0x10000FF8, 1, 8, bytes), quorix::QEDI_RET_OK);
    uint8_t back[8] = {};
    EXPECT_EQ(rig.read(0, 0x10000FFE, 1, 2, back), quorix::QEDI_RET_OK);
    EXPECT_EQ(rig.read(0, 0x10000FFE, 1, 4, back), quorix::QEDI_RET_OK);  // across a page, as bytes
    std::vector<std::tuple<uint64_t, uint32_t, uint32_t>> shapes;
    for (const auto& access : rig.memory.accesses)
        shapes.emplace_back(access.address, access.beats, access.beatBytes);
    EXPECT_EQ(shapes, (std::vector<std::tuple<uint64_t, uint32_t, uint32_t>>{{0x10000FF8, 1, 8},
                                                                             {0x10000FFE, 1, 2},
                                                                             {0x10000FFE, 1, 1},
                                                                             {0x10000FFF, 1, 1},
                                                                             {0x10001000, 1, 1},
                                                                             {0x10001001, 1, 1}}));
    EXPECT_EQ(back[0], 7);
    EXPECT_EQ(back[1], 8);
}

// The core's debug path itself: for each width, aligned and not, across a
// page boundary, the shape of every access, and the data written read back.
TEST(CoreMemoryViews, EachElementIsOneTransactionOfItsWidthOrGoesAsBytes) {
    struct Shape {
        uint64_t address;
        uint32_t beatBytes;
    };
    struct Case {
        const char* name;
        uint64_t address;
        uint64_t length;
        uint64_t width;
        std::vector<Shape> shapes;  // empty: as single bytes
    };
    const std::vector<Case> cases = {
        {"bytes", 0x10000FFE, 4, 1, {{0x10000FFE, 1}, {0x10000FFF, 1}, {0x10001000, 1}, {0x10001001, 1}}},
        {"halfwords", 0x10000FFC, 8, 2, {{0x10000FFC, 2}, {0x10000FFE, 2}, {0x10001000, 2}, {0x10001002, 2}}},
        {"unaligned halfwords", 0x10000FFF, 4, 2, {}},
        {"words", 0x10000FF8, 16, 4, {{0x10000FF8, 4}, {0x10000FFC, 4}, {0x10001000, 4}, {0x10001004, 4}}},
        {"unaligned words", 0x10000FFE, 8, 4, {}},
        {"doublewords", 0x10000FF8, 16, 8, {{0x10000FF8, 8}, {0x10001000, 8}}},
        {"unaligned doublewords", 0x10000FFC, 8, 8, {}},
        {"16 bytes, wider than the bus", 0x10000FF0, 32, 16, {}},
        {"a last word cut short", 0x10000FF8, 6, 4, {{0x10000FF8, 4}, {0x10000FFC, 1}, {0x10000FFD, 1}}},
    };
    for (const Case& c : cases) {
        for (const bool write : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (write ? ", written" : ", read"));
            CoreOnMemory rig;
            std::vector<uint8_t> data(c.length);
            for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
            if (!write)
                for (size_t i = 0; i < data.size(); ++i) rig.memory.bytes[c.address + i] = data[i];
            std::vector<uint8_t> back(c.length);
            const velk::TesselAccessResult result =
                write ? rig.core.busAccess().debugWrite(velk::TesselView::secure, c.address, data.data(),
                                                        c.length, c.width)
                      : rig.core.busAccess().debugRead(velk::TesselView::secure, c.address, back.data(),
                                                       c.length, c.width);
            EXPECT_TRUE(result.ok());
            std::vector<Shape> shapes = c.shapes;
            if (shapes.empty())
                for (uint64_t i = 0; i < c.length; ++i) shapes.push_back({c.address + i, 1});
            ASSERT_EQ(rig.memory.accesses.size(), shapes.size());
            for (size_t i = 0; i < shapes.size(); ++i) {
                const auto& access = rig.memory.accesses[i];
                SCOPED_TRACE(i);
                EXPECT_EQ(access.read, !write);
                EXPECT_EQ(access.address, shapes[i].address);
                EXPECT_EQ(access.beats, 1u);
                EXPECT_EQ(access.beatBytes, shapes[i].beatBytes);
            }
            for (size_t i = 0; i < data.size(); ++i) {
                if (write) {
                    EXPECT_EQ(rig.memory.byteAt(c.address + i), data[i]) << i;
                } else {
                    EXPECT_EQ(back[i], data[i]) << i;
                }
            }
        }
    }
}

// A device that refuses one element of a run: a write takes every other
// element and names that one; a read ends there.
TEST(CoreMemoryViews, AnElementThatIsRefusedIsNamedAndTheOthersAreWritten) {
    CoreOnMemory rig;
    rig.memory.failing.insert(0x10001006);
    const uint8_t words[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    velk::TesselFailedElements failed;
    const velk::TesselAccessResult written =
        rig.core.busAccess().debugWrite(velk::TesselView::secure, 0x10000FF8, words, 16, 4, &failed);
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(written.result, qfx::Tx_Result::ABORT);
    EXPECT_EQ(written.failedAddress, 0x10001004u);
    EXPECT_EQ(written.failedElements, 1u);
    EXPECT_EQ(listed(failed), std::vector<uint64_t>{0x10001004});
    for (const uint64_t at : {0x10000FF8, 0x10000FFF, 0x10001000, 0x10001003})
        EXPECT_EQ(rig.memory.byteAt(at), words[at - 0x10000FF8]) << std::hex << at;
    EXPECT_EQ(rig.memory.bytes.count(0x10001004), 0u);
    EXPECT_EQ(rig.memory.accesses.size(), 4u);

    rig.memory.accesses.clear();
    uint8_t back[16] = {};
    const velk::TesselAccessResult read =
        rig.core.busAccess().debugRead(velk::TesselView::secure, 0x10000FF8, back, 16, 4);
    EXPECT_EQ(read.result, qfx::Tx_Result::ABORT);
    EXPECT_EQ(read.failedAddress, 0x10001004u);
    EXPECT_EQ(rig.memory.accesses.size(), 4u);  // the last one refused
    EXPECT_EQ(back[8], 9);

    // Unbound, every element fails.
    velk::TesselCore alone("top:cpu1", nullptr, {});
    velk::TesselFailedElements unboundFailed;
    const velk::TesselAccessResult unbound =
        alone.busAccess().debugWrite(velk::TesselView::secure, 0x1000, words, 16, 8, &unboundFailed);
    EXPECT_EQ(unbound.result, qfx::Tx_Result::DECODEABORT);
    EXPECT_EQ(unbound.failedElements, 2u);
    EXPECT_EQ(listed(unboundFailed), (std::vector<uint64_t>{0x1000, 0x1008}));
}

// Where nothing is mapped, a write's elements fail as each would alone: one
// that starts there fails whole, one that runs into it keeps its bytes
// before it, and the rest are written. An end point that aborts every
// access and does nothing else is asked about once a page; any other end
// point once an element, with the same answer.
TEST(CoreMemoryViews, AWriteOverAHoleFailsItsElementsThereAndAsksOnceAPage) {
    constexpr uint64_t kHoleFirst = 0x20000FF8, kHoleLast = 0x20011007;
    struct Range {
        uint64_t first, last;
    };
    struct Case {
        const char* name;
        uint64_t address, length, width;
        Range failedElements;  // from its first to its last, every width bytes
        Range written;         // the bytes of the write that reach memory
        uint64_t answersAlike;
    };
    const std::vector<Case> cases = {
        {"bytes into it", 0x20000FF0, 0x20, 1, {0x20000FF8, 0x2000100F}, {0x20000FF0, 0x20000FF7}, 2},
        {"words into it", 0x20000FF0, 0x20, 4, {0x20000FF8, 0x2000100C}, {0x20000FF0, 0x20000FF7}, 2},
        // FFE's element runs into the next page: not in the first page's
        // part of the hole, it goes to the bus.
        {"unaligned words into it",
         0x20000FF2,
         0x20,
         4,
         {0x20000FF6, 0x2000100E},
         {0x20000FF2, 0x20000FF7},
         3},
        {"unaligned words out of it",
         0x20011002,
         0x10,
         4,
         {0x20011002, 0x20011006},
         {0x2001100A, 0x20011011},
         2},
        {"64 KiB of bytes", 0x20001000, 0x10000, 1, {0x20001000, 0x20010FFF}, {1, 0}, 16},
    };
    for (const Case& c : cases) {
        std::vector<uint64_t> expected;
        for (uint64_t at = c.failedElements.first; at <= c.failedElements.last; at += c.width)
            expected.push_back(at);
        std::vector<uint8_t> data(c.length);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x40 + i);
        for (const bool alike : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (alike ? ", aborting alike" : ", aborting each"));
            CoreOnMemory rig;
            rig.memory.hole = {kHoleFirst, kHoleLast};
            rig.memory.holeAbortsAlike = alike;
            velk::TesselFailedElements failed;
            const velk::TesselAccessResult result = rig.core.busAccess().debugWrite(
                velk::TesselView::secure, c.address, data.data(), c.length, c.width, &failed);
            EXPECT_EQ(result.result, qfx::Tx_Result::ABORT);
            EXPECT_EQ(result.failedAddress, expected.front());
            EXPECT_EQ(result.failedElements, expected.size());
            EXPECT_EQ(listed(failed), expected);
            EXPECT_EQ(rig.memory.holeAnswers, alike ? c.answersAlike : expected.size());
            for (uint64_t i = 0; i < c.length; ++i) {
                const uint64_t at = c.address + i;
                if (at >= c.written.first && at <= c.written.last)
                    EXPECT_EQ(rig.memory.byteAt(at), data[i]) << std::hex << at;
                else
                    EXPECT_EQ(rig.memory.bytes.count(at), 0u) << std::hex << at;
            }
        }
    }
}

// A 64 KiB bus slave that hands every access to a device which answers debug
// writes ABORT, counting them, or offers no debug write at all: then each
// one the slave hands it is reported as a call nobody answers, and fails.
struct CoreOnDevice {
    explicit CoreOnDevice(bool offersDebugWrite) : core("top:cpu0", nullptr, {}) {
        slave.setAccess(0, ~0ul, qfx::ACCESS_READ_WRITE, qfx::DO_DOWNSTREAM_BUS_ACCESS);
        if (offersDebugWrite)
            loom::bindBehaviour<&CoreOnDevice::debugWrite>(device.connector.debugWrite, this);
        slave.devicePort().connectTo(&device);
        core.findPort("qfxbus_m")->connectTo(&slave.busPort());
    }
    qfx::Tx_Result debugWrite(qfx::WriteTransaction) {
        ++debugWrites;
        return qfx::Tx_Result::ABORT;
    }

    qfx::BusSlave slave{"top:device", nullptr, 0x10000, 3};
    qfx::Device device;
    uint64_t debugWrites = 0;
    TesselCore core;
};

// A write to such a device fails every element whether or not the device
// offers debug writes; without them it makes one call a page, not one an
// element.
TEST(CoreMemoryViews, AWriteToADeviceWithoutDebugWritesFailsEachElementAndCallsOnceAPage) {
    struct Case {
        const char* name;
        uint64_t address, length, width;
        uint64_t pages;
    };
    const std::vector<Case> cases = {
        {"bytes over four pages", 0x0FF0, 0x2020, 1, 4},
        // FFE's element runs into the next page: it goes as bytes and fails
        // at its first.
        {"unaligned words over two pages", 0x0FFE, 0x10, 4, 2},
    };
    const std::string report = "*** Call to undefined behaviour:";
    for (const Case& c : cases) {
        std::vector<uint64_t> expected;
        for (uint64_t at = c.address; at < c.address + c.length; at += c.width) expected.push_back(at);
        const std::vector<uint8_t> data(c.length, 0x5A);
        for (const bool offered : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (offered ? ", debug writes offered" : ", none offered"));
            CoreOnDevice rig(offered);
            velk::TesselFailedElements failed;
            ::testing::internal::CaptureStdout();
            ::testing::internal::CaptureStderr();
            const velk::TesselAccessResult result = rig.core.busAccess().debugWrite(
                velk::TesselView::secure, c.address, data.data(), c.length, c.width, &failed);
            const std::string err = ::testing::internal::GetCapturedStderr();
            ::testing::internal::GetCapturedStdout();
            EXPECT_FALSE(result.ok());
            EXPECT_EQ(result.failedAddress, c.address);
            EXPECT_EQ(result.failedElements, expected.size());
            EXPECT_EQ(listed(failed), expected);
            uint64_t reports = 0;
            for (size_t at = err.find(report); at != std::string::npos; at = err.find(report, at + 1))
                ++reports;
            EXPECT_EQ(rig.debugWrites, offered ? expected.size() : 0u);
            EXPECT_EQ(reports, offered ? 0u : c.pages);
        }
    }
}

// A failed list keeps consecutive elements as one run and lists no more
// elements than it has room for, whatever the runs they came in.
TEST(CoreMemoryViews, AFailedListNamesEachElementInOrderUpToItsRoom) {
    struct Added {
        uint64_t at, count;
    };
    struct Case {
        const char* name;
        uint64_t room, width;
        std::vector<Added> added;
        std::vector<uint64_t> expected;
    };
    const std::vector<Case> cases = {
        {"runs that join", 10, 4, {{0x100, 2}, {0x108, 1}, {0x110, 1}}, {0x100, 0x104, 0x108, 0x110}},
        {"full in a run's middle", 3, 2, {{0x10, 1}, {0x20, 5}, {0x30, 1}}, {0x10, 0x20, 0x22}},
        {"no room", 0, 1, {{0x10, 4}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        velk::TesselFailedElements failed(c.room);
        for (const Added& added : c.added) failed.add(added.at, added.count, c.width);
        EXPECT_EQ(listed(failed), c.expected);
        EXPECT_EQ(failed.listed(), c.expected.size());
    }
}

// Where the bus grants host memory, the first element of each page goes to
// the bus and the access's further elements in the grant are copied.
TEST(CoreMemoryViews, ElementsInGrantedHostMemoryAreCopied) {
    CoreOnMemory rig;
    rig.memory.grantBlock(0x10000000, 0x1000);
    std::vector<uint8_t> data(0x20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
    // From 0x10000FF0 across the page: the granted page, then the next one
    // (not granted) element by element.
    EXPECT_TRUE(
        rig.core.busAccess().debugWrite(velk::TesselView::secure, 0x10000FF0, data.data(), 0x20, 4).ok());
    std::vector<uint64_t> written;
    for (const auto& access : rig.memory.accesses) written.push_back(access.address);
    EXPECT_EQ(written, (std::vector<uint64_t>{0x10000FF0, 0x10001000, 0x10001004, 0x10001008, 0x1000100C}));
    for (size_t i = 0; i < 0x10; ++i) EXPECT_EQ(rig.memory.block[0xFF0 + i], data[i]) << i;
    for (size_t i = 0x10; i < 0x20; ++i) EXPECT_EQ(rig.memory.byteAt(0x10000FF0 + i), data[i]) << i;

    rig.memory.accesses.clear();
    std::vector<uint8_t> back(0x20);
    EXPECT_TRUE(
        rig.core.busAccess().debugRead(velk::TesselView::nonSecure, 0x10000FF0, back.data(), 0x20, 1).ok());
    EXPECT_EQ(back, data);
    ASSERT_EQ(rig.memory.accesses.size(), 17u);  // one in the grant, then 16 bytes
    EXPECT_EQ(rig.memory.accesses[0].address, 0x10000FF0u);
    EXPECT_EQ(rig.memory.accesses[1].address, 0x10001000u);
}

// A grant that ends inside an element: the elements before its end are
// copied, and that element goes to the bus whole, in its own place.
TEST(CoreMemoryViews, TheElementAcrossAGrantsEndGoesToTheBusWhole) {
    CoreOnMemory rig;
    rig.memory.grantBlock(0x10000000, 0xFFE);
    for (size_t i = 0xFF0; i < 0xFFE; ++i) rig.memory.block[i] = 0xB0;
    for (uint64_t address = 0x10000FFC; address < 0x10001000; ++address) rig.memory.bytes[address] = 0xE0;
    std::vector<uint8_t> back(0x10);
    EXPECT_TRUE(rig.core.busAccess()
                    .debugRead(velk::TesselView::secure, 0x10000FF0, back.data(), back.size(), 4)
                    .ok());
    std::vector<uint64_t> read;
    for (const auto& access : rig.memory.accesses) read.push_back(access.address);
    EXPECT_EQ(read, (std::vector<uint64_t>{0x10000FF0, 0x10000FFC}));
    EXPECT_EQ(back, (std::vector<uint8_t>{0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0,
                                          0xB0, 0xE0, 0xE0, 0xE0, 0xE0}));
}

TEST(CoreMemoryViews, NoInstructionToStepOrCount) {
    AdapterOnCore rig;
    EXPECT_EQ(rig.adapter.QEDIExecSingleStep(1, false, false), quorix::QEDI_RET_NOT_SUPPORTED);
    uint64_t count = 9;
    EXPECT_EQ(rig.adapter.QEDIGetInstructionCount(count), quorix::QEDI_RET_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(rig.adapter.QEDIGetCycleCount(count, false), quorix::QEDI_RET_OK);
    EXPECT_EQ(count, 0u);
    quorix::QEDITargetFeatures_t features;
    ASSERT_EQ(rig.adapter.QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    EXPECT_EQ(features.pcRegisterId, 15u);
}

// --- ELF images ---

std::vector<uint8_t> cutAfter(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// Each case loaded from a file and from the same bytes in memory.
TEST(CoreImages, LoadsTheSegmentsOrReportsWhyNot) {
    const std::vector<uint8_t> code = {0xAA, 0xBB, 0xCC, 0xDD, 1, 2, 3, 4};
    const Segment first{0, 0x10000000, code, 8};
    const Segment tailed{0, 0x10002000, {9, 9, 9, 9}, 0x1800};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        ElfLoadError error;
        const char* reason;  // null: loaded
        uint64_t failing = 0;
    };
    const std::vector<Case> cases = {
        {"two segments, a zeroed tail", elfImage({}, {first, tailed}), ElfLoadError::none, nullptr},
        {"64-bit", elfImage({ELFCLASS64}, {first}), ElfLoadError::format, "not a 32-bit ELF file"},
        {"big-endian", elfImage({ELFCLASS32, ELFDATA2MSB}, {first}), ElfLoadError::format,
         "not a little-endian ELF file"},
        {"not ELF", {'h', 'e', 'l', 'l', 'o', '\n'}, ElfLoadError::format, "not an ELF file"},
        {"empty", {}, ElfLoadError::format, "not an ELF file"},
        {"relocatable", elfImage({ELFCLASS32, ELFDATA2LSB, ET_REL}, {first}), ElfLoadError::format,
         "not an executable ELF file"},
        {"no program headers", elfImage({}, {}), ElfLoadError::malformed, "no program headers"},
        {"a segment beyond the file", elfImage({}, {first, {0x7000, 0x10003000, {}, 16, 16}}),
         ElfLoadError::malformed, "segment 1 lies outside the file"},
        {"file size above memory size", elfImage({}, {{0, 0x10000000, code, 4}}), ElfLoadError::malformed,
         "segment 0 has a file size above its memory size"},
        {"an end past 2^32", elfImage({}, {{0, 0xFFFFFF00, code, 0x200}}), ElfLoadError::malformed,
         "segment 0 ends past 0xffffffff"},
        {"a write that fails", elfImage({}, {first, tailed}), ElfLoadError::writing,
         "write failed at 0x10003000", 0x10003004},
        {"overlapping segments", elfImage({}, {tailed, {0, 0x10000000, code, 0x2001}}),
         ElfLoadError::malformed, "segments 0 and 1 overlap"},
        {"more memory than the address space",
         elfImage({}, {{0, 0, code, 0x80001000}, {0, 0x7FFFF000, code, 0x80001000}}), ElfLoadError::malformed,
         "the segments need 0x100002000 bytes, more than the 0x100000000 of the address space"},
        {"too many program headers", elfImage({}, std::vector<Segment>(1025, Segment{0, 0x10000000, {}, 0})),
         ElfLoadError::malformed, "1025 program headers, more than the 1024 allowed"},
        {"program headers cut off", cutAfter(elfImage({}, {first, tailed}), sizeof(Elf32_Ehdr) + 40),
         ElfLoadError::malformed, "the program headers lie outside the file"},
    };
    for (const Case& c : cases) {
        for (const bool fromFile : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (fromFile ? " from a file" : " from memory"));
            CoreOnMemory rig;
            if (c.failing != 0) rig.memory.failing.insert(c.failing);
            const std::string path = writeFile(c.file);
            const velk::ElfLoadResult result =
                fromFile ? rig.core.loadImage(path) : rig.core.loadImageData(c.file.data(), c.file.size());
            EXPECT_EQ(result.error, c.error);
            if (c.reason == nullptr) {
                EXPECT_TRUE(rig.core.queuedMessages().empty());
                for (size_t i = 0; i < code.size(); ++i)
                    EXPECT_EQ(rig.memory.byteAt(0x10000000 + i), code[i]);
                EXPECT_EQ(rig.memory.byteAt(0x10002003), 9);
                EXPECT_EQ(rig.memory.byteAt(0x10002004), 0);
                EXPECT_EQ(rig.memory.bytes.count(0x100037FF), 1u);  // zeroed to the end of the memory size
                EXPECT_EQ(rig.memory.bytes.count(0x10003800), 0u);
                for (const auto& access : rig.memory.accesses) EXPECT_LE(access.bytes, 0x1000u);
            } else {
                const std::string what = fromFile ? "'" + path + "'" : "the image data";
                ASSERT_EQ(rig.core.queuedMessages().size(), 1u);
                EXPECT_EQ(rig.core.queuedMessages()[0].text,
                          "top.cpu0: cannot load " + what + ": " + c.reason);
                EXPECT_EQ(rig.core.queuedMessages()[0].severity, -1);
                if (c.failing == 0) {
                    EXPECT_TRUE(rig.memory.accesses.empty());  // checked before writing
                }
            }
            ::unlink(path.c_str());
        }
    }
}

// A load with turns runs `meanwhile` after each 64 KiB part written; a stop
// that becomes pending during a turn (asked by what the turn served) waits
// for the load's end, while one pending from the start or before a turn, or
// a shutdown signal, ends the load at its next piece.
TEST(CoreImages, ALoadWithTurnsFinishesPastAStopItsTurnsAsked) {
    constexpr uint32_t kBase = 0x10000000, kPart = 0x10000, kSize = 0x28000;
    const std::vector<uint8_t> image = elfImage({}, {{0, kBase, std::vector<uint8_t>(kSize, 0x5A), kSize}});
    struct Case {
        const char* name;
        bool stopAtStart, stopInWrite, stopInTurn, signalInTurn;
        ElfLoadError error;
        uint64_t written;
        unsigned turns;
    };
    const Case cases[] = {
        {"no stop", false, false, false, false, ElfLoadError::none, kSize, 2},
        {"a stop asked during a turn", false, false, true, false, ElfLoadError::none, kSize, 2},
        {"a stop pending from the start", true, false, false, false, ElfLoadError::stopped, 0, 0},
        {"a stop asked as a part is written, before its turn", false, true, false, false,
         ElfLoadError::stopped, kPart, 1},
        {"a shutdown signalled during a turn", false, false, false, true, ElfLoadError::stopped, kPart, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool stop = c.stopAtStart, signalled = false;
        uint64_t written = 0;
        unsigned turns = 0;
        velk::ElfLoadTurns load(
            [&](uint64_t, const uint8_t*, size_t length) {
                written += length;
                stop = stop || (c.stopInWrite && written == kPart);
                return true;
            },
            [&] { return stop || signalled; }, [&] { return signalled; },
            [&] {
                ++turns;
                stop = stop || c.stopInTurn;
                signalled = c.signalInTurn;
            },
            kPart);
        const velk::ElfLoadResult result =
            velk::loadElfImage(image.data(), image.size(), load.writer(), load.stopQuery());
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(turns, c.turns);
    }
}

TEST(CoreImages, AMissingFileAndTheDebugProtocolsLoad) {
    CoreOnMemory rig;
    EXPECT_EQ(rig.core.loadImage("/nonexistent/image.elf").error, ElfLoadError::opening);
    EXPECT_EQ(rig.core.queuedMessages().at(0).text,
              "top.cpu0: cannot load '/nonexistent/image.elf': No such file or directory");

    const std::string path = writeFile(elfImage({}, {{0, 0x10, {7, 7}, 2}}));
    rig.core.debugProtocolPort().connector.LoadApplicationFile(path);
    EXPECT_EQ(rig.memory.byteAt(0x11), 7);
    EXPECT_EQ(rig.core.applicationFiles().count(path), 1u);
    ::unlink(path.c_str());
}

// Neither a FIFO nor a name with control bytes reaches the terminal raw or
// holds the load.
TEST(CoreImages, AFifoIsRefusedAtOnceAndNamesAreShownEscaped) {
    CoreOnMemory rig;
    char folder[] = "/tmp/core_fifo_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/image\x1b]0;owned\x07.elf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(rig.core.loadImage(fifo).error, ElfLoadError::opening);
    EXPECT_EQ(rig.core.queuedMessages().at(0).text, "top.cpu0: cannot load '" + std::string(folder) +
                                                        "/image\\x1b]0;owned\\x07.elf': not a regular file");
    ::unlink(fifo.c_str());
    ::rmdir(folder);
}

// A stop asked for while a segment is written ends the load before the next piece.
TEST(CoreImages, AStopRequestEndsTheLoad) {
    const std::vector<uint8_t> image = elfImage({}, {{0, 0x10000000, {1, 2}, 0x3000}});
    std::vector<uint64_t> written;
    int asked = 0;
    const velk::ElfLoadResult result = velk::loadElfImage(
        image.data(), image.size(),
        [&](uint64_t address, const uint8_t*, size_t) {
            written.push_back(address);
            return true;
        },
        [&] { return ++asked > 2; });
    EXPECT_EQ(result.error, ElfLoadError::stopped);
    EXPECT_EQ(result.reason, "stopped at 0x10002000");
    EXPECT_EQ(written, (std::vector<uint64_t>{0x10000000, 0x10001000}));
}

}  // namespace
