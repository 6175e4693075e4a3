// The LCD controller's registers, declared once for the device and for the
// component reference. It has no bus registers: byte registers selected by
// index through the synchronous serial port (a start byte with one of bits
// 6:4 set and bit 1 clear, a byte it skips, then the index; a start byte
// with bit 1 set, then data bytes, one per selected index), listed by
// index. None reads back, and the debug view lists none of them.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

enum LcdRegister : uint32_t {
    LCD_REG1 = 1,
    LCD_X_START_HIGH = 2,
    LCD_X_START_LOW = 3,
    LCD_X_END_HIGH = 4,
    LCD_X_END_LOW = 5,
    LCD_Y_START_HIGH = 6,
    LCD_Y_START_LOW = 7,
    LCD_Y_END_HIGH = 8,
    LCD_Y_END_LOW = 9,
    LCD_PIXEL_DATA = 34,
};

namespace lcd_fields {
using loom::FieldAccess;
inline constexpr loom::RegisterField kReg1[] = {{7, 0, "R1", FieldAccess::WriteOnly, "kept, no effect"}};
inline constexpr loom::RegisterField kXStartHigh[] = {
    {7, 0, "X_START_HIGH", FieldAccess::WriteOnly, "bits 15:8 of the drawing window's first column"}};
inline constexpr loom::RegisterField kXStartLow[] = {
    {7, 0, "X_START_LOW", FieldAccess::WriteOnly, "bits 7:0 of the first column"}};
inline constexpr loom::RegisterField kXEndHigh[] = {
    {7, 0, "X_END_HIGH", FieldAccess::WriteOnly, "bits 15:8 of the window's last column (319 after reset)"}};
inline constexpr loom::RegisterField kXEndLow[] = {
    {7, 0, "X_END_LOW", FieldAccess::WriteOnly, "bits 7:0 of the last column"}};
inline constexpr loom::RegisterField kYStartHigh[] = {
    {7, 0, "Y_START_HIGH", FieldAccess::WriteOnly, "bits 15:8 of the window's first row"}};
inline constexpr loom::RegisterField kYStartLow[] = {
    {7, 0, "Y_START_LOW", FieldAccess::WriteOnly, "bits 7:0 of the first row"}};
inline constexpr loom::RegisterField kYEndHigh[] = {
    {7, 0, "Y_END_HIGH", FieldAccess::WriteOnly,
     "bits 15:8 of the window's last row (239 after reset); kept, rows are not limited by it"}};
inline constexpr loom::RegisterField kYEndLow[] = {
    {7, 0, "Y_END_LOW", FieldAccess::WriteOnly, "bits 7:0 of the last row"}};
inline constexpr loom::RegisterField kPixelData[] = {
    {7, 0, "PIXEL_DATA", FieldAccess::WriteOnly,
     "pixel bytes of RGB 5-6-5 pixels: the first byte of a transfer completes pixel 0 with the byte kept "
     "from "
     "before as its low byte; then each pixel takes a low and a high byte. Pixels fill the window row by row "
     "from its first column and row; the count restarts when chip select is released"}};
}  // namespace lcd_fields

inline constexpr loom::RegisterRow kLcdRegisterRows[] = {
#define ZRK_LCD_ROW(index, name, fields, reset)                                                         \
    {                                                                                                   \
        index, name, "", loom::fieldsOf(lcd_fields::fields), reset, reset, loom::ResetNote::Unreadable, \
            nullptr, 1, -1, false                                                                       \
    }
    ZRK_LCD_ROW(LCD_REG1, "R1", kReg1, 0),
    ZRK_LCD_ROW(LCD_X_START_HIGH, "X_START_HIGH", kXStartHigh, 0),
    ZRK_LCD_ROW(LCD_X_START_LOW, "X_START_LOW", kXStartLow, 0),
    ZRK_LCD_ROW(LCD_X_END_HIGH, "X_END_HIGH", kXEndHigh, 0x01),
    ZRK_LCD_ROW(LCD_X_END_LOW, "X_END_LOW", kXEndLow, 0x3F),
    ZRK_LCD_ROW(LCD_Y_START_HIGH, "Y_START_HIGH", kYStartHigh, 0),
    ZRK_LCD_ROW(LCD_Y_START_LOW, "Y_START_LOW", kYStartLow, 0),
    ZRK_LCD_ROW(LCD_Y_END_HIGH, "Y_END_HIGH", kYEndHigh, 0),
    ZRK_LCD_ROW(LCD_Y_END_LOW, "Y_END_LOW", kYEndLow, 0xEF),
    ZRK_LCD_ROW(LCD_PIXEL_DATA, "PIXEL_DATA", kPixelData, 0),
#undef ZRK_LCD_ROW
};

inline constexpr loom::RegisterTable kLcdRegisterTable = loom::tableOf(kLcdRegisterRows);

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
