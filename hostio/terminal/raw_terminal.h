// A terminal backed by a TCP socket: the UART's bytes queue in the transmit
// ring for the listener thread, the client's bytes wait in the receive ring,
// and CTS tells the UART when the transmit ring is full (once flow control
// is on).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "hostio/terminal/socket_io.h"
#include "hostio/terminal/terminal.h"

class RawTerminal : public Terminal {
public:
    // Bytes of each ring (one fewer can be queued).
    static constexpr uint32_t kRingBytes = 16384;
    // The CTS bit of the modem signals.
    static constexpr uint8_t kClearToSend = 0x02;
    // The lower nibble after construction: bits 2 and 3 set.
    static constexpr uint8_t kInitialSignals = 0x0E;

    RawTerminal(const std::string& name, loom::SimulationEngine* engine);
    // Stops and joins the listener thread.
    ~RawTerminal() override;

    SerialData& getSerialPort() override { return serial_; }
    // Appends the low 8 bits, dropping the oldest queued byte when full.
    void dataTransmit(unsigned short data) override;
    // The next received byte, or kNoSerialData.
    unsigned short dataReceive() override;
    void signalsSet(unsigned char signals);
    unsigned char signalsGet();

    // Switching on after lost data warns once on standard error (unless quiet).
    void setCTSFlowControl(bool on);
    void setQuiet(bool quiet);

    SocketIO& socket() { return *socket_; }
    bool ctsFlowControl() const { return ctsFlowControl_; }
    bool lostData() const { return lostData_; }

protected:
    // Searches for a port, then starts the listener thread "GLW Telnet",
    // publishes "serial" and binds "init" and "terminate".
    void StartListenerThread();
    // Asks the listener thread to end and waits for it.
    void stopListener();

private:
    void init();
    void terminate();

    SerialData serial_;
    std::unique_ptr<SocketIO> socket_;
    std::thread listener_;
    uint8_t signals_ = 0;
    std::atomic<bool> ctsFlowControl_{false};
    std::atomic<bool> lostData_{false};
    std::atomic<bool> quiet_{false};
};
