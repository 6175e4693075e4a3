// The packet pipe's wire format: every message is a 4-byte header (magic
// 0x53, type, little-endian payload length) followed by its payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pipe_wire {

inline constexpr uint8_t kMagic = 0x53;
inline constexpr uint32_t kHeaderBytes = 4;
// The longest message a reader takes, header included.
inline constexpr uint32_t kMaxMessageBytes = 2048;
// The status word in front of a data message's frame.
inline constexpr uint32_t kStatusBytes = 2;

enum Type : uint8_t {
    kInvalid = 0,
    kClientSetup = 1,
    kServerWelcome = 2,
    kData = 3,
    kEnd = 4,
};

}  // namespace pipe_wire

// The receive configuration the client reports to the peer.
struct ClientSetup {
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kBytes = 28;

    uint32_t version = kVersion;
    uint32_t size = kBytes;
    uint8_t promiscuous = 0;
    uint8_t rxEnable = 1;
    uint8_t allMulticast = 0;
    uint8_t multicastTable[8] = {};
    uint8_t macAddress[6] = {};
    uint8_t padding[3] = {};
};
static_assert(sizeof(ClientSetup) == ClientSetup::kBytes);
static_assert(offsetof(ClientSetup, promiscuous) == 8 && offsetof(ClientSetup, rxEnable) == 9 &&
              offsetof(ClientSetup, allMulticast) == 10 && offsetof(ClientSetup, multicastTable) == 11 &&
              offsetof(ClientSetup, macAddress) == 19);

// The peer's greeting; its two free words mean nothing to the client.
struct ServerWelcome {
    static constexpr uint32_t kBytes = 12;

    uint32_t first = 0;
    uint32_t size = kBytes;
    uint32_t last = 0;
};

// Thrown when a record whose size field is wrong is put in a message.
class ClientSetupSizeError {};
class ServerWelcomeSizeError {};

// One complete message, header and payload.
class InternalPacket {
public:
    InternalPacket() = default;
    // A message of `type` with room for `payloadLength` payload bytes.
    InternalPacket(uint8_t type, uint16_t payloadLength);

    // The header's type when it is 1 to 4, else 0.
    uint8_t type() const;
    // Whether it starts with the magic.
    bool valid() const { return !bytes_.empty() && bytes_[0] == pipe_wire::kMagic; }
    uint16_t length() const { return static_cast<uint16_t>(bytes_.size()); }
    uint16_t payloadLength() const;
    const uint8_t* data() const { return bytes_.data(); }
    uint8_t* payload() { return bytes_.data() + pipe_wire::kHeaderBytes; }
    const uint8_t* payload() const { return bytes_.data() + pipe_wire::kHeaderBytes; }
    // Takes a copy of a whole message.
    void assign(const uint8_t* bytes, uint32_t length) { bytes_.assign(bytes, bytes + length); }

private:
    std::vector<uint8_t> bytes_;
};

class ClientSetupPacket : public InternalPacket {
public:
    explicit ClientSetupPacket(const ClientSetup& setup);
};

class ServerWelcomePacket : public InternalPacket {
public:
    explicit ServerWelcomePacket(const ServerWelcome& welcome);
};

class DataPacket : public InternalPacket {
public:
    // The longest frame a message can carry.
    static constexpr uint32_t kMaxFrameBytes = 0xFFFF - pipe_wire::kStatusBytes;

    // `length` at most kMaxFrameBytes.
    DataPacket(uint16_t status, const uint8_t* frame, uint32_t length);
};
