/*
 * Models an LCD controller that is fed one value at a time and sends finished pixels out through
 * the LCD port. lcd_receive_byte tracks the phase of a transfer: a start byte selects either
 * setting the register index or writing data to the register at that index. Data for the pixel
 * register goes to write_pixel_data, which pairs values into 16-bit colours and places them by
 * counting through the current window. The index and window outlast a transfer, whereas the phase
 * and the pixel count start again.
 */
#include "hostio/display/tqb2_lcd.h"

#include "debug/adapter/generated_adapter_rows.h"
#include "framework/composite/leaf_factory.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/sched/simulation_engine.h"
#include "hostio/display/display_adapters.h"
#include "hostio/display/display_port_only.h"
#include "hostio/display/tqb2_lcd_registers.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

// Start bytes have one of these bits; bit 1 marks a data transfer.
constexpr uint32_t kStartBits = 0x70;
constexpr uint32_t kDataTransfer = 0x02;

// The window after reset, from the registers' values after reset.
constexpr uint32_t resetOf(LcdRegister index) {
    // The result of find is dereferenced unchecked. Since the window constants below are evaluated
    // at compile time, an index with no row would stop the build.
    return kLcdRegisterTable.find(index)->reset;
}
// The shift binds tighter than the |, so a high byte of 1 and a low byte of 0x3F give 319.
constexpr uint32_t kDefaultLastColumn = resetOf(LCD_X_END_HIGH) << 8 | resetOf(LCD_X_END_LOW);
constexpr uint32_t kDefaultLastRow = resetOf(LCD_Y_END_HIGH) << 8 | resetOf(LCD_Y_END_LOW);
// The pixel number within a transfer wraps after this many pixels.
constexpr uint32_t kPixelNumberMask = 0x7FFFF;

// Replaces the upper part and keeps the low byte: 0x00EF with b = 1 becomes 0x01EF. The two halves
// can therefore be written in either order.
uint32_t withHighByte(uint32_t coordinate, uint32_t b) {
    return b * 256 + (coordinate & 0xFF);
}

// Counterpart for the lower part: 0x0100 with b = 0x3F becomes 0x013F.
uint32_t withLowByte(uint32_t coordinate, uint32_t b) {
    return (coordinate & 0xFF00) + b;
}

}  // namespace

const loom::GeneratedTypeInfo Component__TQB2_LCD::kType = {
    "TQB2_LCD", "Peripheral", "TQB2 LCD I2C interface.",
    loom::kGeneratedAdapterRows[loom::generatedAdapterRowIndex("TQB2_LCD")].version};

const loom::GeneratedTypeRow Component__TQB2_LCD::kRow = {
    &kType, nullptr, 0, nullptr, 0, &loom::constructGenerated<Component__TQB2_LCD>};

const loom::LeafDescription Component__TQB2_LCD::kLeaf = {&kRow, {}, nullptr, 0, nullptr, 0, &kTqb2LcdPorts};

namespace {
ZRK_GENERATED_FACTORY_CLASS(TQB2_LCD, Component__TQB2_LCD::kRow)
}  // namespace

loom::ComponentFactory* makeTQB2LCDFactory() {
    return new TQB2_LCD_ComponentFactoryClass;
}

Component__TQB2_LCD::Component__TQB2_LCD(const char* qualifiedName, loom::SimulationEngine* engine,
                                         const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    // Sets the state before the handlers are bound, so that an early port call finds a defined
    // phase and window.
    lcd_reset_state();

    loom::bindBehaviour<&Component__TQB2_LCD::lcd_dma_request>(lcd_dma.connector.request, this);
    loom::bindBehaviour<&Component__TQB2_LCD::rxData_setValue>(rxData.connector.setValue, this);
    loom::bindBehaviour<&Component__TQB2_LCD::LCD_CS_setValue>(LCD_CS.connector.setValue, this);
    loom::bindBehaviour<&Component__TQB2_LCD::LCD_RESET_setValue>(LCD_RESET.connector.setValue, this);

    publishSlavePort("lcd_dma", &lcd_dma);
    publishSlavePort("rxData", &rxData);
    publishSlavePort("LCD_CS", &LCD_CS);
    publishSlavePort("LCD_RESET", &LCD_RESET);
    publishMasterPort("txData", &txData);
    publishMasterPort("LCD", &LCD);

    applyOwnParameters();
}

Component__TQB2_LCD::~Component__TQB2_LCD() = default;

quorix::QEDI* Component__TQB2_LCD::makeDebugAdapter() {
    return new Component__TQB2_LCD_QEDI(this, loom::systemComponentOf(engine_));
}

void Component__TQB2_LCD::initOwnPart() {
    lcd_reset_state();
}

void Component__TQB2_LCD::rxData_setValue(unsigned int value) {
    lcd_receive_byte(value);
}

