/*
 * Carries out one socket request that a guest has laid out as a block of 32-bit words.
 * runVSocketRequest looks the operation up in a table of Request methods; the chosen method reads
 * its arguments from words 1 onward, copies guest input into host buffers, calls the host and
 * copies outputs back if the call succeeded. A refused guest access inside a method throws
 * GuestFault, which ends the method at that point and becomes an error code. The result goes into
 * word 0 after the other outputs, and a socket opened on the way is closed again if its handle
 * cannot reach the guest.
 */
#include "hostio/bridges/vsocket_request.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "hostio/bridges/vsocket_codes.h"
#include "hostio/bridges/vsocket_registers.h"

namespace KPX {

namespace {

using vsocket_registers::kMaxNameLength;
using vsocket_registers::kMaxOptionBytes;
using vsocket_registers::kMaxTransferBytes;

// Lengths that the guest gives for an address are clamped to this before a copy, because the local
// address arrays have exactly this size: a length of 200 copies 16 bytes.
constexpr uint32_t kMaxAddressBytes = 16;

// Thrown where the bus refuses an access of the request: the request stops
// there and fails.
struct GuestFault {};

// A pointer or field the bus refuses is an invalid argument.
constexpr int32_t kGuestFaultCode = kVSocketInvalid;

// Turning a refusal into an exception lets the operations read field after field without testing
// each access.
void check(bool taken) {
    if (!taken) throw GuestFault{};
}

// A host buffer for a guest block: empty when the guest gave no pointer.
std::vector<uint8_t> hostBuffer(uint32_t pointer, uint32_t length) {
    // The length handed to the host is not changed by a missing pointer, so the host can see null
    // data together with a nonzero length.
    return std::vector<uint8_t>(pointer != 0 ? length : 0);
}

// The data() of an empty vector need not be null, so the null is made explicit; a missing guest
// pointer and a zero length therefore look alike to the host.
uint8_t* dataOf(std::vector<uint8_t>& buffer) {
    return buffer.empty() ? nullptr : buffer.data();
}

// An address that the guest asks for: its address, length and port
// pointers, the capacity read from the length field, and the host's sink.
class GuestAddressOut {
public:
    // The sink points into this object's own members, so a copied or moved object would still
    // refer to the old one. addressOut returns it as a temporary that is constructed directly in
    // the caller's variable, which keeps these pointers valid.
    GuestAddressOut(GuestMemory& memory, uint32_t addressPointer, uint32_t lengthPointer,
                    uint32_t portPointer)
        : memory_(memory), address_(addressPointer), length_(lengthPointer), port_(portPointer) {
        if (length_ != 0) {
            check(memory_.read32(length_, capacity_));
            capacity_ = std::min(capacity_, kMaxAddressBytes);
        }
        // An address is requested with both pointers present, since without the length field there
        // is no capacity to offer the host.
        if (address_ != 0 && length_ != 0) {
            sink.buffer = bytes_;
            sink.capacity = &capacity_;
        }
        if (port_ != 0) sink.port = &portValue_;
    }

    bool wantsAddress() const { return sink.buffer != nullptr; }

    // The outputs of a successful operation.
    void writeBack() {
        // The host may have changed capacity_ through the sink, so this is the length it left
        // there. A refusal at a later write leaves the earlier ones in guest memory; nothing is
        // rolled back.
        if (sink.delivered) check(memory_.writeBlock(address_, bytes_, capacity_));
        if (length_ != 0) check(memory_.write32(length_, capacity_));
        if (port_ != 0) check(memory_.write16(port_, portValue_));
    }

    AddressSink sink;

private:
    GuestMemory& memory_;
    uint32_t address_;
    uint32_t length_;
    uint32_t port_;
    uint32_t capacity_ = 0;
    uint16_t portValue_ = 0;
    uint8_t bytes_[kMaxAddressBytes] = {};
};

// Lives for a single request and holds the guest address of its block. Each operation method
// returns the code meant for word 0 but does not store it; runVSocketRequest does that through
// complete().
class Request {
public:
    Request(GuestMemory& memory, VSocketHost& host, uint32_t block)
        : memory_(memory), host_(host), block_(block) {}

