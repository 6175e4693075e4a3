"""Namespaces for the guest networking tests: whether this process may make
them, prefixes that run the program in new ones, and entering a process's
network namespace to reach its loopback listeners."""

import contextlib
import ctypes
import os
import shutil
import subprocess

CLONE_NEWNET = 0x40000000


def may_unshare(*options, probe="true"):
    """Whether the shell command `probe` runs in new namespaces made by
    `unshare OPTIONS` (root with the capability, and what the probe needs)."""
    if not shutil.which("unshare"):
        return False
    return subprocess.run(["unshare", *options, "sh", "-c", probe], capture_output=True,
                          check=False).returncode == 0


def with_file_bound_over(source, target):
    """A prefix running the program in a new mount namespace in which the
    file `source` is bound over `target` (sh -c SCRIPT SOURCE PROGRAM ARGS...)."""
    return ("unshare", "-m", "sh", "-c", f'mount --bind "$0" {target} && exec "$@"', str(source))


def in_network_namespace(*commands):
    """A prefix running the program in a new network namespace, its
    loopback up, after the shell commands given (each joined with &&)."""
    script = " && ".join(("ip link set lo up", *commands, 'exec "$@"'))
    return ("unshare", "-n", "sh", "-c", script, "sh")


@contextlib.contextmanager
def network_namespace_of(pid):
    """This thread in the network namespace of process `pid` (sockets made
    here stay in it), back in its own one afterwards."""
    libc = ctypes.CDLL(None, use_errno=True)

    def enter(fd, what):
        if libc.setns(fd, CLONE_NEWNET) != 0:
            raise OSError(ctypes.get_errno(), f"setns to {what}")
    own = os.open("/proc/thread-self/ns/net", os.O_RDONLY)
    other = os.open(f"/proc/{pid}/ns/net", os.O_RDONLY)
    try:
        enter(other, f"process {pid}'s network namespace")
        yield
    finally:
        enter(own, "the own network namespace")
        os.close(other)
        os.close(own)
