// The controller's construction and destruction: ports, subcomponents,
// parameters, behaviours and debug adapter; the channel register lookup and
// the inputs that only latch a value.
#include "dma/controller/uvo_dmac.h"

#include <iostream>

#include "bus/master/bus_master_factory.h"
#include "bus/protocol/subcomponent_name.h"
#include "bus/slave/bus_slave_factory.h"
#include "debug/core/factory_handle.h"
#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_qedi.h"
#include "dma/controller/uvo_dmac_sec_config.h"
#include "dma/controller/uvo_dmac_sec_ctrl.h"
#include "dma/controller/uvo_dmac_bus_interface_unit.h"
#include "dma/controller/uvo_dmac_status_unit.h"
#include "dma/controller/uvo_dmac_trigger_routing.h"
#include "framework/connect/behaviour_binding.h"
#include "opal/instance/opal_instance.h"

namespace {

using FactoryReference = loom::FactoryHandle;

// N is deduced from the array, so the number of published ports follows the declaration in the
// class. The published addresses point into the controller itself and stay valid only as long as
// it lives.
template <class PortClass, std::size_t N>
void publishPortArray(loom::Component& owner, const char* name, std::array<PortClass, N>& ports) {
    for (uint32_t i = 0; i < N; ++i) owner.publishPeerPortIndexed(name, &ports[i], i);
}

// Binds `Member` (index, the behaviour's argument) with the index fixed.
template <auto Member, class Connector>
void bindIndexed(Connector& connector, uvo_dmac* owner, uint32_t index) {
    // With index 3 on `trig_in_req`, a call setValue(state) arrives as onTriggerInRequest(3,
    // state). The word `template` is required because Connector is a dependent type; without it
    // the `<` would be parsed as a comparison.
    connector.addBindingAdapter(Connector::template adapter<Member>(owner, index));
}

// Binds `Member` to "setValue" of every element, with its index.
template <auto Member, class PortClass, std::size_t N>
void bindIndexedInputs(uvo_dmac* owner, std::array<PortClass, N>& ports) {
    // All elements share one handler, and the bound index is the only thing that tells it which
    // port was driven.
    for (uint32_t i = 0; i < N; ++i) bindIndexed<Member>(ports[i].connector.setValue, owner, i);
}

// The number is appended without padding: "qfxbus_stream_in_bus_slave_ch_" and 2 give
// "qfxbus_stream_in_bus_slave_ch_2".
std::string indexedChildName(const char* stem, unsigned index) {
    return stem + std::to_string(index);
}

}  // namespace

// Ports, device sides and register tables are members, so they already exist when the body runs
// and its steps can take their addresses. A disabled controller goes through the same steps and
// still publishes and binds everything; the latching handlers test `disabled_` themselves.
uvo_dmac::uvo_dmac(const std::string& name, loom::SimulationEngine* context, const loom::Params& params)
    : ComponentWithSchedulerAccess(name, context),
      qedi_(std::make_unique<uvo_dmacQEDI>(context, params)),
      traceSources_(makeTraceSources()),
      context_(context) {
    // One read of the parameters fills three members. This comes first because the dump below
    // depends on `config_`; the printout is then given the raw `params`, not the record.
    const UvoDmacParameters read = readUvoDmacParameters(params);
    disabled_ = read.disabled;
    config_ = read.config;
    givenCounts_ = read.given;
    if (config_.DUMP_CONFIG) printUvoDmacConfiguration(std::cout, getName(), params);

    publishPorts();
    createSubcomponents();
    bindInputs();
    bindControlBehaviours();
    registerDebugAdapter();
    // This handler belongs to the framework base, not to the controller, hence the Component
    // member in the binding.
    loom::bindBehaviour<&loom::Component::populateQEDIMap>(controlPort().connector.populateQEDIMap, this);
}

