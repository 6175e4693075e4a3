// The terminal's connection handler: in telnet mode a new client first gets
// the option commands (suppress go-ahead, binary both ways, the terminal
// echoes), each followed by a short wait for the client's answer that a stop
// cuts short; in both modes CTS flow control is then switched on. Data passes
// unchanged.
#pragma once

#include <atomic>

#include "hostio/terminal/socket_io.h"

class RawTerminal;

class TelnetIO : public SocketIO::EventHandler {
public:
    // Becomes the handler of `io`.
    TelnetIO(SocketIO& io, RawTerminal& terminal);
    // Gives `io` its default handler back.
    ~TelnetIO() override;

    // Takes effect at the next connection.
    void setTelnet(bool telnet) { telnet_ = telnet; }
    bool telnet() const { return telnet_; }

    void onConnect(int clientSocket) override;

private:
    // Waits for the client's answer, up to a while and never past a stop, and
    // reads up to its length, unlooked at.
    void discardAnswer(int client);

    SocketIO& io_;
    RawTerminal& terminal_;
    std::atomic<bool> telnet_{true};
};
