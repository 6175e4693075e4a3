// The board's Ethernet controller: the banked register window behind a
// 4096-byte bus slave, the register file with its packet memory and PHY, the
// packet back-end holder, and the virtual Ethernet port "eth" to the host
// bridge. Received frames are pulled into packet memory on the simulation
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bus/protocol/bus_ports.h"
#include "debug/core/params.h"
#include "framework/clock/clock_ports.h"
#include "framework/protocol/signal_port.h"
#include "net/pktif/pkt_interface.h"
#include "net/smsc/mac_address.h"
#include "net/smsc/smsc_91c111.h"
#include "net/vep/virtual_ethernet.h"

class HSIF;
class SMSCcore;
class SMSC_QEDI;

namespace loom {
class AsyncSignal;
}

class SMSC : public SMSC_91C111, public PktInterface::Listener {
public:
    // Component-level work that a register write asks for.
    enum class Action : uint32_t {
        None = 0,
        SoftReset = 1,
        MmuCommand = 2,
        Multicast = 3,
    };

    static constexpr uint64_t kSlaveBytes = 4096;
    static constexpr uint32_t kDefaultCacheSize = 8192;
    static constexpr uint32_t kMinCacheSize = 8192;
    static constexpr uint32_t kMaxCacheSize = 131072;
    // Offsets that read without a register while not_lan911x is set.
    static constexpr uint64_t kLan911xIdOffset = 0x64;
    static constexpr uint64_t kLan911xZeroOffset = 0x84;

    SMSC(const std::string& name, loom::SimulationEngine* engine, const loom::Params& params);
    ~SMSC() override;

    void setMacAddress(const std::string& text) override;
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    void setPromiscuous(bool promiscuous) override { promiscuous_ = promiscuous; }
    // Drains at once with the virtual Ethernet back-end (which delivers on
    // the simulation thread), else raises "SMSC::packet_received".
    void PacketsWaiting(PktInterface* backend) override;
    VirtualEthernet& GetVirtualEthernetPort() override { return eth_; }

    // The warning report of the controller, its core and its back-ends: shown
    // nowhere (smsc_diagnostic.h lets a test watch it).
    void diagnostic(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // Moves waiting frames into packet memory while they fit; a frame that
    // never can, or any that does not fit with the virtual Ethernet back-end,
    // is dropped. Then updates the interrupt line.
    void drainReceived();
    // Carries the action out at once.
    void performAction(Action action);
    // Drives "intr": active (0) when `active`, else inactive (1).
    void driveInterrupt(bool active);

    // Device behaviours; the debug ones run the same handlers.
    qfx::Tx_Result read(qfx::ReadTransaction tx);
    qfx::Tx_Result write(qfx::WriteTransaction tx);
    // The bound form of `write`, called with the controller as `object`: a
    // 4-byte write of packet data goes straight into packet memory.
    static qfx::Tx_Result busWrite(void* object, qfx::WriteTransaction tx);

    // Control behaviours.
    void interconnect();
    void reset(int level);
    void disconnect();

    SMSCcore& core() { return *core_; }
    HSIF& holder() { return *holder_; }
    bool enabled() const { return enabled_; }
    bool promiscuous() const { return promiscuous_; }
    bool notLan911x() const { return notLan911x_; }
    uint32_t cacheSize() const { return cacheSize_; }
    const MacAddress& macAddress() const { return mac_; }
    SMSC_QEDI& debugInterface() { return *qedi_; }
    // The bus slave child in front of the register window.
    loom::ComponentBase& busSlave() { return *busSlave_; }

private:
    void readParameters(const loom::Params& params);
    // The reset's exchange with the "state" peer; may replace the address.
    void exchangeState();
    void writeAddressRegisters();

    qfx::Bus qfxbus_;
    qfx::Device device_;
    VirtualEthernet eth_;
    loom::ValueStatePort64 state_;
    loom::AsyncSignal* packetReceived_ = nullptr;
    loom::AsyncControl packetRaiser_;
    loom::AsyncCallback packetCallback_;
    loom::ComponentBase* busSlave_ = nullptr;
    std::unique_ptr<SMSCcore> core_;
    std::unique_ptr<HSIF> holder_;
    std::unique_ptr<SMSC_QEDI> qedi_;
    bool enabled_ = false;
    MacAddress mac_;
    bool macFromParameter_ = false;
    // Why the parameters' address was refused, reported at interconnect.
    std::string macRefusal_;
    bool promiscuous_ = true;
    uint32_t cacheSize_ = kDefaultCacheSize;
    bool notLan911x_ = false;
};
