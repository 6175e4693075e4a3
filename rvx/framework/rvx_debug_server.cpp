#include "rvx/framework/rvx_debug_server.h"

#include "runtime/process_exit.h"
#include "rvx/opal/rvx_opal_server.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace rvx {

namespace {

// The default limits, but for the time a debugger has to answer the
// program's requests, which GLW_RVX_OPAL_ANSWER_MS may set (in ms, above 0).
OpalServerLimits serverLimits() {
    OpalServerLimits limits;
    if (const char* answer = std::getenv("GLW_RVX_OPAL_ANSWER_MS")) {
        const long long ms = std::strtoll(answer, nullptr, 10);
        if (ms > 0) limits.answer = std::chrono::milliseconds(ms);
    }
    return limits;
}

}  // namespace

rvx_debug_server::rvx_debug_server(OpalRouter& router, const rvx_debug_server_settings& settings) {
    try {
        server_ = std::make_unique<OpalServer>(router, settings.address, settings.port, serverLimits());
    } catch (const std::exception& failure) {
        std::cout.flush();
        std::cerr << "error: " << failure.what() << std::endl;
        exitProcess(1);
    }
    std::cout << "Opal debug server listening on " << server_->endpoint() << "\n";
    if (server_->acceptsOtherHosts())
        std::cout
            << "WARNING: Opal debug server accepts connections from other hosts without authentication\n";
    std::cout.flush();
}

rvx_debug_server::~rvx_debug_server() = default;

void rvx_debug_server::close() {
    server_->close();
}

}  // namespace rvx
