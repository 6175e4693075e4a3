"""A telnet client of the board's serial terminals, as far as the terminals'
negotiation needs one."""

import socket

TIMEOUT = 60
IAC, DO, WILL = 0xFF, 0xFD, 0xFB
ANSWER = {DO: WILL, WILL: DO}
NEGOTIATION_COMMANDS = 5


def telnet_client(port):
    """A client that has answered the terminal's negotiation as a telnet
    client does; returns it with the bytes the terminal sent."""
    client = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
    received = b""
    for _ in range(NEGOTIATION_COMMANDS):
        command = receive_exactly(client, 3)
        assert command[0] == IAC and command[1] in ANSWER, command
        client.sendall(bytes([IAC, ANSWER[command[1]], command[2]]))
        received += command
    return client, received


def receive_exactly(client, count):
    data = b""
    while len(data) < count:
        chunk = client.recv(count - len(data))
        assert chunk, f"the terminal closed the connection after {data!r}"
        data += chunk
    return data
