"""The program as a user starts it: options, listings, refusals and a short run."""
import json
import os
import re
import shutil

import pytest


def test_version_prints_the_banner_and_does_not_run(run):
    result = run("--version")
    assert result.returncode == 0
    assert "SystemC export layer 11.22.38" in result.stdout
    assert "Statistics" not in result.stdout


def test_help_shows_the_entry_usage_then_the_layer_options(run):
    result = run("--help")
    assert result.returncode == 0
    assert "-Q, --quantum N              Number of ticks to simulate per quantum (default to 10000)\n" in result.stdout
    assert result.stdout.index("--version") < result.stdout.index("--list-parameters")


def test_list_components_shows_the_instances_whose_factories_publish_entries(run):
    result = run("--list-components")
    assert result.returncode == 0
    lines = result.stdout.splitlines()
    assert lines[0] == "(top)  ZRK_TQB2_Tessel_Z44_UVO"
    children = [line for line in lines if line.startswith("  ") and not line.startswith("   ")]
    assert children == ["  cpu0  VELKTesselZ44JXT", "  cpu1  VELKTesselZ44JXT", "  zrk_tqb2  ZRK_TQB2_UVO",
                        "  idau  IDAU", "  clk25Mhz  ClockDivider", "  clk25khz  ClockDivider"]
    # The board's subtree follows the board, the HLX-200's children below it.
    assert "    hlx200  HLX200" in lines
    assert any(line.startswith("      ") for line in lines)
    assert not any("busdecoder" in line or "masterclock" in line for line in lines)


def test_list_parameters_shows_what_can_be_set(run):
    result = run("--list-parameters")
    assert result.returncode == 0
    lines = result.stdout.splitlines()
    assert ("cpu0.INITSVTOR  int  default=0x10000000  range=0..4294967168  "
            "Secure vector-table offset at reset") in lines
    assert "NSC_CFG_0  bool  default=false  Whether 0x10000000..0x1FFFFFFF is non-secure-callable" in lines
    assert "zrk_tqb2.DISABLE_GATING  bool  default=false  Disable Memory gating logic" in lines
    assert "idau.NUM_IDAU_REGION  int  default=18" in lines
    paths = {line.split("  ")[0] for line in lines}
    assert "idau.IDAU_REGION18.BADDR" in paths
    for hidden in ["cpu0.NUMIRQ", "cpu1.master_id", "zrk_tqb2.NSC_CFG_0", "zrk_tqb2.SCC_ID.AN", "zrk_tqb2.cpu_name",
                   "idau.IDAU_REGION0.BADDR", "idau.IDAU_REGION17.LADDR", "clk25Mhz.mul", "clk25khz.div"]:
        assert hidden not in paths


@pytest.mark.parametrize("args", [["--list-parameters=json"], ["--list-parameters", "json"]])
def test_list_parameters_as_json(run, args):
    result = run(*args)
    assert result.returncode == 0
    by_path = {item["path"]: item for item in json.loads(result.stdout)}
    assert by_path["cpu1.SAU"] == {"path": "cpu1.SAU", "type": "int", "default": "0x8", "min": 0, "max": 8,
                                   "description": "Number of SAU regions (0 => no SAU)"}


@pytest.mark.parametrize("platform_type", (0, 1, 2, 3), ids=lambda t: f"type{t}")
def test_every_listed_default_lies_in_its_range_and_can_be_set(run, tmp_path, platform_type):
    chosen = f"zrk_tqb2.platform_type={platform_type}"
    listing = run("--set", chosen, "--list-parameters=json")
    assert listing.returncode == 0, listing.stderr
    parameters = json.loads(listing.stdout)
    outside = [f"{p['path']}: default {p['default']}, range {p['min']}..{p['max']}"
               for p in parameters if "min" in p and not p["min"] <= int(p["default"], 0) <= p["max"]]
    assert outside == []
    # What a user who copies the listing into a configuration file gets.
    config = tmp_path / "defaults.cfg"
    config.write_text("".join(f"{p['path']}={p['default']}\n" for p in parameters
                              if p["path"] != "zrk_tqb2.platform_type"))
    result = run("--config", str(config), "--set", chosen, "--run-time", "0")
    assert result.returncode == 0, result.stderr


