// The telnet terminal component: a RawTerminal whose parameters choose the
// mode, the port search, the listening address and the terminal program it
// starts at the first use of its port, with a debug interface that shows the
// bound port.
#pragma once

#include <memory>
#include <string>

#include "debug/core/params.h"
#include "hostio/terminal/raw_terminal.h"

class TelnetIO;
class TelnetTerminal_QEDI;

class TelnetTerminal : public RawTerminal {
public:
    TelnetTerminal(const std::string& name, loom::SimulationEngine* engine, const loom::Params& properties);
    ~TelnetTerminal() override;

    // Each first starts the terminal program (once).
    void dataTransmit(unsigned short data) override;
    unsigned short dataReceive() override;

    // Starts the terminal program unless a client is connected or
    // start_telnet is off; runs at most once.
    void launchTerminal();

    void setTelnetMode(bool telnet);
    // "mode": telnet mode exactly for "telnet"; other names change nothing.
    void setParameter(const std::string& name, const std::string& value);

private:
    // "listen_address" as an IPv4 address; a bad text is reported and
    // loopback used.
    void applyListenAddress(const std::string& text);

    std::unique_ptr<TelnetIO> telnetIO_;
    std::string terminalCommand_;
    bool startTelnet_ = true;
    bool launched_ = false;
    std::unique_ptr<TelnetTerminal_QEDI> qedi_;
};
