/*
 * Describes the telnet terminal type to the framework and creates its instances. One static entry
 * ties together the target description, the parameter table and the table's length; the factory
 * registers this entry, and a terminal passes the same one to its debug interface.
 */
#include "hostio/terminal/telnet_terminal_factory.h"

#include <cstdint>
#include <iterator>

#include "debug/core/glr_component_factory.h"
#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"
#include "hostio/terminal/telnet_terminal.h"

namespace {

// The largest unsigned 32-bit value; it needs a 64-bit type, as a signed 32-bit one ends at
// 2147483647.
constexpr int64_t kTerminalRangeMax = 4294967295;

// The defaults for mode, start_telnet, start_port, quiet and listen_address are repeated in
// TelnetTerminal's own initial values, so a change here needs the same change there.
const quorix::QEDIParameterInfo_t kTerminalParameters[] = {
    {1, "mode", quorix::QEDI_PARAM_STRING, "Terminal initialisation mode", 0, 0, 0, 0, "telnet"},
    {2, "start_telnet", quorix::QEDI_PARAM_BOOL, "Start telnet if nothing connected", 0, 0, 1, 1, ""},
    {3, "start_port", quorix::QEDI_PARAM_INT, "Telnet TCP Port Number", 0, 0, kTerminalRangeMax, 5000, ""},
    {4, "quiet", quorix::QEDI_PARAM_BOOL, "Avoid output on stdout/stderr", 0, 0, kTerminalRangeMax, 0, ""},
    {5, "terminal_command", quorix::QEDI_PARAM_STRING,
     "Commandline to launch a terminal application and connect to the opened TCP port. Keywords %port and "
     "%title will be replaced with the opened port number and component name respectively. An empty string "
     "(default behaviour) will launch xterm (Linux) or telnet.exe (Windows)",
     0, 0, 0, 0, ""},
    {6, "listen_address", quorix::QEDI_PARAM_STRING,
     "Address on which the terminal listens; 0.0.0.0 accepts connections from other hosts", 0, 0, 0, 0,
     "127.0.0.1"},
    {},
};
// Leaves out the empty closing entry: seven elements give a count of 6.
constexpr uint32_t kParameterCount = std::size(kTerminalParameters) - 1;

const quorix::QEDITargetInfo_t kTerminalTarget(kTelnetTerminalType, kTelnetTerminalVersion,
                                               "Telnet terminal interface", "Target", kParameterCount);

class TelnetTerminal_Factory : public loom::GLRComponentFactory {
public:
    TelnetTerminal_Factory() { addInstanceInfo(telnetTerminalInstanceInfo(), ""); }

    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override {
        // Ownership passes to the caller; the factory keeps no pointer to the terminal.
        return new TelnetTerminal(name, engine, params);
    }
};

}  // namespace

const loom::ComponentInstanceInfo& telnetTerminalInstanceInfo() {
    // Built at the first call and kept until the program ends, so the reference handed out stays
    // valid for factories and terminals alike.
    static const loom::ComponentInstanceInfo entry{&kTerminalTarget, kParameterCount, kTerminalParameters, "",
                                                   nullptr};
    return entry;
}

loom::ComponentFactory* makeTelnetTerminalFactory() {
    return new TelnetTerminal_Factory;
}
