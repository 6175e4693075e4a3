// The export layer's end of the top component's "$control" port: it drives
// the life cycle of the tree and receives the tree's messages.
#pragma once

#include "framework/component/component_base.h"
#include "framework/protocol/loom_control_protocol.h"

#include <functional>
#include <string>

namespace rvx {

class rvx_control_driver {
public:
    // `request_shutdown` is called for a fatal message (after it was printed
    // and counted) and for "quit"; `printed` (may be empty) with each message
    // as it was printed, without the line end.
    explicit rvx_control_driver(std::function<void()> request_shutdown,
                                std::function<void(const std::string&)> printed = {});
    ~rvx_control_driver();

    // Binds to `top`'s "$control"; false when it publishes none.
    bool bind(loom::ComponentBase& top);

    void configure(const loom::Params& params);
    void init();
    void interconnect();
    void reset(int level);
    void populate_qedi_map(loom::InterfaceMap& map);
    void terminate();

    // Prints by severity; errors and fatal messages (severity -2) are counted.
    void message(const std::string& text, int severity);

private:
    std::string call_sim_engine(const std::string&) { return ""; }
    void quit();

    loom::LOOMControlProtocol port_;
    loom::ComponentBase* top_ = nullptr;
    std::function<void()> request_shutdown_;
    std::function<void(const std::string&)> printed_;
};

}  // namespace rvx
