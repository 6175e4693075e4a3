// The touch-screen controller behind a two-wire serial interface that the
// guest drives bit by bit through two words of its bus window:
//   0x0 set:   a write raises the lines whose bits are set (bit 0 clock, bit
//              1 data) and decodes the line events; a read returns the
//              controller's data bit (2 for high), or 2 once as the
//              acknowledge after a byte whose ninth clock saw the data high
//   0x4 clear: a write lowers the lines whose bits are set; a read returns
//              the value last written
// Other offsets read 0 and ignore writes. Rising clock edges shift in eight
// data bits, the ninth hands the byte to the register protocol (0x82, index,
// then a data byte to write, or 0x83 after a stop to read the register most
// significant byte first); a stop (data rising while the clock is high)
// restarts the bit count. Start conditions are not detected. The position
// and pen state are fetched from `TouchX`, `TouchY` and `TouchPenDown` at
// each read of a register that shows them. Every access succeeds.
#pragma once

#include <cstdint>

#include "bus/protocol/bus_protocols.h"
#include "bus/records/transactions.h"
#include "bus/records/tx_result.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"
#include "hostio/display/tqb2_touchscreen_registers.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

loom::ComponentFactory* makeTQB2TouchScreenFactory();

class Component__TQB2_TouchScreen : public loom::LeafComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__TQB2_TouchScreen(const char* qualifiedName, loom::SimulationEngine* engine,
                                const loom::Params& parameters);
    ~Component__TQB2_TouchScreen() override;

    // The bus window's word at `offset`, with every side effect of a bus
    // access; the debug registers "CTRL_STATUS" (0) and "CTRL_CLEAR" (4)
    // reach the same routines.
    uint32_t touch_read_offset(uint64_t offset);
    void touch_write_offset(uint64_t offset, uint32_t value);
    uint32_t readRegister(uint32_t number) override { return touch_read_offset(number); }
    void writeRegister(uint32_t number, uint32_t value) override { touch_write_offset(number, value); }
    // A read without side effects: CTRL_STATUS shows the data line and the
    // bit being sent stays.
    uint32_t peekRegister(uint32_t number) override;

private:
    // A register's value and how many bytes of it a read sends.
    struct RegisterValue {
        uint32_t value;
        uint8_t bytes;
    };

    qfx::Tx_Result touch_device_read(qfx::ReadTransaction tx);
    qfx::Tx_Result touch_device_write(qfx::WriteTransaction tx);

    void line_events(uint8_t scl0, uint8_t sda0);
    void i2c_receive_byte(uint8_t b);
    uint32_t next_tx_byte();
    RegisterValue touch_read_register(uint8_t r);
    RegisterValue formatted_sample();
    void touch_write_register(uint8_t r, uint8_t b);
    void touch_reset_state();

    void initAfterChildren() override;
    void resetOwnState(int level) override;
    quorix::QEDI* makeDebugAdapter() override;

    QFXBus_45 qfxbus;
    QFXDevice_45 device;
    ValueState_45 TouchX;
    ValueState_45 TouchY;
    ValueState_45 TouchPenDown;

    uint32_t ctrl_status = 0;
    uint32_t ctrl_clear = 0;
    uint8_t scl = kTouchClock.afterReset;
    uint8_t sda = kTouchData.afterReset;
    uint32_t rx_bits = 0;
    uint32_t tx_bit = 0;
    uint8_t ack_pending = 0;
    uint32_t tx_byte = 0;
    uint8_t tx_remaining = 0;
    uint32_t rx_shift = 0;
    uint8_t i2c_state = 0;
    uint8_t reg_index = 0;
    uint32_t tx_value = 0;
    uint8_t reg40 = 0;
    uint8_t reg41 = 0;
    uint8_t reg09 = 0;
    uint8_t reg0A = 0;
    uint8_t reg0B = 0;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
