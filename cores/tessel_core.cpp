/*
 * Boots the core out of reset, accounts for its clock cycles and loads ELF images over its bus
 * port. The reset and cpuwait handlers record their pin and call wake(); the scheduler thread then
 * tests bootDue() and runs boot(), which fetches two words and ends in setRunning(true). From
 * there cycles are derived from simulated time: closed stretches are summed, and the open one is
 * measured on demand. Pins may change before initOwnPart() makes the thread, because the thread
 * tests the recorded flags before it first waits.
 */
#include "cores/tessel_core.h"

#include "cores/elf_load_turns.h"
#include "cores/tessel_core_adapter.h"
#include "framework/component/message_severity.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/schedaccess/tick_conversion.h"
#include "framework/sched/stop_query.h"
#include "opal/control/opal_shutdown_signal.h"
#include "opal/instance/opal_instance.h"
#include "runtime/text/shown_text.h"

#include <cinttypes>
#include <cstdio>

namespace velk {

namespace {
// Clears the low two bits of the fetched stack pointer, which is word aligned: 0x20001003 becomes
// 0x20001000.
constexpr uint32_t kVectorMask = ~uint32_t{3};
// Bit 0 of a reset vector marks Thumb state and is not part of the address: a vector of 0x00000401
// starts at 0x00000400.
constexpr uint32_t kThumbBit = 1;
// The heartbeat's period when the scheduler's global quantum is not set.
constexpr double kFallbackQuantumSeconds = 400e-6;
}  // namespace

// Keeps simulated time passing while the core runs.
struct TesselCore::Heartbeat : loom::v1_scheduler::TimerCallback {
    explicit Heartbeat(TesselCore& core) : core(core), name(core.runnableName_ + ".heartbeat") {}
    const char* getName() override { return name.c_str(); }
    // The answer is the ticks to the next expiry. After a stop it is 0, so the timer lapses, and
    // setRunning() sets it again at the next start.
    uint64_t timerCallback() override { return core.running_ ? core.quantumTicks() : 0; }

    TesselCore& core;
    std::string name;
};

// One element of the interrupt input array.
struct TesselCore::InputSignal {
    // Each input keeps its own line number, since the bound behaviour receives only the new state
    // and setIrq() needs to know which line changed.
    InputSignal(TesselCore* core, uint32_t line) : core(core), line(line) {
        loom::bindBehaviour<&InputSignal::setValue>(port.connector.setValue, this);
    }
    void setValue(loom::SignalState state) { core->setIrq(line, state); }

    TesselCore* core;
    uint32_t line;
    Signal port;
};

// The initialisers rely on the order of the members: busAccess_ keeps a reference to qfxbusM_,
// which is declared before it. masterId() and the interrupt count read parameters, so the base
// class has to be constructed first.
TesselCore::TesselCore(const std::string& qualifiedName, loom::SimulationEngine* engine,
                       const loom::Params& properties)
    : loom::CompositeComponent(qualifiedName.c_str(), engine, properties, tesselCoreDescription()),
      runnableName_(getHierarchicalName() + ".thread"),
      busAccess_(qfxbusM_, masterId()),
      interrupts_(static_cast<uint32_t>(integerParameter(kNumIrqRow))) {
    // These must exist before publishPorts(), which takes the address of the port inside each.
    for (uint32_t line = 0; line < kTesselIrqLines; ++line)
        irqs_[line] = std::make_unique<InputSignal>(this, line);
    qfxbusM_.initialise(0, getHierarchicalName() + ".qfxbus_m", nullptr, nullptr);
    idau_.initialise(0, getHierarchicalName() + ".idau", nullptr, nullptr);
    bindBehaviours();
    publishPorts();
    registers_.reset();
    applyOwnParameters();
}

// Defined here, where InputSignal and Heartbeat are complete types, as their unique_ptr members
// require. Members go in reverse order: the heartbeat timer before its callback, the thread before
// the signal it waits on.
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
    loom::bindBehaviour<&TesselCore::setPoReset>(poreset_.connector.setValue, this);
    loom::bindBehaviour<&TesselCore::setSysReset>(sysreset_.connector.setValue, this);
    loom::bindBehaviour<&TesselCore::setNmi>(nmi_.connector.setValue, this);
    loom::bindBehaviour<&TesselCore::setDebugEnable<0>>(dbgen_.connector.setValue, this);
    loom::bindBehaviour<&TesselCore::setDebugEnable<1>>(niden_.connector.setValue, this);
    loom::bindBehaviour<&TesselCore::setDebugEnable<2>>(spiden_.connector.setValue, this);
    loom::bindBehaviour<&TesselCore::setDebugEnable<3>>(spniden_.connector.setValue, this);
    loom::bindBehaviour<&TesselCore::setInitSVtor>(initSVtor_.connector.setValue, this);
    loom::bindBehaviour<&TesselCore::setIdauInvalidateRegion>(idauInvalidateRegion_.connector.setValue, this);
    loom::bindBehaviour<&TesselCore::cyclesRun>(ticks_.connector.getValue, this);
    loom::bindBehaviour<&TesselCore::runState>(ticks_.connector.getRunState, this);
}

