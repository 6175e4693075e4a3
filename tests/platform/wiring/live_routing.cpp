/*
 * Sends accesses from a test master into a composite and checks where they arrive. expectReaches
 * picks the method by the slave's class: for a RAM device it writes through the bus and reads the
 * word back with ramWord, past the routing; for another slave it compares a routed read with one
 * from a second master connected straight to the slave's port. probedWords supplies the addresses
 * to try within a range.
 */
#include "tests/platform/wiring/live_routing.h"

#include <gtest/gtest.h>

#include "debug/qedi/qedi_base_records.h"
#include "peripherals/memory/ram_device.h"

namespace wiring_test {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// The generator is made from `master_`, so `master_` has to stay declared before it in the class.
TestMaster::TestMaster(loom::Port* entry) : generator_(master_.createRandomContextTransactionGenerator()) {
    master_.busPort.connectTo(entry);
}

qfx::Tx_Result TestMaster::access(bool read, uint64_t address, uint32_t& value, int32_t size) {
    qfx::TransactionAttributes attributes;
    attributes.flags = qfx::attr::PRIVILEGED;
    qfx::AccessDescriptor descriptor;
    // `value` has four bytes, so the size may be at most 2; smaller sizes use part of it.
    descriptor.size = size;
    descriptor.data = reinterpret_cast<uint8_t*>(&value);
    qfx::RequestContext context;
    return read ? generator_->read(&attributes, &context, address, descriptor)
                : generator_->write(&attributes, &context, address, descriptor);
}

uint32_t ramWord(loom::ComponentBase* memory, uint64_t at) {
    auto* ram = dynamic_cast<gen::Component__RAMDevice*>(memory);
    if (ram == nullptr) {
        ADD_FAILURE() << "not a RAM device";
        return 0;
    }
    // One array element for each byte, joined below with the lowest address as the low byte: 0x78,
    // 0x56, 0x34, 0x12 give 0x12345678.
    uint64_t bytes[4] = {};
    const loom::QEDIMemoryAccessDescriptor byteUnits{1, 1, 0};
    ram->readRamContents(0, 0, at, 4, bytes, false, byteUnits);
    return static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24);
}

std::array<uint64_t, 3> probedWords(uint64_t low, uint64_t high) {
    const uint64_t word = ~uint64_t{3};
    // Halving the distance avoids the overflow that low + high could have. For 0x10000000 to
    // 0x10FFFFFF the middle is 0x107FFFFF, rounded down to 0x107FFFFC, and the last word is
    // 0x10FFFFFC. `low` is used as it is and must already be aligned to a word.
    return {low, (low + (high - low) / 2) & word, high & word};
}

void expectReaches(TestMaster& master, uint64_t address, loom::ComponentBase* slave, const std::string& port,
                   uint64_t at) {
    ASSERT_NE(slave, nullptr);
    if (dynamic_cast<gen::Component__RAMDevice*>(slave) != nullptr) {
        // Mixing in the address gives a different word for each 32-bit address, so a word left by
        // an earlier probe can't pass for this one.
        uint32_t value = 0x5EED0000u ^ static_cast<uint32_t>(address);
        const uint32_t written = value;
        EXPECT_EQ(master.access(false, address, value), qfx::Tx_Result::OK);
        EXPECT_EQ(ramWord(slave, at), written);
        return;
    }
    TestMaster direct(slave->findPort(port));
    uint32_t routed = 0;
    // Both values start at 0, so they also compare equal when neither read delivers data, as with
    // a slave that aborts both.
    uint32_t there = 0;
    const qfx::Tx_Result result = master.access(true, address, routed);
    EXPECT_EQ(result, direct.access(true, at, there));
    EXPECT_EQ(routed, there);
}

}  // namespace wiring_test
