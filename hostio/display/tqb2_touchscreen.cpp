/*
 * Turns guest writes to two bus words into clock and data line levels, assembles bytes from them
 * and returns the controller's answer one bit per read. Bus and debug accesses enter through
 * touch_device_read and touch_device_write, which convert between access bytes and a 32-bit value
 * around the offset routines. A write to the set word lets line_events compare the lines before
 * and after, and finished bytes go on to i2c_receive_byte. Reads share tx_bit, tx_byte and
 * ack_pending with that path, so the order of guest reads and clocks decides what a read returns.
 */
#include "hostio/display/tqb2_touchscreen.h"

#include <iterator>

#include "debug/adapter/generated_adapter_rows.h"
#include "framework/composite/leaf_factory.h"
#include "hostio/display/tqb2_touch_controller_registers.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/sched/simulation_engine.h"
#include "hostio/display/display_adapters.h"
#include "hostio/display/display_children.h"
#include "hostio/display/display_port_only.h"
#include "hostio/display/tqb2_touchscreen_registers.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

// Both masks come from the register table's fields, so the decoding here and the documented bit
// positions cannot drift apart.
constexpr uint32_t kClockLine = kTouchClock.field->mask();
constexpr uint32_t kDataLine = kTouchData.field->mask();
// What a read of the set word returns for a high data line.
constexpr uint32_t kDataHigh = 2;
constexpr uint32_t kBitsPerByte = 8;
constexpr uint32_t kRegisterBytes = 4;

constexpr auto kTouchRegisters =
    loom::debugViewOf<loom::debugViewCount(kTouchScreenRegisterRows)>(kTouchScreenRegisterRows);

const loom::GeneratedChildRow kTouchChildren[] = {
    {"qfxbusslave", &display::busSlaveFactory, nullptr, nullptr, 0},
};

}  // namespace

const loom::GeneratedTypeInfo Component__TQB2_TouchScreen::kType = {
    "TQB2_TouchScreen", "Peripheral", "TQB2 Touch Screen",
    loom::kGeneratedAdapterRows[loom::generatedAdapterRowIndex("TQB2_TouchScreen")].version};

const loom::GeneratedTypeRow Component__TQB2_TouchScreen::kRow = {
    &kType,
    nullptr,
    0,
    kTouchChildren,
    std::size(kTouchChildren),
    &loom::constructGenerated<Component__TQB2_TouchScreen>};

const loom::LeafDescription Component__TQB2_TouchScreen::kLeaf = {
    &kRow, {}, nullptr, 0, kTouchRegisters.data(), kTouchRegisters.size(), &kTqb2TouchScreenPorts};

namespace {
ZRK_GENERATED_FACTORY_CLASS(TQB2_TouchScreen, Component__TQB2_TouchScreen::kRow)
}  // namespace

loom::ComponentFactory* makeTQB2TouchScreenFactory() {
    return new TQB2_TouchScreen_ComponentFactoryClass;
}

Component__TQB2_TouchScreen::Component__TQB2_TouchScreen(const char* qualifiedName,
                                                         loom::SimulationEngine* engine,
                                                         const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    touch_reset_state();
    loom::ComponentBase* busslave = createChild(kTouchChildren[0]);

    auto& d = device.connector;
    loom::bindBehaviour<&Component__TQB2_TouchScreen::touch_device_read>(d.read, this);
    loom::bindBehaviour<&Component__TQB2_TouchScreen::touch_device_write>(d.write, this);
    // Debug accesses use the same handlers as the bus, so a debug read of the set word also takes
    // a pending acknowledge or moves on to the next bit.
    loom::bindBehaviour<&Component__TQB2_TouchScreen::touch_device_read>(d.debugRead, this);
    loom::bindBehaviour<&Component__TQB2_TouchScreen::touch_device_write>(d.debugWrite, this);

    publishSlavePort("qfxbus", &qfxbus);
    publishSlavePort("device", &device);
    publishMasterPort("TouchX", &TouchX);
    publishMasterPort("TouchY", &TouchY);
    publishMasterPort("TouchPenDown", &TouchPenDown);

    // Accesses pass from qfxbus through the child bus slave and come back at this component's own
    // device port, whose handlers are bound above.
    qfxbus.connectTo(busslave->findPort("qfxbus_s"));
    busslave->findPort("device")->connectTo(&device);
    applyOwnParameters();
}

Component__TQB2_TouchScreen::~Component__TQB2_TouchScreen() = default;

quorix::QEDI* Component__TQB2_TouchScreen::makeDebugAdapter() {
    return new Component__TQB2_TouchScreen_QEDI(this, loom::systemComponentOf(engine_));
}

void Component__TQB2_TouchScreen::initAfterChildren() {
    // Restores the line levels and the controller's registers but leaves ctrl_status and
    // ctrl_clear, which resetOwnState clears.
    touch_reset_state();
}

// The serial state stays: a transfer in progress continues.
void Component__TQB2_TouchScreen::resetOwnState(int) {
    ctrl_status = 0;
    ctrl_clear = 0;
}