@pytest.mark.parametrize("args, message", [
    (["--set", "cpu2.SAU=1"], "error: unknown parameter 'cpu2.SAU'"),
    (["--set", "cpu0.SAU=9"], "error: bad value '9' for parameter 'cpu0.SAU' (int, range 0..8)"),
    (["--set", "NSC_CFG_0=perhaps"], "error: bad value 'perhaps' for parameter 'NSC_CFG_0' (bool)"),
    (["--set", "cpu0.NUMIRQ=5"], "error: parameter 'cpu0.NUMIRQ' is fixed by the platform at 232 and cannot be set"),
    (["--set", "idau.IDAU_REGION3.BADDR=0"],
     "error: parameter 'idau.IDAU_REGION3.BADDR' is fixed by the platform at 805306368 and cannot be set"),
    (["--frobnicate"], "error: unknown option '--frobnicate'"),
    (["--run-time", "-1"], "error: invalid --run-time value '-1'"),
    (["-Q", "-10"], "option '-Q' needs a whole tick count from 0 to 1000000000000000, not '-10'"),
    (["-M"], "option '-M' requires an argument"),
    (["--quantum=-3"], "option '--quantum' needs a whole tick count from 0 to 1000000000000000, not '-3'"),
    (["-Q", "abc"], "option '-Q' needs a whole tick count from 0 to 1000000000000000, not 'abc'"),
    (["-Q", "1e300"], "option '-Q' needs a whole tick count from 0 to 1000000000000000, not '1e300'"),
    (["-M", "nan"], "option '-M' needs a whole tick count from 0 to 1000000000000000, not 'nan'"),
    (["--quantum=inf"], "option '--quantum' needs a whole tick count from 0 to 1000000000000000, not 'inf'"),
    (["--log", "/"], "error: cannot write the log file '/': it is a directory"),
    (["--log", "/no/such/dir/log"], "error: cannot write the log file '/no/such/dir/log': No such file or directory"),
    (["--set", "cpu0.SAU="], "error: bad value '' for parameter 'cpu0.SAU' (int, range 0..8): invalid integer value"),
    (["--set", "cpu0.SAU= 7"],
     "error: bad value ' 7' for parameter 'cpu0.SAU' (int, range 0..8): invalid integer value"),
    (["--set", "cpu0.SAU=\t7"],
     "error: bad value '\t7' for parameter 'cpu0.SAU' (int, range 0..8): invalid integer value"),
    (["--config", "/"], "error: cannot read configuration file '/': it is a directory"),
    (["--config", "/dev/zero"], "error: cannot read configuration file '/dev/zero': it is not a regular file"),
    (["--run-time", "1e7"], "error: invalid --run-time value 1e+07: more than the largest simulated time"),
    (["--run-time", "1e300"], "error: invalid --run-time value 1e+300: more than the largest simulated time"),
    (["--run-time", "1e-20"], "error: invalid --run-time value 1e-20: rounds to zero"),
    (["--set", "x" * 300], "error: invalid setting '" + "x" * 200 + "'...: expected PATH=VALUE"),
    (["--list-parameters", "xml"], "error: invalid --list-parameters format 'xml'"),
])
def test_bad_command_lines_fail_with_one_clear_line(run, args, message):
    result = run(*args)
    assert result.returncode == 1
    errors = result.stderr.strip().splitlines()
    assert len(errors) == 1, result.stderr
    assert message in errors[0]


@pytest.mark.parametrize("content, message", [
    (b"NSC_CFG_0=on\ncpu0.SAU=9\n", ":2: bad value '9' for parameter 'cpu0.SAU' (int, range 0..8)"),
    (b"NSC_CFG_0=o\0n\n", ":1: a NUL byte in the line"),
    (b"# long\nNSC_CFG_0=" + b" " * 70000 + b"on\n", ":2: line longer than 65536 bytes"),
], ids=["bad value", "NUL byte", "long line"])
def test_bad_configuration_files_name_file_and_line(run, tmp_path, content, message):
    config = tmp_path / "platform.cfg"
    config.write_bytes(content)
    result = run("--config", str(config))
    assert result.returncode == 1
    errors = result.stderr.strip().splitlines()
    assert len(errors) == 1, result.stderr
    assert errors[0].startswith(f"error: {config}{message}")


