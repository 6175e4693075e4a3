/*
 * Moves host frames from a worker thread to the simulation thread. The worker stores them through
 * putFrame, which raises the asynchronous signal when the ring grants the claim, and the signal's
 * callback drains the ring into the port. The constructor wires the signal, and initSignal has to
 * run before the first startProcess.
 */
#include "net/bridge/vep_backend.h"

#include "framework/clock/async_signal.h"
#include "framework/connect/behaviour_binding.h"
#include "net/bridge/host_bridge_component.h"
#include "net/vep/ethernet_frame.h"
#include "net/vep/virtual_ethernet.h"
#include "runtime/system_helpers.h"

VEPBackend::VEPBackend(loom::SimulationEngine* context, HostBridgeComponent& owner, VirtualEthernet& port,
                       uint32_t offloadFlags)
    : offloadFlags_(offloadFlags),
      owner_(owner),
      port_(port),
      signal_(std::make_unique<loom::AsyncSignal>("async", context)) {
    raiser_.connectTo(signal_->findPort("async_control"));
    signal_->findPort("async_callback")->connectTo(&callback_);
    loom::bindBehaviour<&VEPBackend::deliverFrames>(callback_.connector.signal, this);
    signalControl_.connectTo(signal_->findPort("$control"));
}

VEPBackend::~VEPBackend() {
    // The worker is joined first because it stores in the ring and raises the signal. The signal
    // then goes while the ports connected to it still exist.
    stopProcess();
    ring_.clear();
    signal_.reset();
}

bool VEPBackend::setOffload(uint32_t flags) {
    offloadFlags_ = flags;
    return true;
}

void VEPBackend::initSignal() {
    signalControl_.connector.init();
}

void VEPBackend::startProcess() {
    stopProcess();
    prepare();
    worker_ = std::thread([this] {
        setThreadName(nullptr, "GLW VEPBackend");
        while (!stopRequested_.load()) process();
    });
}

void VEPBackend::stopProcess() {
    if (!worker_.joinable()) return;
    // The flag is set before the wakeup, so a pass that it ends finds the loop condition false. It
    // is cleared only after the join, or the worker could miss it; the next start needs it false.
    stopRequested_.store(true);
    wakeup();
    worker_.join();
    stopRequested_.store(false);
    ring_.clear();
}

bool VEPBackend::putFrame(const uint8_t* data, uint32_t length) {
    if (!ring_.put(data, length)) return false;
    // The length is tested first, so an empty frame never takes the claim.
    if (length != 0 && ring_.claimHandOver()) handOver();
    return true;
}

void VEPBackend::handOver() {
    raiser_.connector.signal();
}

void VEPBackend::deliverFrames() {
    // Nothing a delivery does binds or unbinds the port, so one look serves
    // the whole run.
    if (port_.connector.sendToMaster.isUnbound()) {
        ring_.drain([](void*, uint8_t*, uint32_t) {}, nullptr);
    } else {
        ring_.drain(&VEPBackend::deliverOne, this);
    }
}

void VEPBackend::deliverOne(void* backend, uint8_t* data, uint32_t length) {
    EthernetFrame frame(data, static_cast<int32_t>(length));
    static_cast<VEPBackend*>(backend)->port_.connector.sendToMaster(&frame);
}

std::ostream& VEPBackend::messagePrefix(int32_t severity) {
    return owner_.messageStream(severity) << owner_.path() << ": ";
}
