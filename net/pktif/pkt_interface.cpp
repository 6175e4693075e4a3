#include "net/pktif/pkt_interface.h"

void MsgInterface::Message(int32_t, const char*) {}

MsgInterface::~MsgInterface() = default;

PktInterface::Listener::~Listener() = default;

void PktInterface::Listener::PacketsWaiting(PktInterface*) {}

PktInterface::~PktInterface() = default;
