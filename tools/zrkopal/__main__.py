"""Command line of the Opal client:

    python3 -m zrkopal [OPTIONS] list [OPTIONS]
    python3 -m zrkopal [OPTIONS] call TARGET METHOD [PARAMS] [OPTIONS]
    python3 -m zrkopal [OPTIONS] ping [TARGET] [--count N] [OPTIONS]

OPTIONS (--host HOST, --port PORT, --name NAME) go before or after the
command. TARGET is an instance id or name; PARAMS a JSON object.
"""

import argparse
import json
import sys
import time

from .client import OpalClient
from .errors import OpalError, shown

# Requests kept in flight by the ping command.
PING_WINDOW = 16


def _json_default(value):
    if isinstance(value, (bytes, bytearray)):
        return {"__u8a": value.hex()}
    raise TypeError(f"{type(value).__name__} is not JSON serializable")


def _print_json(value):
    print(json.dumps(value, default=_json_default))


def _target(text):
    """An instance id given in digits, otherwise a name."""
    return int(text) if text.isascii() and text.isdigit() else text


def _bounded(low, high, what):
    """An argument type: a decimal integer from low to high."""
    def parse(text):
        try:
            value = int(text)
        except ValueError:
            value = None
        if value is None or not low <= value <= high:
            raise argparse.ArgumentTypeError(f"'{shown(text)}' is no {what} ({low} to {high})")
        return value
    return parse


def _json_object(text):
    try:
        params = json.loads(text)
    except ValueError as error:
        raise argparse.ArgumentTypeError(f"not JSON: {error}") from None
    if not isinstance(params, dict):
        raise argparse.ArgumentTypeError("not a JSON object")
    return params


def command_list(client, args):
    for info in client.list_instances():
        print(f"{info['instId']:>4}  {info['instName']}  {json.dumps(info['properties'], default=_json_default)}")


def command_call(client, args):
    _print_json(client.call(args.target, args.method, args.params))


def command_ping(client, args):
    target = client.resolve(args.target)
    start = time.perf_counter()
    in_flight = []
    for payload in range(args.count):
        if len(in_flight) == PING_WINDOW:
            client.wait_result(in_flight.pop(0))
        in_flight.append(client.send_call(target, "instance_ping", {"payload": payload}))
    for request_id in in_flight:
        client.wait_result(request_id)
    seconds = time.perf_counter() - start
    print(f"{args.count} pings to instance {target} in {seconds:.3f} s: {args.count / seconds:.0f} requests per second")


# The options that name the server and this client, with their defaults.
CONNECTION_DEFAULTS = {"host": "127.0.0.1", "port": 7100, "name": "zrkopal"}


def _connection_options(defaults):
    """The connection options, for the main parser with their defaults and for
    each command's parser without (argparse.SUPPRESS), so that a value given
    after the command wins and none given there keeps the main parser's."""
    options = _Parser(add_help=False)
    options.add_argument("--host", default=defaults["host"], help="server address (default 127.0.0.1)")
    options.add_argument("--port", type=_bounded(1, 65535, "port"), default=defaults["port"],
                         help="server port (default 7100)")
    options.add_argument("--name", default=defaults["name"],
                         help="instance name to register under (made unique; default zrkopal)")
    return options


class _Parser(argparse.ArgumentParser):
    """Bad arguments end the program with one line and status 1, as every
    other failure of the client does."""

    def error(self, message):
        print(f"error: {message} (see python3 -m zrkopal --help)", file=sys.stderr)
        sys.exit(1)


def parse_args(argv=None):
    parser = _Parser(prog="python3 -m zrkopal", description="Client of the Opal debug server.",
                                     parents=[_connection_options(CONNECTION_DEFAULTS)])
    after = _connection_options(dict.fromkeys(CONNECTION_DEFAULTS, argparse.SUPPRESS))
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("list", parents=[after], help="list the instances with their properties").set_defaults(
        run=command_list)
    call = commands.add_parser("call", parents=[after], help="call a function and print its result as JSON")
    call.add_argument("target", metavar="TARGET", type=_target, help="instance id or name")
    call.add_argument("method", help="function name, for example instance_ping")
    call.add_argument("params", metavar="PARAMS", nargs="?", type=_json_object, default={},
                      help='arguments as a JSON object, for example {"payload": 5}')
    call.set_defaults(run=command_call)
    ping = commands.add_parser("ping", parents=[after], help="send instance_ping and print the requests per second")
    ping.add_argument("target", metavar="TARGET", nargs="?", type=_target, default=0,
                      help="instance id or name (default 0)")
    ping.add_argument("--count", type=_bounded(1, 10**9, "count"), default=10000,
                      help="number of pings (default 10000)")
    ping.set_defaults(run=command_ping)
    return parser.parse_args(argv)


def main(argv=None):
    args = parse_args(argv)
    try:
        with OpalClient(args.host, args.port) as client:
            client.register(args.name)
            args.run(client, args)
    except (OpalError, OSError, ValueError) as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