quorix::QEDI* TesselCore::makeDebugAdapter() {
    return new TesselCoreAdapter(this, systemComponentOf(engine_));
}

void TesselCore::describeDebugInstance() {
    // Dropped first, so that the former description is gone before a new one is made, and none is
    // left when the instance is absent or unregistered.
    opalInstance_.reset();
    opal::r0main::OpalInstance* instance = debugInstance();
    if (instance && instance->isRegistered())
        opalInstance_ = std::make_unique<TesselOpalInstance>(*this, *instance);
}

void TesselCore::initOwnPart() {
    scheduler_ = getScheduler();
    // A repeated call changes nothing once the thread exists. Without a scheduler there is no
    // thread, so the core stays held.
    if (!scheduler_ || thread_) return;
    wake_.reset(scheduler_->createThreadSignal("wake"));
    heartbeat_ = std::make_unique<Heartbeat>(*this);
    heartbeatTimer_.reset(scheduler_->createTimer(heartbeat_->getName(), heartbeat_.get()));
    thread_.reset(scheduler_->createThread(runnableName_.c_str(), this));
    // Started last, because threadProc() may wait on wake_. With no pin asserted the first pass
    // boots at once, as bootPending_ starts out true.
    thread_->start();
}

// --- states ---

TesselCore::State TesselCore::state() const {
    // Tested first, because a locked-up core is still clocked and so has running_ set as well.
    if (lockedUp_) return State::lockup;
    return running_ ? State::running : State::held;
}

// Opens or closes a stretch of counted time. A stretch from tick 1000 to tick 5000 adds the cycles
// of 4000 ticks to cyclesBefore_. The early return keeps a repeated start from moving
// runningSince_ and losing cycles.
void TesselCore::setRunning(bool running) {
    if (running == running_) return;
    if (running) {
        runningSince_ = scheduler_ ? scheduler_->getCurrentTime() : 0;
        // A short stop can leave the timer from the previous run pending; it then simply carries
        // on.
        if (heartbeatTimer_ && !heartbeatTimer_->isSet()) heartbeatTimer_->set(quantumTicks());
    } else {
        cyclesBefore_ += cyclesSince(runningSince_);
    }
    running_ = running;
}

// Only a power-on reset forgets the value received on "initsvtor", so the next boot takes the
// parameter instead. The cycle count is not cleared: setRunning(false) adds the open stretch to
// it. The boot itself is left to the thread, once no pin holds the core.
void TesselCore::enterReset(bool powerOn) {
    if (powerOn) initSVtorReceived_ = false;
    registers_.reset();
    interrupts_.reset();
    lockedUp_ = false;
    bootPending_ = true;
    setRunning(false);
    wake();
}

void TesselCore::resetOwnState(int level) {
    // Level 0 is the power-on reset; every other level keeps the "initsvtor" value.
    enterReset(level == 0);
}

void TesselCore::wake() {
    // Before initOwnPart() there is no signal yet, and the recorded flags are enough.
    if (wake_) wake_->notify();
}

void TesselCore::setPoReset(loom::SignalState state) {
    poResetAsserted_ = state == loom::SignalState::Asserted;
    // Only assertion resets. Release finds bootPending_ still set, and the wake below lets the
    // thread boot.
    if (poResetAsserted_) enterReset(true);
    wake();
}

void TesselCore::setSysReset(loom::SignalState state) {
    sysResetAsserted_ = state == loom::SignalState::Asserted;
    if (sysResetAsserted_) enterReset(false);
    wake();
}

