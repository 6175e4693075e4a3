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
KINDS = ("UART", "Timer", "Dual timer", "Four-timer block", "Watchdog", "GPIO", "Small DMA", "UVO DMA")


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
