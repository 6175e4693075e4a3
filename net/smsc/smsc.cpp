/*
 * Joins the register core to the bus, the packet back-end, the interrupt line and the debug
 * interface. Bus transactions are checked here for size and offset and passed to core_; apart from
 * packet data writes, register accesses are followed by updateInterrupt(). Received frames travel
 * the other way: PacketsWaiting() leads to drainReceived(), directly or through an asynchronous
 * signal, and frames move from holder_ into the core's packet memory. Register writes that need
 * work outside the core come back through performAction(). Parameters are read at construction,
 * interconnect() opens the back-end, and reset() puts the address into the registers and the
 * back-end.
 */
#include "net/smsc/smsc.h"

#include <algorithm>
#include <cstring>

#include "bus/protocol/subcomponent_name.h"
#include "bus/slave/bus_slave.h"
#include "bus/slave/bus_slave_factory.h"
#include "framework/clock/async_signal.h"
#include "framework/component/message_severity.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/property/property_ref.h"
#include "net/pktif/hsif.h"
#include "net/smsc/mmu.h"
#include "net/smsc/smsc_core.h"
#include "net/smsc/smsc_qedi.h"
#include "runtime/environment.h"
#include "runtime/text/shown_text.h"

namespace {

// The bus slave's access-width code of an 8-byte maximum access.
constexpr int32_t kEightByteAccess = 3;

// The little-endian value of `size` (1, 2 or 4) bytes, with fixed-size loads.
uint32_t loadValue(const uint8_t* data, uint32_t size) {
    // Callers check the size first, since everything other than 1 and 2 is taken as four bytes.
    // memcpy puts no alignment demand on the buffer.
    if (size == 1) return data[0];
    if (size == 2) {
        uint16_t half;
        std::memcpy(&half, data, 2);
        return half;
    }
    uint32_t word;
    std::memcpy(&word, data, 4);
    return word;
}

// Writes only the low `size` bytes: 0xFFFFFFFF with size 2 stores two 0xFF bytes and leaves the
// rest of the buffer alone.
void storeValue(uint8_t* data, uint32_t value, uint32_t size) {
    if (size == 1) {
        data[0] = static_cast<uint8_t>(value);
    } else if (size == 2) {
        const uint16_t half = static_cast<uint16_t>(value);
        std::memcpy(data, &half, 2);
    } else {
        std::memcpy(data, &value, 4);
    }
}

}  // namespace

SMSC::SMSC(const std::string& name, loom::SimulationEngine* engine, const loom::Params& params)
    : SMSC_91C111(name, engine), mac_(defaultMacAddress()) {
    packetReceived_ = new loom::AsyncSignal("SMSC::packet_received", engine);
    addChildComponent(packetReceived_);
    // The parameters come before the core, whose constructor passes cacheSize() on to the packet
    // memory.
    readParameters(params);
    core_ = std::make_unique<SMSCcore>(*this);
    holder_ = std::make_unique<HSIF>(this);

    busSlave_ = qfx::createBusSlave(qfx::makeSubcomponentName(*this, "SMSC slave"), engine, kSlaveBytes,
                                    kEightByteAccess);
    addChildComponent(busSlave_);

    publishSlavePort("qfxbus", &qfxbus_);
    publishPeerPort("clock", &clock);
    publishPeerPort("intr", &intr);
    publishPeerPort("eth", &eth_);
    publishPeerPort("state", &state_);

    auto& device = device_.connector;
    loom::bindBehaviour<&SMSC::read>(device.read, this);
    // Bound without a member thunk, which would copy the transaction once more.
    const loom::Binding writeBinding{this, reinterpret_cast<loom::GenericFunction>(&SMSC::busWrite)};
    device.write.addBehaviourBinding(writeBinding);
    loom::bindBehaviour<&SMSC::read>(device.debugRead, this);
    device.debugWrite.addBehaviourBinding(writeBinding);
    loom::addNeutralFallback(this, state_.connector.setValue);
    packetRaiser_.connectTo(packetReceived_->findPort("async_control"));
    packetReceived_->findPort("async_callback")->connectTo(&packetCallback_);
    loom::bindBehaviour<&SMSC::drainReceived>(packetCallback_.connector.signal, this);
    auto& control = controlPort().connector;
    loom::bindBehaviour<&SMSC::interconnect>(control.interconnect, this);
    loom::bindBehaviour<&SMSC::reset>(control.reset, this);
    loom::bindBehaviour<&SMSC::disconnect>(control.disconnect, this);
    loom::bindBehaviour<&loom::Component::populateQEDIMap>(control.populateQEDIMap, this);

    qfxbus_.connectTo(busSlave_->findPort("qfxbus_s"));
    busSlave_->findPort("device")->connectTo(&device_);

    qedi_ = std::make_unique<SMSC_QEDI>(*this, engine);
    registerInterface("", static_cast<quorix::QEDI*>(qedi_.get()));
}

