/*
 * Joins what power policy units share: a bus slave child in front of a register map, signal ports,
 * trace sources and the debug adapter. An access arrives at the device port, is checked against
 * the access rule and goes to the register map, which gets this object to report to; the report
 * methods fire the trace sources. A derived class fills the map through mapRegister, then has the
 * debug registers built, and supplies the reactions to reset, wake and standby changes.
 */
#include "peripherals/power/ppu_base.h"

#include <stdexcept>

#include "bus/protocol/subcomponent_name.h"
#include "bus/slave/bus_slave_factory.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/property/property_defaults.h"
#include "framework/property/property_map.h"
#include "framework/property/property_ref.h"
#include "framework/trace/component_trace.h"
#include "peripherals/common/access_rules.h"
#include "peripherals/common/register_lanes.h"
#include "peripherals/power/ppu_base_qedi.h"

namespace PPUBaseNS {

namespace {

constexpr const char* kBusSlaveName = "busslave";
constexpr loom::periph::AccessRule kAccessRule = loom::periph::AccessRule::ExactlyFour;

}  // namespace

PowerPolicyUnitBase::PowerPolicyUnitBase(const std::string& name, loom::SimulationEngine* context,
                                         const loom::Params& params)
    : ComponentWithSchedulerAccess(name, context), PowerUnitParameters(readPowerUnitParameters(params)) {
    // Comes first because the connections below look up ports of the slave.
    createBusSlave(context, params);

    publishSlavePort("qfxbus_s", &qfxbus_s_);
    publishSlavePort("standbywfi", &standbywfi_);
    publishSlavePort("smpen", &smpen_);
    publishSlavePort("wakerequest", &wakerequest_);
    publishMasterPort("irq", &irq_);
    publishMasterPort("powerdown", &powerdown_);
    publishPeerPort("ppuhwstat", &ppuhwstat_);

    qfxbus_s_.connectTo(busSlave_->findPort("qfxbus_s"));
    busSlave_->findPort("device")->connectTo(&device_);

    // Must exist before registerTraceSources, which asks the adapter for the trace registry.
    qedi_ = std::make_unique<PPUBase_QEDI>(*this, context);
    registerInterface("", static_cast<quorix::QEDI*>(qedi_.get()));

    auto& control = controlPort().connector;
    loom::bindBehaviour<&PowerPolicyUnitBase::reset>(control.reset, this);
    loom::bindBehaviour<&loom::Component::populateQEDIMap>(control.populateQEDIMap, this);
    auto& device = device_.connector;
    loom::bindBehaviour<&PowerPolicyUnitBase::deviceRead>(device.read, this);
    loom::bindBehaviour<&PowerPolicyUnitBase::deviceRead>(device.debugRead, this);
    loom::bindBehaviour<&PowerPolicyUnitBase::deviceWrite>(device.write, this);
    // Debug accesses take the same path as bus accesses, so they change registers and leave traces
    // in the same way.
    loom::bindBehaviour<&PowerPolicyUnitBase::deviceWrite>(device.debugWrite, this);
    // This handler and the wake handler are pure virtual here, so no signal may arrive before the
    // derived class is constructed.
    loom::bindBehaviour<&PowerPolicyUnitBase::standbyWfiChanged>(standbywfi_.connector.setValue, this);
    loom::bindBehaviour<&PowerPolicyUnitBase::smpenChanged>(smpen_.connector.setValue, this);
    loom::bindBehaviour<&PowerPolicyUnitBase::wakeRequestChanged>(wakerequest_.connector.setValue, this);

    registerTraceSources();
}

PowerPolicyUnitBase::~PowerPolicyUnitBase() {
    // The destructor's body runs before the members are destroyed, so the interface is withdrawn
    // while the adapter still exists.
    unregisterInterface("");
}

void PowerPolicyUnitBase::createBusSlave(loom::SimulationEngine* context, const loom::Params& params) {
    loom::Params slaveParams = loom::extractChildProperties(params, kBusSlaveName);
    loom::PropertyRef size(slaveParams, "size");
    // Set after the child's properties are taken out of params, so the window size comes from
    // kWindowBytes and not from the caller.
    loom::setPropertyULong(size, kWindowBytes);
    qfx::BusSlaveFactory* factory = qfx::createBusSlaveFactory();
    try {
        busSlave_ =
            factory->instantiate(qfx::makeSubcomponentName(*this, kBusSlaveName), context, slaveParams);
    } catch (...) {
        // The factory is released on both paths; without this, a failing instantiate would leave
        // its reference held.
        factory->release();
        throw;
    }
    factory->release();
    addChildComponent(busSlave_);
}

void PowerPolicyUnitBase::registerTraceSources() {
    // The adapter may offer no trace interface; the sources then still get their fields described
    // but are not added anywhere.
    auto* registry =
        dynamic_cast<loom::ComponentTrace*>(qedi_->findInterface("loom.ComponentTrace", 0, nullptr));
    // A generic lambda, because the five sources have different types. Fields are described first,
    // so a source is complete when the registry receives it.
    const auto add = [registry](auto& source) {
        source.describeFields();
        if (registry != nullptr) registry->addEventSource(&source);
    };
    add(traceRegRead_);
    add(traceRegWrite_);
    add(traceWriteToReadOnly_);
    add(traceReadToWriteOnly_);
    add(traceUnimplemented_);
}

void PowerPolicyUnitBase::mapRegister(uint64_t offset, KitsNS::RegisterBase& reg) {
    if (!registerMap_.add(offset, reg)) throw std::logic_error("two registers at one offset: " + reg.name);
}

// The base constructor cannot do this itself: the map is empty until the derived class has added
// its registers.
void PowerPolicyUnitBase::buildDebugRegisters() {
    qedi_->buildRegisterGroup(registerMap_);
}

uint32_t PowerPolicyUnitBase::readRegister(uint64_t offset) {
    return registerMap_.readRegister(offset, *this);
}

void PowerPolicyUnitBase::writeRegister(uint64_t offset, uint32_t value) {
    registerMap_.writeRegister(offset, value, *this);
}

qfx::Tx_Result PowerPolicyUnitBase::deviceRead(qfx::ReadTransaction tx) {
    // The check comes before the register map, so a refused access neither changes a register nor
    // fires a trace.
    if (!loom::periph::acceptsRead(kAccessRule, tx)) return loom::periph::REFUSED_ACCESS;
    loom::periph::answerRegisterRead(tx, readRegister(tx.getAddress()));
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result PowerPolicyUnitBase::deviceWrite(qfx::WriteTransaction tx) {
    if (!loom::periph::acceptsWrite(kAccessRule, tx)) return loom::periph::REFUSED_ACCESS;
    writeRegister(tx.getAddress(), loom::periph::writtenRegisterValue(tx));
    return qfx::Tx_Result::OK;
}

void PowerPolicyUnitBase::reset(int) {
    // Registers go first, so onReset can rely on their reset values. The latches such as smpEnable
    // are not touched here; what becomes of them at reset is up to onReset.
    registerMap_.resetAll();
    onReset();
}

// Only records the level, with any state other than Asserted counting as 0; the derived class
// reads the latch when it needs it.
void PowerPolicyUnitBase::smpenChanged(loom::SignalState state) {
    smpEnable = state == loom::SignalState::Asserted ? 1 : 0;
}

void PowerPolicyUnitBase::driveIrq(loom::SignalState state) {
    // The output may be left unconnected, and an unbound port must not be called; drivePowerdown
    // follows the same rule.
    if (!irq_.connector.setValue.isUnbound()) irq_.connector.setValue(state);
}

void PowerPolicyUnitBase::drivePowerdown(loom::SignalState state) {
    if (!powerdown_.connector.setValue.isUnbound()) powerdown_.connector.setValue(state);
}

void PowerPolicyUnitBase::sendPowerState(uint32_t oneHot) {
    ppuhwstat_.connector.setValue(oneHot);
}

// This and the following report methods are the register map's way back during readRegister and
// writeRegister. peekRegister hands the map no reporter, which is why it leaves no trace.
void PowerPolicyUnitBase::reportRead(uint64_t offset, uint32_t value, const std::string& name) {
    traceRegRead_.fire(offset, value, name.c_str());
}

void PowerPolicyUnitBase::reportWrite(uint64_t offset, uint32_t oldValue, uint32_t newValue,
                                      const std::string& name) {
    traceRegWrite_.fire(offset, oldValue, newValue, name.c_str());
}

void PowerPolicyUnitBase::reportWriteToReadOnly(uint64_t offset) {
    traceWriteToReadOnly_.fire(offset);
}

void PowerPolicyUnitBase::reportReadOfWriteOnly(uint64_t offset) {
    traceReadToWriteOnly_.fire(offset);
}

// One source covers both directions, with the read flag telling them apart.
void PowerPolicyUnitBase::reportUnimplemented(bool read, uint64_t offset) {
    traceUnimplemented_.fire(read, offset);
}

}  // namespace PPUBaseNS