def test_a_fifo_as_configuration_file_is_refused_at_once(run, tmp_path):
    fifo = tmp_path / "platform.cfg"
    os.mkfifo(fifo)
    result = run("--config", str(fifo), timeout=60)
    assert result.returncode == 1
    assert result.stderr.strip() == f"error: cannot read configuration file '{fifo}': it is not a regular file"


def test_a_fifo_as_log_file_is_refused_at_once(run, tmp_path):
    fifo = tmp_path / "log"
    os.mkfifo(fifo)
    result = run("--log", str(fifo), "--run-time", "0.001", timeout=60)
    assert result.returncode == 1
    assert result.stderr.strip() == f"error: cannot write the log file '{fifo}': it is a FIFO nobody reads"


def test_the_log_file_takes_the_reports(run, tmp_path):
    log = tmp_path / "reports.log"
    result = run("--log", str(log), "--run-time", "0.001")
    assert result.returncode == 0, result.stderr
    assert log.is_file()


# What a run prints on standard output first (before the port its terminal
# found free), and what the log of a short run holds.
FIRST_LINE = re.compile(r"telnetterminal0: Listening for serial connection on port \d+$")
LOGGED_LINE = "1 ms: Info: /OSCI/SystemC: Simulation stopped by user."


@pytest.mark.parametrize("closed, args, stray", [
    (1, ["--run-time", "0.001"], "Listening for serial connection"),
    (2, ["--set", "cpu0.SAU=9"], "bad value"),
], ids=["standard output", "standard error"])
def test_a_closed_standard_stream_is_the_same_with_a_log(run, tmp_path, closed, args, stray):
    """What goes to a closed stream fails as it does without --log; the log does not take its place."""
    log = tmp_path / "run.log"
    without, with_log = (run(*args, *extra, preexec_fn=lambda: os.close(closed), timeout=60)
                         for extra in ([], ["--log", str(log)]))
    assert with_log.returncode == without.returncode == 1, with_log.stderr
    assert with_log.stderr == without.stderr
    if closed == 1:
        assert with_log.stderr.startswith("error: cannot write standard output"), with_log.stderr
    # A command line refused is refused before the log opens.
    assert stray not in (log.read_text() if log.exists() else "")


@pytest.mark.parametrize("option", ["--log", "UART0.out_file"])
@pytest.mark.parametrize("mode", ["w", "a"], ids=[">", ">>"])
def test_dev_stdout_is_written_where_the_redirection_puts_it(run, tmp_path, option, mode):
    """/dev/stdout is the program's standard output, not the file opened again from its start."""
    out = tmp_path / "run.txt"
    out.write_text("earlier\n")
    args = ["--log", "/dev/stdout"] if option == "--log" else ["--set", "zrk_tqb2.UART0.out_file=/dev/stdout"]
    with open(out, mode) as stdout:
        result = run(*args, "--run-time", "0.001", stdout=stdout, timeout=60)
    assert result.returncode == 0, result.stderr
    lines = out.read_text().splitlines()
    assert (lines[0] == "earlier") == (mode == "a"), lines
    # Whole lines, none written over another.
    assert [line for line in lines if FIRST_LINE.match(line)], lines
    if option == "--log":
        assert LOGGED_LINE in lines


@pytest.mark.parametrize("name", ["/dev//stdout", "/dev/./stdout", "a symbolic link"])
def test_standard_output_by_another_name_is_written_after_what_it_holds(run, tmp_path, name):
    """The log and a UART's output file named as standard output otherwise
    spelt write where standard output appends (>>), truncating nothing."""
    out = tmp_path / "run.txt"
    out.write_text("earlier\n")
    if name == "a symbolic link":
        # As container images link their log files.
        name = tmp_path / "stdout-link"
        name.symlink_to("/dev/stdout")
    with open(out, "a") as stdout:
        result = run("--log", str(name), "--set", f"zrk_tqb2.UART0.out_file={name}", "--run-time", "0.001",
                     stdout=stdout, timeout=60)
    assert result.returncode == 0, result.stderr
    lines = out.read_text().splitlines()
    assert lines[0] == "earlier", lines
    assert [line for line in lines if FIRST_LINE.match(line)], lines
    assert LOGGED_LINE in lines