SMSC::~SMSC() {
    // The back-end goes first, while the core that drainReceived() fills still exists. Likewise
    // the interface is unregistered before the object it points to is freed.
    holder_.reset();
    core_.reset();
    unregisterInterface("");
    qedi_.reset();
}

void SMSC::readParameters(const loom::Params& params) {
    loom::getPropertyBool(loom::PropertyRef(params, "enabled"), enabled_);
    // A disabled controller keeps the defaults of all the settings below, the address included.
    if (!enabled_) return;
    for (const char* key : {"mac_address", "ethernet_mac"}) {
        std::string text;
        if (!loom::getProperty(loom::PropertyRef(params, key), text)) continue;
        if (text == "auto" || text == "automatic" || isMacAddressText(text)) {
            setMacAddress(text);
        } else {
            macRefusal_ = std::string(key) + " " + glr::quoted(text) +
                          " is not a MAC address (six hexadecimal bytes such as 0a:5c:71:ef:00:02, or auto); "
                          "using " +
                          macAddressText(mac_) + " instead";
        }
        // The first key present decides, even when its text was refused: ethernet_mac is looked at
        // only if mac_address is absent.
        break;
    }
    bool promiscuous = promiscuous_;
    if (loom::getPropertyBool(loom::PropertyRef(params, "promiscuous"), promiscuous))
        setPromiscuous(promiscuous);
    // A map that bypassed the range check may hold any size.
    loom::getPropertyUInt32(loom::PropertyRef(params, "cache_size"), cacheSize_);
    // For example, 4096 becomes 8192 and 200000 becomes 131072.
    cacheSize_ = std::clamp(cacheSize_, kMinCacheSize, kMaxCacheSize);
    loom::getPropertyBool(loom::PropertyRef(params, "not_lan911x"), notLan911x_);
}

void SMSC::setMacAddress(const std::string& text) {
    // The flag only decides whether exchangeState() reports that it replaced this address. The new
    // address stays in mac_ until reset() copies it to the registers and the back-end.
    macFromParameter_ = true;
    if (text == "auto" || text == "automatic") {
        mac_ = randomMacAddress();
        diagnostic("Ethernet: mac_address(auto generated)=%2X:%2X:%2X:%2X:%2X:%2X", mac_[0], mac_[1], mac_[2],
                   mac_[3], mac_[4], mac_[5]);
        return;
    }
    parseMacAddress(text, mac_);
    diagnostic("Ethernet: mac_address(specified)=%02x:%02x:%02x:%02x:%02x:%02x", mac_[0], mac_[1], mac_[2],
               mac_[3], mac_[4], mac_[5]);
}

void SMSC::interconnect() {
    // Reported once the control port is bound, so that it counts as an error.
    if (!macRefusal_.empty()) sendMessage(getHierarchicalName() + ": " + macRefusal_, loom::kSeverityError);
    BackendChoice choice{enabled_ ? "vep" : "none", ""};
    std::string value;
    // When this lookup succeeds, its choice replaces even the "none" of a disabled controller.
    if (GLWEnvironmentVariables::try_get_env("GLINTRUN_SMSC_INTERFACE", value, true))
        choice = parseBackendChoice(value);
    holder_->Open(choice.kind, choice.argument, promiscuous_);
}

void SMSC::reset(int) {
    core_->resetPhyAndMmu();
    holder_->Reset();
    core_->hardReset();
    core_->softReset();
    if (holder_->isVirtualEthernet() && !state_.connector.getValue.isUnbound()) exchangeState();
    // Must follow hardReset(), which zeroes these registers, and exchangeState(), which may
    // replace mac_. The back-end then gets the same final address.
    writeAddressRegisters();
    holder_->SetMACAddress(mac_.data());
}

void SMSC::exchangeState() {
    // The host bridge answers 4 with its device's address, 0 without one;
    // 1 and 2 start its worker.
    state_.connector.setValue(4);
    const uint64_t address = state_.connector.getValue();
    if (address != 0) {
        // The lowest byte is the first address byte: 0x060504030201 gives 01:02:03:04:05:06.
        for (std::size_t i = 0; i < mac_.size(); ++i) mac_[i] = static_cast<uint8_t>(address >> 8 * i);
        if (macFromParameter_) {
            diagnostic("Ethernet: override mac_address with %02x:%02x:%02x:%02x:%02x:%02x", mac_[0], mac_[1],
                       mac_[2], mac_[3], mac_[4], mac_[5]);
        }
    }
    state_.connector.setValue(1);
    state_.connector.setValue(2);
}

void SMSC::writeAddressRegisters() {
    // Three 16-bit writes, low byte first: an address starting 0a:5c gives 0x5c0a, which puts 0a
    // at IA0 and 5c in the byte after it. writeAbsolute() takes register numbers, so the selected
    // bank has no influence.
    for (uint32_t i = 0; i < mac_.size(); i += 2)
        core_->writeAbsolute(smsc_reg::IA0 + i, static_cast<uint32_t>(mac_[i] | mac_[i + 1] << 8), 2);
}

