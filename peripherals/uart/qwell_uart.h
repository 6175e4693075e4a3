// The board's serial port: a 4 KiB register block behind a bus slave whose
// character period is 10 cycles of `clock` divided by the baud divisor
// (a clock divider feeding a clock timer, running only while transmit or
// receive is enabled). A written character leaves at the next period
// through `serial_out` and to the output file; characters come in from the
// input file and, once it has ended or when there is none, from the
// terminal on `serial_out`. The UART can end the run on an end-of-
// transmission character or on a shutdown text.
//   0x000 data      read: the last character (clears "receive buffer full")
//                   write: the character to send
//   0x004 status    bit 0 transmit full, 1 receive full, 2/3 tx/rx overrun;
//                   writing 0x4/0x8 clears an overrun
//   0x008 control   bits 0/1 tx/rx enable, 2-5 interrupt enables, bit 7 kept
//   0x00C interrupt status; writing a bit clears it
//   0x010 baud divisor (20 bits)
//   0xFD0..0xFFC identification (part 0x821, revision 1)
#pragma once

#include <cstdint>

#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "peripherals/uart/text_matcher.h"
#include "peripherals/uart/uart_input_file.h"
#include "peripherals/uart/uart_output_file.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__QWELL_UART : public loom::LeafComponent {
public:
    static const loom::LeafDescription kLeaf;

    Component__QWELL_UART(const char* qualifiedName, loom::SimulationEngine* engine,
                          const loom::Params& parameters);
    ~Component__QWELL_UART() override;

    uint32_t read_register(uint32_t offset);
    void write_register(uint32_t offset, uint32_t value);

    // The register routines of the debug view: the same effects as bus
    // accesses; a read without side effects leaves the received character
    // pending.
    uint32_t readRegister(uint32_t number) override { return read_register(number); }
    void writeRegister(uint32_t number, uint32_t value) override { write_register(number, value); }
    uint32_t peekRegister(uint32_t number) override;

private:
    qfx::Tx_Result read(qfx::ReadTransaction tx);
    qfx::Tx_Result write(qfx::WriteTransaction tx);
    // The character period: one character out, then one in; fires again
    // after 10 more cycles of the divided clock.
    unsigned int signal();

    void transmit_character();
    void receive_character();
    // The next character of the input file, else of the terminal; bit 12
    // set when none.
    uint16_t fetch_character();
    void check_shutdown(uint8_t c);
    void lower_interrupts();
    void raise(uint32_t interruptBit, Signal_45& output);
    void start_timer();
    void stop_timer();
    void set_baud_rate();
    void reset_registers();
    void open_files();
    void close_files();
    // A write to the output file failed: reported once, and the file dropped.
    void output_failed();

    void initOwnPart() override;
    void initAfterChildren() override;
    void resetOwnState(int level) override;
    void resetAfterChildren(int level) override;
    void disconnectOwnPart() override;
    void terminateOwnPart() override;
    void parameterWritten(size_t row) override;

    bool flag(size_t row) const { return integerParameter(row) != 0; }

    QFXBus_45 qfxbus;
    Signal_45 txInt;
    Signal_45 rxInt;
    Signal_45 txOvrInt;
    Signal_45 rxOvrInt;
    QFXDevice_45 device;
    SerialData_45 serial_out;
    ClockSignal_45 clock;
    TimerCallback_45 timerCallback_;
    TimerControl_45 timerControl_;
    ClockRateControl_45 rateControl_;
    ClockSignal_45 dividedClock_;

    uint32_t data_ = 0;
    uint32_t status_ = 0;
    uint32_t control_ = 0;
    uint32_t interruptStatus_ = 0;
    uint32_t baudDivisor_ = 0;
    uint8_t holding_ = 0;
    loom::periph::UartInputFile input_;
    loom::periph::UartOutputFile output_;
    loom::periph::TextMatcher shutdownTag_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
