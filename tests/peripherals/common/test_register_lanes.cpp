/*
 * Checks how a 32-bit register value is laid into a read request's buffer and how a written value
 * is gathered from one. Both directions put the lowest byte first, and both must stay within the
 * width the request states. Buffers are sized to the access, with a guard byte on the read side,
 * so a stray byte shows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "peripherals/common/register_lanes.h"

namespace {

using loom::periph::answerRegisterRead;
using loom::periph::writtenRegisterValue;

constexpr uint32_t VALUE = 0x44332211;
constexpr uint8_t GUARD = 0xEE;

// A one-beat request over a buffer of exactly the access's size, so that the
// sanitizers catch any byte touched beyond it.
struct Beat {
    explicit Beat(int32_t log2Size) {
        request.size = log2Size;
        request.beats = 1;
        // The extra byte past the access width is room for the guard. request.data only borrows
        // the buffer, so the Beat must outlive any transaction made from it.
        bytes = std::make_unique<uint8_t[]>(request.getAccessWidth() + 1);
        request.data = bytes.get();
    }
    qfx::RequestRecord request;
    std::unique_ptr<uint8_t[]> bytes;
};

struct ReadCase {
    int32_t log2Size;
    uint64_t address;
    std::vector<uint8_t> delivered;
};

TEST(RegisterLanes, ReadDeliversTheAddressedLanesAndZeroBeyondTheValue) {
    // Delivery starts at byte (address mod 4) of VALUE and pads with zeros once its four bytes run
    // out: 2 bytes at 0x103 give 0x44 and then 0. An 8-byte read at 0x104 starts again at byte 0.
    const ReadCase cases[] = {
        {2, 0x100, {0x11, 0x22, 0x33, 0x44}},
        {0, 0x101, {0x22}},
        {0, 0x103, {0x44}},
        {1, 0x102, {0x33, 0x44}},
        {1, 0x103, {0x44, 0x00}},  // an unchecked block's 2-byte read at offset 3
        {2, 0x102, {0x33, 0x44, 0x00, 0x00}},
        {3, 0x100, {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0}},
        {3, 0x104, {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0}},
    };
    for (const ReadCase& c : cases) {
        Beat beat(c.log2Size);
        const uint32_t width = beat.request.getAccessWidth();
        // Filling the whole buffer, not just its last byte, means the expected zeros must really
        // be written by the read.
        std::fill_n(beat.bytes.get(), width + 1, GUARD);
        answerRegisterRead(qfx::ReadTransaction(c.address, &beat.request, nullptr), VALUE);
        EXPECT_EQ(std::vector<uint8_t>(beat.bytes.get(), beat.bytes.get() + width), c.delivered)
            << "width " << width << " at 0x" << std::hex << c.address;
        EXPECT_EQ(beat.bytes[width], GUARD) << "byte past the access written";
    }
}

TEST(RegisterLanes, ReadWithoutSizeDeliversNothing) {
    uint8_t guard = GUARD;
    // The size is left at its default, so the single guard byte behind the data pointer must stay
    // as it is.
    qfx::RequestRecord request;
    request.data = &guard;
    answerRegisterRead(qfx::ReadTransaction(0x100, &request, nullptr), VALUE);
    EXPECT_EQ(guard, GUARD);
}

TEST(RegisterLanes, WriteTakesOnlyTheSuppliedBytes) {
    struct WriteCase {
        int32_t log2Size;
        uint32_t expected;
    };
    // The first byte supplied is the lowest, so 0xA1, 0xA2 give 0xA2A1. The 8-byte case keeps the
    // first four bytes and drops the rest.
    const WriteCase cases[] = {{0, 0xA1}, {1, 0xA2A1}, {2, 0xA4A3A2A1}, {3, 0xA4A3A2A1}};
    for (const WriteCase& c : cases) {
        qfx::RequestRecord request;
        request.size = c.log2Size;
        request.beats = 1;
        // Heap buffer of exactly the access's size: a read past it is a sanitizer error.
        std::vector<uint8_t> bytes(request.getAccessWidth());
        for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(0xA1 + k);
        request.data = bytes.data();
        EXPECT_EQ(writtenRegisterValue(qfx::WriteTransaction(0x100, &request, nullptr)), c.expected)
            << "width " << bytes.size();
    }
}

TEST(RegisterLanes, WriteWithoutSizeIsZero) {
    qfx::RequestRecord request;
    EXPECT_EQ(writtenRegisterValue(qfx::WriteTransaction(0x100, &request, nullptr)), 0u);
}

}  // namespace
