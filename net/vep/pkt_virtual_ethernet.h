// The controller's back-end of kind "vep": frames leave through "sendToSlave"
// of the controller's "eth" port, and frames that the host bridge delivers
// through "sendToMaster" are offered to the controller during that call.
#pragma once

#include <cstdint>

#include "net/pktif/pkt_interface.h"
#include "net/vep/ethernet_frame.h"

class VirtualEthernet;

class PktVirtualEthernet : public PktInterface {
public:
    // Installs the receive handler as "sendToMaster" of the listener's port.
    // The message sink is not needed.
    PktVirtualEthernet(Listener* listener, MsgInterface* messages);
    ~PktVirtualEthernet() override;

    // Stored only: they filter nothing.
    void SetMACAddress(const uint8_t* address) override;
    void SetAddressFilter(bool ownAddressOnly) override { addressFilter_ = ownAddressOnly; }
    void SetRxEnable(bool enable) override { rxEnable_ = enable; }
    void SetAllMulticast(bool) override {}
    void SetMulticastTable(const uint8_t*) override {}
    bool Init(const char*, bool) override { return true; }
    void Reset() override {}
    bool Start() override { return true; }
    void Stop() override {}
    // Always true, whatever the bridge does with the frame.
    bool Send(const uint8_t* data, uint32_t length) override;
    bool RxPending() override { return pending_ != nullptr; }
    uint32_t RxSize() override;
    // The frame being delivered, without a copy.
    RxPacket* RxGet() override;
    // Forgets the frame; its bytes belong to the sender.
    void RxFree(RxPacket*) override { pending_ = nullptr; }

    // The "sendToMaster" implementation: offers the frame to the listener.
    // Nothing refers to the frame once the call returns, whether or not the
    // listener took it.
    void Receive(EthernetFrame* frame);

    const uint8_t* macAddress() const { return macAddress_; }
    bool addressFilter() const { return addressFilter_; }
    bool rxEnable() const { return rxEnable_; }
    const EthernetFrame* pending() const { return pending_; }

private:
    Listener* listener_;
    VirtualEthernet& port_;
    uint8_t macAddress_[EthernetFrame::kAddressBytes] = {};
    bool addressFilter_ = false;
    bool rxEnable_ = false;
    RxPacket current_;
    EthernetFrame* pending_ = nullptr;
};
