"""Images and files that would hang or flood the program: ELF bombs, a FIFO or a
folder where a file belongs, names with control bytes. Each ends start-up or the
run with one clear line and status 1, within the timeout. What a user may name
for a stream instead of a file (a device, a pipe or FIFO with its peer) is
taken."""
import os
import socket
import struct

import pytest

RUN = ("--run-time", "0.001")
CPU0 = "ERROR: ZRK_TQB2_Tessel_Z44_UVO.cpu0: cannot load"


def elf(segments):
    """A 32-bit little-endian executable with one PT_LOAD program header per
    (address, memory size) and no bytes from the file."""
    header = b"\x7fELF" + bytes([1, 1, 1]) + bytes(9)
    header += struct.pack("<HHIIIIIHHHHHH", 2, 40, 1, 0, 52, 0, 0, 52, 32, len(segments) & 0xFFFF, 40, 0, 0)
    table = b"".join(struct.pack("<IIIIIIII", 1, 0, address, address, 0, size, 7, 4096)
                     for address, size in segments)
    return header + table


def only_error_line(result):
    errors = result.stderr.strip().splitlines()
    assert len(errors) == 1, result.stderr
    return errors[0]


@pytest.mark.parametrize("segments, reason", [
    ([(0x10000000, 16 << 20)] * 65535, None),
    ([(0x10000000, 16 << 20)] * 1000, "the segments need 0x3e8000000 bytes, more than the 0x100000000 of the address space"),
    ([(0x10000000, 0x2000), (0x10001000, 0x10)], "segments 0 and 1 overlap"),
], ids=["65535 segments", "1000 x 16 MiB", "two overlapping"])
def test_an_elf_bomb_is_refused_before_anything_is_written(run, tmp_path, segments, reason):
    image = tmp_path / "bomb.elf"
    image.write_bytes(elf(segments))
    result = run("--load", str(image), *RUN, timeout=60)
    assert result.returncode == 1
    line = only_error_line(result)
    assert line.startswith(f"{CPU0} '{image}': "), line
    if reason:
        assert line == f"{CPU0} '{image}': {reason}"


def test_a_fifo_as_image_is_refused_at_once(run, tmp_path):
    fifo = tmp_path / "image.elf"
    os.mkfifo(fifo)
    result = run("--load", str(fifo), *RUN, timeout=60)
    assert result.returncode == 1
    assert only_error_line(result) == f"{CPU0} '{fifo}': not a regular file"


def test_an_image_name_reaches_the_terminal_escaped(run, tmp_path):
    image = tmp_path / "image\x1b]0;owned\x07.elf"
    result = run("--load", str(image), *RUN, timeout=60)
    assert result.returncode == 1
    assert only_error_line(result) == f"{CPU0} '{tmp_path}/image\\x1b]0;owned\\x07.elf': No such file or directory"


def uart_error(kind, name, mode):
    return f"ERROR: UART0: could not open {kind} file <{name}> for {mode}"


def unix_socket(path):
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(str(path))
    return listener


@pytest.mark.parametrize("parameter, make, kind, mode, reason", [
    ("in_file", os.mkfifo, "input", "reading", "it is a FIFO nobody writes to"),
    ("in_file", os.mkdir, "input", "reading", "it is a directory"),
    ("in_file", unix_socket, "input", "reading", "it is a socket"),
    ("out_file", os.mkfifo, "output", "writing", "it is a FIFO nobody reads"),
    ("out_file", os.mkdir, "output", "writing", "it is a directory"),
    ("out_file", unix_socket, "output", "writing", "it is a socket"),
    ("out_file", lambda path: None, "output", "writing", "No such file or directory"),
], ids=["FIFO without writer as input", "folder as input", "socket as input", "FIFO without reader as output",
        "folder as output", "socket as output", "output in a missing folder"])
def test_a_uart_file_that_is_no_file_is_an_error_with_its_reason(run, tmp_path, parameter, make, kind, mode,
                                                                  reason):
    made = make(tmp_path / "uart")
    # Where nothing was made, the name is one in a folder that does not exist.
    path = tmp_path / "uart" if os.path.lexists(tmp_path / "uart") else tmp_path / "uart" / "out"
    result = run("--set", f"zrk_tqb2.UART0.{parameter}={path}", *RUN, timeout=60)
    if made:
        made.close()
    assert result.returncode == 1
    assert f"{uart_error(kind, path, mode)}: {reason}" in result.stderr.splitlines(), result.stderr


def fifo_with_reader(path):
    """A FIFO at path with a reader that never blocks; returns the reader."""
    os.mkfifo(path)
    return os.open(path, os.O_RDONLY | os.O_NONBLOCK)


def read_all(reader):
    chunks = []
    while chunk := os.read(reader, 65536):
        chunks.append(chunk)
    return b"".join(chunks)


@pytest.mark.parametrize("parameter", ["out_file", "in_file"])
def test_a_uart_file_may_be_a_device(run, parameter):
    result = run("--set", f"zrk_tqb2.UART0.{parameter}=/dev/null", *RUN, timeout=60)
    assert result.returncode == 0, result.stderr
    assert "could not open" not in result.stderr


def test_a_uart_output_file_may_be_a_fifo_with_a_reader(run, tmp_path):
    reader = fifo_with_reader(tmp_path / "uart")
    try:
        result = run("--set", f"zrk_tqb2.UART0.out_file={tmp_path / 'uart'}", *RUN, timeout=60)
    finally:
        os.close(reader)
    assert result.returncode == 0, result.stderr
    assert "could not open" not in result.stderr


def test_a_uart_input_file_may_be_standard_input_from_a_pipe(run):
    result = run("--set", "zrk_tqb2.UART0.in_file=/dev/stdin", *RUN, input="hello\n", timeout=60)
    assert result.returncode == 0, result.stderr
    assert "could not open" not in result.stderr


# What a short run logs.
STOPPED = b"Info: /OSCI/SystemC: Simulation stopped by user."


def test_the_log_may_be_a_pipe(run):
    reader, writer = os.pipe()
    try:
        result = run("--log", f"/dev/fd/{writer}", *RUN, pass_fds=(writer,), timeout=60)
        os.close(writer)
        assert result.returncode == 0, result.stderr
        assert result.stderr == ""
        assert STOPPED in read_all(reader)
    finally:
        os.close(reader)


def test_the_log_may_be_a_fifo_with_a_reader(run, tmp_path):
    reader = fifo_with_reader(tmp_path / "log")
    try:
        result = run("--log", str(tmp_path / "log"), *RUN, timeout=60)
        assert result.returncode == 0, result.stderr
        assert result.stderr == ""
        assert STOPPED in read_all(reader)
    finally:
        os.close(reader)
