/*
 * Calls the warning memory's read and write functions directly, with plain settings and a
 * hand-made request record, so neither a component nor a bus takes part. A Rig points the record
 * at its own buffer, wraps it in a transaction and passes a sink that collects the messages.
 * Messages pile up over a Rig's life, while the buffer is refilled before reads only.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bus/exclusive/warning_memory_access.h"

namespace WarningMemory_NS {
namespace {

using qfx::Tx_Result;

struct Rig {
    WarningMemorySettings settings;
    std::vector<std::string> messages;
    uint8_t data[16] = {};
    qfx::RequestRecord record;

    // The sink captures this, so it is usable only while the Rig lives. It gets the bare message,
    // without the "WARNING: " in front that the component prints.
    WarningSink sink() {
        return [this](const std::string& text) { messages.push_back(text); };
    }
    Tx_Result read(uint64_t address, uint32_t bytes) {
        std::memset(data, 0xEE, sizeof data);
        // The record takes the width in bytes, not as a logarithm.
        record.setAccessWidth(bytes);
        record.data = data;
        return warningMemoryRead(settings, qfx::ReadTransaction(address, &record, nullptr), sink());
    }
    // The buffer is left as it is, so a test fills it before writing.
    Tx_Result write(uint64_t address, uint32_t bytes) {
        record.setAccessWidth(bytes);
        record.data = data;
        return warningMemoryWrite(settings, qfx::WriteTransaction(address, &record, nullptr), sink());
    }
    std::vector<uint8_t> bytes(uint32_t n) const { return {data, data + n}; }
};

TEST(WarningMemoryAccess, DefaultsWarnAndAnswerOk) {
    Rig rig;
    EXPECT_EQ(rig.read(0x1004, 4), Tx_Result(Tx_Result::OK));
    EXPECT_EQ(rig.bytes(4), (std::vector<uint8_t>{0, 0, 0, 0}));
    // The length is given because the text contains zero bytes. Lowest byte first, they read as
    // 0x2a.
    std::memcpy(rig.data, "\x2a\0\0\0", 4);
    EXPECT_EQ(rig.write(0x20, 4), Tx_Result(Tx_Result::OK));
    EXPECT_EQ(rig.messages, (std::vector<std::string>{": Read 4 bytes from 0x1004.\n",
                                                      ": Write 4 bytes 0x2a to 0x20. Ignoring.\n"}));
}

TEST(WarningMemoryAccess, TheWarningTextIsShownEscaped) {
    Rig rig;
    // The escape and bell bytes must come out as the visible texts \x1b and \x07, while printable
    // characters pass unchanged.
    rig.settings.warning = "odd\x1b]0;\x07";
    rig.read(0x4, 1);
    EXPECT_EQ(rig.messages, (std::vector<std::string>{"odd\\x1b]0;\\x07: Read 1 bytes from 0x4.\n"}));
}

TEST(WarningMemoryAccess, AbortsWithAndWithoutMessages) {
    Rig rig;
    rig.settings.warning = "Invalid access";
    rig.settings.abortOnReads = true;
    rig.settings.abortOnWrites = true;
    EXPECT_EQ(rig.read(0x8, 1), Tx_Result(Tx_Result::ABORT));
    // An aborted read leaves the buffer untouched.
    EXPECT_EQ(rig.data[0], 0xEE);
    // A write of no bytes is still reported, with the value 0x0.
    EXPECT_EQ(rig.write(0x8, 0), Tx_Result(Tx_Result::ABORT));
    EXPECT_EQ(rig.messages,
              (std::vector<std::string>{"Invalid access: Read 1 bytes from 0x8, Aborting.\n",
                                        "Invalid access: Write 0 bytes 0x0 to 0x8. Aborting.\n"}));
    // Turning the message off does not turn off the abort: the result stays ABORT and the count
    // stays at two.
    rig.settings.warnOnReads = false;
    EXPECT_EQ(rig.read(0x8, 1), Tx_Result(Tx_Result::ABORT));
    EXPECT_EQ(rig.messages.size(), 2u);
    EXPECT_EQ(rig.data[0], 0xEE);
}

TEST(WarningMemoryAccess, ReadDataRepeatsThroughTheAddressSpace) {
    struct Case {
        uint64_t address;
        uint32_t bytes;
        std::vector<uint8_t> expected;
    };
    // The 16-byte case starts at index 3 mod 8 = 3, so it begins with 4 and wraps after each 8.
    const Case cases[] = {
        {1, 1, {2}},
        {2, 2, {3, 4}},
        {5, 8, {1, 2, 3, 4, 5, 6, 7, 8}},  // an 8-byte read takes the value whole
        {9, 1, {2}},
        {6, 4, {7, 8, 1, 2}},
        {3, 16, {4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Rig rig;
        rig.settings.warnOnReads = false;
        rig.settings.readData = 0x0807060504030201;
        EXPECT_EQ(rig.read(c.address, c.bytes), Tx_Result(Tx_Result::OK));
        EXPECT_EQ(rig.bytes(c.bytes), c.expected);
        // A 16-byte read fills the buffer, so there is no byte behind it to look at.
        if (c.bytes < 16) {
            EXPECT_EQ(rig.data[c.bytes], 0xEE);  // nothing beyond the access
        }
    }
}

TEST(WarningMemoryAccess, SixteenByteWriteShowsHalvesOred) {
    Rig rig;
    rig.settings.warning = "W";
    // The message has one value for both halves: 0x1 | 0x100 = 0x101.
    const uint64_t halves[2] = {0x1, 0x100};
    std::memcpy(rig.data, halves, sizeof halves);
    rig.write(0x40, 16);
    EXPECT_EQ(rig.messages, (std::vector<std::string>{"W: Write 16 bytes 0x101 to 0x40. Ignoring.\n"}));
}

}  // namespace
}  // namespace WarningMemory_NS