# Descriptors a run holds of its own: duplicates of its standard streams, the
# signal watcher's pipe, the log, sockets. None was given to it.
OWN_DESCRIPTORS = range(3, 9)


@pytest.mark.parametrize("number", OWN_DESCRIPTORS[:3])
def test_the_log_cannot_be_a_descriptor_the_program_was_not_given(run, number):
    result = run("--log", f"/dev/fd/{number}", "--run-time", "0.001", timeout=60)
    assert result.returncode == 1
    assert result.stderr == f"error: cannot write the log file '/dev/fd/{number}': Bad file descriptor\n"


@pytest.mark.parametrize("swapped", [False, True], ids=["even numbers read", "odd numbers read"])
def test_uart_files_cannot_be_descriptors_the_program_was_not_given(run, swapped):
    """Each UART reads one number and writes another, each number read in one
    run and written in the other, as /dev/fd/N or /proc/self/fd/N."""
    options, expected = [], set()
    pairs = zip(OWN_DESCRIPTORS[0::2], OWN_DESCRIPTORS[1::2])
    for uart, (pair, prefix) in enumerate(zip(pairs, ["/dev/fd/", "/proc/self/fd/", "/dev/fd/"])):
        read, written = reversed(pair) if swapped else pair
        options += ["--set", f"zrk_tqb2.UART{uart}.in_file={prefix}{read}",
                    "--set", f"zrk_tqb2.UART{uart}.out_file={prefix}{written}"]
        expected |= {f"ERROR: UART{uart}: could not open input file <{prefix}{read}> for reading: Bad file descriptor",
                     f"ERROR: UART{uart}: could not open output file <{prefix}{written}> for writing: "
                     "Bad file descriptor"}
    result = run(*options, "--run-time", "0.001", timeout=60)
    assert result.returncode == 1, result.stderr
    assert expected <= set(result.stderr.splitlines()), result.stderr


@pytest.mark.parametrize("args", [["--frobnicate", "--help"], ["-Q", "-3", "-h"], ["--set", "cpu0.SAU=9", "--help"],
                                  ["--log", "/", "--help"]])
def test_help_wins_over_mistakes(run, args):
    result = run(*args)
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""
    assert "--list-parameters" in result.stdout


def test_the_error_line_stays_clear_after_the_systemc_banner(run):
    result = run("--set", "cpu0.SAU=9", systemc_banner=True)
    assert result.returncode == 1
    assert "Copyright" in result.stderr
    lines = [line for line in result.stderr.splitlines() if line.strip()]
    assert lines[-1] == "error: bad value '9' for parameter 'cpu0.SAU' (int, range 0..8): value is out of range"
    assert sum("error" in line.lower() for line in lines) == 1, result.stderr


def _cut_short_library(program, place):
    # As an interrupted copy leaves it.
    with open(os.path.join(os.path.dirname(program), "libvelkjxtmodel.so"), "rb") as whole:
        place.write_bytes(whole.read(3000))


@pytest.mark.parametrize("make_library, reason", [
    (None, "cannot open shared object file: No such file or directory"),
    (_cut_short_library, "an ELF segment lies outside the file"),
    (lambda program, place: os.mkfifo(place), "not a regular file"),
])
def test_an_unusable_processor_library_fails_with_one_line(run, program, tmp_path, make_library, reason):
    lonely = tmp_path / "ZRK_TQB2_Tessel_Z44_UVO"
    shutil.copy(program, lonely)
    if make_library:
        make_library(program, tmp_path / "libvelkjxtmodel.so")
    result = run("--run-time", "0.001", executable=str(lonely), timeout=10)
    assert result.returncode == 1
    errors = result.stderr.strip().splitlines()
    assert len(errors) == 1
    assert errors[0].startswith(f"error: cannot load the processor-model library libvelkjxtmodel.so: {tmp_path}/")
    assert reason in errors[0]
    assert errors[0].count(f"{tmp_path}/libvelkjxtmodel.so") == 1


