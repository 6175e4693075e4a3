#include "hostio/bridges/guest_memory.h"

#include <algorithm>
#include <cstring>

namespace KPX {

uint32_t GuestMemory::read32(uint32_t address) {
    uint32_t value = 0;
    generator_.read32(address, &value, false);
    return value;
}

uint16_t GuestMemory::read16(uint32_t address) {
    uint16_t value = 0;
    generator_.read16(address, &value, false);
    return value;
}

void GuestMemory::write32(uint32_t address, uint32_t value) {
    generator_.write32(address, &value, false);
}

void GuestMemory::write16(uint32_t address, uint16_t value) {
    generator_.write16(address, &value, false);
}

template <class Byte, class Word>
void GuestMemory::walkBlock(uint32_t address, uint32_t length, Byte byte, Word word) {
    const uint32_t lead = std::min(length, 4 - address % 4);
    uint32_t offset = 0;
    for (; offset < lead; ++offset) byte(address + offset, offset);
    for (; length - offset >= 4; offset += 4) word(address + offset, offset);
    for (; offset < length; ++offset) byte(address + offset, offset);
}

void GuestMemory::readBlock(uint32_t address, uint8_t* data, uint32_t length) {
    walkBlock(
        address, length, [&](uint32_t at, uint32_t offset) { generator_.read8(at, data + offset, false); },
        [&](uint32_t at, uint32_t offset) {
            const uint32_t value = read32(at);
            std::memcpy(data + offset, &value, 4);
        });
}

void GuestMemory::writeBlock(uint32_t address, const uint8_t* data, uint32_t length) {
    walkBlock(
        address, length,
        [&](uint32_t at, uint32_t offset) {
            uint8_t value = data[offset];
            generator_.write8(at, &value, false);
        },
        [&](uint32_t at, uint32_t offset) {
            uint32_t value;
            std::memcpy(&value, data + offset, 4);
            write32(at, value);
        });
}

}  // namespace KPX
