"""The program where the machine says no: output that does not arrive, memory
and descriptors that run out. None ends with a signal or a wrong reason;
what stops the program ends it with a line on standard error and status 1."""
import resource

import pytest


@pytest.mark.parametrize("args", [
    ["--list-parameters=json"],
    ["--list-components"],
    ["--help"],
    ["--version"],
    ["--run-time", "0.001", "--statistics"],
], ids=["parameters", "components", "help", "version", "statistics"])
def test_output_that_does_not_arrive_is_an_error(run, args):
    with open("/dev/full", "w") as full:
        result = run(*args, stdout=full)
    assert result.returncode == 1
    # With the reason when the failed write is the last one.
    assert result.stderr.splitlines()[-1] in ("error: cannot write standard output",
                                              "error: cannot write standard output: No space left on device")


def limited(kind, value):
    """A child's set-up that lowers one of its limits."""
    return lambda: resource.setrlimit(kind, (value, value))


# From where start-up needs more than it has to where the run passes:
# wherever memory runs out, the program ends with status 1 and says why
# (never a signal), most often as "error: out of memory".
def test_running_out_of_memory_ends_with_status_one_and_a_line(run):
    out_of_memory = 0
    for kib in range(35_000, 320_001, 5_000):
        result = run("--run-time", "0.001", "--statistics", preexec_fn=limited(resource.RLIMIT_AS, kib << 10),
                     timeout=60)
        assert result.returncode in (0, 1), f"{kib} KiB: {result.returncode}\n{result.stderr}"
        if result.returncode == 1:
            assert result.stderr.endswith("\n") and result.stderr.strip(), f"{kib} KiB"
            # Memory that runs out is said as such, never blamed on a part.
            assert "bad_alloc" not in result.stderr, f"{kib} KiB: {result.stderr}"
            out_of_memory += result.stderr.endswith("error: out of memory\n")
    assert out_of_memory > 0


def test_out_of_descriptors_the_registry_record_is_not_blamed(run):
    result = run("--run-time", "0.001", preexec_fn=limited(resource.RLIMIT_NOFILE, 6), timeout=60)
    assert "Invalid environment var" not in result.stderr
    assert result.returncode in (0, 1), result.stderr
    if result.returncode == 1:
        assert result.stderr.endswith("\n")
        assert "Too many open files" in result.stderr.strip().splitlines()[-1]
