/*
 * Runs a set of child components behind one control port and one debug port. The constructor
 * creates the children, binds the ports' behaviours, connects a control link to each child and
 * then runs the clock wiring; from then on the life-cycle calls on the top are passed to the
 * children in creation order. configure puts up the debug interface and terminate takes it down.
 * The flags NSC_CFG_0 and NSC_CFG_1 are reachable by id through the parameter functions, and
 * loaded applications are remembered only when they come through the debug port.
 */
#include "platform/top_component.h"

#include <cstdio>
#include <stdexcept>

#include "debug/core/factory_handle.h"
#include "framework/component/debug_parameter_functions.h"
#include "framework/component/message_severity.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/port/port.h"
#include "framework/property/property_map.h"
#include "framework/sched/simulation_engine.h"
#include "platform/top_children.h"
#include "platform/top_debug_adapter.h"
#include "platform/top_properties.h"
#include "platform/top_target_info.h"
#include "runtime/bool_text.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// Held by unique_ptr in children_, so the control port inside keeps its address when the vector
// grows.
struct Component__ZRK_TQB2_Tessel_Z44_UVO::child_link {
    std::string instance;
    loom::ComponentBase* component = nullptr;
    loom::LOOMControlProtocol control;
};

namespace {

// A key that is not given reads as false.
bool readBool(const loom::Params& params, const char* name) {
    auto it = params.find(name);
    return it != params.end() && parseBool(it->second.c_str(), nullptr);
}

constexpr uint32_t kNscCfg0Id = 0x10000000;
constexpr uint32_t kNscCfg1Id = 0x10000001;
constexpr uint32_t kNoParameterId = 0xFFFFFFFF;

// Gives the 1 that the parameter functions return for an unknown id; 0 means done and 3 a null
// value pointer.
uint32_t undefined_parameter(const char* function, uint32_t id) {
    std::printf("error: Component__ZRK_TQB2_Tessel_Z44_UVO::%s: undefined parameter id '0x%08x'\n", function,
                id);
    return 1;
}

}  // namespace

Component__ZRK_TQB2_Tessel_Z44_UVO::Component__ZRK_TQB2_Tessel_Z44_UVO(const char* qualifiedName,
                                                                       loom::SimulationEngine* engine,
                                                                       const loom::Params& params)
    : LoomComposerComponent(qualifiedName, engine, params, kTopProperties.data()),
      nscCfg0_(readBool(params, "NSC_CFG_0")),
      nscCfg1_(readBool(params, "NSC_CFG_1")),
      wiring_(*this, *this, kTopWiring) {
    createChildren(params);
    bindControlBehaviours();
    bindDebugBehaviours();
    const quorix::QEDIParameterInfo_t* described = topTargetInfo().getParameterInfos();
    // The descriptions are copied so that each id can be replaced by the one parameter() knows,
    // looked up by name. A name other than the two flags would get 0, which the read and write
    // functions refuse.
    for (uint32_t p = 0; p < topTargetInfo().getParameterCount(); ++p) {
        parameterDescriptions_.push_back(described[p]);
        parameterDescriptions_.back().id = parameter_name_to_id_func(described[p].name);
    }
    // createChildren has already bound message and quit on these links, so a child finds its
    // receiver in place as soon as it is connected.
    for (auto& link : children_) link->control.connectTo(link->component->findPort("$control"));
    wiring_.connectAll();
}

