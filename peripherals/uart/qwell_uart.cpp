/*
 * Models a UART whose registers, character timing, files and terminal meet in a few shared words:
 * data_, status_, control_ and interruptStatus_. Bus accesses reach read_register and
 * write_register, which change these words and start or stop the timer child. The timer calls
 * signal, which sends the waiting character and then tries to receive one, and both steps set
 * status bits and raise interrupts that are enabled. Initialisation closes old files, resets the
 * registers and opens the files anew; termination closes them.
 */
#include "peripherals/uart/qwell_uart.h"

#include <iterator>

#include "framework/component/message_severity.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_rows.h"
#include "peripherals/common/identification.h"
#include "peripherals/common/register_lanes.h"
#include "peripherals/uart/uart_port_only.h"
#include "peripherals/uart/uart_registers.h"
#include "runtime/text/shown_text.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

// Rows of the own parameter table, in the catalogue's order.
enum UartParameter : size_t {
    OUT_FILE,
    IN_FILE,
    UNBUFFERED_OUTPUT,
    IN_FILE_ESCAPE_SEQUENCE,
    SHUTDOWN_ON_EOT,
    SHUTDOWN_TAG,
    RX_OVERRUN_MODE,
};

enum UartStatusBit : uint32_t {
    TX_FULL = 1u << 0,
    RX_FULL = 1u << 1,
    TX_OVERRUN = 1u << 2,
    RX_OVERRUN = 1u << 3
};
// The overrun bits have the same positions as in UartStatusBit, 0x4 and 0x8, which lets
// write_register clear both words with the one mask kUartOverruns.
enum UartInterruptBit : uint32_t {
    TX_INT = 1u << 0,
    RX_INT = 1u << 1,
    TX_OVR_INT = 1u << 2,
    RX_OVR_INT = 1u << 3
};
enum UartControlBit : uint32_t {
    TX_ENABLE = 1u << 0,
    RX_ENABLE = 1u << 1,
    TX_INT_ENABLE = 1u << 2,
    RX_INT_ENABLE = 1u << 3,
    TX_OVR_INT_ENABLE = 1u << 4,
    RX_OVR_INT_ENABLE = 1u << 5,
};

// Offsets beyond the register window read 0 and ignore writes.
constexpr uint64_t kUartWindowBytes = 0x1000;
// Bit 6 is the only bit of the low byte that is dropped: a write of 0xFF reads back as 0xBF.
constexpr uint32_t kUartControlStored = 0xBF;
constexpr uint32_t kUartOverruns = TX_OVERRUN | RX_OVERRUN;
constexpr uint32_t kUartBaudDivisorMask = 0xFFFFF;
constexpr uint32_t kUartBaudDivisorAtReset = 16;
constexpr uint32_t kUartCyclesPerCharacter = 10;
constexpr uint16_t kUartNoCharacter = loom::periph::UartInputFile::NO_CHARACTER;
constexpr uint8_t kUartEndOfTransmission = 4;

const loom::LeafStorageRow kUartStorage[] = {{0x1000007f, 32, true}};

constexpr auto kUartView = loom::debugViewOf<loom::debugViewCount(kUartRegisterRows)>(kUartRegisterRows);

// Indices into the child rows of catalog::kQWELL_UART, so the order must follow that table.
enum UartChild { UART_BUS_SLAVE, UART_CLOCK_DIVIDER, UART_TIMER };

// An output that nobody connected has no behaviour to call; the test lets the UART run with its
// interrupt lines left open.
void driveUartLine(Signal_45& output, loom::SignalState level) {
    if (!output.connector.setValue.isUnbound()) output.connector.setValue(level);
}

}  // namespace

const loom::LeafDescription Component__QWELL_UART::kLeaf = {
    &catalog::kQWELL_UART, {}, kUartStorage, std::size(kUartStorage), kUartView.data(), kUartView.size(),
    &kQwellUartPorts};

loom::ComponentBase* catalog::construct_QWELL_UART(const char* name, loom::SimulationEngine* engine,
                                                   const loom::Params& params) {
    return loom::constructGenerated<Component__QWELL_UART>(name, engine, params);
}