// The body runs before any member is destroyed, so the adapter and the debug instance still exist
// while they are withdrawn. The framework base outlives the members and would otherwise keep a
// registration for an adapter that is gone.
uvo_dmac::~uvo_dmac() {
    unregisterDebugInstance();
    unregisterInterface("");
}

// The strings are what the outside connects by, independent of the member names. The stream buses
// go through publishPortArray and so are published as peer ports, unlike the other three buses.
void uvo_dmac::publishPorts() {
    publishSlavePort("qfxbus_s", &qfxbus_s);
    publishMasterPort("qfxbus_m0", &qfxbus_m0);
    publishMasterPort("qfxbus_m1", &qfxbus_m1);
    publishPortArray(*this, "qfxbus_stream_in", qfxbus_stream_in);
    publishPortArray(*this, "qfxbus_stream_out", qfxbus_stream_out);
    publishPortArray(*this, "trig_in_req", trig_in_req);
    publishPortArray(*this, "trig_in_req_type", trig_in_req_type);
    publishPortArray(*this, "trig_in_ack", trig_in_ack);
    publishPortArray(*this, "trig_in_ack_type", trig_in_ack_type);
    publishPortArray(*this, "trig_out_req", trig_out_req);
    publishPortArray(*this, "trig_out_ack", trig_out_ack);
    publishPortArray(*this, "irq_channel", irq_channel);
    publishPeerPort("irq_comb_nonsec", &irq_comb_nonsec);
    publishPeerPort("irq_comb_sec", &irq_comb_sec);
    publishPeerPort("irq_comb_nonsec_err", &irq_comb_nonsec_err);
    publishPeerPort("irq_comb_sec_err", &irq_comb_sec_err);
    publishPeerPort("irq_sec_viol_err", &irq_sec_viol_err);
    publishPortArray(*this, "gpo_ch", gpo_ch);
    publishPeerPort("allch_stop_req_nonsec", &allch_stop_req_nonsec);
    publishPeerPort("allch_stop_req_sec", &allch_stop_req_sec);
    publishPeerPort("allch_pause_req_nonsec", &allch_pause_req_nonsec);
    publishPeerPort("allch_pause_req_sec", &allch_pause_req_sec);
    publishPeerPort("allch_stop_ack_nonsec", &allch_stop_ack_nonsec);
    publishPeerPort("allch_stop_ack_sec", &allch_stop_ack_sec);
    publishPeerPort("allch_pause_ack_nonsec", &allch_pause_ack_nonsec);
    publishPeerPort("allch_pause_ack_sec", &allch_pause_ack_sec);
    publishPortArray(*this, "ch_enabled", ch_enabled);
    publishPortArray(*this, "ch_err", ch_err);
    publishPortArray(*this, "ch_stopped", ch_stopped);
    publishPortArray(*this, "ch_paused", ch_paused);
    publishPortArray(*this, "ch_priv", ch_priv);
    publishPortArray(*this, "ch_nonsec", ch_nonsec);
    publishPeerPort("boot_en", &boot_en);
    publishPeerPort("boot_addr", &boot_addr);
    publishPeerPort("boot_memattr", &boot_memattr);
    publishPeerPort("boot_shareattr", &boot_shareattr);
    publishPeerPort("clk_in", &clk_in);
    publishPeerPort("reset_in", &reset_in);
}

// Stream children are made for all kChannels channels, whatever number the parameters give,
// because the channels themselves are created later. The factory handles are locals, needed only
// during instantiation.
void uvo_dmac::createSubcomponents() {
    const FactoryReference masters(qfx::createBusMasterFactory());
    const FactoryReference slaves(qfx::createBusSlaveFactory());
    registerSlave_ = createBusSlave(*slaves, "qfxbus_s_bus_slave", qfxbus_s, registerDevice_);
    m0Master_ = createBusMaster(*masters, "qfxbus_m0_bus_master", qfxbus_m0, m0Generator_);
    m1Master_ = createBusMaster(*masters, "qfxbus_m1_bus_master", qfxbus_m1, m1Generator_);
    for (unsigned n = 0; n < kChannels; ++n)
        streamInSlaves_[n] = createBusSlave(*slaves, indexedChildName("qfxbus_stream_in_bus_slave_ch_", n),
                                            qfxbus_stream_in[n], streamInDevices_[n]);
    for (unsigned n = 0; n < kChannels; ++n)
        streamOutMasters_[n] =
            createBusMaster(*masters, indexedChildName("qfxbus_stream_out_bus_master_ch_", n),
                            qfxbus_stream_out[n], streamOutGenerators_[n]);
}

