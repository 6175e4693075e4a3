/*
 * Builds and inspects the pipe's messages, with multi-byte numbers stored by shifts so that they
 * are little-endian on any host. The base constructor sizes the buffer and writes the header, and
 * the derived constructors fill the payload behind it. The getters work on the buffer as it
 * stands, which may also hold received bytes put there by assign.
 */
#include "net/pipe/pipe_messages.h"

#include <cstring>

namespace {

void store16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void store32(uint8_t* at, uint32_t value) {
    store16(at, value);
    store16(at + 2, value >> 16);
}

}  // namespace

InternalPacket::InternalPacket(uint8_t type, uint16_t payloadLength)
    : bytes_(pipe_wire::kHeaderBytes + payloadLength) {
    bytes_[0] = pipe_wire::kMagic;
    bytes_[1] = type;
    store16(&bytes_[2], payloadLength);
}

uint8_t InternalPacket::type() const {
    if (bytes_.size() < pipe_wire::kHeaderBytes) return pipe_wire::kInvalid;
    const uint8_t type = bytes_[1];
    if (type < pipe_wire::kClientSetup || type > pipe_wire::kEnd) return pipe_wire::kInvalid;
    return type;
}

// Comes from the buffer's size, not from the header's length field: a 32-byte message answers 28.
uint16_t InternalPacket::payloadLength() const {
    return bytes_.size() < pipe_wire::kHeaderBytes
               ? 0
               : static_cast<uint16_t>(bytes_.size() - pipe_wire::kHeaderBytes);
}

ClientSetupPacket::ClientSetupPacket(const ClientSetup& setup)
    : InternalPacket(pipe_wire::kClientSetup, ClientSetup::kBytes) {
    if (setup.size != ClientSetup::kBytes) throw ClientSetupSizeError();
    uint8_t* out = payload();
    store32(out, setup.version);
    store32(out + 4, setup.size);
    // From promiscuous on the record holds only single bytes, which need no byte order, so the
    // last 28 - 8 = 20 bytes go over in one copy.
    std::memcpy(out + 8, &setup.promiscuous, ClientSetup::kBytes - 8);
}

ServerWelcomePacket::ServerWelcomePacket(const ServerWelcome& welcome)
    : InternalPacket(pipe_wire::kServerWelcome, ServerWelcome::kBytes) {
    if (welcome.size != ServerWelcome::kBytes) throw ServerWelcomeSizeError();
    store32(payload(), welcome.first);
    store32(payload() + 4, welcome.size);
    store32(payload() + 8, welcome.last);
}

// A 60-byte frame makes a 62-byte payload. Above kMaxFrameBytes the sum would wrap in 16 bits and
// leave the buffer too small for the copy, so callers check the length first.
DataPacket::DataPacket(uint16_t status, const uint8_t* frame, uint32_t length)
    : InternalPacket(pipe_wire::kData, static_cast<uint16_t>(length + pipe_wire::kStatusBytes)) {
    store16(payload(), status);
    std::memcpy(payload() + pipe_wire::kStatusBytes, frame, length);
}
