// The terminal program that connects to a terminal's port: its command line
// and how it is started.
#pragma once

#include <cstdint>
#include <string>

// The configured command with its first "%port" replaced by `port` and then
// its first "%title" by `title`; without "%port" (or empty), the default:
// xterm -title "ZRK <title>" -e telnet localhost <port>.
std::string terminalCommand(const std::string& configured, const std::string& title, uint16_t port);

// Runs `command` through "/bin/sh -c" in a new process group, with no signal
// blocked, never waited for; a failure to start is not reported.
void startDetachedShell(const std::string& command);
