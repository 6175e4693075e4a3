#include "platform/top_component.h"

#include "framework/component/message_severity.h"
#include "framework/port/port.h"
#include "framework/property/property_map.h"
#include "platform/top_children.h"
#include "platform/top_properties.h"
#include "runtime/bool_text.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

struct Component__ZRK_TQB2_Tessel_Z44_UVO::child_link {
    std::string instance;
    loom::ComponentBase* component = nullptr;
    loom::LOOMControlProtocol control;
};

namespace {

bool readBool(const loom::Params& params, const char* name) {
    auto it = params.find(name);
    return it != params.end() && parseBool(it->second.c_str(), nullptr);
}

struct factory_releaser {
    void operator()(loom::ComponentFactory* factory) const { factory->release(); }
};

} // namespace

Component__ZRK_TQB2_Tessel_Z44_UVO::Component__ZRK_TQB2_Tessel_Z44_UVO(const char* qualifiedName,
                                                                       loom::SimulationEngine* engine,
                                                                       const loom::Params& params)
    : LoomComposerComponent(qualifiedName, engine, params, k_top_properties),
      nscCfg0_(readBool(params, "NSC_CFG_0")),
      nscCfg1_(readBool(params, "NSC_CFG_1")) {
    createChildren(params);
    bindControlBehaviours();
    for (auto& link : children_)
        link->control.connectTo(link->component->findPort("$control"));
    connectChildren();
}

Component__ZRK_TQB2_Tessel_Z44_UVO::~Component__ZRK_TQB2_Tessel_Z44_UVO() {
    for (auto& link : children_)
        link->control.disconnectFrom(link->component->findPort("$control"));
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::createChildren(const loom::Params& params) {
    for (size_t c = 0; c < k_top_child_count; ++c) {
        const top_child& child = k_top_children[c];
        std::unique_ptr<loom::ComponentFactory, factory_releaser> factory(child.make_factory());
        loom::ComponentBase* component =
            factory->instantiate(childInstanceName(child.instance), simulationEngine(), child_parameters(params, child));
        addChildComponent(component);
        auto link = std::make_unique<child_link>();
        link->instance = child.instance;
        link->component = component;
        auto& c2 = link->control.connector;
        c2.message.addBehaviourBinding(
            decltype(c2.message)::binding<&Component__ZRK_TQB2_Tessel_Z44_UVO::childMessage>(this));
        children_.push_back(std::move(link));
    }
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::connectChildren() {
    for (size_t i = 0; i < k_top_connection_count; ++i) {
        const top_connection& c = k_top_connections[i];
        child(c.from_instance)->findPort(c.from_port)->connectTo(child(c.to_instance)->findPort(c.to_port));
    }
}

loom::ComponentBase* Component__ZRK_TQB2_Tessel_Z44_UVO::child(const std::string& instance) const {
    for (const auto& link : children_) {
        if (link->instance == instance)
            return link->component;
    }
    return nullptr;
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::bindControlBehaviours() {
    using Self = Component__ZRK_TQB2_Tessel_Z44_UVO;
    auto& c = controlPort().connector;
    c.configure.addBehaviourBinding(decltype(c.configure)::binding<&Self::configure>(this));
    c.init.addBehaviourBinding(decltype(c.init)::binding<&Self::init>(this));
    c.interconnect.addBehaviourBinding(decltype(c.interconnect)::binding<&Self::interconnect>(this));
    c.reset.addBehaviourBinding(decltype(c.reset)::binding<&Self::reset>(this));
    c.loadApplicationFile.addBehaviourBinding(
        decltype(c.loadApplicationFile)::binding<&Self::loadApplicationFile>(this));
    c.disconnect.addBehaviourBinding(decltype(c.disconnect)::binding<&Self::disconnect>(this));
    c.terminate.addBehaviourBinding(decltype(c.terminate)::binding<&Self::terminate>(this));
    c.step.addBehaviourBinding(decltype(c.step)::binding<&Self::step>(this));
    c.populateQEDIMap.addBehaviourBinding(decltype(c.populateQEDIMap)::binding<&Self::populateQEDIMap>(this));
    c.getProperty.addBehaviourBinding(decltype(c.getProperty)::binding<&Self::getProperty>(this));
    c.bypass.addBehaviourBinding(decltype(c.bypass)::binding<&Self::emptyText>(this));
}

// Calls `behaviour` of every child whose connector for it is bound, in child-list order.
#define ZRK_FAN_OUT(behaviour, ...)                                                              \
    for (auto& link : children_) {                                                               \
        if (!link->control.connector.behaviour.isUnbound())                                      \
            link->control.connector.behaviour(__VA_ARGS__);                                      \
    }

void Component__ZRK_TQB2_Tessel_Z44_UVO::configure(const loom::Params& params) {
    for (auto& link : children_) {
        if (!link->control.connector.configure.isUnbound())
            link->control.connector.configure(loom::extractChildProperties(params, link->instance));
    }
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::init() {
    flushMessagesSilently();
    ZRK_FAN_OUT(init)
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::interconnect() { ZRK_FAN_OUT(interconnect) }

void Component__ZRK_TQB2_Tessel_Z44_UVO::reset(int level) {
    flushMessages(false);
    if (errorsSeen())
        reportMessage("Shutting down due to prior errors.", loom::kSeverityFatal);
    ZRK_FAN_OUT(reset, level)
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::loadApplicationFile(const std::string& file) {
    ZRK_FAN_OUT(loadApplicationFile, file)
}

void Component__ZRK_TQB2_Tessel_Z44_UVO::disconnect() { ZRK_FAN_OUT(disconnect) }

void Component__ZRK_TQB2_Tessel_Z44_UVO::terminate() { ZRK_FAN_OUT(terminate) }

void Component__ZRK_TQB2_Tessel_Z44_UVO::step() { ZRK_FAN_OUT(step) }

void Component__ZRK_TQB2_Tessel_Z44_UVO::populateQEDIMap(loom::InterfaceMap& map, const std::string& prefix) {
    const std::string own = prefix + getName() + ".";
    ZRK_FAN_OUT(populateQEDIMap, map, own)
}

#undef ZRK_FAN_OUT

std::string Component__ZRK_TQB2_Tessel_Z44_UVO::getProperty(const std::string& key) {
    auto it = staticProperties().find(key);
    return it == staticProperties().end() ? std::string() : it->second;
}

} // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