Component__QWELL_UART::Component__QWELL_UART(const char* qualifiedName, loom::SimulationEngine* engine,
                                             const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    const loom::GeneratedChildRow* children = catalog::kQWELL_UART.children;
    loom::ComponentBase* busSlave = createChild(children[UART_BUS_SLAVE]);
    loom::ComponentBase* divider = createChild(children[UART_CLOCK_DIVIDER]);
    loom::ComponentBase* timer = createChild(children[UART_TIMER]);

    // Debug accesses share the routines of normal ones and so have the same side effects: a debug
    // read of DATA also frees the receive buffer.
    loom::bindBehaviour<&Component__QWELL_UART::read>(device.connector.read, this);
    loom::bindBehaviour<&Component__QWELL_UART::write>(device.connector.write, this);
    loom::bindBehaviour<&Component__QWELL_UART::read>(device.connector.debugRead, this);
    loom::bindBehaviour<&Component__QWELL_UART::write>(device.connector.debugWrite, this);
    loom::bindBehaviour<&Component__QWELL_UART::signal>(timerCallback_.connector.signal, this);

    publishSlavePort("qfxbus", &qfxbus);
    publishMasterPort("txInt", &txInt);
    publishMasterPort("rxInt", &rxInt);
    publishMasterPort("txOvrInt", &txOvrInt);
    publishMasterPort("rxOvrInt", &rxOvrInt);
    publishSlavePort("device", &device);
    publishMasterPort("serial_out", &serial_out);
    publishSlavePort("clock", &clock);

    clock.connectTo(divider->findPort("clk_in"));
    divider->findPort("clk_out")->connectTo(timer->findPort("clk_in"));
    timer->findPort("timer_callback")->connectTo(&timerCallback_);
    qfxbus.connectTo(busSlave->findPort("qfxbus_s"));
    busSlave->findPort("device")->connectTo(&device);
    timerControl_.connectTo(timer->findPort("timer_control"));
    rateControl_.connectTo(divider->findPort("rate"));
    dividedClock_.connectTo(divider->findPort("clk_out"));

    applyOwnParameters();
}

Component__QWELL_UART::~Component__QWELL_UART() = default;

