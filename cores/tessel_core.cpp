#include "cores/tessel_core.h"

#include "framework/connect/behaviour_binding.h"
#include "framework/schedaccess/tick_conversion.h"

namespace velk {

namespace {
// Cycles per quantum when the scheduler's global quantum is not set.
constexpr uint64_t kFallbackQuantumCycles = 10000;
}  // namespace

// One element of the interrupt input array.
struct TesselCore::InputSignal {
    InputSignal(TesselCore* core, uint32_t line) : core(core), line(line) {
        loom::bindBehaviour<&InputSignal::setValue>(port.connector.setValue, this);
    }
    void setValue(loom::SignalState state) { core->setIrq(line, state); }

    TesselCore* core;
    uint32_t line;
    Signal port;
};

TesselCore::TesselCore(const std::string& qualifiedName, loom::SimulationEngine* engine,
                       const loom::Params& properties)
    : loom::ComponentWithSchedulerAccess(qualifiedName, engine),
      parameters_(TesselParameters::fromProperties(properties)),
      runnableName_(getHierarchicalName() + ".thread") {
    for (uint32_t line = 0; line < kTesselIrqLines; ++line)
        irqs_[line] = std::make_unique<InputSignal>(this, line);
    bindBehaviours();
    qfxbusM_.initialise(0, getHierarchicalName() + ".qfxbus_m", nullptr, nullptr);
    idau_.initialise(0, getHierarchicalName() + ".idau", nullptr, nullptr);
    publishPorts();
}

TesselCore::~TesselCore() = default;

void TesselCore::publishPorts() {
    publishSlavePort("idau_invalidate_region", &idauInvalidateRegion_);
    publishSlavePort("clk_in", &clkIn_);
    publishSlavePort("stclk", &stclk_);
    for (uint32_t line = 0; line < kTesselIrqLines; ++line)
        publishSlavePortIndexed("irq", &irqs_[line]->port, line);
    const std::pair<const char*, Signal*> inputs[] = {
        {"nmi", &nmi_},         {"dbgen", &dbgen_},     {"niden", &niden_},     {"spiden", &spiden_},
        {"spniden", &spniden_}, {"cpuwait", &cpuwait_}, {"poreset", &poreset_}, {"sysreset", &sysreset_},
    };
    for (const auto& [name, port] : inputs) publishSlavePort(name, port);
    publishSlavePort("initsvtor", &initSVtor_);
    const std::pair<const char*, Signal*> outputs[] = {
        {"lockup", &lockup_}, {"sysresetreq", &sysresetreq_}, {"sleeping", &sleeping_}};
    for (const auto& [name, port] : outputs) publishMasterPort(name, port);
    publishMasterPort("ticks", &ticks_);
    publishMasterPort("qfxbus_m", &qfxbusM_);
    publishMasterPort("idau", &idau_);
    publishSlavePort("ahbs", &ahbs_);
}

void TesselCore::bindBehaviours() {
    loom::bindBehaviour<&TesselCore::setClock>(clkIn_.connector.setClock, this);
    loom::bindBehaviour<&TesselCore::setCpuWait>(cpuwait_.connector.setValue, this);
    loom::bindBehaviour<&TesselCore::cyclesRun>(ticks_.connector.getValue, this);
    loom::bindBehaviour<&TesselCore::runState>(ticks_.connector.getRunState, this);
    loom::bindBehaviour<&TesselCore::start>(controlPort().connector.init, this);
}

void TesselCore::start() {
    if (!scheduler || thread_) return;
    released_.reset(scheduler->createThreadSignal("cpuwait_released"));
    thread_.reset(scheduler->createThread(runnableName_.c_str(), this));
    thread_->start();
}

loom::v1_scheduler::FrequencySource* TesselCore::clockSource() {
    if (!clock_ && !clkIn_.connector.getClock.isUnbound()) clock_ = clkIn_.connector.getClock();
    return clock_;
}

void TesselCore::setCpuWait(loom::SignalState state) {
    held_ = state == loom::SignalState::Asserted;
    if (!held_ && released_) released_->notify();
}

void TesselCore::setIrq(uint32_t line, loom::SignalState state) {
    irqLevels_.set(line, state == loom::SignalState::Asserted);
}

uint64_t TesselCore::cyclesSince(uint64_t startTicks) {
    loom::v1_scheduler::FrequencySource* source = clockSource();
    if (!source || !scheduler) return 0;
    return loom::ticksToCycles(scheduler->getCurrentTime() - startTicks, source, scheduler);
}

uint64_t TesselCore::cyclesRun() {
    return cyclesBefore_ + (running_ ? cyclesSince(runningSince_) : 0);
}

uint64_t TesselCore::quantumCycles() {
    loom::v1_scheduler::FrequencySource* source = clockSource();
    const uint64_t cycles =
        source ? loom::ticksToCycles(scheduler->getGlobalQuantum(), source, scheduler) : 0;
    return cycles ? cycles : kFallbackQuantumCycles;
}

void TesselCore::threadProc() {
    for (;;) {
        while (held_) scheduler->wait(released_.get());
        runningSince_ = scheduler->getCurrentTime();
        running_ = true;
        loom::v1_scheduler::FrequencySource* source = clockSource();
        if (source && source->getFrequency() > 0)
            scheduler->wait(quantumCycles(), source);
        else
            scheduler->wait(scheduler->getGlobalQuantum() ? scheduler->getGlobalQuantum() : 1);
        cyclesBefore_ += cyclesSince(runningSince_);
        running_ = false;
    }
}

}  // namespace velk