// Puts the child between the outside and the controller: a transaction enters at `busPort`, passes
// the child's bus port and leaves by its "device" port to `devicePort`, where bindInputs attaches
// the handlers. A write on stream input 2 thus ends in onStreamInWrite(2, tx). The child gets an
// empty parameter set.
loom::ComponentBase* uvo_dmac::createBusSlave(loom::ComponentFactory& factory, const std::string& childName,
                                              qfx::Bus& busPort, qfx::Device& devicePort) {
    loom::ComponentBase* slave =
        factory.instantiate(qfx::makeSubcomponentName(*this, childName), context_, {});
    addChildComponent(slave);
    busPort.connectTo(slave->findPort("qfxbus_s"));
    slave->findPort("device")->connectTo(&devicePort);
    return slave;
}

// The mirror image of createBusSlave: the child's port drives `busPort`, so traffic flows
// outwards. The controller starts that traffic through `generator`, which is filled here.
loom::ComponentBase* uvo_dmac::createBusMaster(loom::ComponentFactory& factory, const std::string& childName,
                                               qfx::Bus& busPort, Generator& generator) {
    loom::ComponentBase* master =
        factory.instantiate(qfx::makeSubcomponentName(*this, childName), context_, {});
    addChildComponent(master);
    master->findPort("qfxbus_m")->connectTo(&busPort);
    // This port is a local that serves only to ask the master for a generator. The generator
    // outlives it, owned from then on by the unique_ptr passed in.
    qfx::TransactionMasterControl control;
    control.connectTo(master->findPort("control"));
    generator.reset(control.connector.createRandomContextTransactionGenerator());
    return master;
}

// Only inputs get handlers here. `clk_in` is left out because a reset looks up the clock instead.
void uvo_dmac::bindInputs() {
    bindIndexedInputs<&uvo_dmac::onTriggerInRequest>(this, trig_in_req);
    bindIndexedInputs<&uvo_dmac::onTriggerInRequestType>(this, trig_in_req_type);
    bindIndexedInputs<&uvo_dmac::onTrigOutAck>(this, trig_out_ack);
    // These are device ports with a `write` behaviour rather than signals with `setValue`, so
    // bindIndexedInputs does not fit them.
    for (uint32_t n = 0; n < kChannels; ++n)
        bindIndexed<&uvo_dmac::onStreamInWrite>(streamInDevices_[n].connector.write, this, n);
    loom::bindBehaviour<&uvo_dmac::onBootEnable>(boot_en.connector.setValue, this);
    loom::bindBehaviour<&uvo_dmac::onBootAddress>(boot_addr.connector.setValue, this);
    loom::bindBehaviour<&uvo_dmac::onBootMemAttr>(boot_memattr.connector.setValue, this);
    loom::bindBehaviour<&uvo_dmac::onBootShareAttr>(boot_shareattr.connector.setValue, this);
    loom::bindBehaviour<&uvo_dmac::onResetIn>(reset_in.connector.setValue, this);
    // This must be a reference: with a copy, the four bindings would land on a temporary connector
    // and not on the register device. Bus and debug accesses get separate handlers.
    auto& device = registerDevice_.connector;
    loom::bindBehaviour<&uvo_dmac::read>(device.read, this);
    loom::bindBehaviour<&uvo_dmac::write>(device.write, this);
    loom::bindBehaviour<&uvo_dmac::debugRead>(device.debugRead, this);
    loom::bindBehaviour<&uvo_dmac::debugWrite>(device.debugWrite, this);
}

