// The host packet back-end interface of the Ethernet controller: the frame
// record back-ends hand out, the interface through which a back-end reports
// to the controller, and the message sink given to every back-end.
#pragma once

#include <cstdint>

class VirtualEthernet;

// One received frame. `data` belongs to whoever made the record and is
// freed by the RxFree of the object that handed it out.
struct RxPacket {
    uint32_t length = 0;
    uint8_t* data = nullptr;
    // Written into packet memory with the frame; 0 unless the back-end
    // received one.
    uint16_t status = 0;
};

// Frees a record whose data was made by new[] and the record by new, as the
// back-ends that copy frames make theirs.
inline void freeRxPacket(RxPacket* packet) {
    delete[] packet->data;
    delete packet;
}

// Where back-end messages go. Severity 0 is an error, 2 a note. Errors
// are written to standard error; notes are dropped.
class MsgInterface {
public:
    static constexpr int32_t kError = 0;
    static constexpr int32_t kNote = 2;

    virtual void Message(int32_t severity, const char* text);
    virtual ~MsgInterface();
};

class PktInterface {
public:
    // How a back-end reaches the controller.
    class Listener {
    public:
        virtual ~Listener();
        // A back-end queued a frame. The base does nothing.
        virtual void PacketsWaiting(PktInterface* backend);
        // The controller's virtual Ethernet port.
        virtual VirtualEthernet& GetVirtualEthernetPort() = 0;
    };

    virtual void SetMACAddress(const uint8_t* address) = 0;
    // True: accept frames for the own address only.
    virtual void SetAddressFilter(bool ownAddressOnly) = 0;
    virtual void SetRxEnable(bool enable) = 0;
    virtual void SetAllMulticast(bool all) = 0;
    // The 64-bit hash table, byte 0 first.
    virtual void SetMulticastTable(const uint8_t* table) = 0;
    virtual bool Init(const char* argument, bool promiscuous) = 0;
    // Reception off and waiting frames dropped, where frames queue.
    virtual void Reset() = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // One frame towards the host, destination address first; true when taken.
    virtual bool Send(const uint8_t* data, uint32_t length) = 0;
    virtual bool RxPending() = 0;
    // The first waiting frame's length, 0 when none.
    virtual uint32_t RxSize() = 0;
    // Takes the first waiting frame; null when none.
    virtual RxPacket* RxGet() = 0;
    // Releases a frame that RxGet of this object handed out.
    virtual void RxFree(RxPacket* packet) = 0;
    virtual void Reserved() {}
    // Stops a running back-end and frees what it holds.
    virtual ~PktInterface();
};
