#include "hostio/terminal/terminal_command.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

extern char** environ;

namespace {

void replaceFirst(std::string& text, const std::string& keyword, const std::string& value) {
    const std::size_t at = text.find(keyword);
    if (at != std::string::npos) text.replace(at, keyword.size(), value);
}

}  // namespace

std::string terminalCommand(const std::string& configured, const std::string& title, uint16_t port) {
    const std::string portText = std::to_string(port);
    if (configured.find("%port") == std::string::npos)
        return "xterm -title \"ZRK " + title + "\" -e telnet localhost " + portText;
    std::string command = configured;
    replaceFirst(command, "%port", portText);
    replaceFirst(command, "%title", title);
    return command;
}

void startDetachedShell(const std::string& command) {
    // Everything the child needs is prepared here: between the fork and the
    // exec posix_spawn runs only async-signal-safe code.
    char shell[] = "sh";
    char flag[] = "-c";
    std::string text = command;
    char* const arguments[] = {shell, flag, text.data(), nullptr};
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return;
    // The signal mask a shell gives its children: none blocked (the
    // simulator's caught signals go back to their default action at the exec).
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    pid_t child;
    posix_spawn(&child, "/bin/sh", nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
}
