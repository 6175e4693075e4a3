"""A guest driver of the board's Ethernet controller, run by a debugger
through cpu0's memory: its registers in four banks behind a shared bank
select, its packet memory reached through a pointer and a data port, and its
interrupt status polled while the simulation runs."""

import time

BASE = 0x40200000

# Offsets within a bank; the bank select is at the same offset in every bank.
BANK_SELECT = 0xE
TCR, RCR = 0x0, 0x4                                           # bank 0
IA, CONTROL = 0x4, 0xC                                        # bank 1
MMU_COMMAND, PNR, ALLOCATED, FIFO_TX, FIFO_RX, POINTER, DATA, INTERRUPT = (
    0x0, 0x2, 0x3, 0x4, 0x5, 0x6, 0x8, 0xC)                   # bank 2

TCR_TXENA, TCR_PAD_EN, TCR_EPH_LOOP = 0x0001, 0x0080, 0x2000
RCR_RXEN, RCR_SOFT_RST = 0x0100, 0x8000
POINTER_RCV, POINTER_AUTO_INCR, POINTER_READ = 0x8000, 0x4000, 0x2000
MMU_ALLOCATE, MMU_RESET, MMU_REMOVE_RELEASE_RX, MMU_RELEASE, MMU_ENQUEUE = 0x20, 0x40, 0x80, 0xA0, 0xC0
INT_RCV, INT_TX, INT_ALLOC = 0x01, 0x02, 0x08
FIFO_EMPTY = 0x80
STATUS_ODD_FRAME = 0x1000
CONTROL_ODD = 0x20
MIN_FRAME_BYTES = 60
POLL_SECONDS = 0.01


class GuestEthernet:
    """The driver over GuestMemory (board_program.GuestMemory). send() and
    receive() are the link the guest's network stack (guest_ip) uses."""

    def __init__(self, memory, base=BASE):
        self.memory = memory
        self.base = base
        self.mac = b""

    def _write16(self, offset, value):
        self.memory.write(self.base + offset, [value], byte_width=2)

    def _read16(self, offset):
        return self.memory.read(self.base + offset, byte_width=2)[0]

    def _write8(self, offset, value):
        self.memory.write(self.base + offset, [value], byte_width=1)

    def _read8(self, offset):
        return self.memory.read(self.base + offset, byte_width=1)[0]

    def select_bank(self, bank):
        self._write16(BANK_SELECT, bank)

    def start(self):
        """Soft reset, packet memory reset, the MAC address read from the
        address registers, transmitter and receiver enabled."""
        self.select_bank(0)
        self._write16(RCR, RCR_SOFT_RST)
        self._write16(RCR, 0)
        self.select_bank(2)
        self._write8(MMU_COMMAND, MMU_RESET)
        self.select_bank(1)
        self.mac = b"".join(self._read16(IA + at).to_bytes(2, "little") for at in (0, 2, 4))
        self.select_bank(0)
        self._write16(TCR, TCR_TXENA | TCR_PAD_EN)
        self._write16(RCR, RCR_RXEN)
        self.select_bank(2)

    def set_loopback(self, on):
        """TCR's EPH_LOOP: while set, frames sent come back to the receiver."""
        self.select_bank(0)
        self._write16(TCR, TCR_TXENA | TCR_PAD_EN | (TCR_EPH_LOOP if on else 0))
        self.select_bank(2)

    def interrupt_status(self):
        return self._read8(INTERRUPT)

    def clock(self):
        """What its timeouts are read on: the program's time."""
        return self.memory.client.clock()

    def _wait_status(self, bits, timeout):
        deadline = self.clock() + timeout
        while not self.interrupt_status() & bits:
            if self.clock() > deadline:
                return False
            time.sleep(POLL_SECONDS)
        return True

    def _write_data(self, data):
        data += bytes(-len(data) % 4)
        for at in range(0, len(data), 4):
            self.memory.write32(self.base + DATA, int.from_bytes(data[at:at + 4], "little"))

    def _read_data(self, length):
        words = [self.memory.read32(self.base + DATA) for _ in range((length + 3) // 4)]
        return b"".join(word.to_bytes(4, "little") for word in words)[:length]

    def send(self, frame, timeout=30):
        """Allocates a packet, writes the frame behind its status and byte
        count, enqueues it, waits for its completion and releases it."""
        frame = frame.ljust(MIN_FRAME_BYTES, b"\0")
        self._write8(MMU_COMMAND, MMU_ALLOCATE)
        assert self._wait_status(INT_ALLOC, timeout), "no packet allocated"
        packet = self._read8(ALLOCATED)
        assert packet & FIFO_EMPTY == 0, "the packet memory is full"
        self._write8(PNR, packet)
        self._write16(POINTER, POINTER_AUTO_INCR)
        odd = len(frame) % 2
        count = len(frame) + (5 if odd else 6)
        control = bytes([CONTROL_ODD]) if odd else bytes(2)
        self._write_data(bytes(2) + count.to_bytes(2, "little") + frame + control)
        self._write8(MMU_COMMAND, MMU_ENQUEUE)
        assert self._wait_status(INT_TX, timeout), "the frame was not sent"
        self._write8(PNR, self._read8(FIFO_TX))
        self._write8(MMU_COMMAND, MMU_RELEASE)
        self._write8(INTERRUPT, INT_TX)

    def receive(self, timeout=30):
        """The next received frame, or None when none came in time: the
        receive FIFO's head read through the pointer, then removed and
        released."""
        if not self._wait_status(INT_RCV, timeout):
            return None
        assert self._read8(FIFO_RX) & FIFO_EMPTY == 0, "receive interrupt with an empty receive FIFO"
        self._write16(POINTER, POINTER_RCV | POINTER_AUTO_INCR | POINTER_READ)
        head = self.memory.read32(self.base + DATA)
        status, count = head & 0xFFFF, head >> 16 & 0x7FF
        length = count - 6 + (1 if status & STATUS_ODD_FRAME else 0)
        frame = self._read_data(length)
        self._write8(MMU_COMMAND, MMU_REMOVE_RELEASE_RX)
        return frame
