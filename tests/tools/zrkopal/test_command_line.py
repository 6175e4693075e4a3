"""The command line's connection options: before the command, after it, or
both (the later wins), for every command."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools"))

from zrkopal.__main__ import parse_args  # noqa: E402

COMMANDS = (["list"], ["call", "1", "simulationTime_get"], ["ping", "0", "--count", "3"])


class ConnectionOptionsTest(unittest.TestCase):
    def test_defaults_without_options(self):
        for command in COMMANDS:
            args = parse_args(command)
            self.assertEqual((args.host, args.port, args.name), ("127.0.0.1", 7100, "zrkopal"), command)

    def test_options_before_or_after_the_command(self):
        options = ["--host", "10.0.0.2", "--port", "7200", "--name", "probe"]
        for command in COMMANDS:
            for argv in (options + command, command + options):
                args = parse_args(argv)
                self.assertEqual((args.host, args.port, args.name), ("10.0.0.2", 7200, "probe"), argv)

    def test_an_option_after_the_command_overrides_one_before(self):
        for command in COMMANDS:
            args = parse_args(["--port", "7200", "--host", "10.0.0.2"] + command + ["--port", "7300"])
            self.assertEqual((args.host, args.port), ("10.0.0.2", 7300), command)

    def test_the_command_keeps_its_own_arguments(self):
        args = parse_args(["call", "--port", "7200", "1", "instance_ping", '{"payload": 5}'])
        self.assertEqual((args.target, args.method, args.params, args.port),
                         (1, "instance_ping", {"payload": 5}, 7200))
        args = parse_args(["ping", "--port", "7200", "--count", "7"])
        self.assertEqual((args.target, args.count), (0, 7))
        args = parse_args(["call", "framework.SimulationTime", "simulationTime_get"])
        self.assertEqual((args.target, args.params), ("framework.SimulationTime", {}))


if __name__ == "__main__":
    unittest.main()