void TesselCore::setCpuWait(loom::SignalState state) {
    cpuwaitAsserted_ = state == loom::SignalState::Asserted;
    // A booted core goes on where it was held; one not booted yet boots on
    // its thread.
    const bool booted = !bootPending_ && !poResetAsserted_ && !sysResetAsserted_;
    // A locked-up core counts as booted too, so its cycles stop and resume with cpuwait.
    setRunning(!cpuwaitAsserted_ && booted);
    wake();
}

void TesselCore::setIrq(uint32_t line, loom::SignalState state) {
    interrupts_.setLine(line, state == loom::SignalState::Asserted);
}

void TesselCore::setNmi(loom::SignalState state) {
    interrupts_.setNmi(state == loom::SignalState::Asserted);
}

void TesselCore::setInitSVtor(unsigned int value) {
    initSVtorReceived_ = true;
    initSVtorValue_ = value;
}

void TesselCore::setIdauInvalidateRegion(unsigned long value) {
    ++idauInvalidations_;
    idauLastValue_ = value;
}

template <uint32_t Bit>
void TesselCore::setDebugEnable(loom::SignalState state) {
    if (state == loom::SignalState::Asserted) {
        // With Bit 2 (spiden), the mask is 4: enables of 0b0011 become 0b0111, and release
        // restores 0b0011.
        debugEnables_ |= 1u << Bit;
    } else {
        debugEnables_ &= ~(1u << Bit);
    }
}

// --- the thread ---

bool TesselCore::bootDue() const {
    return bootPending_ && !poResetAsserted_ && !sysResetAsserted_ && !cpuwaitAsserted_;
}

// The condition is tested before each wait and after each wake, so a wake with nothing due, such
// as one sent while a reset is asserted, just leads back to waiting.
void TesselCore::threadProc() {
    for (;;) {
        while (!bootDue()) scheduler_->wait(wake_.get());
        boot();
    }
}

void TesselCore::driveOutputs(loom::SignalState lockup) {
    const std::pair<Signal*, loom::SignalState> outputs[] = {
        {&lockup_, lockup},
        {&sysresetreq_, loom::SignalState::Released},
        {&sleeping_, loom::SignalState::Released},
    };
    // An output that nothing is connected to is skipped.
    for (const auto& [port, value] : outputs)
        if (!port->connector.setValue.isUnbound()) port->connector.setValue(value);
}

void TesselCore::boot() {
    // Cleared before the fetch, so that a reset arriving during it sets the flag again and the
    // thread boots once more.
    bootPending_ = false;
    driveOutputs(loom::SignalState::Released);
    // The flag decides, not the value, so a received 0 is a valid vector base.
    vtor_ = initSVtorReceived_ ? initSVtorValue_ : static_cast<uint32_t>(integerParameter(kInitSVtorRow));
    uint32_t words[2] = {};
    for (uint32_t i = 0; i < 2; ++i) {
        // With a base of 0x10000000, the stack pointer comes from 0x10000000 and the reset vector
        // from 0x10000004.
        const uint32_t address = vtor_ + 4 * i;
        const qfx::Tx_Result result = busAccess_.fetchWord(address, words[i]);
        if (result.isOK()) continue;
        // The first failure ends the fetch, and the registers keep their reset values because
        // neither word is used.
        lockedUp_ = true;
        if (!lockup_.connector.setValue.isUnbound()) lockup_.connector.setValue(loom::SignalState::Asserted);
        char text[96];
        std::snprintf(text, sizeof text, "lockup: vector fetch at 0x%08" PRIx32 " failed (%s)", address,
                      qfx::resultName(result));
        report(text, loom::kSeverityWarning);
        break;
    }
    if (!lockedUp_) {
        registers_.r[TesselRegisterFile::kStackPointer] = words[0] & kVectorMask;
        registers_.r[TesselRegisterFile::kProgramCounter] = words[1] & ~kThumbBit;
    }
    // A locked-up core is still clocked: its cycles count until the next reset.
    setRunning(true);
}

// --- cycles ---

uint64_t TesselCore::quantumTicks() {
    const uint64_t quantum = scheduler_->getGlobalQuantum();
    // A zero quantum would give the heartbeat no period. With ticks of 1 ps, the fallback of 400
    // microseconds is 400,000,000 ticks.
    return quantum ? quantum : loom::secondsToTicksAt(kFallbackQuantumSeconds, scheduler_->getTickLength());
}

loom::v1_scheduler::FrequencySource* TesselCore::clockSource() {
    // Asks the connected clock only while none is known; setClock() replaces the kept source.
    if (!clock_ && !clkIn_.connector.getClock.isUnbound()) clock_ = clkIn_.connector.getClock();
    return clock_;
}

