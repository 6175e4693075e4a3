/*
 * Connects a UART's serial port to a socket served by a second thread, with the rings of SocketIO
 * between them. StartListenerThread starts that thread and publishes the port, and init later
 * binds the serial behaviours to the methods here. At the end terminate asks the thread to stop,
 * and the destructor also waits for it.
 */
#include "hostio/terminal/raw_terminal.h"

#include <cstdio>
#include <system_error>

#include "framework/connect/behaviour_binding.h"
#include "runtime/system_helpers.h"

RawTerminal::RawTerminal(const std::string& name, loom::SimulationEngine* engine)
    : Terminal(name, engine), socket_(std::make_unique<SocketIO>(getName(), kRingBytes)) {}

RawTerminal::~RawTerminal() {
    // The thread uses this object, and destroying a std::thread that is still joinable would end
    // the program.
    stopListener();
}

void RawTerminal::StartListenerThread() {
    // The first search runs here, before the thread starts: terminals made
    // one after another take their ports in that order, every run. A search
    // that finds no port is repeated by the thread.
    socket_->findPort();
    listener_ = std::thread([this] {
        setThreadName(nullptr, "GLW Telnet");
        socket_->run();
    });
    signals_ = kInitialSignals;
    publishPeerPort("serial", &serial_);
    auto& control = controlPort().connector;
    loom::bindBehaviour<&RawTerminal::init>(control.init, this);
    loom::bindBehaviour<&RawTerminal::terminate>(control.terminate, this);
}

// A second call is harmless, as the thread is no longer joinable after the first join. A join
// error is swallowed because an exception leaving the destructor would end the program.
void RawTerminal::stopListener() {
    socket_->stop();
    if (!listener_.joinable()) return;
    try {
        listener_.join();
    } catch (const std::system_error&) {
    }
}

void RawTerminal::init() {
    auto& behaviours = serial_.connector;
    loom::bindBehaviour<&RawTerminal::dataTransmit>(behaviours.dataTransmit, this);
    loom::bindBehaviour<&RawTerminal::dataReceive>(behaviours.dataReceive, this);
    loom::bindBehaviour<&RawTerminal::signalsSet>(behaviours.signalsSet, this);
    loom::bindBehaviour<&RawTerminal::signalsGet>(behaviours.signalsGet, this);
}

// Asks for the stop without waiting; the join is left to stopListener.
void RawTerminal::terminate() {
    socket_->stop();
}

void RawTerminal::dataTransmit(unsigned short data) {
    if (socket_->transmitRing().pushDroppingOldest(static_cast<uint8_t>(data))) lostData_ = true;
}

unsigned short RawTerminal::dataReceive() {
    uint8_t byte;
    return socket_->receiveRing().get(byte) ? byte : kNoSerialData;
}

void RawTerminal::signalsSet(unsigned char signals) {
    // The caller sets the upper nibble and the lower one is kept: 0x35 on 0x0E gives 0x3E.
    signals_ = (signals & 0xF0) | (signals_ & 0x0F);
}

// CTS is worked out afresh on each call. It drops only when the ring is full and flow control is
// on, turning 0x0E into 0x0C.
unsigned char RawTerminal::signalsGet() {
    signals_ &= ~kClearToSend;
    if (!socket_->transmitRing().full() || !ctsFlowControl_) signals_ |= kClearToSend;
    return signals_;
}

void RawTerminal::setCTSFlowControl(bool on) {
    // The test needs the old setting, so it comes before the assignment; switching on when already
    // on does not warn.
    if (on && lostData_ && !ctsFlowControl_ && !quiet_)
        std::fprintf(stderr,
                     "%s: warning: lost data because CTS flow control was disabled (now enabling CTS flow "
                     "control)",
                     getName().c_str());
    ctsFlowControl_ = on;
}

void RawTerminal::setQuiet(bool quiet) {
    quiet_ = quiet;
    socket_->setQuiet(quiet);
}