// A 4-byte or wider read takes the whole value from its first byte; a
// narrower one the value's bytes from (address mod 4) on. Bytes past the
// value's four read 0.
qfx::Tx_Result Component__TQB2_TouchScreen::touch_device_read(qfx::ReadTransaction tx) {
    // Called once whatever the access width, so a wide read advances the serial output by one
    // step, not one per byte.
    const uint32_t value = touch_read_offset(tx.getAddress());
    const uint32_t width = tx.getAccessWidth();
    const uint32_t first =
        width >= kRegisterBytes ? 0 : static_cast<uint32_t>(tx.getAddress() % kRegisterBytes);
    uint8_t* data = tx.getData();
    for (uint32_t k = 0; k < width; ++k) {
        const uint32_t lane = first + k;
        // The lane check also keeps the shift below 32 bits, beyond which it would be undefined. A
        // two-byte read at address 4 with ctrl_clear 0x1234 gives 0x34, then 0x12.
        data[k] = lane < kRegisterBytes ? static_cast<uint8_t>(value >> (8 * lane)) : 0;
    }
    return qfx::Tx_Result::OK;
}

// The written bytes, at most four, zero-extended: nothing beyond the access
// is read.
qfx::Tx_Result Component__TQB2_TouchScreen::touch_device_write(qfx::WriteTransaction tx) {
    const uint32_t count = tx.getAccessWidth() < kRegisterBytes ? tx.getAccessWidth() : kRegisterBytes;
    const uint8_t* data = tx.getData();
    uint32_t value = 0;
    // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does not
    // reach a sign bit.
    for (uint32_t k = 0; k < count; ++k) value |= uint32_t{data[k]} << (8 * k);
    touch_write_offset(tx.getAddress(), value);
    return qfx::Tx_Result::OK;
}

// Reading CTRL_STATUS takes the data line's level: a pending acknowledge,
// else the next bit of the byte being sent.
uint32_t Component__TQB2_TouchScreen::touch_read_offset(uint64_t offset) {
    if (offset != TOUCH_SET) return offset == TOUCH_CLEAR ? peekRegister(TOUCH_CLEAR) : 0;
    // The level is sampled before the state advances; the other way round, the first bit of each
    // byte would be skipped.
    const uint32_t value = peekRegister(TOUCH_SET);
    if (ack_pending) {
        ack_pending = 0;
    } else {
        // Wraps after the eighth bit, so further reads repeat the same byte until a ninth clock
        // brings in new state.
        tx_bit = (tx_bit + 1) % kBitsPerByte;
    }
    return value;
}

uint32_t Component__TQB2_TouchScreen::peekRegister(uint32_t number) {
    switch (number) {
        case TOUCH_SET:
            if (ack_pending) return kDataHigh;
            // Most significant bit first: with tx_byte 0x08 and tx_bit 4 the shift is 3, the bit
            // is 1 and the result is 2.
            return (tx_byte >> (kBitsPerByte - 1 - tx_bit)) & 1 ? kDataHigh : 0;
        case TOUCH_CLEAR:
            return ctrl_clear;
        default:
            return 0;
    }
}

void Component__TQB2_TouchScreen::touch_write_offset(uint64_t offset, uint32_t value) {
    switch (offset) {
        case TOUCH_SET: {
            // The old levels must be saved before the lines change, as line_events finds edges by
            // comparing them with the new ones.
            const uint8_t scl0 = scl;
            const uint8_t sda0 = sda;
            ctrl_status = value;
            if (value & kClockLine) scl = 1;
            if (value & kDataLine) sda = 1;
            line_events(scl0, sda0);
            return;
        }
        case TOUCH_CLEAR:
            ctrl_clear = value;
            // Lowering a line calls no line_events; a low clock only makes the next raise count as
            // a rising edge.
            if (value & kClockLine) scl = 0;
            if (value & kDataLine) sda = 0;
            return;
        default:
            return;
    }
}

// Rising clock edges shift in eight data bits; the ninth hands the byte on
// (and, with the data line high, queues the acknowledge) without shifting.
// The data line rising while the clock is high is a stop. Nothing else, a
// start included, has an effect.
void Component__TQB2_TouchScreen::line_events(uint8_t scl0, uint8_t sda0) {
    if (scl0 == 0 && scl == 1) {
        if (rx_bits < kBitsPerByte) {
            // Takes the data level after the write, so writing 3 with both lines low shifts in a 1
            // and is no stop. The bits of 0x82 build up as 1, 2, 4, 8, 16, 32, 65, 130.
            rx_shift = rx_shift * 2 + sda;
            ++rx_bits;
            return;
        }
        if (sda == 1) ack_pending = 1;
        i2c_receive_byte(static_cast<uint8_t>(rx_shift & 0xFF));
        rx_shift = 0;
        rx_bits = 0;
        tx_bit = 0;
        return;
    }
    // Only the bit counters restart. The protocol state and register index survive, which a
    // register read needs because its stop falls between the register number and 0x83.
    if (scl0 == 1 && sda0 == 0 && sda == 1) {
        rx_shift = 0;
        rx_bits = 0;
        tx_bit = 0;
    }
}

void Component__TQB2_TouchScreen::touch_reset_state() {
    // Both lines start high, so the clock must be lowered once before a raise can shift in a bit.
    scl = kTouchClock.afterReset;
    sda = kTouchData.afterReset;
    rx_bits = 0;
    tx_bit = 0;
    ack_pending = 0;
    tx_byte = 0;
    rx_shift = 0;
    i2c_state = 0;
    reg_index = 0;
    namespace tc = touch_controller;
    reg40 = static_cast<uint8_t>(tc::resetOf(tc::CONTROL));
    reg41 = static_cast<uint8_t>(tc::resetOf(tc::R41));
    reg09 = static_cast<uint8_t>(tc::resetOf(tc::R09));
    reg0A = static_cast<uint8_t>(tc::resetOf(tc::R0A));
    reg0B = static_cast<uint8_t>(tc::resetOf(tc::STATUS));
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
