"""The worked sequences (doc/worked_sequences.md), run as a reader runs them:
each section's `shell` block starts the board its script drives, and its
`python` block, run from the source tree with PYTHONPATH=tools, must print
the `text` block that follows it.

Sections whose start commands are the same share one board, started once;
their scripts run on it in the page's order, each twice, as the page says
a script can run again on the same board: so each must also leave its
device as it found it."""

import os
import re
import shlex
import sys
from collections import defaultdict

import pytest

from doc_examples import (DEBUG_BOARD, blocks, check_shown_output, headings, logical_lines, read_page, run_block,
                          start_debug_board, with_board_ports)
from opal_program import ROOT

PAGE = os.path.join(ROOT, "doc", "worked_sequences.md")
README = os.path.join(ROOT, "README.md")
PLATFORM_TYPE = re.compile(r"--set zrk_tqb2\.platform_type=(\d)\b")
# The kinds of device the page must show, by the beginning of their sections' titles.
KINDS = ("UART", "Timer", "Dual timer", "Four-timer block", "Watchdog", "GPIO", "Small DMA", "UVO DMA",
         "Socket bridge", "Streaming bridge")
# The platform types at which each host bridge must be shown, reaching
# memory and failing to where the page says it will.
BRIDGE_TYPES = {"Socket bridge": {0, 2}, "Streaming bridge": {0, 2}}

# What each sequence must print, taken from the devices' descriptions rather
# than from the page or the program: the status bits each event sets and
# each clear leaves, the lines raised at both cores (cpu1 has no line 87),
# and the bytes each copy moves.
RAISED, LOWERED, RAISED_AT_CPU0_ONLY, LOWERED_AT_CPU0_ONLY = (1, 1), (0, 0), (1, None), (0, None)
UART_TX, UART_RX = 1 << 0, 1 << 1  # interrupt status: transmit, receive
UART_STATE_AFTER_READING = 0  # nothing held to send, the receive buffer read
UVO_INTR_DONE, UVO_STAT_DONE = 1 << 0, 1 << 16  # CH_STATUS
CHANNEL_0 = 1 << 0  # a channel's bit in the status words of both DMA controllers
LOCKED, UNLOCKED = 1, 0  # the watchdog's LOCK bit 0
WATCHDOG_LOAD_KEPT = 25000  # the LOAD written before locking; the write while locked is ignored
GPIO_PIN15 = 1 << 15  # drives the cores' non-maskable interrupt through the loop-back fixture
SOCKET_TEXT = b"hello from the guest\n"
DATAGRAM_TEXT = b"a datagram from the guest"
# A request whose block the bridge cannot reach is never answered; a
# streaming block the bridge cannot write leaves the memory as it was.
UNANSWERED, NOT_WRITTEN = "unanswered", "not written"
STREAMED = b"streamed from the script"  # what doc/bridge_scripts/velk_vsi0.py gives a block
# What each section must print, by its kind and platform type.
SEQUENCE_OUTPUT = {
    ("UART", 0): [f"INT {UART_RX} rx line {RAISED}", f"DATA k STATE {UART_STATE_AFTER_READING}",
                  f"INT 0 rx line {LOWERED}", "terminal b'hi\\n'", f"INT {UART_TX} tx line {RAISED}",
                  f"INT 0 tx line {LOWERED}"],
    ("Timer", 0): [f"INT 1 line {RAISED}", f"INT 0 line {LOWERED}"] * 2,
    ("Dual timer", 0): [f"RIS 1 MIS 1 line {RAISED}", f"RIS 0 MIS 0 line {LOWERED}"] * 2,
    ("Four-timer block", 3): [f"line {RAISED_AT_CPU0_ONLY}", f"line {LOWERED_AT_CPU0_ONLY}"],
    ("Watchdog", 0): [f"LOCKED {UNLOCKED}", f"RIS 1 MIS 1 NMI {RAISED}", f"RIS 0 MIS 0 NMI {LOWERED}",
                      f"LOCKED {LOCKED} LOAD {WATCHDOG_LOAD_KEPT}"],
    # DATA reads the word last written to DATA; a masked write changes DATAOUT alone.
    ("GPIO", 0): [f"DATA {hex(GPIO_PIN15)} NMI {RAISED}", f"DATA 0x0 NMI {LOWERED}",
                  f"DATA 0x0 DATAOUT {hex(GPIO_PIN15)} NMI {RAISED}", f"DATA 0x0 DATAOUT 0x0 NMI {LOWERED}"],
    # A finished channel leaves the enabled channels.
    ("Small DMA", 0): ["copied b'small DMA copy!\\n'",
                       f"RawIntTCStatus {CHANNEL_0} IntTCStatus {CHANNEL_0} EnabledChannels 0 line {RAISED}",
                       f"RawIntTCStatus 0 IntTCStatus 0 line {LOWERED}"],
    ("UVO DMA", 0): ["copied b'UVO DMA copies.\\n'",
                     f"CH_STATUS {hex(UVO_INTR_DONE | UVO_STAT_DONE)} CHINTRSTATUS0 {CHANNEL_0} INTR_ANYCHINTR 1 "
                     f"line {RAISED}",
                     f"CH_STATUS 0x0 CHINTRSTATUS0 0 INTR_ANYCHINTR 0 line {LOWERED}"],
    # send answers the bytes sent, close 0; the host reads what was sent. A
    # block in SSRAM2 (type 0) or the internal SRAM (type 2) goes to cpu0's
    # AHB slave port; at type 2 a write to the bridge before APBSPPPCEXP1
    # bit 14 is dropped.
    ("Socket bridge", 0): [f"sent {len(SOCKET_TEXT)}", "closed 0", f"host received {SOCKET_TEXT!r}",
                           f"block in SSRAM2: {UNANSWERED}"],
    ("Socket bridge", 2): [f"before the bit: {UNANSWERED}", f"sent {len(DATAGRAM_TEXT)}",
                           f"host received {DATAGRAM_TEXT!r}", "closed 0",
                           f"block in the internal SRAM: {UNANSWERED}"],
    # The block lands with the timer event, which sets status bit 0: kpx_vsi0's
    # intr is cpu0's line 224, and cpu1 has none.
    ("Streaming bridge", 0): [f"copied {STREAMED!r} line {RAISED_AT_CPU0_ONLY}", f"line {LOWERED_AT_CPU0_ONLY}",
                              f"SSRAM2 {NOT_WRITTEN}"],
    ("Streaming bridge", 2): [f"before the bit: {NOT_WRITTEN} line {LOWERED_AT_CPU0_ONLY}",
                              f"copied {STREAMED!r} line {RAISED_AT_CPU0_ONLY}", f"line {LOWERED_AT_CPU0_ONLY}",
                              f"internal SRAM {NOT_WRITTEN}"],
}


