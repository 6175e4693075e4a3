// The factory of telnet terminals, with the type's description and its
// parameters.
#pragma once

#include "debug/core/component_factory.h"
#include "debug/core/component_instance_info.h"

inline constexpr const char* kTelnetTerminalType = "TelnetTerminal";
inline constexpr const char* kTelnetTerminalVersion = "11.22.38";

// The type's one metadata entry, shared by every factory and by each
// terminal's debug interface.
const loom::ComponentInstanceInfo& telnetTerminalInstanceInfo();

// A new factory with one entry (the terminal itself); its last release
// deletes it.
loom::ComponentFactory* makeTelnetTerminalFactory();
