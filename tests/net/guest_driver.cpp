/*
 * Plays the guest's side of an Ethernet controller by sized bus accesses to its banked registers.
 * The driver's calls go through the window, which turns each one into a bus transaction and fails
 * the test when the bus refuses it. Sending allocates a packet, copies the frame's image into it
 * and enqueues it; receiving reads the packet at the head of the FIFO and releases it. The
 * selected bank, packet number and data pointer live in the controller, so the order of the
 * accesses matters.
 */
#include "tests/net/guest_driver.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace net_test {

// The generator comes from the master, so the master must be declared first; it is then also
// destroyed last.
BusWindow::BusWindow(loom::Port* qfxbus)
    : master_("test:guest", nullptr), generator_(master_.createTransactionGenerator()) {
    master_.busPort.connectTo(qfxbus);
}

bool BusWindow::tryRead(uint32_t at, uint32_t size, uint32_t& value, bool debug) {
    value = 0;
    // Narrow reads are widened with zeros. A size other than 1, 2 or 4 reads 8 bytes and returns
    // the low 32 bits.
    switch (size) {
        case 1: {
            uint8_t byte = 0;
            const bool ok = generator_->read8(at, &byte, debug);
            value = byte;
            return ok;
        }
        case 2: {
            uint16_t half = 0;
            const bool ok = generator_->read16(at, &half, debug);
            value = half;
            return ok;
        }
        case 4:
            return generator_->read32(at, &value, debug);
        default: {
            uint64_t wide = 0;
            const bool ok = generator_->read64(at, &wide, debug);
            value = static_cast<uint32_t>(wide);
            return ok;
        }
    }
}

bool BusWindow::tryWrite(uint32_t at, uint32_t value, uint32_t size, bool debug) {
    // A narrow write sends the low bytes, so 0x1234 with size 1 writes 0x34. Any size other than 1
    // or 2 writes 4 bytes.
    switch (size) {
        case 1: {
            uint8_t byte = static_cast<uint8_t>(value);
            return generator_->write8(at, &byte, debug);
        }
        case 2: {
            uint16_t half = static_cast<uint16_t>(value);
            return generator_->write16(at, &half, debug);
        }
        default:
            return generator_->write32(at, &value, debug);
    }
}

uint32_t BusWindow::read(uint32_t at, uint32_t size) {
    uint32_t value = 0;
    EXPECT_TRUE(tryRead(at, size, value)) << "read of " << size << " bytes at " << at;
    return value;
}

void BusWindow::write(uint32_t at, uint32_t value, uint32_t size) {
    EXPECT_TRUE(tryWrite(at, value, size)) << "write of " << size << " bytes at " << at;
}

void GuestDriver::start(bool autoRelease) {
    // The banks share their offsets, for example 0 is TCR in bank 0 and MMU_COMMAND in bank 2, so
    // each group of accesses needs its bank selected first.
    window_.selectBank(1);
    // Read first so that the other control bits survive the change of 0x0800, the auto-release
    // bit.
    const uint32_t control = window_.read(offset::CONTROL, 2);
    window_.write(offset::CONTROL, autoRelease ? control | 0x0800 : control & ~0x0800u, 2);
    window_.selectBank(0);
    window_.write(offset::TCR, 0x0001, 2);
    window_.write(offset::RCR, 0x0100, 2);
    window_.selectBank(2);
    // One byte wide, because the mask shares a 16-bit word with the interrupt register at offset
    // 12.
    window_.write(offset::INTERRUPT_MASK, 0x03, 1);
}

Frame GuestDriver::packetImage(const Frame& frame) {
    const bool odd = frame.size() % 2 != 0;
    // The count comes out even: 60 bytes give 4 + 60 + pad + control = 66, and 61 bytes also give
    // 66, with no pad.
    const uint32_t count = static_cast<uint32_t>(frame.size()) + (odd ? 5 : 6);
    Frame image(count, 0);
    image[2] = static_cast<uint8_t>(count);
    image[3] = static_cast<uint8_t>(count >> 8);
    std::copy(frame.begin(), frame.end(), image.begin() + 4);
    // Bit 0x20 tells the receiver that the byte before the control byte is data and not padding.
    image[count - 1] = odd ? 0x20 : 0x00;
    return image;
}

std::optional<uint32_t> GuestDriver::load(const Frame& frame) {
    window_.selectBank(2);
    window_.write(offset::MMU_COMMAND, command::ALLOCATE, 1);
    // The allocation result is the high byte of this word, and its bit 7 means that no packet was
    // free.
    const uint32_t packet = window_.read(offset::PNR, 2) >> 8;
    if (packet & 0x80) return std::nullopt;
    window_.write(offset::PNR, packet, 1);
    window_.write(offset::POINTER, kPointerAutoIncrement, 2);
    Frame image = packetImage(frame);
    // Fills up to whole words, for example 66 to 68 bytes. The added zeros lie beyond the byte
    // count.
    image.resize((image.size() + 3) / 4 * 4);
    for (std::size_t i = 0; i < image.size(); i += 4) {
        // Lowest byte first. The top byte is widened before its shift, as shifting an int by 24
        // could reach the sign bit.
        const uint32_t word =
            image[i] | image[i + 1] << 8 | image[i + 2] << 16 | uint32_t{image[i + 3]} << 24;
        window_.write(offset::DATA, word, 4);
    }
    return packet;
}

bool GuestDriver::send(const Frame& frame) {
    // Tests the optional and not the number, since packet 0 is valid. The enqueue relies on load
    // leaving bank 2 and this packet selected.
    if (!load(frame)) return false;
    window_.write(offset::MMU_COMMAND, command::ENQUEUE, 1);
    return true;
}

std::optional<GuestDriver::Received> GuestDriver::receive() {
    window_.selectBank(2);
    if (window_.read(offset::FIFO_PORTS + 1, 1) & 0x80) return std::nullopt;
    window_.write(offset::POINTER, kPointerReceive | kPointerAutoIncrement | kPointerRead, 2);
    Received received;
    received.status = static_cast<uint16_t>(window_.read(offset::DATA, 2));
    const uint32_t count = window_.read(offset::DATA, 2) & 0x7ff;
    // Leaves out status, count and the final two bytes. A count of 66 gives 60 here for a 60-byte
    // and a 61-byte frame alike; the tail tells them apart.
    const uint32_t dataBytes = count - 6;
    for (uint32_t i = 0; i < dataBytes; ++i)
        received.frame.push_back(static_cast<uint8_t>(window_.read(offset::DATA, 1)));
    // The last data byte of an odd frame, or the pad byte, then the control byte.
    const uint32_t tail = window_.read(offset::DATA, 2);
    if ((tail >> 8) & 0x20) received.frame.push_back(static_cast<uint8_t>(tail));
    // Comes last, as the release gives up the packet being read.
    window_.write(offset::MMU_COMMAND, command::REMOVE_RELEASE_RX, 1);
    return received;
}

uint8_t GuestDriver::interruptStatus() {
    window_.selectBank(2);
    return static_cast<uint8_t>(window_.read(offset::INTERRUPT, 1));
}

Frame testFrame(uint32_t length, uint8_t seed) {
    static constexpr uint8_t kHeader[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02,
                                          0x00, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00};
    Frame frame(length);
    // The index counts from the start of the frame, so the first byte after the 14-byte header is
    // seed + 14. A length below 14 cuts the header short.
    for (uint32_t i = 0; i < length; ++i)
        frame[i] = i < sizeof kHeader ? kHeader[i] : static_cast<uint8_t>(seed + i);
    return frame;
}

}  // namespace net_test