    int32_t socket() {
        // Fields go into locals first because C++ leaves the order in which arguments are
        // evaluated open, while separate statements fix the order of the bus reads.
        const uint32_t family = field(1);
        const uint32_t type = field(2);
        const uint32_t protocol = field(3);
        return opened(host_.socket(family, type, protocol));
    }
    int32_t bind() { return withAddress(&VSocketHost::bind); }
    int32_t connect() { return withAddress(&VSocketHost::connect); }
    int32_t listen() {
        const uint32_t handle = field(1);
        const uint32_t backlog = field(2);
        return host_.listen(handle, backlog);
    }
    int32_t accept() {
        const uint32_t handle = field(1);
        GuestAddressOut peer = addressOut(2);
        // The handle is recorded before writeBack, which can throw: if the peer's address cannot
        // be stored, abandon() still finds the accepted socket and closes it.
        const int32_t result = opened(host_.accept(handle, peer.sink));
        if (result >= 0) peer.writeBack();
        return result;
    }
    int32_t recv() {
        const uint32_t handle = field(1);
        const uint32_t pointer = field(2);
        // An oversized transfer is shortened, not refused, which bounds the host buffer whatever
        // length the guest writes.
        const uint32_t length = std::min(field(3), kMaxTransferBytes);
        std::vector<uint8_t> buffer = hostBuffer(pointer, length);
        const int32_t result = host_.recv(handle, dataOf(buffer), length);
        if (result > 0) check(memory_.writeBlock(pointer, buffer.data(), static_cast<uint32_t>(result)));
        return result;
    }
    int32_t recvfrom() {
        const uint32_t handle = field(1);
        const uint32_t pointer = field(2);
        const uint32_t length = std::min(field(3), kMaxTransferBytes);
        GuestAddressOut sender = addressOut(4);
        std::vector<uint8_t> buffer = hostBuffer(pointer, length);
        const int32_t result = host_.recvfrom(handle, dataOf(buffer), length, sender.sink);
        // Without a guest pointer a positive result is still returned, with no data copied.
        if (result > 0 && pointer != 0)
            check(memory_.writeBlock(pointer, buffer.data(), static_cast<uint32_t>(result)));
        // Zero counts as success here, so the sender is reported even when no bytes came with it.
        if (result >= 0) sender.writeBack();
        return result;
    }
    int32_t send() {
        const uint32_t handle = field(1);
        const uint32_t pointer = field(2);
        const uint32_t length = std::min(field(3), kMaxTransferBytes);
        std::vector<uint8_t> data = guestData(pointer, length);
        return host_.send(handle, dataOf(data), length);
    }
    int32_t sendto() {
        const uint32_t handle = field(1);
        const uint32_t pointer = field(2);
        const uint32_t length = std::min(field(3), kMaxTransferBytes);
        const uint32_t addressPointer = field(4);
        const uint32_t addressLength = std::min(field(5), kMaxAddressBytes);
        const uint16_t port = port16(6);
        uint8_t address[kMaxAddressBytes] = {};
        // The address and the data are both fetched before the host is called, so a refused
        // pointer means that nothing is sent.
        if (addressPointer != 0) check(memory_.readBlock(addressPointer, address, addressLength));
        std::vector<uint8_t> data = guestData(pointer, length);
        return host_.sendto(handle, dataOf(data), length, addressPointer != 0 ? address : nullptr,
                            addressLength, port);
    }
    int32_t getsockname() { return addressQuery(&VSocketHost::getsockname); }
    int32_t getpeername() { return addressQuery(&VSocketHost::getpeername); }
    int32_t getsockopt() {
        const uint32_t handle = field(1);
        const uint32_t option = field(2);
        const uint32_t valuePointer = field(3);
        const uint32_t lengthPointer = field(4);
        // The length field supplies the capacity, so without it the call is rejected before the
        // host is asked.
        if (lengthPointer == 0) return kVSocketInvalid;
        const uint32_t capacity = std::min(load32(lengthPointer), kMaxOptionBytes);
        std::vector<uint8_t> value = hostBuffer(valuePointer, capacity);
        uint32_t length = capacity;
        const int32_t result = host_.getsockopt(handle, option, dataOf(value), &length);
        if (result != 0) return result;
        // The copy is limited to what the buffer holds, while the length field receives the host's
        // full figure: with a capacity of 4 and a host length of 8, 4 bytes are copied and 8 is
        // stored.
        if (valuePointer != 0 && length != 0)
            check(memory_.writeBlock(valuePointer, value.data(), std::min(length, capacity)));
        check(memory_.write32(lengthPointer, length));
        return 0;
    }
    int32_t setsockopt() {
        const uint32_t handle = field(1);
        const uint32_t option = field(2);
        const uint32_t pointer = field(3);
        const uint32_t length = std::min(field(4), kMaxOptionBytes);
        std::vector<uint8_t> value = guestData(pointer, length);
        return host_.setsockopt(handle, option, dataOf(value), length);
    }
    int32_t close() { return host_.close(field(1)); }
    int32_t resolve() {
        const uint32_t namePointer = field(1);
        const uint32_t nameLength = field(2);
        const uint32_t family = field(3);
        // A long name is rejected, not cut, as a shortened name would be a different one. The test
        // also comes before the + 1 below, so that sum is formed from a bounded length.
        if (nameLength > kMaxNameLength) return kVSocketInvalid;
        // This block has no port word, so word 6 is not read.
        GuestAddressOut answer = addressOut(4, false);
        std::vector<uint8_t> name = guestData(namePointer, nameLength + 1);
        const int32_t result = host_.resolve(reinterpret_cast<const char*>(dataOf(name)), nameLength + 1,
                                             family, answer.sink.buffer, answer.sink.capacity);
        if (result != 0) return result;
        // The host's resolve receives the bare buffer and capacity, not the sink, so delivery has
        // to be marked here for writeBack to copy the address.
        answer.sink.delivered = answer.wantsAddress();
        answer.writeBack();
        return 0;
    }

