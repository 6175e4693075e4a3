"""The fields of the display blocks as their descriptions give them: the
LCD controller's byte registers, selected by index through the
synchronous serial port (offsets are the indexes; none reads back), the
touch-screen interface's set and clear words for the clock (bit 0) and
data (bit 1) lines of its two-wire bus, and the audio block's window that
reads 0 everywhere."""

from field_checks import RW, RZ, WO, Field

LCD_INDEXES = {1: "R1", 2: "X_START_HIGH", 3: "X_START_LOW", 4: "X_END_HIGH", 5: "X_END_LOW",
               6: "Y_START_HIGH", 7: "Y_START_LOW", 8: "Y_END_HIGH", 9: "Y_END_LOW", 34: "PIXEL_DATA"}
TOUCH_SET, TOUCH_CLEAR = 0x0, 0x4
AUDIO_WINDOW = (0x000, 0xFFC)

FIELDS = {
    "lcd": [Field(index, 7, 0, WO, name) for index, name in LCD_INDEXES.items()],
    # A read of the set word gives only the data line as the controller
    # drives it (bit 1); the clear word reads back what was written.
    "touch_screen": [Field(TOUCH_SET, 0, 0, WO, "SCL"), Field(TOUCH_SET, 1, 1, WO, "SDA"),
                     Field(TOUCH_SET, 31, 2, RZ), Field(TOUCH_CLEAR, 0, 0, RW, "SCL_CLEAR"),
                     Field(TOUCH_CLEAR, 1, 1, RW, "SDA_CLEAR"), Field(TOUCH_CLEAR, 31, 2, RW)],
    "audio": [Field(offset, 31, 0, RZ) for offset in AUDIO_WINDOW],
}