void SMSC::disconnect() {
    holder_->Stop();
}

qfx::Tx_Result SMSC::read(qfx::ReadTransaction tx) {
    const uint32_t size = tx.getAccessWidth();
    if (!isRegisterAccessSize(size)) return qfx::Tx_Result::ABORT;
    uint32_t value = 0;
    // A disabled controller answers reads of a valid size with 0 and OK, not with an abort.
    if (enabled_) {
        const uint64_t offset = tx.getAddress();
        bool ok = true;
        if (notLan911x_ && offset == kLan911xIdOffset) {
            value = 0xFFFFFFFF;
        } else if (!(notLan911x_ && offset == kLan911xZeroOffset)) {
            // The 64-bit offset is bounded before the cast, so a large address cannot wrap onto a
            // register. The bound includes kZeroOffset, which can be read but, as write() shows,
            // not written.
            ok = offset <= SMSCcore::kZeroOffset &&
                 core_->readRegister(static_cast<uint32_t>(offset), value, size);
        }
        core_->updateInterrupt();
        if (!ok) return qfx::Tx_Result::ABORT;
    }
    storeValue(tx.getData(), value, size);
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result SMSC::write(qfx::WriteTransaction tx) {
    const uint32_t size = tx.getAccessWidth();
    if (!isRegisterAccessSize(size)) return qfx::Tx_Result::ABORT;
    // Writes to a disabled controller are accepted and discarded, in step with its reads of 0.
    if (!enabled_) return qfx::Tx_Result::OK;
    const uint32_t value = loadValue(tx.getData(), size);
    const uint64_t offset = tx.getAddress();
    const bool ok =
        offset < SMSCcore::kZeroOffset && core_->writeRegister(static_cast<uint32_t>(offset), value, size);
    // The line already follows every other write; packet data leaves it as it is.
    if (!core_->isDataWrite(static_cast<uint32_t>(offset), size)) core_->updateInterrupt();
    return ok ? qfx::Tx_Result::OK : qfx::Tx_Result::ABORT;
}

qfx::Tx_Result SMSC::busWrite(void* object, qfx::WriteTransaction tx) {
    SMSC& self = *static_cast<SMSC*>(object);
    const uint64_t offset = tx.getAddress();
    // Packet data changes no status bit, so the line stays as it is.
    if (self.enabled_ && tx.getAccessWidth() == 4 && offset < SMSCcore::kBankBytes &&
        self.core_->isDataWrite(static_cast<uint32_t>(offset), 4) &&
        self.core_->mmu().dataWriteInPage(tx.getData(), 4))
        return qfx::Tx_Result::OK;
    // Takes whatever the short path did not finish, including packet data that dataWriteInPage()
    // declined, and applies the full size and offset checks.
    return self.write(tx);
}

void SMSC::PacketsWaiting(PktInterface*) {
    if (holder_->isVirtualEthernet()) {
        drainReceived();
    } else {
        // The signal returns through packetCallback_, which the constructor bound to
        // drainReceived().
        packetRaiser_.connector.signal();
    }
}

void SMSC::drainReceived() {
    MMU& mmu = core_->mmu();
    while (holder_->RxPending()) {
        const uint32_t length = holder_->RxSize();
        // A frame too long for any packet would block every later one.
        const bool tooLong = length > MMU::kMaxFrameBytes;
        const bool waits = !holder_->isVirtualEthernet() && !tooLong;
        // A frame that may fit later stays queued in the back-end. With the virtual Ethernet
        // back-end it is taken out regardless, and dropped below if there is no room.
        if (!mmu.canReceive(length) && waits) break;
        RxPacket* packet = holder_->RxGet();
        if (packet == nullptr) break;
        // Room is tested again with the length of the packet handed over, because the first test
        // relied on RxSize(). The packet is freed whether or not it was stored.
        const bool fits = mmu.canReceive(packet->length);
        if (fits) mmu.receive(packet->length, packet->status, packet->data);
        holder_->RxFree(packet);
        // After an over-long frame is dropped the loop goes on to the next one; any other misfit
        // means that room is short, so draining stops.
        if (!fits && !tooLong) break;
    }
    core_->updateInterrupt();
}

void SMSC::performAction(Action action) {
    switch (action) {
        case Action::SoftReset:
            // hardReset() is not run here, so the register file is not reloaded from its reset
            // table.
            core_->resetPhyAndMmu();
            break;
        case Action::MmuCommand:
            core_->mmu().startCommand();
            break;
        case Action::Multicast: {
            const uint64_t table = core_->multicastTable();
            uint8_t bytes[8];
            // Unpacking by shifts makes bytes[0] the MT0 register whatever the host's byte order.
            for (uint32_t i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(table >> 8 * i);
            holder_->SetMulticastTable(bytes);
            break;
        }
        case Action::None:
            break;
    }
}

void SMSC::driveInterrupt(bool active) {
    intr.connector.setValue(active ? loom::SignalState::Asserted : loom::SignalState::Released);
}