// Nothing runs here; the handlers wait for the simulation's calls. The control "reset" and the
// `reset_in` pin are separate entries, to controlReset and onResetIn.
void uvo_dmac::bindControlBehaviours() {
    loom::bindBehaviour<&uvo_dmac::init>(controlPort().connector.init, this);
    loom::bindBehaviour<&uvo_dmac::controlReset>(controlPort().connector.reset, this);
}

// Attaching comes first so that the adapter knows its controller before anyone can find it through
// the registered interface.
void uvo_dmac::registerDebugAdapter() {
    qedi_->attach(this);
    registerInterface("", static_cast<quorix::QEDI*>(qedi_.get()));
}

// Two lookups: `kind` selects an offset table and `channel` an entry in it, then that offset finds
// the register. The parentheses around `this->*kind` are needed because the member call binds
// tighter. A channel beyond the table makes the vector's `at` throw std::out_of_range.
ns_uvo_dmac::IRegister& uvo_dmac::channelRegister(ChannelOffsets kind, unsigned channel) const {
    return *allRegs.at((this->*kind).at(channel));
}

// Uses the same offset but ends in the handle table. The reference stays valid as long as the
// controller.
const ns_uvo_dmac::RegisterHandle& uvo_dmac::channelRegisterHandle(ChannelOffsets kind,
                                                                   unsigned channel) const {
    return registerHandle((this->*kind).at(channel));
}

// This and the next two forwarders dereference the security control block, which does not exist
// before "init", so they may be called only after it.
void uvo_dmac::checkAllChPaused(bool secure) {
    securityControl_->checkAllChPaused(secure);
}

void uvo_dmac::checkAllChStopped(bool secure) {
    securityControl_->checkAllChStopped(secure);
}

void uvo_dmac::updateChIntrStatus(unsigned channel, bool secure, bool set) {
    securityControl_->updateChIntrStatus(channel, secure, set);
}

// The trigger queries from here on need "init" to have run as well, since it makes the routing
// they ask.
bool uvo_dmac::isTriggerInputSecure(uint32_t input) const {
    return triggerRouting_->inputPortSecure(input);
}

bool uvo_dmac::isTriggerOutputSecure(uint32_t output) const {
    return triggerRouting_->outputPortSecure(output);
}

bool uvo_dmac::isTriggerInputConnected(uint32_t input) const {
    return triggerRouting_->inputConnected(input);
}

bool uvo_dmac::isTriggerInputPending(uint32_t input) const {
    return triggerRouting_->inputRequestPending(input);
}

bool uvo_dmac::triggerOutputAckLevel(uint32_t output) const {
    return triggerRouting_->outputAckLevel(output);
}

// The index is not checked here; it comes from bindIndexedInputs, which binds only 0 to kTriggers
// - 1. While disabled, the entry keeps its initial 0.
void uvo_dmac::onTriggerInRequestType(uint32_t input, unsigned int type) {
    if (!disabled_) trigInReqTypes_[input] = type;
}

// Any state other than Asserted is stored as false.
void uvo_dmac::onBootEnable(loom::SignalState state) {
    if (!disabled_) bootEnable_ = state == loom::SignalState::Asserted;
}

// A change starts nothing by itself; the latest value waits here until bootAddress() is read, and
// the two attribute inputs below work the same way.
void uvo_dmac::onBootAddress(unsigned long address) {
    if (!disabled_) bootAddress_ = address;
}

void uvo_dmac::onBootMemAttr(unsigned int attributes) {
    if (!disabled_) bootMemAttr_ = attributes;
}

void uvo_dmac::onBootShareAttr(unsigned int attributes) {
    if (!disabled_) bootShareAttr_ = attributes;
}
