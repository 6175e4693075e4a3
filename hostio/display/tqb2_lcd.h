// The controller of the board's colour LCD as the guest drives it through the
// synchronous serial port. Each frame on `rxData` is one byte of a transfer:
// a start byte (one of bits 4 to 6 set; bit 1 chooses a data transfer, else
// an index transfer, whose second byte is skipped), then index bytes (the
// last one selects the register) or data bytes (written to the selected
// register). Registers 2 to 9 set the drawing window a byte at a time;
// register 34 takes pixel data, two bytes a pixel, and sends each completed
// pixel on `LCD` as x << 32 | y << 16 | RGB 5-6-5 colour, filling the window
// row by row. Chip select released, reset asserted or "init" end a transfer;
// only "init" restores the window to 0..319 x 0..239. The controller never
// answers on `txData` and ignores DMA requests on `lcd_dma`.
#pragma once

#include <cstdint>

#include "framework/composite/leaf_component.h"
#include "framework/protocol/device_protocols.h"
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

loom::ComponentFactory* makeTQB2LCDFactory();

class Component__TQB2_LCD : public loom::LeafComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__TQB2_LCD(const char* qualifiedName, loom::SimulationEngine* engine,
                        const loom::Params& parameters);
    ~Component__TQB2_LCD() override;

    void lcd_receive_byte(uint32_t b);
    void lcd_write_register(uint32_t index, uint32_t b);
    void lcd_reset_state();

private:
    // rx_phase
    enum : uint32_t { kIdle = 0, kSkipOne = 1, kTransfer = 2 };

    void rxData_setValue(unsigned int value);
    void LCD_CS_setValue(loom::SignalState state);
    void LCD_RESET_setValue(loom::SignalState state);
    void lcd_dma_request(unsigned int) {}
    void write_pixel_data(uint32_t b);
    void end_transfer();

    void initOwnPart() override;
    quorix::QEDI* makeDebugAdapter() override;

    BD417_DMAC_DmaPortProtocol_45 lcd_dma;
    Value_45 rxData;
    Signal_45 LCD_CS;
    Signal_45 LCD_RESET;
    Value_45 txData;
    ValueState_64_45 LCD;

    uint32_t rx_phase = kIdle;
    uint32_t start_byte = 0;
    uint32_t index_reg = 0;
    uint32_t data_count = 0;
    uint32_t win_x_start = 0;
    uint32_t win_x_end = 0;
    uint32_t win_y_start = 0;
    uint32_t win_y_end = 0;
    uint16_t pixel_latch = 0;
    uint32_t reg1 = 0;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
