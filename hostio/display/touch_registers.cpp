// The touch-screen controller's byte protocol and its register set.
#include "hostio/display/tqb2_touchscreen.h"

#include "hostio/display/tqb2_touch_controller_registers.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

// i2c_state
enum TouchProtocolState : uint8_t { TOUCH_IDLE, TOUCH_ADDRESSED, TOUCH_INDEXED, TOUCH_READING };

constexpr uint8_t kAddressWrite = 0x82;
constexpr uint8_t kAddressRead = 0x83;

namespace tc = touch_controller;

}  // namespace

// A register write is 0x82, index, one data byte; a register read is 0x82,
// index, then (after a stop) 0x83 followed by the register's bytes. The
// index does not advance.
void Component__TQB2_TouchScreen::i2c_receive_byte(uint8_t b) {
    switch (i2c_state) {
        case TOUCH_IDLE:
            if (b == kAddressWrite) i2c_state = TOUCH_ADDRESSED;
            return;
        case TOUCH_ADDRESSED:
            reg_index = b;
            i2c_state = TOUCH_INDEXED;
            return;
        case TOUCH_INDEXED:
            if (b == kAddressRead) {
                i2c_state = TOUCH_READING;
                const RegisterValue read = touch_read_register(reg_index);
                tx_value = read.value;
                tx_remaining = read.bytes;
                tx_byte = next_tx_byte();
            } else {
                touch_write_register(reg_index, b);
                i2c_state = TOUCH_IDLE;
            }
            return;
        case TOUCH_READING:
            tx_byte = next_tx_byte();
            return;
        default:
            return;
    }
}

// Most significant byte first; the protocol returns to idle as the last
// byte is loaded.
uint32_t Component__TQB2_TouchScreen::next_tx_byte() {
    if (tx_remaining == 0) return 0;
    --tx_remaining;
    if (tx_remaining == 0) i2c_state = TOUCH_IDLE;
    return (tx_value >> (8 * tx_remaining)) & 0xFF;
}

// The position and pen state of this moment, fetched only where the
// register shows them, in the order X, Y, pen. The constant registers
// answer their rows' values.
Component__TQB2_TouchScreen::RegisterValue Component__TQB2_TouchScreen::touch_read_register(uint8_t r) {
    switch (r) {
        case tc::R09:
            return {reg09, 1};
        case tc::R0A:
            return {reg0A, 1};
        case tc::STATUS:
            if (TouchPenDown.connector.getValue() != 0)
                reg0B = static_cast<uint8_t>((reg0B & ~tc::kUntouchedBit) | tc::kTouchedBits);
            return {reg0B, 1};
        case tc::CONTROL:
            return {TouchPenDown.connector.getValue() != 0 ? uint32_t{reg40} | tc::kPenDown : reg40, 1};
        case tc::R41:
            return {reg41, 1};
        case tc::X:
        case tc::X_ALSO:
            return {TouchX.connector.getValue(), 2};
        case tc::Y:
            return {TouchY.connector.getValue(), 2};
        case tc::PRESSURE:
            return {TouchPenDown.connector.getValue() != 0 ? tc::kPressure : 0, 1};
        case tc::SAMPLE:
        case tc::SAMPLE_ALSO:
        case tc::SAMPLE_TOO:
            return formatted_sample();
        default: {
            const loom::RegisterRow* row = tc::kTable.find(r);
            return row ? RegisterValue{row->reset, row->bytes} : RegisterValue{0, 1};
        }
    }
}

// The sample registers by the format field of register 0x40 (bits 1 to 3).
// Format 1 packs X into the high and Y into the low half-word.
Component__TQB2_TouchScreen::RegisterValue Component__TQB2_TouchScreen::formatted_sample() {
    const auto pressure = [this] { return TouchPenDown.connector.getValue() != 0 ? tc::kPressure : 0; };
    switch ((reg40 >> 1) & 7) {
        case 0: {
            const uint32_t x = TouchX.connector.getValue();
            const uint32_t y = TouchY.connector.getValue();
            return {(x << 20) + (y << 8) + pressure(), 4};
        }
        case 1: {
            const uint32_t x = TouchX.connector.getValue();
            const uint32_t y = TouchY.connector.getValue();
            return {(x << 16) + (y & 0xFFFF), 4};
        }
        case 2:
            return {TouchX.connector.getValue(), 2};
        case 3:
            return {TouchY.connector.getValue(), 2};
        case 4:
            return {pressure(), 1};
        default:
            return {0, 1};
    }
}

// A one written to register 0x0B clears that bit.
void Component__TQB2_TouchScreen::touch_write_register(uint8_t r, uint8_t b) {
    switch (r) {
        case tc::R09:
            reg09 = b;
            break;
        case tc::R0A:
            reg0A = b;
            break;
        case tc::STATUS:
            reg0B = static_cast<uint8_t>(reg0B & ~b);
            break;
        case tc::CONTROL:
            reg40 = b;
            break;
        case tc::R41:
            reg41 = b;
            break;
        default:
            break;
    }
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
