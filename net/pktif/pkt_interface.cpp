#include "net/pktif/pkt_interface.h"

#include <cstdio>

void MsgInterface::Message(int32_t severity, const char* text) {
    // An error is a setting or a peer the user must hear of (a pipe port out
    // of range, a peer's malformed message); notes stay quiet.
    if (severity == kError) std::fprintf(stderr, "Ethernet: %s\n", text);
}

MsgInterface::~MsgInterface() = default;

PktInterface::Listener::~Listener() = default;

void PktInterface::Listener::PacketsWaiting(PktInterface*) {}

PktInterface::~PktInterface() = default;