qfx::Tx_Result Component__QWELL_UART::read(qfx::ReadTransaction tx) {
    const uint64_t address = tx.getAddress();
    const uint32_t value =
        address < kUartWindowBytes ? read_register(static_cast<uint32_t>(address & ~uint64_t{3})) : 0;
    loom::periph::answerRegisterRead(tx, value);
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result Component__QWELL_UART::write(qfx::WriteTransaction tx) {
    const uint64_t address = tx.getAddress();
    if (address < kUartWindowBytes)
        write_register(static_cast<uint32_t>(address), loom::periph::writtenRegisterValue(tx));
    return qfx::Tx_Result::OK;
}

// Reading DATA takes the received character: the receive buffer is free
// again.
uint32_t Component__QWELL_UART::read_register(uint32_t offset) {
    if (offset == UART_DATA) status_ &= ~RX_FULL;
    return peekRegister(offset);
}

// Changes no state; the effect of reading DATA is in read_register alone.
uint32_t Component__QWELL_UART::peekRegister(uint32_t offset) {
    switch (offset) {
        case UART_DATA:
            return data_ & 0xFF;
        case UART_STATE:
            return status_;
        case UART_CTRL:
            return control_;
        case UART_INT:
            return interruptStatus_;
        case UART_BAUDDIV:
            return baudDivisor_;
        default:
            if (loom::periph::isIdentificationOffset(offset))
                return loom::periph::identificationRegister(kUartIdentity, offset);
            return 0;
    }
}

void Component__QWELL_UART::write_register(uint32_t offset, uint32_t value) {
    switch (offset) {
        case UART_DATA:
            data_ = value & 0xFF;
            // The outgoing character has its own copy, because a character received before the
            // next signal replaces data_. If 'A' still waits when 'B' is written, 'A' is lost, 'B'
            // is sent, and status_ gains TX_OVERRUN beside TX_FULL, 0x5 in these bits.
            holding_ = static_cast<uint8_t>(value);
            if (status_ & TX_FULL) {
                status_ |= TX_OVERRUN;
                if (control_ & TX_OVR_INT_ENABLE) raise(TX_OVR_INT, txOvrInt);
            }
            status_ |= TX_FULL;
            break;
        case UART_STATE:
            // Only the overrun bits can be cleared here: writing 0xF to a status of 0xB removes
            // 0x8 and leaves 0x3. The matching interrupts go with them, so their lines are
            // released too.
            status_ &= ~(value & kUartOverruns);
            interruptStatus_ &= ~(value & kUartOverruns);
            lower_interrupts();
            break;
        case UART_CTRL:
            control_ = value & kUartControlStored;
            // Either enable bit keeps the timer running; it stops only when both are clear.
            if (control_ & (TX_ENABLE | RX_ENABLE))
                start_timer();
            else
                stop_timer();
            break;
        case UART_INT:
            // Clearing an overrun interrupt also clears the overrun status, while writing 0x1 or
            // 0x2 leaves the full flags alone.
            status_ &= ~(value & kUartOverruns);
            interruptStatus_ &= ~value;
            lower_interrupts();
            break;
        case UART_BAUDDIV:
            baudDivisor_ = value & kUartBaudDivisorMask;
            set_baud_rate();
            break;
        default:
            break;
    }
}

// One call stands for one character time. Sending comes first, so the input file hears of the sent
// character before it is asked for the next one. The result is the same cycle count that
// start_timer sets.
unsigned int Component__QWELL_UART::signal() {
    transmit_character();
    receive_character();
    return kUartCyclesPerCharacter;
}

void Component__QWELL_UART::transmit_character() {
    if (!(status_ & TX_FULL)) return;
    const uint8_t c = holding_;
    holding_ = 0;
    // The buffer is free before the character is passed on and the interrupt raised, so whoever
    // reacts to either finds room for the next one.
    status_ &= ~TX_FULL;
    if (!serial_out.connector.dataTransmit.isUnbound()) serial_out.connector.dataTransmit(c);
    if (!output_.put(c, flag(UNBUFFERED_OUTPUT))) output_failed();
    // The character is already in the output file here, so the flush before a shutdown includes
    // it.
    check_shutdown(c);
    input_.transmitted(static_cast<char>(c));
    if (control_ & TX_INT_ENABLE) raise(TX_INT, txInt);
}

void Component__QWELL_UART::receive_character() {
    if (!(control_ & RX_ENABLE)) return;
    // Mode 1 waits while a character is unread, so it never overruns. Mode 2 lets one overrun
    // happen and then waits until software clears it. Both return before fetching, so the next
    // character stays at its source. In other modes a new character replaces the unread one: with
    // 'A' unread, 'B' arrives, data_ holds 'B' and RX_OVERRUN is set.
    const int64_t mode = integerParameter(RX_OVERRUN_MODE);
    if (mode == 1 && (status_ & RX_FULL)) return;
    if (mode == 2 && (status_ & RX_OVERRUN)) return;
    const uint16_t value = fetch_character();
    if (value & kUartNoCharacter) return;
    data_ = value & 0xFF;
    if (status_ & RX_FULL) {
        status_ |= RX_OVERRUN;
        if (control_ & RX_OVR_INT_ENABLE) raise(RX_OVR_INT, rxOvrInt);
    }
    status_ |= RX_FULL;
    if (control_ & RX_INT_ENABLE) raise(RX_INT, rxInt);
}

uint16_t Component__QWELL_UART::fetch_character() {
    // The input file has priority; the terminal is asked only when the file has nothing more.
    if (input_.hasMore()) return input_.next();
    // With no terminal bound there is no character, not a character 0.
    if (serial_out.connector.dataReceive.isUnbound()) return kUartNoCharacter;
    return serial_out.connector.dataReceive();
}

void Component__QWELL_UART::check_shutdown(uint8_t c) {
    const bool endOfTransmission = flag(SHUTDOWN_ON_EOT) && c == kUartEndOfTransmission;
    // The tag matcher is fed before the test, so it sees each sent character, even one that
    // already ends the run.
    const bool tagComplete = shutdownTag_.feed(static_cast<char>(c));
    if (!endOfTransmission && !tagComplete) return;
    // The text that ends the run is complete in the output before it ends.
    if (!output_.flush()) output_failed();
    requestSimShutdown();
}

// Callers test the enable bit first, so an event that comes while its interrupt is disabled leaves
// no bit here, and enabling it later raises nothing for that event.
void Component__QWELL_UART::raise(uint32_t interruptBit, Signal_45& output) {
    interruptStatus_ |= interruptBit;
    driveUartLine(output, loom::SignalState::Asserted);
}

// Must follow a change to interruptStatus_, since it works from the bits that remain. It only
// releases lines; one whose bit is still set is left alone.
void Component__QWELL_UART::lower_interrupts() {
    if (!(interruptStatus_ & RX_OVR_INT)) driveUartLine(rxOvrInt, loom::SignalState::Released);
    if (!(interruptStatus_ & TX_OVR_INT)) driveUartLine(txOvrInt, loom::SignalState::Released);
    if (!(interruptStatus_ & RX_INT)) driveUartLine(rxInt, loom::SignalState::Released);
    if (!(interruptStatus_ & TX_INT)) driveUartLine(txInt, loom::SignalState::Released);
}

void Component__QWELL_UART::start_timer() {
    // A timer already set is left alone, so writing CTRL again during a character does not restart
    // its time.
    if (!timerControl_.connector.isSet()) timerControl_.connector.set(kUartCyclesPerCharacter);
}

void Component__QWELL_UART::stop_timer() {
    timerControl_.connector.cancel();
}

void Component__QWELL_UART::set_baud_rate() {
    // The divider gets the ratio 1 to baudDivisor_. With the reset value 16, a character of 10
    // divided cycles takes 160 cycles of the input clock.
    rateControl_.connector.set(1, baudDivisor_);
    if (control_ & (TX_ENABLE | RX_ENABLE)) start_timer();
}

void Component__QWELL_UART::reset_registers() {
    // control_ is cleared before set_baud_rate, which would otherwise start the timer again.
    data_ = status_ = control_ = interruptStatus_ = 0;
    baudDivisor_ = kUartBaudDivisorAtReset;
    holding_ = 0;
    set_baud_rate();
}

void Component__QWELL_UART::open_files() {
    const std::string& outName = textParameter(OUT_FILE);
    if (!outName.empty() && !output_.open(outName))
        printfMessage(loom::kSeverityError, "%s: could not open output file <%s> for writing: %s\n",
                      getName().c_str(), glr::escaped(outName).c_str(), output_.whyNotOpened().c_str());
    const std::string& inName = textParameter(IN_FILE);
    if (!inName.empty() && !input_.open(inName, textParameter(IN_FILE_ESCAPE_SEQUENCE)))
        printfMessage(loom::kSeverityError, "%s: could not open input file <%s> for reading: %s\n",
                      getName().c_str(), glr::escaped(inName).c_str(), input_.whyNotOpened().c_str());
}

void Component__QWELL_UART::output_failed() {
    // A write given up at a stop is no error of the run: the stop decides its status.
    printfMessage(output_.givenUp() ? loom::kSeverityWarning : loom::kSeverityError,
                  "%s: could not write to output file <%s>: %s\n", getName().c_str(),
                  glr::escaped(textParameter(OUT_FILE)).c_str(), output_.whyNotWritten().c_str());
    output_.close();
}

void Component__QWELL_UART::close_files() {
    // Data still buffered may fail to be written only now, so a failed close is reported like a
    // failed write.
    if (!output_.close()) output_failed();
    input_.close();
}

// A repeated initialisation first lets go of the files of the run before; open_files follows in
// initAfterChildren.
void Component__QWELL_UART::initOwnPart() {
    close_files();
    input_.restartAtLineStart();
}

void Component__QWELL_UART::initAfterChildren() {
    reset_registers();
    open_files();
}

void Component__QWELL_UART::resetOwnState(int) {
    data_ = status_ = control_ = interruptStatus_ = baudDivisor_ = 0;
}

// The registers are set a second time here because the rate goes to the divider child, whose own
// reset must come first. This also replaces the divisor 0 left by resetOwnState with 16.
void Component__QWELL_UART::resetAfterChildren(int) {
    reset_registers();
    shutdownTag_.restart();
}

// Cancels the pending callback so that signal is not called on a disconnected component.
void Component__QWELL_UART::disconnectOwnPart() {
    stop_timer();
}

void Component__QWELL_UART::terminateOwnPart() {
    close_files();
}

// Only the tag is copied when written. The flags and the overrun mode are read at each use, and
// the file names take effect at the next initialisation.
void Component__QWELL_UART::parameterWritten(size_t row) {
    if (row == SHUTDOWN_TAG) shutdownTag_.setText(textParameter(SHUTDOWN_TAG));
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
