"""The script of the streaming bridge kpx_vsi0 in the worked sequences
(doc/worked_sequences.md): each DMA block it gives the guest carries TEXT,
and the interrupt status is what the guest sets and clears."""

TEXT = b"streamed from the script"
status = 0


def init():
    pass


def rdDataDMA(size):
    """The block's size bytes, for guest memory."""
    return TEXT[:size].ljust(size, b"\0")


def rdIRQ():
    return status


def wrIRQ(value):
    global status
    status = value
    return status


def wrTimer(index, value):
    """Index 0: the timer's control was written; 1: its interval, kept."""
    return value


def wrDMA(index, value):
    pass


def timerEvent():
    pass