Component__ZRK_TQB2_Tessel_Z44_UVO::~Component__ZRK_TQB2_Tessel_Z44_UVO() {
    // The body runs before the members are destroyed, so the links still exist while they are
    // taken off the children's ports.
    for (auto& link : children_) link->control.disconnectFrom(link->component->findPort("$control"));
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::createChildren(const loom::Params& params) {
    for (size_t c = 0; c < kTopChildCount; ++c) {
        const top_child& child = kTopChildren[c];
        // The factory is needed for this one child only and the handle lives no longer than this
        // pass of the loop.
        loom::FactoryHandle factory(make_child_factory(child));
        loom::ComponentBase* component = factory->instantiate(
            childInstanceName(child.instance), simulationEngine(), child_parameters(params, child));
        addChildComponent(component);
        auto link = std::make_unique<child_link>();
        link->instance = child.instance;
        link->component = component;
        loom::bindBehaviour<&Component__ZRK_TQB2_Tessel_Z44_UVO::childMessage>(
            link->control.connector.message, this);
        loom::bindBehaviour<&Component__ZRK_TQB2_Tessel_Z44_UVO::childQuit>(link->control.connector.quit,
                                                                            this);
        children_.push_back(std::move(link));
    }
}

loom::Port* Component__ZRK_TQB2_Tessel_Z44_UVO::ownPort(uint32_t, uint32_t) {
    throw std::logic_error("the top wires no port of its own");
}

loom::ComponentBase* Component__ZRK_TQB2_Tessel_Z44_UVO::wiredChild(const char* instance) {
    loom::ComponentBase* found = child(instance);
    // child() answers null for an unknown name; a wiring row cannot go on without its component,
    // so null becomes an exception here.
    if (found == nullptr) throw std::logic_error(std::string("the top has no child '") + instance + "'");
    return found;
}

loom::ComponentBase* Component__ZRK_TQB2_Tessel_Z44_UVO::child(const std::string& instance) const {
    for (const auto& link : children_) {
        if (link->instance == instance) return link->component;
    }
    return nullptr;
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::bindControlBehaviours() {
    using Self = Component__ZRK_TQB2_Tessel_Z44_UVO;
    auto& c = controlPort().connector;
    loom::bindBehaviour<&Self::configure>(c.configure, this);
    loom::bindBehaviour<&Self::init>(c.init, this);
    loom::bindBehaviour<&Self::interconnect>(c.interconnect, this);
    loom::bindBehaviour<&Self::reset>(c.reset, this);
    loom::bindBehaviour<&Self::loadApplicationFile>(c.loadApplicationFile, this);
    loom::bindBehaviour<&Self::disconnect>(c.disconnect, this);
    loom::bindBehaviour<&Self::terminate>(c.terminate, this);
    loom::bindBehaviour<&Self::step>(c.step, this);
    loom::bindBehaviour<&Self::populateSubtreeQEDIMap>(c.populateQEDIMap, this);
    loom::bindBehaviour<&Self::getProperty>(c.getProperty, this);
    loom::bindBehaviour<&Self::emptyText>(c.bypass, this);
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::bindDebugBehaviours() {
    using Self = Component__ZRK_TQB2_Tessel_Z44_UVO;
    auto& d = debugProtocolPort().connector;
    loom::bindBehaviour<&Self::debugLoadApplicationFile>(d.LoadApplicationFile, this);
    loom::bindBehaviour<&Self::debugGetProperty>(d.GetProperty, this);
    loom::bindBehaviour<&Self::debugGetApplicationsAndCommandLineParams>(
        d.GetApplicationsAndCommandLineParams, this);
}

// The one place that ties ids to the flags: reading and writing both go through the pointer, and
// null means an unknown id.
bool* Component__ZRK_TQB2_Tessel_Z44_UVO::parameter(uint32_t id) {
    if (id == kNscCfg0Id) return &nscCfg0_;
    if (id == kNscCfg1Id) return &nscCfg1_;
    return nullptr;
}

uint32_t Component__ZRK_TQB2_Tessel_Z44_UVO::parameter_read_func(uint32_t id, uint64_t* value) {
    // The pointer is tested first, so a null one gives 3 even for an unknown id, and nothing is
    // printed.
    if (!value) return 3;
    const bool* known = parameter(id);
    if (!known) return undefined_parameter("parameter_read_func", id);
    *value = *known ? 1 : 0;
    return 0;
}

// Both parameters are flags, so the string form refuses any id, known ones included, and leaves
// the string untouched.
uint32_t Component__ZRK_TQB2_Tessel_Z44_UVO::parameter_read_string_func(uint32_t id, std::string&) {
    return undefined_parameter("parameter_read_string_func", id);
}

// Any value but 0 sets the flag, so writing 2 reads back as 1. Only the top's own member changes.
uint32_t Component__ZRK_TQB2_Tessel_Z44_UVO::parameter_write_func(uint32_t id, const uint64_t* value) {
    if (!value) return 3;
    bool* known = parameter(id);
    if (!known) return undefined_parameter("parameter_write_func", id);
    *known = *value != 0;
    return 0;
}

uint32_t Component__ZRK_TQB2_Tessel_Z44_UVO::parameter_write_string_func(uint32_t id, const std::string&) {
    return undefined_parameter("parameter_write_string_func", id);
}

uint32_t Component__ZRK_TQB2_Tessel_Z44_UVO::parameter_name_to_id_func(const std::string& name) {
    if (name == "NSC_CFG_0") return kNscCfg0Id;
    if (name == "NSC_CFG_1") return kNscCfg1Id;
    return name.empty() ? kNoParameterId : 0;
}

// Calls `behaviour` of every child whose connector for it is bound, in child-list order.
#define ZRK_FAN_OUT(behaviour, ...)                                                                         \
    for (auto& link : children_) {                                                                          \
        if (!link->control.connector.behaviour.isUnbound()) link->control.connector.behaviour(__VA_ARGS__); \
    }

// ZRK_FAN_OUT does not fit here because each child gets its own share: "cpu0.SAU" reaches cpu0
// alone, as "SAU".
void Component__ZRK_TQB2_Tessel_Z44_UVO::configure(const loom::Params& params) {
    for (auto& link : children_) {
        if (!link->control.connector.configure.isUnbound())
            link->control.connector.configure(loom::extractChildProperties(params, link->instance));
    }
    setUpDebugInterface(
        new Component__ZRK_TQB2_Tessel_Z44_UVO_QEDI(this, loom::systemComponentOf(simulationEngine())),
        loom::parameterFunctionsOf(this));
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::init() {
    flushMessagesSilently();
    ZRK_FAN_OUT(init)
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::interconnect() {
    ZRK_FAN_OUT(interconnect)
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::reset(int level) {
    flushMessages(false);
    // Messages are flushed before this check, and the check comes before the children are reset,
    // so earlier errors are reported as fatal first.
    if (errorsSeen()) reportMessage("Shutting down due to prior errors.", loom::kSeverityFatal);
    ZRK_FAN_OUT(reset, level)
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::loadApplicationFile(const std::string& file) {
    ZRK_FAN_OUT(loadApplicationFile, file)
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::disconnect() {
    ZRK_FAN_OUT(disconnect)
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::terminate() {
    // The children terminate first, while the debug interface is still there.
    ZRK_FAN_OUT(terminate)
    tearDownDebugInterface();
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::step(){ZRK_FAN_OUT(step)}
#undef ZRK_FAN_OUT

// An unknown key gives an empty string, the same as a property that is empty; debugGetProperty
// tells the two apart by its return code.
std::string Component__ZRK_TQB2_Tessel_Z44_UVO::getProperty(const std::string& key) {
    auto it = staticProperties().find(key);
    return it == staticProperties().end() ? std::string() : it->second;
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::debugLoadApplicationFile(const std::string& file) {
    loadApplicationFile(file);
    // Indexing creates the entry for a new file, and clearing it also resets the command line of
    // one loaded before.
    applications_[file].clear();
}

quorix::QEDIReturn_t Component__ZRK_TQB2_Tessel_Z44_UVO::debugGetProperty(const std::string& key,
                                                                          std::string& value) {
    auto it = staticProperties().find(key);
    value = it == staticProperties().end() ? std::string() : it->second;
    return it == staticProperties().end() ? quorix::QEDI_RET_GENERAL_ERROR : quorix::QEDI_RET_OK;
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::debugGetApplicationsAndCommandLineParams(loom::TextMap& map) {
    // Entries are added to the caller's map, replacing those with the same file name and keeping
    // the others.
    for (const auto& [file, commandLine] : applications_) map[file] = commandLine;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
