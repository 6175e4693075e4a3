/*
 * Shows the bound port as a single 16-bit debug register. A read goes through readPort() to the
 * socket's atomic port, so it needs no lock although the listener thread sets the value; a write
 * changes nothing and answers kReadOnly.
 */
#include "hostio/terminal/telnet_terminal_qedi.h"

#include <cstring>

#include "debug/core/text_field.h"
#include "hostio/terminal/raw_terminal.h"
#include "hostio/terminal/telnet_terminal_factory.h"

TelnetTerminal_QEDI::TelnetTerminal_QEDI(RawTerminal& terminal, loom::SimulationContext* context)
    : QEDIInterface(terminal.getName(), context), terminal_(terminal) {
    copyToField1024(targetFeatures.featureName, kTelnetTerminalType);
    copyToField1024(targetFeatures.featureVersion, kTelnetTerminalVersion);
    beginRegisterGroup("Default", glr::QEDIRegisterReadAccess::bind<&TelnetTerminal_QEDI::readPort>(this),
                       glr::QEDIRegisterWriteAccess::bind<&TelnetTerminal_QEDI::writePort>(this), 0);
    addRegister("Port", 1, 16, "Telnet TCP Port Number", 1, 0, 0, -1);
}

AccessFuncResult TelnetTerminal_QEDI::readPort(uint32_t, uint8_t* out, bool) {
    const uint16_t port = static_cast<uint16_t>(terminal_.socket().getPort());
    // Copies two bytes in host order: on a little-endian host port 5001 (0x1389) gives 0x89, 0x13.
    // Until a listener is bound the value is 0.
    std::memcpy(out, &port, sizeof port);
    return 0;
}

AccessFuncResult TelnetTerminal_QEDI::writePort(uint32_t, const uint8_t*, bool) {
    return kReadOnly;
}
