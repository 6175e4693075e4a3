"""A telnet client of the board's serial terminals, as far as the terminals'
negotiation needs one. Its waits are read on the program's clock."""

import socket

from progress import wait_readable

TIMEOUT = 60  # s of the program's time
IAC, DO, WILL = 0xFF, 0xFD, 0xFB
ANSWER = {DO: WILL, WILL: DO}
NEGOTIATION_COMMANDS = 5


def telnet_client(port, program):
    """A client of the terminal at the port of the program (its process id)
    that has answered the terminal's negotiation as a telnet client does;
    returns it with the bytes the terminal sent."""
    client = socket.create_connection(("127.0.0.1", port))
    received = b""
    for _ in range(NEGOTIATION_COMMANDS):
        command = receive_exactly(client, 3, program)
        assert command[0] == IAC and command[1] in ANSWER, command
        client.sendall(bytes([IAC, ANSWER[command[1]], command[2]]))
        received += command
    return client, received


def receive_exactly(client, count, program):
    data = b""
    while len(data) < count:
        wait_readable(client, program, f"the terminal sent {data!r} of {count} bytes", TIMEOUT)
        chunk = client.recv(count - len(data))
        assert chunk, f"the terminal closed the connection after {data!r}"
        data += chunk
    return data
