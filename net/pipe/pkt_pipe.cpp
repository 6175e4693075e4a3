/*
 * Carries frames between the controller and a peer over one socket. Init parses the address and
 * makes the socket, Start connects and launches ReceiveLoop, and Stop ends both. Received frames
 * cross threads in a ring of pointers without a lock: the receive thread alone moves writeIndex_,
 * and the thread that takes frames alone moves readIndex_. The settings live in a record made by
 * Start and dropped by Stop, and it is sent whole after a change.
 */
#include "net/pipe/pkt_pipe.h"

#include <cctype>
#include <cstring>

#include "runtime/system_helpers.h"

namespace {

constexpr const char* kDefaultHost = "127.0.0.1";
constexpr uint32_t kDefaultPort = 4152;

// One note per process, whichever pipe loses a frame first.
std::atomic<bool> g_lossReported{false};

uint32_t readPortNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    uint64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        // Saturates instead of wrapping: "4294967297" would wrap to 1, but answers UINT32_MAX,
        // which the range check in Init refuses.
        if (value > UINT32_MAX) return UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

PipeAddress parsePipeAddress(const std::string& argument) {
    std::string host;
    std::string portText = argument;
    // Only the first colon splits. "::1" therefore gives an empty host, replaced by the default,
    // and the port text ":1", which reads as 0 because it starts without a digit.
    const std::size_t colon = argument.find(':');
    if (colon != std::string::npos) {
        host = argument.substr(0, colon);
        portText = argument.substr(colon + 1);
    }
    if (host.empty()) host = kDefaultHost;
    return {host, portText.empty() ? kDefaultPort : readPortNumber(portText)};
}

PktPipe::PktPipe(Listener* listener, MsgInterface* messages) : listener_(listener), messages_(messages) {}

PktPipe::~PktPipe() {
    // Joining the receive thread first ensures that nothing is queued behind the drain that
    // follows.
    Stop();
    while (RxPending()) RxFree(RxGet());
}

bool PktPipe::Init(const char* argument, bool) {
    const PipeAddress address = parsePipeAddress(argument);
    if (address.port < kMinPort || address.port > kMaxPort) {
        report(MsgInterface::kError, std::string("Invalid port number ") + argument +
                                         ". Use a number between MIN_PORT and MAX_PORT");
        return false;
    }
    port_ = static_cast<uint16_t>(address.port);
    // Must not happen while the receive thread runs, since its stream holds a reference to the
    // socket replaced here.
    pipeSocket_ = std::make_unique<ClientSock>(address.host, port_);
    return true;
}

bool PktPipe::Start() {
    // Assigning a new thread over a joinable one would terminate the program, so a restart first
    // ends the old one.
    if (receiveThread_.joinable()) Stop();
    // A fresh record with default values: settings made before an earlier Stop do not carry over
    // and have to be made again.
    setup_ = std::make_unique<ClientSetup>();
    if (pipeSocket_ == nullptr) throw SocketNotOpenError();
    if (!pipeSocket_->Connect()) return false;
    // Set before the thread exists, or its loop could read false and end at once.
    running_.store(true);
    receiveThread_ = std::thread([this] {
        setThreadName(nullptr, "GLW 91C11PktPipe");
        ReceiveLoop();
    });
    pipeSocket_->SetNoDelay();
    return true;
}

void PktPipe::Stop() {
    // The order matters: the flag ends the loop, RequestClose wakes a receive that waits, and the
    // join comes before Close because the thread uses the descriptor until it returns. A thread
    // that ended by itself is still joined here.
    running_.store(false);
    if (receiveThread_.joinable()) {
        pipeSocket_->RequestClose();
        receiveThread_.join();
    }
    if (pipeSocket_ != nullptr) pipeSocket_->Close();
    setup_.reset();
}

void PktPipe::ReceiveLoop() {
    InternalPacketStream stream(*pipeSocket_);
    InternalPacket message;
    // Data messages are dropped until the peer's welcome has arrived.
    bool welcomeSeen = false;
    while (running_.load()) {
        if (!stream.Read(message)) break;
        if (!message.valid()) {
            report(MsgInterface::kError, "Invalid message received. Aborting connection.");
            break;
        }
        const uint8_t type = message.type();
        if (type == pipe_wire::kEnd) {
            running_.store(false);
            break;
        }
        if (type == pipe_wire::kServerWelcome) {
            welcomeSeen = true;
        } else if (type == pipe_wire::kData && welcomeSeen &&
                   message.payloadLength() >= pipe_wire::kStatusBytes) {
            // A data message without a whole status word carries no frame.
            const uint8_t* payload = message.payload();
            // A 62-byte payload yields a 60-byte frame. The status has its low byte first, so 0x34
            // 0x12 gives 0x1234. Enqueue copies the frame, since the next Read reuses the message.
            Enqueue(payload + pipe_wire::kStatusBytes, message.payloadLength() - pipe_wire::kStatusBytes,
                    static_cast<uint16_t>(payload[0] | payload[1] << 8));
        }
    }
}

void PktPipe::Enqueue(const uint8_t* frame, uint32_t length, uint16_t status) {
    const uint32_t write = writeIndex_.load(std::memory_order_relaxed);
    const uint32_t next = (write + 1) % kQueueSlots;
    // One slot stays empty so that a full ring differs from an empty one: 128 slots hold 127
    // frames. With write at 127 and read at 0, next is 0 and the new frame is dropped.
    if (next == readIndex_.load(std::memory_order_acquire)) {
        if (!g_lossReported.exchange(true)) report(MsgInterface::kNote, "Receive lost due to full buffer");
        return;
    }
    auto* packet = new RxPacket;
    packet->length = length;
    packet->data = new uint8_t[length];
    std::memcpy(packet->data, frame, length);
    packet->status = status;
    rxQueue_[write] = packet;
    // The release pairs with the acquire in RxPending: a reader that sees the new index also sees
    // the packet behind it.
    writeIndex_.store(next, std::memory_order_release);
    // Runs on the receive thread, once the packet can be taken.
    if (listener_ != nullptr) listener_->PacketsWaiting(this);
}

bool PktPipe::RxPending() {
    return readIndex_.load(std::memory_order_relaxed) != writeIndex_.load(std::memory_order_acquire);
}

uint32_t PktPipe::RxSize() {
    return RxPending() ? rxQueue_[readIndex_.load(std::memory_order_relaxed)]->length : 0;
}

RxPacket* PktPipe::RxGet() {
    if (!RxPending()) return nullptr;
    const uint32_t read = readIndex_.load(std::memory_order_relaxed);
    RxPacket* packet = rxQueue_[read];
    // The slot is cleared before the index moves, because from then on the receive thread may fill
    // it again. The caller now owns the packet and gives it back through RxFree.
    rxQueue_[read] = nullptr;
    readIndex_.store((read + 1) % kQueueSlots, std::memory_order_release);
    return packet;
}

void PktPipe::RxFree(RxPacket* packet) {
    if (packet != nullptr) freeRxPacket(packet);
}

// A frame above the limit is dropped without notice to the caller.
bool PktPipe::Send(const uint8_t* data, uint32_t length) {
    if (pipeSocket_ != nullptr && length <= DataPacket::kMaxFrameBytes)
        pipeSocket_->SendPacket(DataPacket(0, data, length));
    return true;
}

void PktPipe::SetMACAddress(const uint8_t* address) {
    if (setup_ == nullptr) return;
    std::memcpy(setup_->macAddress, address, sizeof setup_->macAddress);
    sendSetup();
}

void PktPipe::SetAddressFilter(bool ownAddressOnly) {
    if (setup_ == nullptr) return;
    setup_->promiscuous = ownAddressOnly ? 0 : 1;
    sendSetup();
}

// Does not return early without a record, so Reset empties the queue even before Start or after
// Stop.
void PktPipe::SetRxEnable(bool enable) {
    if (setup_ != nullptr) {
        setup_->rxEnable = enable ? 1 : 0;
        sendSetup();
    }
    while (RxPending()) RxFree(RxGet());
}

void PktPipe::SetAllMulticast(bool all) {
    if (setup_ == nullptr) return;
    setup_->allMulticast = all ? 1 : 0;
    sendSetup();
}

void PktPipe::SetMulticastTable(const uint8_t* table) {
    if (setup_ == nullptr) return;
    std::memcpy(setup_->multicastTable, table, sizeof setup_->multicastTable);
    sendSetup();
}

// Dereferences the record, so callers test setup_ first.
void PktPipe::sendSetup() {
    if (pipeSocket_ != nullptr) pipeSocket_->SendPacket(ClientSetupPacket(*setup_));
}

void PktPipe::report(int32_t severity, const std::string& text) {
    if (messages_ != nullptr) messages_->Message(severity, text.c_str());
}
