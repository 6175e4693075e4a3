// The back-end that carries no traffic: frames sent are discarded and
// nothing is ever received. It needs neither the listener nor the message
// sink.
#pragma once

#include "net/pktif/pkt_interface.h"

class PktNone : public PktInterface {
public:
    void SetMACAddress(const uint8_t*) override {}
    void SetAddressFilter(bool) override {}
    void SetRxEnable(bool) override {}
    void SetAllMulticast(bool) override {}
    void SetMulticastTable(const uint8_t*) override {}
    bool Init(const char*, bool) override { return true; }
    void Reset() override {}
    bool Start() override { return true; }
    void Stop() override {}
    bool Send(const uint8_t*, uint32_t) override { return true; }
    bool RxPending() override { return false; }
    uint32_t RxSize() override { return 0; }
    RxPacket* RxGet() override { return nullptr; }
    void RxFree(RxPacket*) override {}
};
