"""The board's front-panel window on a virtual X server: drawn after the
first reset, its LEDs lit by a debugger's write of the LED register, and
closed through the window system to end the run."""

from board_program import start_board  # noqa: F401 - start_board is a fixture
from progress import ended
from x11_display import Display, xvfb  # noqa: F401 - xvfb is a fixture

TIMEOUT = 60
TITLE = "ZADO Tessel-Z44 TQB2"
WIDTH, HEIGHT = 640, 777
LEDS, SCC_ID = 0x4002F004, 0x4002FFFC
BOARD_COLOUR, TEXT_COLOUR, LIT_LED = 0x144628, 0xC0C0C0, 0xFF2020
CHAR_WIDTH, CHAR_HEIGHT = 6, 12
# Window points (the panel's own coordinates are 8 rows lower): the board
# left of the widget band and the centres of the eight user LEDs, the
# leftmost showing bit 7; the counter box; labels at their top-left corners.
BOARD_POINT = (20, 20)
USER_LEDS = [(255 + 15 * index, 37) for index in range(8)]
COUNTER_BOX = (478, 12, 90, 12)
LABELS = {"LED 0": (100, 12), "DAZ switches": (150, 22), "DAZ user LEDs": (250, 22), "Total Instr:": (400, 12),
          "Rate Limit ON ": (400, 42)}


def undrawn(image):
    """What of the board, the counter box and the labels the image lacks."""
    missing = [] if image.pixel(*BOARD_POINT) == BOARD_COLOUR else ["background"]
    if TEXT_COLOUR not in image.colours(*COUNTER_BOX):
        missing.append("counter box")
    missing += [label for label, (x, y) in LABELS.items()
                if TEXT_COLOUR not in image.colours(x, y, CHAR_WIDTH * len(label), CHAR_HEIGHT)]
    return ", ".join(missing)


def lit_leds(image):
    return [index for index, point in enumerate(USER_LEDS) if image.pixel(*point) == LIT_LED]


def leds_other_than(expected):
    def missing(image):
        lit = lit_leds(image)
        return "" if lit == expected else f"lit user LEDs {expected} (lit: {lit})"
    return missing


def test_the_window_shows_the_board_its_leds_and_closes_the_run(xvfb, start_board):
    board = start_board(env={"DISPLAY": xvfb.display})
    guest = board.guest()
    board.run(board.client("e2e.run"))
    display = Display(xvfb.display)
    try:
        window, image = display.wait_for_image(TITLE, WIDTH, HEIGHT, undrawn, board.process.pid, timeout=TIMEOUT)
        assert lit_leds(image) == []

        guest.write32(LEDS, 0x81)
        display.wait_for_image(TITLE, WIDTH, HEIGHT, leds_other_than([0, 7]), board.process.pid,
                               timeout=TIMEOUT)
        assert guest.read32(LEDS) == 0x81
        assert guest.read32(SCC_ID) == 0x5C041EE1

        display.close_window(window)
        assert ended(board.process, within=TIMEOUT) == 0
    finally:
        display.close()