void Component__TQB2_LCD::LCD_CS_setValue(loom::SignalState state) {
    // A state other than Asserted ends the transfer, so the next value received is examined as a
    // start byte.
    if (state != loom::SignalState::Asserted) end_transfer();
}

// The window registers keep their values.
void Component__TQB2_LCD::LCD_RESET_setValue(loom::SignalState state) {
    if (state == loom::SignalState::Asserted) end_transfer();
}

// index_reg is kept on purpose of the protocol: one transfer selects the register and a later one,
// after chip select was released, writes its data. Clearing data_count makes the next pixel run
// start at the window's origin.
void Component__TQB2_LCD::end_transfer() {
    rx_phase = kIdle;
    data_count = 0;
}

// Bit 0 of a start byte (read or write) is not looked at; a transfer lasts
// until chip select, reset or "init" ends it.
void Component__TQB2_LCD::lcd_receive_byte(uint32_t b) {
    switch (rx_phase) {
        case kIdle:
            if ((b & kStartBits) == 0) return;
            start_byte = b;
            // A start byte of 0x72 goes straight to data. With 0x70 the next value is dropped
            // first: 0x70, 0x00, 0x22 leaves 0x22 in index_reg.
            rx_phase = (b & kDataTransfer) ? kTransfer : kSkipOne;
            return;
        case kSkipOne:
            rx_phase = kTransfer;
            return;
        case kTransfer:
            if (start_byte & kDataTransfer) {
                // The index does not advance, so further values go to the same register; this is
                // what lets a long pixel run follow a single start byte.
                lcd_write_register(index_reg, b);
            } else {
                // If several values follow, the last one stands.
                index_reg = b;
            }
            return;
        default:
            return;
    }
}

void Component__TQB2_LCD::lcd_write_register(uint32_t index, uint32_t b) {
    switch (index) {
        case LCD_REG1:
            reg1 = b;
            break;
        case LCD_X_START_HIGH:
            win_x_start = withHighByte(win_x_start, b);
            break;
        case LCD_X_START_LOW:
            win_x_start = withLowByte(win_x_start, b);
            break;
        case LCD_X_END_HIGH:
            win_x_end = withHighByte(win_x_end, b);
            break;
        case LCD_X_END_LOW:
            win_x_end = withLowByte(win_x_end, b);
            break;
        case LCD_Y_START_HIGH:
            win_y_start = withHighByte(win_y_start, b);
            break;
        case LCD_Y_START_LOW:
            win_y_start = withLowByte(win_y_start, b);
            break;
        case LCD_Y_END_HIGH:
            win_y_end = withHighByte(win_y_end, b);
            break;
        case LCD_Y_END_LOW:
            win_y_end = withLowByte(win_y_end, b);
            break;
        case LCD_PIXEL_DATA:
            write_pixel_data(b);
            break;
        default:
            break;
    }
}

// An odd byte of the run fills the latch; an even one completes a pixel with
// the latch as its low byte. A window of width 0 puts the whole run on its
// first row; rows are not limited by the window's last row.
void Component__TQB2_LCD::write_pixel_data(uint32_t b) {
    const uint32_t v = b & 0xFFFF;
    // Numbers the values of the run from 0; the counter moves on for both halves of a pixel.
    const uint32_t n = data_count;
    data_count = n + 1;
    if (n % 2 == 1) {
        pixel_latch = static_cast<uint16_t>(v);
        return;
    }
    // With 0x34 at n = 1 and 0x12 at n = 2 the colour is 0x1234, for pixel number 1. The cast
    // drops whatever v * 256 carries above 16 bits.
    const uint16_t colour = static_cast<uint16_t>(pixel_latch + v * 256);
    pixel_latch = colour;
    const uint32_t p = (n / 2) & kPixelNumberMask;
    // The end column is inclusive, hence the + 1: columns 0 to 239 give a width of 240, and pixel
    // 250 lands in row 1, column 10. A start one past the end, such as 10 and 9, gives 0, which
    // must not reach the division.
    const uint32_t width = win_x_end + 1 - win_x_start;
    const uint32_t row = width == 0 ? 0 : p / width;
    const uint32_t column = p - row * width;
    // Widened to 64 bits because x is shifted by 32 below, which a 32-bit value does not allow.
    const uint64_t x = uint64_t{win_x_start} + column;
    const uint64_t y = uint64_t{win_y_start} + row;
    // Column, row and colour travel as one value: x = 10, y = 1 and colour 0xF800 give
    // 0x0000000A0001F800.
    LCD.connector.setValue((x << 32) + (y << 16) + colour);
}

// Used by the constructor and initOwnPart. Unlike the LCD_RESET signal, it also restores the
// default window and clears the index.
void Component__TQB2_LCD::lcd_reset_state() {
    rx_phase = kIdle;
    start_byte = 0;
    index_reg = 0;
    data_count = 0;
    win_x_start = 0;
    win_x_end = kDefaultLastColumn;
    win_y_start = 0;
    win_y_end = kDefaultLastRow;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