def sections():
    """Each section's title: its board's start command and its scripts."""
    found = defaultdict(lambda: {"commands": [], "scripts": []})
    for block in blocks(PAGE):
        if block.language == "shell":
            found[block.section]["commands"] += logical_lines(block.body)
        elif block.language == "python":
            found[block.section]["scripts"].append(block)
        else:
            pytest.fail(f"{block.where}: the page runs only shell and python blocks")
    return dict(found)


def boards():
    """The scripts to run on each board, by its start command."""
    scripts = defaultdict(list)
    for section in sections().values():
        if section["scripts"] and len(section["commands"]) == 1:
            scripts[section["commands"][0]] += section["scripts"]
    return scripts


BOARDS = boards()


def test_each_section_starts_one_board_at_a_platform_type_and_shows_what_its_script_prints():
    for title, section in sections().items():
        assert len(section["commands"]) == 1, f"{title}: {section['commands']} (one start command)"
        command = section["commands"][0]
        assert command.startswith(DEBUG_BOARD) and "--debug-start-stopped" in command, f"{title}: {command}"
        assert PLATFORM_TYPE.search(command), f"{title}: the start command names no platform type"
        assert len(section["scripts"]) == 1 and section["scripts"][0].output, f"{title}: one script and its output"


def test_the_page_shows_each_kind_of_device_and_the_readme_links_it():
    titles = list(sections())
    missing = [kind for kind in KINDS if not any(title.startswith(kind) for title in titles)]
    assert not missing, f"no section for {missing}"
    assert "(doc/worked_sequences.md)" in read_page(README)


def test_each_sequence_shows_what_the_devices_descriptions_fix():
    """The page's shown output, which the program's must match, against the
    values above: the page cannot simply copy what the program printed."""
    for title, section in sections().items():
        shown = section["scripts"][0].output.strip().splitlines()
        assert shown == SEQUENCE_OUTPUT[kind_and_type(title, section)], f"{title}: the page shows {shown}"


def kind_and_type(title, section):
    """The kind a section shows and the platform type its board starts at."""
    kind = max((kind for kind in KINDS if title.startswith(kind)), key=len)
    return kind, int(PLATFORM_TYPE.search(section["commands"][0]).group(1))


def test_the_page_shows_each_bridge_at_the_types_it_must():
    shown = defaultdict(set)
    for title, section in sections().items():
        kind, platform_type = kind_and_type(title, section)
        shown[kind].add(platform_type)
    assert {kind: shown[kind] for kind in BRIDGE_TYPES} == BRIDGE_TYPES


def anchors(path):
    """The anchors a page has: a Markdown page's headings as links name
    them, an HTML page's ids."""
    text = read_page(path)
    if path.endswith(".md"):
        return {re.sub(r"[^\w\- ]", "", title).lower().replace(" ", "-") for _, title in headings(text)}
    return set(re.findall(r'\bid="([^"]+)"', text))


def test_the_pages_links_lead_somewhere():
    for target in re.findall(r"\]\(([^)]+)\)", read_page(PAGE)):
        path, _, anchor = target.partition("#")
        path = os.path.normpath(os.path.join(os.path.dirname(PAGE), path))
        assert os.path.isfile(path), f"the page links {target}: no such file"
        assert not anchor or anchor in anchors(path), f"the page links {target}: no such anchor"


def options(command):
    """The start command's settings, for the test's name."""
    return " ".join(option.replace("zrk_tqb2.", "") for option in shlex.split(command)[3:] if option != "--set")


@pytest.mark.parametrize("command", list(BOARDS), ids=options)
def test_the_sequences_print_what_the_page_shows(program, command):
    board = start_debug_board(program, command)
    try:
        for script in BOARDS[command]:
            body = with_board_ports(script.body, board.port, board.terminal_ports)
            for _ in range(2):
                check_shown_output(script, run_block(script, [sys.executable, "-"], body, ROOT, PYTHONPATH="tools"))
    finally:
        board.stop()
