// The export layer's Opal debug server for one run: it listens once the tree
// is built and its instances are registered, and closes its connections at
// the end of the run, after the in-process instances have had their last
// messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace rvx {

class OpalRouter;
class OpalServer;

struct rvx_debug_server_settings {
    uint16_t port = 7100;
    std::string address = "127.0.0.1";
};

class rvx_debug_server {
public:
    // Listens and prints "Opal debug server listening on <address>:<port>" on
    // standard output (and a warning when other hosts may connect). A bad
    // address or a port in use prints one "error: ..." line and ends the
    // process with status 1.
    rvx_debug_server(OpalRouter& router, const rvx_debug_server_settings& settings);
    ~rvx_debug_server();
    rvx_debug_server(const rvx_debug_server&) = delete;
    rvx_debug_server& operator=(const rvx_debug_server&) = delete;

    // Writes what the connections still owe and closes them.
    void close();

private:
    std::unique_ptr<OpalServer> server_;
};

}  // namespace rvx
