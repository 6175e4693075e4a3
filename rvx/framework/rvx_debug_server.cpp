#include "rvx/framework/rvx_debug_server.h"

#include "runtime/process_exit.h"
#include "rvx/opal/rvx_opal_server.h"

#include <iostream>
#include <stdexcept>

namespace rvx {

rvx_debug_server::rvx_debug_server(OpalRouter& router, const rvx_debug_server_settings& settings) {
    try {
        server_ = std::make_unique<OpalServer>(router, settings.address, settings.port);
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