def test_a_processor_library_that_makes_no_core_fails_with_one_line(run, program, tmp_path):
    # A library that passes its checks and lists its core, but whose factory
    # returns no component: the top's construction fails.
    lonely = tmp_path / "ZRK_TQB2_Tessel_Z44_UVO"
    shutil.copy(program, lonely)
    shutil.copy(os.path.join(os.path.dirname(program), "velk_singleton_registry.so"), tmp_path)
    shutil.copy(os.environ["ZRK_EMPTY_CORE_LIBRARY"], tmp_path / "libvelkjxtmodel.so")
    result = run("--run-time", "0.001", executable=str(lonely), timeout=30)
    assert result.returncode == 1
    assert result.stderr.strip().splitlines() == [
        "error: ZRK_TQB2_Tessel_Z44_UVO: child 'cpu0' (Processor) was not created: "
        "Couldn't instantiate JXTModel core from DLL."]


def test_one_millisecond_counts_25000_cycles_of_25_mhz(run):
    result = run("--run-time", "0.001", "--statistics", "--set", "cpu1.SAU=4", "--set", "NSC_CFG_1=on")
    assert result.returncode == 0, result.stderr
    lines = [line.strip() for line in result.stdout.splitlines()]
    assert "simulated time:  0.001 s" in lines
    assert "ZRK_TQB2_Tessel_Z44_UVO.cpu0.ticks: 25000" in lines
    # cpu1 is held at boot by the board (its tarnss_systemcontrol.cpu1wait);
    # the board's tick input is cpu0's count.
    assert "ZRK_TQB2_Tessel_Z44_UVO.zrk_tqb2.ticks: 25000" in lines


@pytest.mark.parametrize("load, message", [
    ("nosuch=image.elf", "error: --load: no instance 'nosuch'"),
    ("zrk_tqb2.UART0=/nonexistent.elf",
     "ERROR: ZRK_TQB2_Tessel_Z44_UVO.zrk_tqb2.UART0: cannot load '/nonexistent.elf': no component of it runs software"),
    ("zrk_tqb2=/nonexistent.elf",
     "ERROR: ZRK_TQB2_Tessel_Z44_UVO.zrk_tqb2: cannot load '/nonexistent.elf': no component of it runs software"),
    ("/nonexistent/image.elf",
     "ERROR: ZRK_TQB2_Tessel_Z44_UVO.cpu0: cannot load '/nonexistent/image.elf': No such file or directory"),
], ids=["unknown instance", "a board's leaf", "the board", "missing file"])
def test_a_load_that_cannot_be_done_ends_the_program_before_the_run(run, load, message):
    result = run("--load", load, "--run-time", "0.001", "--statistics")
    assert result.returncode == 1
    errors = result.stderr.strip().splitlines()
    assert errors == [message], result.stderr
    assert "simulated time" not in result.stdout


ETHERNET = ["--set", "zrk_tqb2.smsc_91c111.enabled=true", "--run-time", "0.001"]


def test_a_mac_address_that_spells_no_address_is_an_error(run):
    result = run(*ETHERNET, "--set", "zrk_tqb2.smsc_91c111.mac_address=zz:zz")
    assert result.returncode == 1
    assert ("ERROR: ZRK_TQB2_Tessel_Z44_UVO.zrk_tqb2.smsc_91c111: mac_address 'zz:zz' is not a MAC address "
            "(six hexadecimal bytes such as 0a:5c:71:ef:00:02, or auto); using ") in result.stderr


@pytest.mark.parametrize("subnet", ["10.0.0.0/0", "10.0.0.0/33"])
def test_a_subnet_prefix_out_of_range_is_refused_for_the_default(run, subnet):
    result = run(*ETHERNET, "--set", "zrk_tqb2.hostbridge.userNetworking=true",
                 "--set", f"zrk_tqb2.hostbridge.userNetSubnet={subnet}")
    assert result.returncode == 0, result.stderr
    assert (f"WARNING: zrk_tqb2.hostbridge: Unable to parse subnet specifier '{subnet}', "
            "using default '172.20.51.0/24'.") in result.stdout