    // Stores the operation's result code in word 0; false when the bus
    // refuses it.
    bool complete(int32_t result) { return memory_.write32(block_, static_cast<uint32_t>(result)); }

    // Closes the handle that the request opened and cannot deliver.
    void abandon() {
        if (opened_ >= 0) host_.close(static_cast<uint32_t>(opened_));
        // Forgetting the handle makes a second call harmless; runVSocketRequest can call this once
        // for a fault and again when word 0 is refused.
        opened_ = -1;
    }

private:
    // The index counts 32-bit words, so field(3) reads at block_ + 12.
    uint32_t field(uint32_t index) { return load32(block_ + 4 * index); }
    // Reads just the two bytes at the start of the word.
    uint16_t port16(uint32_t index) {
        uint16_t value = 0;
        check(memory_.read16(block_ + 4 * index, value));
        return value;
    }
    uint32_t load32(uint32_t address) {
        uint32_t value = 0;
        check(memory_.read32(address, value));
        return value;
    }
    // Records a handle within the host's slots for abandon() and passes the value through
    // unchanged; a negative error code leaves opened_ at -1.
    int32_t opened(int32_t handle) {
        if (handle >= 0 && static_cast<uint32_t>(handle) < VSocketHost::kSlots) opened_ = handle;
        return handle;
    }

    // The address, length and (optionally) port pointers from `first` on.
    GuestAddressOut addressOut(uint32_t first, bool withPort = true) {
        const uint32_t addressPointer = field(first);
        const uint32_t lengthPointer = field(first + 1);
        const uint32_t portPointer = withPort ? field(first + 2) : 0;
        return GuestAddressOut(memory_, addressPointer, lengthPointer, portPointer);
    }

    // With a null pointer or a zero length the bus is not accessed, so neither can cause a fault.
    std::vector<uint8_t> guestData(uint32_t pointer, uint32_t length) {
        std::vector<uint8_t> data = hostBuffer(pointer, length);
        if (!data.empty()) check(memory_.readBlock(pointer, data.data(), length));
        return data;
    }

    using AddressCall = int32_t (VSocketHost::*)(uint32_t, const uint8_t*, uint32_t, uint16_t);
    // Shared by bind and connect, whose blocks have the same layout: handle, address pointer,
    // length, port. A null pointer reaches the host as a null address, not as 16 zero bytes.
    int32_t withAddress(AddressCall call) {
        const uint32_t handle = field(1);
        const uint32_t pointer = field(2);
        const uint32_t length = std::min(field(3), kMaxAddressBytes);
        const uint16_t port = port16(4);
        uint8_t address[kMaxAddressBytes] = {};
        if (pointer != 0) check(memory_.readBlock(pointer, address, length));
        return (host_.*call)(handle, pointer != 0 ? address : nullptr, length, port);
    }

    using AddressQuery = int32_t (VSocketHost::*)(uint32_t, AddressSink&);
    int32_t addressQuery(AddressQuery query) {
        const uint32_t handle = field(1);
        GuestAddressOut address = addressOut(2);
        const int32_t result = (host_.*query)(handle, address.sink);
        // These queries report success as exactly 0, unlike accept, where a handle of 0 or more is
        // a success.
        if (result == 0) address.writeBack();
        return result;
    }

    GuestMemory& memory_;
    VSocketHost& host_;
    uint32_t block_;
    // -1 means that there is no socket to close.
    int32_t opened_ = -1;
};

using Operation = int32_t (Request::*)();

// Indexed by the operation (register offset / 4); offset 0 has none.
constexpr Operation kOperations[vsocket_registers::kOperations] = {
    nullptr,
    &Request::socket,
    &Request::bind,
    &Request::listen,
    &Request::accept,
    &Request::connect,
    &Request::recv,
    &Request::recvfrom,
    &Request::send,
    &Request::sendto,
    &Request::getsockname,
    &Request::getpeername,
    &Request::getsockopt,
    &Request::setsockopt,
    &Request::close,
    &Request::resolve,
};
// Operation 0 has no register row, hence the + 1.
static_assert(std::size(vsocket_registers::kRows) + 1 == std::size(kOperations),
              "a register row for each operation");

}  // namespace

// An unknown operation returns OK without touching the block, so word 0 keeps its old content. A
// fault inside an operation is reported to the guest in word 0 and the bus still sees OK.
qfx::Tx_Result runVSocketRequest(GuestMemory& memory, VSocketHost& host, uint32_t operation, uint32_t block) {
    if (operation >= vsocket_registers::kOperations || kOperations[operation] == nullptr)
        return qfx::Tx_Result::OK;
    Request request(memory, host, block);
    int32_t result;
    try {
        result = (request.*kOperations[operation])();
    } catch (const GuestFault&) {
        request.abandon();
        result = kGuestFaultCode;
    }
    const bool answered = request.complete(result);
    if (!answered) request.abandon();
    // Called on both paths, though its value is returned only when word 0 could not be written.
    const qfx::Tx_Result fault = memory.takeFault();
    return answered ? qfx::Tx_Result(qfx::Tx_Result::OK) : fault;
}

}  // namespace KPX
