/*
 * Links a top component's control port to the program around it. The constructor binds the
 * functions that the tree calls, `bind` then connects the port, and the life-cycle methods forward
 * through the connector, each doing nothing while its function is unbound. Messages and quit
 * requests come back the other way and may end in the shutdown callback.
 */
#include "rvx/framework/rvx_control_driver.h"

#include "framework/component/message_severity.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/port/port.h"
#include "rvx/framework/rvx_framework.h"

#include <iostream>

namespace rvx {

rvx_control_driver::rvx_control_driver(std::function<void()> request_shutdown,
                                       std::function<void(const std::string&)> printed)
    : request_shutdown_(std::move(request_shutdown)), printed_(std::move(printed)) {
    auto& c = port_.connector;
    loom::bindBehaviour<&rvx_control_driver::message>(c.message, this);
    loom::bindBehaviour<&rvx_control_driver::call_sim_engine>(c.callSimEngine, this);
    loom::bindBehaviour<&rvx_control_driver::quit>(c.quit, this);
}

rvx_control_driver::~rvx_control_driver() {
    // `top_` is set only after a successful connection, so an unconnected driver skips this. The
    // port is looked up anew, so the top component must outlive the driver.
    if (top_) port_.disconnectFrom(top_->lookupPort("$control"));
}

bool rvx_control_driver::bind(loom::ComponentBase& top) {
    loom::Port* control = top.lookupPort("$control");
    // A refused connection also gives false, and `top_` stays null.
    if (!control || !port_.connectTo(control)) return false;
    top_ = &top;
    return true;
}

void rvx_control_driver::configure(const loom::Params& params) {
    if (!port_.connector.configure.isUnbound()) port_.connector.configure(params);
}

void rvx_control_driver::init() {
    if (!port_.connector.init.isUnbound()) port_.connector.init();
}

void rvx_control_driver::interconnect() {
    if (!port_.connector.interconnect.isUnbound()) port_.connector.interconnect();
}

void rvx_control_driver::reset(int level) {
    if (!port_.connector.reset.isUnbound()) port_.connector.reset(level);
}

void rvx_control_driver::populate_qedi_map(loom::InterfaceMap& map) {
    if (!port_.connector.populateQEDIMap.isUnbound()) port_.connector.populateQEDIMap(map, "");
}

void rvx_control_driver::terminate() {
    if (!port_.connector.terminate.isUnbound()) port_.connector.terminate();
}

void rvx_control_driver::message(const std::string& text, int severity) {
    // Lower numbers are more severe, so this sends errors and anything worse to standard error.
    std::ostream& out = severity <= loom::kSeverityError ? std::cerr : std::cout;
    const std::string line = loom::severityPrefix(severity) + text;
    // std::endl flushes, so the line is out before a shutdown request below.
    out << line << std::endl;
    if (printed_) printed_(line);
    if (severity <= loom::kSeverityError) rvx_add_error();
    // Comes last so that the message is already printed, passed on and counted when the shutdown
    // begins.
    if (severity == loom::kSeverityFatal && request_shutdown_) request_shutdown_();
}

void rvx_control_driver::quit() {
    if (request_shutdown_) request_shutdown_();
}

}  // namespace rvx
