/*
 * Routes what components ask for through "simExec" to the simulation controller or to the standard
 * output and error streams. Both failure paths, a fatal error and a kill, write their line, count
 * an error and then join the ordinary shutdown, so an ending has one sequence whatever caused it.
 */
#include "rvx/framework/rvx_system_component.h"

#include "framework/connect/behaviour_binding.h"
#include "rvx/framework/rvx_framework.h"

#include <iostream>

namespace rvx {

rvx_system_component::rvx_system_component(rvx_simcontrol_if* controller,
                                           quorix::CAInterface* global_interface)
    : loom::Component("rvx_system_component", nullptr),
      controller_(controller),
      global_interface_(global_interface),
      exec_control_(controller) {
    auto& c = sim_exec_.connector;
    loom::bindBehaviour<&rvx_system_component::stop>(c.stop, this);
    loom::bindBehaviour<&rvx_system_component::stop_and_fatal_error>(c.stopAndFatalError, this);
    loom::bindBehaviour<&rvx_system_component::shutdown>(c.simShutdown, this);
    loom::bindBehaviour<&rvx_system_component::message>(c.simMessage, this);
    loom::bindBehaviour<&rvx_system_component::killed>(c.simKilled, this);
    loom::bindBehaviour<&rvx_system_component::global_interface>(c.getGlobalInterface, this);
    publishSlavePort("simExec", &sim_exec_);
    publishSlavePort("qediExec", &exec_control_.port());
}

// Leaves the execution control open, unlike shutdown, so a stop alone does not end the debuggers'
// access.
void rvx_system_component::stop() {
    if (controller_) controller_->stop();
}

void rvx_system_component::stop_and_fatal_error(const std::string& text) {
    std::cerr << "FATAL ERROR: " << text << std::endl;
    rvx_add_error();
    shutdown();
}

void rvx_system_component::shutdown() {
    // The execution control is shut down before the controller is told, and also when there is no
    // controller.
    exec_control_.shut_down();
    if (controller_) controller_->shutdown();
}

void rvx_system_component::message(const char* text) {
    // A null text still prints an empty line; std::endl flushes, so the message appears at once.
    std::cout << (text ? text : "") << std::endl;
}

void rvx_system_component::killed() {
    std::cerr << "ERROR: the simulation was killed" << std::endl;
    rvx_add_error();
    shutdown();
}

}  // namespace rvx
