/*
 * Turns a set of properties into a running terminal: the constructor configures the socket and the
 * connection handler, starts the listener thread and then adds the debug interface. The guest's
 * first byte operation, in either direction, passes through launchTerminal(), which may start a
 * program that connects back to the bound port; later ones go straight to RawTerminal. The
 * destructor ends the thread before it takes apart what the thread uses.
 */
#include "hostio/terminal/telnet_terminal.h"

#include <arpa/inet.h>

#include <cstdint>

#include "framework/component/message_severity.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/property/property_ref.h"
#include "hostio/terminal/telnet_io.h"
#include "hostio/terminal/telnet_terminal_factory.h"
#include "hostio/terminal/telnet_terminal_qedi.h"
#include "hostio/terminal/terminal_command.h"
#include "runtime/text/shown_text.h"

namespace {

constexpr const char* kTelnetMode = "telnet";
constexpr const char* kLoopbackAddress = "127.0.0.1";

}  // namespace

TelnetTerminal::TelnetTerminal(const std::string& name, loom::SimulationEngine* engine,
                               const loom::Params& properties)
    : RawTerminal(name, engine) {
    // Must exist before setTelnetMode() below, which goes through it, and before the thread can
    // accept a client.
    telnetIO_ = std::make_unique<TelnetIO>(socket(), *this);

    std::string mode = kTelnetMode;
    loom::getProperty(loom::PropertyRef(properties, "mode"), mode);
    uint32_t startPort = 5000;
    loom::getPropertyUInt32(loom::PropertyRef(properties, "start_port"), startPort);
    // Keeps the low 16 bits: 70000 becomes 4464.
    socket().setStartPort(static_cast<uint16_t>(startPort));
    loom::getProperty(loom::PropertyRef(properties, "terminal_command"), terminalCommand_);
    bool quiet = false;
    loom::getPropertyBool(loom::PropertyRef(properties, "quiet"), quiet);
    setQuiet(quiet);
    setTelnetMode(mode == kTelnetMode);
    loom::getPropertyBool(loom::PropertyRef(properties, "start_telnet"), startTelnet_);
    std::string listenAddress = kLoopbackAddress;
    loom::getProperty(loom::PropertyRef(properties, "listen_address"), listenAddress);
    applyListenAddress(listenAddress);

    if (startTelnet_) setCTSFlowControl(true);
    // The start port and the listening address are plain fields that the listener thread reads, so
    // they must be set before this call.
    StartListenerThread();

    qedi_ = std::make_unique<TelnetTerminal_QEDI>(*this, engine);
    qedi_->createParameterStore(telnetTerminalInstanceInfo(), properties);
    registerInterface("", static_cast<quorix::QEDI*>(qedi_.get()));
    loom::bindBehaviour<&loom::Component::populateQEDIMap>(controlPort().connector.populateQEDIMap, this);
}

TelnetTerminal::~TelnetTerminal() {
    // The listener thread calls the handler, so it ends first.
    stopListener();
    telnetIO_.reset();
    // The registration was given a pointer to the object qedi_ owns, so it is withdrawn before
    // that object is deleted.
    unregisterInterface("");
    qedi_.reset();
}

void TelnetTerminal::applyListenAddress(const std::string& text) {
    in_addr address;
    // Takes dotted decimal only: a host name or an IPv6 address fails and leaves the address
    // unset, which is why the fallback has to fill it.
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
        message(loom::kSeverityError,
                "%s: listen_address \"%s\" is not an IPv4 address; listening on %s instead",
                getName().c_str(), glr::escaped(text).c_str(), kLoopbackAddress);
        inet_pton(AF_INET, kLoopbackAddress, &address);
    }
    socket().setListenAddress(address);
}

void TelnetTerminal::dataTransmit(unsigned short data) {
    if (!launched_) launchTerminal();
    RawTerminal::dataTransmit(data);
}

unsigned short TelnetTerminal::dataReceive() {
    if (!launched_) launchTerminal();
    return RawTerminal::dataReceive();
}

void TelnetTerminal::launchTerminal() {
    // Set before the checks, so a first use that finds a client connected also spends the one
    // chance: no program starts if that client leaves later.
    launched_ = true;
    if (socket().isConnected() || !startTelnet_) return;
    // With no command configured, a terminal named term0 on port 5000 gives: xterm -title "ZRK
    // term0" -e telnet localhost 5000.
    startDetachedShell(
        terminalCommand(terminalCommand_, getName(), static_cast<uint16_t>(socket().getPort())));
}

void TelnetTerminal::setTelnetMode(bool telnet) {
    telnetIO_->setTelnet(telnet);
}

void TelnetTerminal::setParameter(const std::string& name, const std::string& value) {
    // The comparison is exact, so "Telnet" or an empty value switches telnet mode off.
    if (name == "mode") setTelnetMode(value == kTelnetMode);
}
