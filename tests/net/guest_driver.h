// A guest's view of an Ethernet controller: sized accesses to its register
// window through a bus master bound to its "qfxbus" port, and a driver that
// sends and receives frames through the registers as a guest driver does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bus/master/bus_master_factory.h"
#include "bus/master/transaction_generator.h"

namespace net_test {

using Frame = std::vector<uint8_t>;

// The register offsets of the window (each bank's 16 bytes).
namespace offset {
inline constexpr uint32_t TCR = 0;
inline constexpr uint32_t RCR = 4;
inline constexpr uint32_t CONTROL = 12;
inline constexpr uint32_t BANK = 14;
inline constexpr uint32_t MMU_COMMAND = 0;
inline constexpr uint32_t PNR = 2;
inline constexpr uint32_t FIFO_PORTS = 4;
inline constexpr uint32_t POINTER = 6;
inline constexpr uint32_t DATA = 8;
inline constexpr uint32_t INTERRUPT = 12;
inline constexpr uint32_t INTERRUPT_MASK = 13;
}  // namespace offset

// MMU commands as written to MMU_COMMAND.
namespace command {
inline constexpr uint32_t ALLOCATE = 0x20;
inline constexpr uint32_t RESET = 0x40;
inline constexpr uint32_t REMOVE_RX = 0x60;
inline constexpr uint32_t REMOVE_RELEASE_RX = 0x80;
inline constexpr uint32_t RELEASE = 0xA0;
inline constexpr uint32_t ENQUEUE = 0xC0;
inline constexpr uint32_t RESET_TX_FIFOS = 0xE0;
}  // namespace command

// POINTER bits.
inline constexpr uint32_t kPointerReceive = 0x8000;
inline constexpr uint32_t kPointerAutoIncrement = 0x4000;
inline constexpr uint32_t kPointerRead = 0x2000;

class BusWindow {
public:
    // Binds a bus master to `qfxbus`, the controller's bus port.
    explicit BusWindow(loom::Port* qfxbus);

    // One access of 1, 2, 4 (or, for reads, 8) bytes; false when the bus
    // refuses it. `debug`
    // uses the debug behaviours.
    bool tryRead(uint32_t at, uint32_t size, uint32_t& value, bool debug = false);
    bool tryWrite(uint32_t at, uint32_t value, uint32_t size, bool debug = false);
    // The same, failing the test when refused.
    uint32_t read(uint32_t at, uint32_t size);
    void write(uint32_t at, uint32_t value, uint32_t size);
    void selectBank(uint32_t bank) { write(offset::BANK, bank, 2); }

private:
    qfx::BusMasterImpl master_;
    std::unique_ptr<qfx::TransactionGenerator> generator_;
};

class GuestDriver {
public:
    explicit GuestDriver(BusWindow& window) : window_(window) {}

    // Transmit and receive on, auto-release of sent packets as asked, and
    // the receive and transmit interrupts unmasked.
    void start(bool autoRelease = true);
    // Allocates a packet and writes the frame into it with 4-byte DATA
    // writes; the packet number, or nullopt when the allocation failed.
    std::optional<uint32_t> load(const Frame& frame);
    // Loads and enqueues the frame; false when no packet was free.
    bool send(const Frame& frame);
    // The frame at the head of the receive FIFO, with its status word, read
    // byte by byte and then released; nullopt when the FIFO is empty.
    struct Received {
        uint16_t status = 0;
        Frame frame;
    };
    std::optional<Received> receive();
    uint8_t interruptStatus();

    // The bytes a packet holds for `frame`: status, byte count, the frame,
    // the pad byte when its length is even, and the control byte.
    static Frame packetImage(const Frame& frame);

private:
    BusWindow& window_;
};

// A frame of `length` bytes: broadcast destination, source 02:00:00:00:00:01,
// type 0x0800, then bytes counting up from `seed`.
Frame testFrame(uint32_t length, uint8_t seed = 0);

}  // namespace net_test
