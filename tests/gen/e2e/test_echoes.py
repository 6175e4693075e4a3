"""Values a user gives that the program echoes in its messages reach the
terminal escaped: no escape, bell or C1 control (CSI among them) passes raw,
and a report that several copies of the runtime in the process could each
make is printed once."""
import os

RUN = ("--run-time", "0.001")
RAW = ("\x1b", "\x07", "\u009b")


def assert_nothing_raw(result):
    for stream in (result.stdout, result.stderr):
        for control in RAW:
            assert control not in stream, stream


def test_a_missing_singleton_registry_library_is_named_escaped_and_reported_once(run, tmp_path):
    library = f"{tmp_path}/registry\x1b]0;owned\x07\u009b2J.so"
    result = run(*RUN, env=dict(os.environ, GLINTRUN_SINGLETON_REGISTRY=library))
    assert result.returncode == 0, result.stderr
    assert_nothing_raw(result)
    shown = f"{tmp_path}/registry\\x1b]0;owned\\x07\\xc2\\x9b2J.so"
    assert f"{shown}: cannot open shared object file: No such file or directory" in result.stderr.splitlines()
    assert result.stderr.count("The velk_singleton_registry dynamic library was not found.\n") == 1, result.stderr
    assert result.stderr.count("WARNING: Continuing without the shared object registry library.\n") == 1


def test_user_networking_warnings_quote_the_parameters_escaped(run):
    ports = "\x1b[2J,a\x07:1=22,1=\u009bx:2"
    result = run(*RUN, "--set", "zrk_tqb2.smsc_91c111.enabled=true",
                 "--set", "zrk_tqb2.hostbridge.userNetworking=true",
                 "--set", "zrk_tqb2.hostbridge.userNetSubnet=10.\x1b[5m0.0.0/8",
                 "--set", f"zrk_tqb2.hostbridge.userNetPorts={ports}")
    assert result.returncode == 0, result.stderr
    assert_nothing_raw(result)
    lines = result.stdout.splitlines()
    prefix = "WARNING: zrk_tqb2.hostbridge: "
    for warning in ("Unable to parse subnet specifier '10.\\x1b[5m0.0.0/8', using default '172.20.51.0/24'.",
                    "Unable to find '=' in port specification '\\x1b[2J'",
                    "Unable to parse IP & Port specification 'a\\x07:1'",
                    "Unable to parse IP & Port specification '\\xc2\\x9bx:2'"):
        assert prefix + warning in lines, result.stdout


def test_a_tap_interface_name_that_cannot_be_set_up_is_quoted_escaped(run):
    # The colon makes the name one the kernel refuses.
    result = run(*RUN, "--set", "zrk_tqb2.smsc_91c111.enabled=true",
                 "--set", "zrk_tqb2.hostbridge.interfaceName=t\x1b]0;\x07\u009b:q")
    assert result.returncode == 1, result.stderr
    assert_nothing_raw(result)
    # Without /dev/net/tun the open fails before the setup.
    failures = [f"ERROR: zrk_tqb2.hostbridge: Failed to {step} TAP 't\\x1b]0;\\x07\\xc2\\x9b:q'"
                for step in ("setup", "open")]
    assert set(failures) & set(result.stdout.splitlines() + result.stderr.splitlines()), result


def test_a_terminal_listen_address_that_is_no_address_is_quoted_escaped(run):
    result = run(*RUN, "--set", "zrk_tqb2.telnetterminal0.listen_address=1\x1b]0;\x07\u009b")
    assert_nothing_raw(result)
    assert ('ERROR: telnetterminal0: listen_address "1\\x1b]0;\\x07\\xc2\\x9b" is not an IPv4 address; '
            "listening on 127.0.0.1 instead") in result.stdout.splitlines() + result.stderr.splitlines(), result


def test_a_debug_listen_address_that_is_no_address_is_named_escaped(run):
    result = run("--debug-server=0", "--debug-listen", "1\x1b]0;pwn\x07", *RUN)
    assert result.returncode == 1, result.stderr
    assert_nothing_raw(result)
    assert ("invalid --debug-listen address '1\\x1b]0;pwn\\x07': expected a numeric IPv4 or IPv6 address"
            in result.stdout + result.stderr), result.stdout + result.stderr