// startTicks must not lie after the current time, as the difference is unsigned. Without a clock
// or scheduler, no cycles are counted.
uint64_t TesselCore::cyclesSince(uint64_t startTicks) {
    loom::v1_scheduler::FrequencySource* source = clockSource();
    if (!source || !scheduler_) return 0;
    return loom::ticksToCycles(scheduler_->getCurrentTime() - startTicks, source, scheduler_);
}

std::unique_ptr<loom::v1_scheduler::Timer> TesselCore::createTimer(
    const char* name, loom::v1_scheduler::TimerCallback* callback) {
    if (!scheduler_) return nullptr;
    return std::unique_ptr<loom::v1_scheduler::Timer>(scheduler_->createTimer(name, callback));
}

uint64_t TesselCore::cycleTicks(uint64_t cycles) {
    loom::v1_scheduler::FrequencySource* source = clockSource();
    return source && scheduler_ ? loom::cyclesToTicks(cycles, source, scheduler_) : 0;
}

uint64_t TesselCore::tickCycles(uint64_t ticks) {
    loom::v1_scheduler::FrequencySource* source = clockSource();
    return source && scheduler_ ? loom::ticksToCycles(ticks, source, scheduler_) : 0;
}

uint64_t TesselCore::currentTicks() {
    return scheduler_ ? scheduler_->getCurrentTime() : 0;
}

uint64_t TesselCore::cyclesRun() {
    // With 300 cycles in closed stretches and 50 in the open one the answer is 350; reading it
    // changes no state.
    return cyclesBefore_ + (running_ ? cyclesSince(runningSince_) : 0);
}

// --- messages and images ---

void TesselCore::report(const std::string& text, int32_t severity) {
    reportMessage(getHierarchicalName() + ": " + text, severity);
}

ElfPieceWriter TesselCore::secureWriter() {
    // Writes with the default width of one byte, and succeeds only if every byte answered OK.
    // Bytes around a failed one are still tried, so a failed piece may be partly written. The
    // writer holds `this` and must not outlive the core.
    return [this](uint64_t address, const uint8_t* data, size_t length) {
        return busAccess_.debugWrite(TesselView::secure, address, data, length).ok();
    };
}

ElfStopQuery TesselCore::stopQuery() {
    auto* query = scheduler_ ? static_cast<loom::v1_scheduler::StopQuery*>(
                                   scheduler_->findInterface(loom::v1_scheduler::kStopQueryName, 0, nullptr))
                             : nullptr;
    // An empty query stands for no scheduler, or for one that does not offer the interface.
    if (query == nullptr) return {};
    return [query] { return query->stopPending(); };
}

ElfLoadResult TesselCore::reportedLoad(const std::string& what, ElfLoadResult result) {
    if (!result.ok()) report("cannot load " + what + ": " + result.reason, loom::kSeverityError);
    return result;
}

ElfLoadResult TesselCore::load(
    const std::string& what, const LoadTurn& meanwhile,
    const std::function<ElfLoadResult(const ElfPieceWriter&, const ElfStopQuery&)>& body) {
    if (!meanwhile) return reportedLoad(what, body(secureWriter(), stopQuery()));
    // `turns` lives only for this call, so the body must be done with its writer and stop query
    // when it returns.
    ElfLoadTurns turns(secureWriter(), stopQuery(), opal::r0main::isShutdownSignalled, meanwhile,
                       kLoadPartBytes);
    return reportedLoad(what, body(turns.writer(), turns.stopQuery()));
}

ElfLoadResult TesselCore::loadImage(const std::string& file, const LoadTurn& meanwhile) {
    // Capturing by reference is fine here, since load() runs the body before it returns.
    return load(glr::quoted(file), meanwhile, [&](const ElfPieceWriter& write, const ElfStopQuery& stop) {
        return loadElfImage(file, write, stop);
    });
}

ElfLoadResult TesselCore::loadImageData(const uint8_t* bytes, size_t size, const LoadTurn& meanwhile) {
    return load("the image data", meanwhile, [&](const ElfPieceWriter& write, const ElfStopQuery& stop) {
        return loadElfImage(bytes, size, write, stop);
    });
}

void TesselCore::loadApplicationOwnPart(const std::string& file) {
    // The result can be dropped, because a failure has already been reported by reportedLoad().
    loadImage(file);
}

}  // namespace velk
